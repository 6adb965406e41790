#pragma once

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <string>

// A running engine with one 800x600 canvas whose centre is the origin.
struct UiFixture : ::testing::Test {
    lumi::engine::Engine engine;
    lumi::engine::Canvas* canvas = lumi::engine::Canvas::Create("Canvas", {800.0f, 600.0f});

    lumi::engine::RectTransform* Root() { return canvas->gameObject()->GetComponent<lumi::engine::RectTransform>(); }

    // A widget object of the given size centred at `at` (parent units) under `parent`.
    template <typename T>
    T* Make(const std::string& name, lumi::engine::RectTransform* parent = nullptr, glm::vec2 at = {0.0f, 0.0f},
            glm::vec2 size = {100.0f, 40.0f}) {
        auto* box = lumi::engine::RectTransform::Create(name, parent ? parent : Root());
        box->anchoredPosition = at;
        box->sizeDelta = size;
        return box->gameObject()->template AddComponent<T>();
    }
};

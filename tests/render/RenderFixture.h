#pragma once

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/QualitySettings.h"
#include "engine/ui/Canvas.h"
#include "render/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// An engine and an offscreen renderer of the 1280x720 virtual screen, cleared to white; the
// tests read the picture back and look at where its ink is, with tolerances.
struct RenderFixture : ::testing::Test {
    struct Pixel {
        int r, g, b, a;
    };
    struct Ink {
        int count = 0;
        int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;  // y down
        int width() const { return count ? maxX - minX + 1 : 0; }
        int height() const { return count ? maxY - minY + 1 : 0; }
        double centreX() const { return (minX + maxX) * 0.5; }
        double centreY() const { return (minY + maxY) * 0.5; }
    };

    lumi::engine::Engine engine;
    std::unique_ptr<lumi::render::OffscreenRenderer> offscreen;
    lumi::render::Renderer* renderer = nullptr;
    std::vector<std::uint8_t> pixels;

    void SetUp() override {
        std::string error;
        offscreen = lumi::render::OffscreenRenderer::TryCreate(error);
        if (!offscreen) GTEST_SKIP() << "no GL context on this machine: " << error;
        renderer = &offscreen->renderer();
        renderer->clearColor = {1.0f, 1.0f, 1.0f, 1.0f};
        // Hard edges at full scale, so ink can be counted exactly; the quality tests change it.
        SetQuality(Plain());
    }

    static lumi::engine::QualitySettings Plain() {
        auto plain = lumi::engine::QualitySettings::ForLevel(2);
        plain.msaaSamples = 1;
        plain.smoothEdges = false;
        plain.shadowMapSize = 0;
        return plain;
    }
    void SetQuality(const lumi::engine::QualitySettings& quality) {
        engine.RunState<lumi::engine::QualitySettings>() = quality;
    }

    // A main camera at `eye` looking at the origin.
    lumi::engine::Camera* MakeCamera(glm::vec3 eye = {0.0f, 0.0f, 5.0f}) {
        auto* object = lumi::engine::GameObject::Create("Main Camera");
        object->tag = "MainCamera";
        object->transform().localPosition = eye;
        auto* camera = object->AddComponent<lumi::engine::Camera>();
        camera->LookAt(glm::vec3(0.0f));
        return camera;
    }

    void Draw() {
        engine.Step(1.0f / 60.0f);
        renderer->DrawFrame();
        pixels = renderer->ReadPixels();
        if (const char* shots = std::getenv("LUMI_TEST_SHOTS"))  // to look at a failing picture
            renderer->Screenshot(std::string(shots) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
    }

    // y counts down from the top, as on the screen.
    Pixel At(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(lumi::render::Renderer::kHeight - 1 - y) * lumi::render::Renderer::kWidth + x) *
            4;
        return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    // Pixels that pass `is` inside a screen rectangle (default: the whole screen).
    Ink Find(const std::function<bool(Pixel)>& is, int x0 = 0, int y0 = 0, int x1 = lumi::render::Renderer::kWidth,
             int y1 = lumi::render::Renderer::kHeight) const {
        Ink ink;
        for (int y = std::max(0, y0); y < std::min(y1, lumi::render::Renderer::kHeight); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, lumi::render::Renderer::kWidth); ++x)
                if (is(At(x, y))) {
                    ++ink.count;
                    ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                }
        return ink;
    }

    static bool NotWhite(Pixel p) { return p.r < 200 || p.g < 200 || p.b < 200; }
    static bool Reddish(Pixel p) { return p.r > 100 && p.r > 2 * p.g && p.r > 2 * p.b; }
    static bool Bluish(Pixel p) { return p.b > 100 && p.b > 2 * p.r && p.b > 2 * p.g; }
};

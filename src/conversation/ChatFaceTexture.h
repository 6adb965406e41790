#pragma once

#include "engine/Engine.h"
#include "engine/RenderTexture.h"

#include <memory>

namespace lumi {

// The pictures of the chat panel's face close-up, one per scene with a Lumi to chat to: the
// house's face camera draws into `texture`, the menu's into `menu`, and the panel's image shows
// the one of the scene in front. One pair per run, made for whoever asks first (the panel and
// the menu's camera are built with the menu, the house's camera with the house).
struct ChatFaceTexture {
    static constexpr int kSize = 256;
    std::shared_ptr<engine::RenderTexture> texture = std::make_shared<engine::RenderTexture>(kSize, kSize);
    std::shared_ptr<engine::RenderTexture> menu = std::make_shared<engine::RenderTexture>(kSize, kSize);

    // The house's.
    static std::shared_ptr<engine::RenderTexture> Current() {
        return engine::Engine::Current().RunState<ChatFaceTexture>().texture;
    }
    // The menu's.
    static std::shared_ptr<engine::RenderTexture> Menu() {
        return engine::Engine::Current().RunState<ChatFaceTexture>().menu;
    }
};

}  // namespace lumi

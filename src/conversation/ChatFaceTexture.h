#pragma once

#include "engine/Engine.h"
#include "engine/RenderTexture.h"

#include <memory>

namespace lumi {

// The picture of the chat panel's face close-up: the house's face camera draws into it and the
// panel's image shows it. One per run, made for whoever asks first (the panel is built with the
// menu, the camera with the house).
struct ChatFaceTexture {
    static constexpr int kSize = 256;
    std::shared_ptr<engine::RenderTexture> texture = std::make_shared<engine::RenderTexture>(kSize, kSize);

    static std::shared_ptr<engine::RenderTexture> Current() {
        return engine::Engine::Current().RunState<ChatFaceTexture>().texture;
    }
};

}  // namespace lumi

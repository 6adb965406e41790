#include "puzzle/PuzzleBackground.h"

#include "engine/Engine.h"

#include <algorithm>

namespace lumi {

void PuzzleBackground::Reshuffle() { std::shuffle(pictures.begin(), pictures.end(), random_); }

void PuzzleBackground::Start() {
    Reshuffle();
    if (back && !pictures.empty()) back->sprite = pictures[0];
    if (front && pictures.size() > 1) {
        front->sprite = pictures[1];
        front->color.a = 0.0f;
    }
    lastChange_ = engine::Engine::Current().Time().time;
}

void PuzzleBackground::Update() {
    if (!back || !front || pictures.size() < 2) return;
    const auto& time = engine::Engine::Current().Time();
    if (fade_ < 0.0f) {
        if (time.time - lastChange_ <= BackChangeCycle) return;
        fade_ = 0.0f;
    }
    fade_ += time.deltaTime;
    const float t = std::min(1.0f, fade_);
    front->color.a = t;
    back->color.a = 1.0f - t;
    if (t < 1.0f) return;
    back->sprite = front->sprite;
    back->color.a = 1.0f;
    front->color.a = 0.0f;
    Reshuffle();
    front->sprite = pictures[0] == back->sprite ? pictures[1] : pictures[0];
    fade_ = -1.0f;
    lastChange_ = time.time;
}

}  // namespace lumi

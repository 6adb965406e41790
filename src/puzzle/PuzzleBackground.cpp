/*
 * Cross-fades between two stacked images using a shuffled picture list. Start puts one picture on
 * the back and an invisible one on the front; Update waits out the cycle, fades over one second,
 * then hands the front's picture to the back and prepares another.
 */
#include "puzzle/PuzzleBackground.h"

#include "engine/Engine.h"

#include <algorithm>

namespace lumi {

void PuzzleBackground::Reshuffle() { std::shuffle(pictures.begin(), pictures.end(), random_); }

void PuzzleBackground::Show(engine::Image& image, const Picture& picture, float alpha) {
    image.sprite = picture.sprite;
    image.color = glm::vec4(glm::vec3(picture.colour), alpha);
}

void PuzzleBackground::Start() {
    Reshuffle();
    if (back && !pictures.empty()) Show(*back, pictures[0], 1.0f);
    if (front && pictures.size() > 1) Show(*front, pictures[1], 0.0f);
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
    const std::string shown = front->sprite;
    back->sprite = shown;
    back->color = glm::vec4(glm::vec3(front->color), 1.0f);
    Reshuffle();
    // If the shuffle put the picture now on the back first, the second is taken, so that with
    // distinct sprites the next fade brings a change.
    Show(*front, pictures[0].sprite == shown ? pictures[1] : pictures[0], 0.0f);
    fade_ = -1.0f;
    lastChange_ = time.time;
}

}  // namespace lumi

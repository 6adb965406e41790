/*
 * Feeds queued gestures to the VirtualScreen as finger presses, moves and lifts. Play appends to
 * the queue and presses at once if nothing plays or waits; after that LateUpdate adds up time and
 * posts Tick, which moves the fingers and removes the finished gesture. The gesture being played
 * stays at the front of the queue, so the queue is not empty while playing_ is true.
 */
#include "app/GesturePlayer.h"

#include "app/VirtualScreen.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/Ref.h"

#include <cmath>

namespace lumi {

namespace {

// With `make` false a missing player comes back as null, so Idle can ask without creating one.
GesturePlayer* Player(bool make) {
    if (auto* player = engine::Engine::Current().FindObjectOfType<GesturePlayer>()) return player;
    if (!make) return nullptr;
    auto* object = engine::GameObject::Create("InjectedInput");
    engine::Object::DontDestroyOnLoad(object);
    return object->AddComponent<GesturePlayer>();
}

float Length(glm::vec2 d) { return std::sqrt(d.x * d.x + d.y * d.y); }

}  // namespace

void GesturePlayer::Play(Gesture gesture) {
    GesturePlayer* player = Player(true);
    player->queue_.push_back(std::move(gesture));
    // Between frames already: the first press needs no wait.
    if (!player->playing_ && player->queue_.size() == 1) player->Begin();
}

bool GesturePlayer::Idle() {
    const GesturePlayer* player = Player(false);
    return !player || (!player->playing_ && player->queue_.empty());
}

glm::vec2 GesturePlayer::PointAlong(const std::vector<glm::vec2>& path, float fraction) {
    if (path.empty()) return glm::vec2(0.0f);
    float total = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) total += Length(path[i] - path[i - 1]);
    // A path without length would divide by zero below, so it is answered with one of its end
    // points.
    if (total <= 0.0f || fraction <= 0.0f) return fraction >= 1.0f ? path.back() : path.front();
    float left = std::min(fraction, 1.0f) * total;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const float piece = Length(path[i] - path[i - 1]);
        // For (0,0), (10,0), (10,30) and fraction 0.5, 20 of 40 are left; the first piece takes
        // 10, and 10/30 of the second gives (10,10).
        if (left <= piece && piece > 0.0f) return path[i - 1] + (path[i] - path[i - 1]) * (left / piece);
        left -= piece;
    }
    return path.back();
}

std::vector<float> GesturePlayer::CornerFractions(const std::vector<glm::vec2>& path) {
    std::vector<float> corners;
    float total = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) total += Length(path[i] - path[i - 1]);
    if (total <= 0.0f) return corners;
    float along = 0.0f;
    // The bounds skip both end points; the path above has one corner, at 10/40 = 0.25.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        along += Length(path[i] - path[i - 1]);
        corners.push_back(along / total);
    }
    return corners;
}

void GesturePlayer::Begin() {
    playing_ = true;
    elapsed_ = 0.0f;
    reached_ = 0.0f;
    VirtualScreen& screen = VirtualScreen::Current();
    for (const Track& track : queue_.front().tracks) screen.FingerDown(track.fingerId, track.path.front());
}

void GesturePlayer::LateUpdate() {
    if (!playing_ && queue_.empty()) return;
    if (playing_) elapsed_ += engine::Engine::Current().Time().unscaledDeltaTime;
    // Input reported now would be cleared when this frame ends; it goes in before the next.
    engine::Ref<GesturePlayer> self(this);
    engine::Engine::Current().PostToMainThread([self] {
        if (GesturePlayer* player = self.Get()) player->Tick();
    });
}

void GesturePlayer::Tick() {
    if (!playing_) {
        // The press has this tick to itself; moves begin with the next.
        if (!queue_.empty()) Begin();
        return;
    }
    const Gesture& gesture = queue_.front();
    float fraction = gesture.seconds > 0.0f ? std::min(1.0f, elapsed_ / gesture.seconds) : 1.0f;
    // Every point of a path is where a finger is on some frame: a quick gesture waits at each
    // corner it would otherwise cut (a word spelled on a wheel passes through every letter).
    for (const Track& track : gesture.tracks)
        for (float corner : CornerFractions(track.path))
            if (corner > reached_ + 1e-6f && corner < fraction) fraction = corner;
    // With a corner at 0.25 and time at 0.6, this tick stops at 0.25; the next passes it because
    // of the 1e-6 margin.
    reached_ = fraction;
    VirtualScreen& screen = VirtualScreen::Current();
    for (const Track& track : gesture.tracks)
        if (track.path.size() > 1) screen.FingerMove(track.fingerId, PointAlong(track.path, fraction));
    if (fraction < 1.0f) return;
    for (const Track& track : gesture.tracks) screen.FingerUp(track.fingerId, track.path.back());
    // `gesture` refers into the queue, so the pop must follow its last use.
    queue_.pop_front();
    playing_ = false;
}

}  // namespace lumi

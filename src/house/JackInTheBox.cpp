/*
 * Turns a tap on the doll into one run of the box's timeline and announces both ends of it:
 * opening from InitAnimator(), closing from the player's stopped signal.
 */
#include "house/JackInTheBox.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "house/HouseEventHappenings.h"
#include "house/HouseTimelineBinder.h"
#include "house/ObjectTapped.h"

namespace lumi {

void JackInTheBox::Start() {
    if (!director) director = gameObject()->GetComponent<engine::PlayableDirector>();
    if (auto* player = director.Get()) HouseTimelineBinder::Bind(*player);
    auto& events = engine::Engine::Current().Events();
    connections_.push_back(events.Subscribe<ObjectTapped>([this](const ObjectTapped& tap) {
        if (tap.name == kDollName) InitAnimator();
    }));
    // Without a player nothing is connected here, and a tap only logs a warning.
    if (auto* player = director.Get())
        connections_.push_back(
            player->stopped.Connect([] { engine::Engine::Current().Events().Raise(JackInTheBoxChanged{false}); }));
}

void JackInTheBox::InitAnimator() {
    engine::PlayableDirector* player = director.Get();
    if (!player) {
        engine::Log::Warning("The jack-in-the-box has no timeline to play");
        return;
    }
    // Every state but Stopped counts as open.
    if (IsOpen()) return;
    engine::Log::Message("Jack Box Animation Started");
    // Raised before Play(), so the opening is announced ahead of any close.
    engine::Engine::Current().Events().Raise(JackInTheBoxChanged{true});
    player->Play();
}

}  // namespace lumi

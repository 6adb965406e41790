/*
 * Advances the lip sync by the frame's time and copies the mouth shape into the character's morph
 * table.
 */
#include "avatar/AvatarLipSync.h"

#include "avatar/AvatarCharacter.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace lumi {

void AvatarLipSync::Start() {
    if (!character) character = gameObject()->GetComponent<AvatarCharacter>();
}

void AvatarLipSync::Stop() {
    lipSync_.Stop();
    ApplyMorphs();
}

void AvatarLipSync::Update() {
    // atRest_ tells that the last shape applied was the resting one, so the mouth is closed on the
    // character before updates are skipped.
    if (atRest_ && !lipSync_.IsTalking() && lipSync_.Morphs().IsRest()) return;
    lipSync_.Advance(engine::Engine::Current().Time().deltaTime);
    ApplyMorphs();
}

void AvatarLipSync::ApplyMorphs() {
    const auto& morphs = lipSync_.Morphs();
    atRest_ = morphs.IsRest();
    AvatarCharacter* target = character.Get();
    if (!target) return;
    auto values = morphs.Values();
    // Checking first avoids SetMorph's warning on every frame for a missing mouth shape.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (target->HasMorph(platform::MouthMorphs::names[i]))
            target->SetMorph(platform::MouthMorphs::names[i], values[i]);
}

}  // namespace lumi

/*
 * Applies the animation library's ear morph values to the character once, after a short delay;
 * without a character each setting is dropped.
 */
#include "avatar/AvatarSmileController.h"

#include "avatar/AvatarCharacter.h"
#include "core/Timer.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"

namespace lumi {

void AvatarSmileController::Start() {
    // A character assigned beforehand is kept; otherwise it is looked up on the same object.
    if (!morphChracter) morphChracter = gameObject()->GetComponent<AvatarCharacter>();
    Timer::Schedule(this, kDelay, [this] {
        for (const auto& morph : engine::Animator::DefaultLibrary()->EarMorphs()) SetMorphVal(morph.name, morph.value);
    });
}

void AvatarSmileController::SetMorphVal(const std::string& key, float value) {
    if (auto* character = morphChracter.Get()) character->SetMorph(key, value);
}

}  // namespace lumi

#pragma once

#include "avatar/AvatarCharacter.h"
#include "engine/Component.h"
#include "engine/Ref.h"

#include <string>

namespace lumi {

// Gives Lumi her elf ears: shortly after the scene starts it sets the ear morphs to the
// values the avatar's set gives them.
class AvatarSmileController : public engine::Component {
public:
    engine::Ref<AvatarCharacter> morphChracter;

    static constexpr float kDelay = 0.2f;

    void SetMorphVal(const std::string& key, float value);

protected:
    void Start() override;
};

}  // namespace lumi

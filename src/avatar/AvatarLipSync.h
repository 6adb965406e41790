#pragma once

#include "avatar/AvatarCharacter.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "platform/speech/AudioBuffer.h"
#include "platform/speech/LipSync.h"
#include "platform/speech/SpeechAudio.h"

namespace lumi {

// The lip-sync component on the avatar: steps the mouth with engine time and puts its shape
// on the character's mouth morphs every frame.
class AvatarLipSync : public engine::Component {
public:
    // The character whose mouth moves; none means the one on this object, if any.
    engine::Ref<AvatarCharacter> character;

    void Play(const platform::SpeechAudio& speech) { lipSync_.Play(speech); }
    void Play(const platform::AudioBuffer& clip) { lipSync_.Play(clip); }
    void Stop();
    bool IsTalking() const { return lipSync_.IsTalking(); }
    const platform::LipSync& State() const { return lipSync_; }

protected:
    void Start() override;
    void Update() override;

private:
    void ApplyMorphs();

    platform::LipSync lipSync_;
    bool atRest_ = true;
};

}  // namespace lumi

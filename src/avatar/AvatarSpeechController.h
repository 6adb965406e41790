#pragma once

#include "avatar/AvatarLipSync.h"
#include "avatar/SayBehaviour.h"
#include "avatar/SpeechBubble.h"
#include "avatar/SpeechbubbleType.h"
#include "core/ApplicationManager.h"
#include "core/Singleton.h"
#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "platform/speech/SpeechAudio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumi {

// Lumi's voice: reply text through text to speech with moving lips and a bubble, recorded
// phrase clips through the same lip sync, interaction music, and the one flag the reply
// walk, the remarks and the house objects poll: isAvatarSpeaking.
//
// Speech start and end are those of playback (the synthesised audio starting and running
// out on engine time), so the flag follows what is heard, not what is computed.
class AvatarSpeechController : public Singleton<AvatarSpeechController> {
public:
    // Voice name handed to the speech engine; an unknown one falls back to its default.
    std::string Voices = "en";
    // Outputs: speech, phrase clips and voice one-shots; interaction music. Found or made on
    // this object at start when the scene sets none.
    engine::Ref<engine::AudioSource> SpeechSource;
    engine::Ref<engine::AudioSource> MusicSource;
    engine::Ref<AvatarLipSync> lipSync;
    engine::Ref<SayBehaviour> sayBehaviour;
    engine::Event<> onResponseFinished;
    bool isAvatarSpeaking = false;
    std::shared_ptr<SpeechBubble> currentUIBubble;
    SpeechbubbleType bubbleType = SpeechbubbleType::BOTTOM_2D;

    static constexpr float kRate = 1.0f;
    static constexpr float kPitch = 1.65f;
    static constexpr float kVolume = 1.0f;
    static constexpr float kBubbleSeconds = 20.0f;

    // Returns at once; the flag turns true when the speech starts playing.
    void Speak(const std::string& response, bool showBubble);
    // Ignored while Lumi speaks. Null clip: the flag clears as soon as the lip sync reports
    // not talking.
    void PlayClip(std::shared_ptr<engine::AudioClip> clip);
    void PlayMusic(std::shared_ptr<engine::AudioClip> clip);
    void StopMusic();
    // Silences speech, clips and music at once; the bubble is left to run out.
    void StopAllMusicAndSpeak();
    // Re-shows the current bubble with the other 2D type (the camera zoom crossed 50).
    void UpdateUIBubble();

    void CurrentUIBubbleFinished(const std::shared_ptr<SpeechBubble>& sender, engine::Transform* followedObject);
    void SpeakStarted();
    void SpeakFinished();

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void FindParts();
    engine::AudioSource* MakeSource(const char* channel);
    void OnSynthesised(std::uint64_t generation, const std::string& text, platform::SpeechAudio audio);
    engine::Routine WaitPlayingEnd();
    ApplicationManager* AppManager();

    bool speechPlaying_ = false;         // synthesised speech is being played
    std::uint64_t speakGeneration_ = 0;  // numbers each Speak
    std::uint64_t silencedUpTo_ = 0;     // the last Speak before StopAllMusicAndSpeak
    std::vector<std::weak_ptr<SpeechBubble>> handledBubbles_;
    std::uint64_t bubbleToken_ = 0;
    engine::Ref<ApplicationManager> appManager_;
};

}  // namespace lumi

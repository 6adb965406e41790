/*
 * Turns reply text into sound in steps: Speak numbers and sends a request, OnSynthesised starts
 * audio and lip sync when the result comes back, and Update sees the lips stop and calls
 * SpeakFinished. Recorded clips take a shorter route, with the WaitPlayingEnd routine doing the
 * waiting. Both routes share SpeechSource, the lip sync and isAvatarSpeaking. The two generation
 * counters decide which late results may still play, and speechPlaying_ tells Update whether there
 * is a speech whose end it must report.
 */
#include "avatar/AvatarSpeechController.h"

#include "avatar/AvatarEvents.h"
#include "avatar/AvatarLipSync.h"
#include "avatar/AvatarReferenceController.h"
#include "avatar/SayBehaviour.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "platform/audio/SpeechOutTap.h"
#include "platform/services/Services.h"
#include "platform/speech/SpeechRequest.h"
#include "platform/speech/TextToSpeech.h"

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

// Null both when no services are set up and when they hold no speech backend, so callers test the
// one pointer.
platform::TextToSpeech* CurrentTextToSpeech() {
    if (!platform::Services::HasCurrent()) return nullptr;
    return platform::Services::Current().tts.get();
}

// Converts a clip to the 16-bit form the lip sync takes. Scaling by 32768 maps 0.5 to 16384 and
// -1.0 to -32768, but 1.0 would give 32768, one more than the type holds, so the clamp brings it
// to 32767.
platform::AudioBuffer ToBuffer(const engine::AudioClip& clip) {
    std::vector<std::int16_t> samples(clip.samples());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::clamp(clip.SampleAt(i) * 32768.0f, -32768.0f, 32767.0f));
    return platform::AudioBuffer(std::move(samples), clip.frequency());
}

}  // namespace

void AvatarSpeechController::Start() { FindParts(); }

// Reuses a source already carrying the channel name, which keeps speech and music apart on one
// object and avoids adding duplicates.
engine::AudioSource* AvatarSpeechController::MakeSource(const char* channel) {
    for (auto* source : gameObject()->GetComponents<engine::AudioSource>())
        if (source->channel == channel) return source;
    auto* source = gameObject()->AddComponent<engine::AudioSource>();
    source->channel = channel;
    return source;
}

// Fills in just the parts that are not set, so it can be repeated freely. The playing methods call
// it themselves because they may run before Start.
void AvatarSpeechController::FindParts() {
    if (!SpeechSource) SpeechSource = MakeSource("speech");
    if (!MusicSource) MusicSource = MakeSource("music");
    if (!lipSync) {
        lipSync = gameObject()->GetComponent<AvatarLipSync>();
        if (!lipSync) lipSync = gameObject()->AddComponent<AvatarLipSync>();
    }
    if (!sayBehaviour) {
        sayBehaviour = gameObject()->GetComponent<SayBehaviour>();
        if (!sayBehaviour) sayBehaviour = gameObject()->AddComponent<SayBehaviour>();
    }
    // Token 0 means not subscribed; the check prevents a second subscription when this runs again.
    if (bubbleToken_ == 0)
        bubbleToken_ = sayBehaviour->onBubbleFinished.Subscribe(
            [this](const std::shared_ptr<SpeechBubble>& bubble, engine::Transform* followed) {
                CurrentUIBubbleFinished(bubble, followed);
            });
}

// The bubble callback holds a plain `this`, so it must be removed before the controller goes away.
void AvatarSpeechController::OnDestroy() {
    if (auto* say = sayBehaviour.Get(); say && bubbleToken_) say->onBubbleFinished.Unsubscribe(bubbleToken_);
    bubbleToken_ = 0;
}

// Searches the scene until a manager is found, then keeps the reference; callers must still expect
// null.
ApplicationManager* AvatarSpeechController::AppManager() {
    if (!appManager_) appManager_ = engine::Engine::Current().FindObjectOfType<ApplicationManager>();
    return appManager_.Get();
}

void AvatarSpeechController::Speak(const std::string& response, bool showBubble) {
    FindParts();
    platform::SpeechRequest request;
    request.text = response;
    request.voice = Voices;
    request.rate = kRate;
    request.pitch = kPitch;
    request.volume = kVolume;
    request.markup = true;

    // The number travels with the request, so its result can be matched against later stops.
    std::uint64_t generation = ++speakGeneration_;
    if (auto* tts = CurrentTextToSpeech()) {
        // Synthesis may finish after this object is destroyed; the Ref then yields null and the
        // result is dropped.
        engine::Ref<AvatarSpeechController> self(this);
        tts->Speak(std::move(request), [self, generation, text = response](platform::SpeechAudio audio) {
            if (auto* controller = self.Get()) controller->OnSynthesised(generation, text, std::move(audio));
        });
    } else {
        engine::Log::Warning("No text to speech backend: \"" + response.substr(0, 80) + "\" is not spoken");
    }

    // The gaze goes to the viewer: the chat's face camera while chatting, else the house camera.
    auto* references = AvatarReferenceController::Instance();
    ApplicationManager* app = AppManager();
    if (references) {
        if (app && app->isAvatarChatting)
            references->LookFaceCamera(4.0f);
        else if (auto* camera = references->houseCamera.Get())
            references->SetLookTarget(camera, 4.0f);
    }

    // From here on the bubble does not depend on the voice: it appears even when no backend could
    // speak the text.
    if (!showBubble) return;
    float zoom = references ? references->CameraZoom() : 50.0f;
    // A zoom of exactly 50, also the fallback without references, selects the bottom bubble.
    SpeechbubbleType type = zoom > 50.0f ? SpeechbubbleType::TOP_2D : SpeechbubbleType::BOTTOM_2D;
    currentUIBubble = sayBehaviour->Show(response, type, kBubbleSeconds);
    bubbleType = type;
    // Weak entries of released bubbles are cleared here so the list does not grow with each reply.
    std::erase_if(handledBubbles_, [](const std::weak_ptr<SpeechBubble>& b) { return b.expired(); });
    handledBubbles_.push_back(currentUIBubble);
}

void AvatarSpeechController::OnSynthesised(std::uint64_t generation, const std::string& text,
                                           platform::SpeechAudio audio) {
    // Speech asked for before the last stop stays silent; any later one plays, a newer text
    // replacing what is being said.
    if (generation <= silencedUpTo_) return;
    FindParts();
    // If an earlier speech is still playing, an empty result leaves it alone and Update reports
    // its end later.
    if (audio.audio.Empty()) {
        // Nothing could be voiced: the speech is over before it began.
        if (speechPlaying_) return;
        SpeakFinished();
        return;
    }
    auto clip = std::make_shared<engine::AudioClip>(std::string(platform::SpeechOutTap::UtteranceClipName),
                                                    audio.audio.sampleRate, audio.audio.samples);
    // Setting the clip on the shared source replaces whatever it held, and the lip sync is started
    // right after it so that lips and sound run together.
    SpeechSource->clip = clip;
    SpeechSource->Play();
    lipSync->Play(audio);
    speechPlaying_ = true;
    engine::Engine::Current().Events().Raise(SpeechStarted{text});
    SpeakStarted();
}

void AvatarSpeechController::SpeakStarted() {
    isAvatarSpeaking = true;
    engine::Log::Message("Speek Started!");
}

// The flag is cleared before listeners run, so one that reacts by calling PlayClip is not turned
// away. The bubble's life is then set to one second, which is the span over which it fades.
void AvatarSpeechController::SpeakFinished() {
    isAvatarSpeaking = false;
    engine::Log::Message("Speek End!");
    engine::Engine::Current().Events().Raise(SpeechEnded{});
    if (onResponseFinished.HasListeners()) onResponseFinished.Invoke();
    if (currentUIBubble) currentUIBubble->SetTimeToLive(1.0f);
}

// Drops the handle when the ended bubble is both a registered one and the current one; the end of
// an older bubble leaves the current one in place.
void AvatarSpeechController::CurrentUIBubbleFinished(const std::shared_ptr<SpeechBubble>& sender,
                                                     engine::Transform* /*followedObject*/) {
    bool handled = std::any_of(handledBubbles_.begin(), handledBubbles_.end(),
                               [&](const std::weak_ptr<SpeechBubble>& b) { return b.lock() == sender; });
    if (handled && sender == currentUIBubble) currentUIBubble.reset();
}

// Toggles from the last type used and does not read the zoom itself. The remaining life is carried
// over, so a bubble with 12 seconds left is shown again for 12, and one with under 0.1 left is not
// worth replacing.
void AvatarSpeechController::UpdateUIBubble() {
    if (!currentUIBubble) return;
    FindParts();
    std::string text = currentUIBubble->text();
    float life = currentUIBubble->timeToLive();
    if (life < 0.1f) return;
    SpeechbubbleType type =
        bubbleType == SpeechbubbleType::BOTTOM_2D ? SpeechbubbleType::TOP_2D : SpeechbubbleType::BOTTOM_2D;
    currentUIBubble = sayBehaviour->Show(text, type, life);
    bubbleType = type;
}

void AvatarSpeechController::PlayClip(std::shared_ptr<engine::AudioClip> clip) {
    if (isAvatarSpeaking) return;
    FindParts();
    // Raised here and not when sound begins, so a second call in the same frame is already
    // ignored.
    isAvatarSpeaking = true;
    if (clip) {
        SpeechSource->clip = clip;
        SpeechSource->Play();
        lipSync->Play(ToBuffer(*clip));
        engine::Engine::Current().Events().Raise(ClipStarted{clip->name()});
    } else {
        // With no clip, any lip movement is stopped so the waiting routine can finish.
        lipSync->Stop();
    }
    StartRoutine(WaitPlayingEnd());
}

// Waits at least one frame, then for as long as the lip sync talks; a lip sync that has gone away
// also ends the wait.
engine::Routine AvatarSpeechController::WaitPlayingEnd() {
    co_await engine::NextFrame();
    while (lipSync && lipSync->IsTalking()) co_await engine::NextFrame();
    isAvatarSpeaking = false;
}

void AvatarSpeechController::PlayMusic(std::shared_ptr<engine::AudioClip> clip) {
    FindParts();
    MusicSource->clip = std::move(clip);
    MusicSource->Play();
}

void AvatarSpeechController::StopMusic() {
    if (auto* music = MusicSource.Get()) music->Stop();
}

// Cancels what is queued and marks every Speak so far as silenced, since a result may still arrive
// after the cancel. With three calls made, silencedUpTo_ becomes 3: results 1 to 3 are dropped and
// the fourth plays. Clearing speechPlaying_ keeps Update from raising SpeechEnded for the stopped
// speech, and stopping the routines ends a clip's pending wait, which could otherwise clear the
// flag during later speech.
void AvatarSpeechController::StopAllMusicAndSpeak() {
    if (auto* tts = CurrentTextToSpeech()) tts->CancelPending();
    silencedUpTo_ = speakGeneration_;
    if (auto* speech = SpeechSource.Get()) speech->Stop();
    StopMusic();
    if (lipSync) lipSync->Stop();
    speechPlaying_ = false;
    StopAllRoutines();
    isAvatarSpeaking = false;
}

void AvatarSpeechController::Update() {
    // Muting silences a source without stopping it, so speech still runs to its end.
    if (ApplicationManager* app = AppManager()) {
        if (auto* music = MusicSource.Get()) music->mute = !app->isMusicMutedPref;
        if (auto* speech = SpeechSource.Get()) speech->mute = !app->isSoundMutedPref;
    }
    // The lip sync, not the audio source, decides when speech is over.
    if (speechPlaying_ && !(lipSync && lipSync->IsTalking())) {
        // Cleared before the call so that the end is reported once, and so that speech started by
        // a listener is not marked as stopped afterwards.
        speechPlaying_ = false;
        SpeakFinished();
    }
}

}  // namespace lumi

/*
 * Links the microphone buttons to the speech recognizer and passes the recognized text to the chat
 * panel. Start installs a listener and then asks for access, and the recognizer's answers come
 * back through that listener to switch the buttons, deliver text or report errors. Presses and
 * StartVoiceRec both go through BeginRecording, which holds the checks. Outcomes are also raised
 * as voice events for whoever subscribes. The callbacks hold a Ref to the panel and test it, so
 * one that arrives after the panel is gone does nothing.
 */
#include "app/RecordAudioPanel.h"

#include "app/VoiceEvents.h"
#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "platform/services/Services.h"

namespace lumi {

using engine::Log;
using platform::SpeechRecognizer;

namespace {
constexpr float kFaceLookSeconds = 3.0f;

template <typename E>
void Raise(const E& happening) {
    engine::Engine::Current().Events().Raise(happening);
}
}  // namespace

// Null when there is no current set of services or it holds no recognizer; callers test for it,
// OnDestroy included.
SpeechRecognizer* RecordAudioPanel::Recognizer() {
    if (!platform::Services::HasCurrent()) return nullptr;
    return platform::Services::Current().recognizer.get();
}

bool RecordAudioPanel::Allowed() {
    if (ApplicationManager::applicationIsQuitting()) return false;
    const auto* manager = engine::Engine::Current().FindObjectOfType<ApplicationManager>();
    return manager && manager->isRecordAudioGuranted;
}

// A button may register before or after Start. An early one is only listed, and Start sets its
// state with the others; a late one takes the current availability at once, or it would miss that
// setting.
void RecordAudioPanel::Register(engine::Button& button) {
    if (applicationIsQuitting()) return;
    RecordAudioPanel* panel = engine::Engine::Current().FindObjectOfType<RecordAudioPanel>();
    if (!panel) return;  // no voice input in this run
    panel->startRecordingButtons.emplace_back(&button);
    engine::Ref<RecordAudioPanel> self(panel);
    panel->clicks_.push_back(button.onClick.Connect([self] {
        if (self) self->OnStartRecordingPressed();
    }));
    if (panel->started_) button.interactable = panel->available_;
}

void RecordAudioPanel::Start() {
    started_ = true;
    ShowWaveForm(false);
    SpeechRecognizer* recognizer = Recognizer();
    if (!recognizer || !recognizer->ExistsOnDevice()) {
        // Kept because BeginRecording repeats this reason on a later attempt. The early return
        // leaves no listener installed and no access requested.
        reason_ = recognizer ? recognizer->UnavailableReason() : "no speech recognizer";
        SetButtons(false);
        Raise(VoiceNoMicrophone{reason_});
        return;
    }
    engine::Ref<RecordAudioPanel> self(this);
    SpeechRecognizer::Listener listener;
    listener.authorizationStatus = [self](SpeechRecognizer::Authorization status) {
        if (self) self->SetButtons(status == SpeechRecognizer::Authorization::Authorized);
    };
    listener.availabilityChanged = [self](bool available) {
        if (!self) return;
        self->SetButtons(available);
        self->ShowWaveForm(available);
    };
    // Unfinished text is dropped; only the final result goes to the chat.
    listener.partialResult = [](const std::string&) {};
    listener.finalResult = [self](const std::string& text) {
        if (self) self->OnFinalResult(text);
    };
    listener.errorDuringRecording = [self](const std::string& text) {
        if (self) self->OnError(text);
    };
    // Both kinds of error share one handler. The copy has to be made before the listener is moved
    // away below.
    listener.errorOnStart = listener.errorDuringRecording;
    listener.endOfSpeech = [self] {
        if (self) self->ShowWaveForm(false);
    };
    // Installed before RequestAccess, so the answer finds its handler even if it comes during that
    // call.
    recognizer->SetListener(std::move(listener));
    // The buttons are on while the answer is pending; any status but Authorized turns them off
    // again.
    SetButtons(true);
    recognizer->RequestAccess();
}

// The recording is stopped while the listener is still in place, and only then is the listener
// replaced by an empty one.
void RecordAudioPanel::OnDestroy() {
    clicks_.clear();
    if (SpeechRecognizer* recognizer = Recognizer()) {
        recognizer->StopIfRecording();
        recognizer->SetListener({});
    }
}

bool RecordAudioPanel::IsRecording() const {
    const SpeechRecognizer* recognizer = Recognizer();
    return recognizer && recognizer->IsRecording();
}

// The state is remembered as well as applied, for buttons that register later. Entries whose
// button no longer exists are skipped.
void RecordAudioPanel::SetButtons(bool interactable) {
    available_ = interactable;
    for (auto& button : startRecordingButtons)
        if (auto* b = button.Get()) b->interactable = interactable;
}

void RecordAudioPanel::ShowWaveForm(bool shown) {
    if (auto* wave = MicWaveForm.Get()) wave->SetActive(shown);
}

// True only if the recognizer is really recording afterwards. Availability is tested before
// permission, so without a microphone the user hears about that and not about the permission.
bool RecordAudioPanel::BeginRecording() {
    if (!available_) {
        Raise(VoiceNoMicrophone{reason_.empty() ? "the microphone is not available" : reason_});
        return false;
    }
    if (!Allowed()) {
        Raise(VoiceNotAllowed{});
        return false;
    }
    SpeechRecognizer* recognizer = Recognizer();
    if (!recognizer) return false;
    recognizer->StartRecording(true);
    if (!recognizer->IsRecording()) return false;  // the error has been posted
    Raise(VoiceListening{});
    return true;
}

void RecordAudioPanel::OnStartRecordingPressed() {
    if (IsRecording()) {
        StopVoiceRec();
        return;
    }
    BeginRecording();
}

// Unlike a button press, this leaves a running recording alone. When the avatar is chatting, a
// successful start also has the chat call LookFaceCamera for 3 seconds.
void RecordAudioPanel::StartVoiceRec() {
    if (IsRecording()) return;
    if (!BeginRecording()) return;
    ShowWaveForm(true);
    auto* manager = engine::Engine::Current().FindObjectOfType<ApplicationManager>();
    if (manager && manager->isAvatarChatting)
        if (auto* chat = UIChatController::instance()) chat->LookFaceCamera(kFaceLookSeconds);
}

// The waveform is hidden even when nothing is recording, but VoiceStopped is raised only if a
// recording was running.
void RecordAudioPanel::StopVoiceRec() {
    ShowWaveForm(false);
    SpeechRecognizer* recognizer = Recognizer();
    if (!recognizer || !recognizer->IsRecording()) return;
    recognizer->StopIfRecording();
    Raise(VoiceStopped{});
}

void RecordAudioPanel::OnFinalResult(const std::string& text) {
    ShowWaveForm(false);
    // The cleaned text serves only this test: if it is empty or all spaces, nothing is sent. What
    // is raised and sent below is the text as heard.
    if (UIChatController::CleanText(text).find_first_not_of(' ') == std::string::npos) {
        Raise(VoiceHeardNothing{});
        return;
    }
    Raise(VoiceHeard{text});
    if (auto* chat = UIChatController::instance())
        chat->SendChatString(text);
    else
        Log::Warning("[voice] no chat panel to send \"" + text + "\" to");
}

void RecordAudioPanel::OnError(const std::string& text) {
    Log::Error("[voice] " + text);
    ShowWaveForm(false);
    Raise(VoiceError{text});
}

}  // namespace lumi

#pragma once

#include "core/Singleton.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "platform/recognizer/SpeechRecognizer.h"

#include <vector>

namespace lumi {

// Voice input: drives the speech recognizer from the microphone buttons, shows the waveform
// while listening and hands the sentence heard to the chat panel, which cleans it and sends it
// like typed text. Recording needs the microphone permission (ApplicationManager::
// isRecordAudioGuranted); without a microphone or a model the buttons stay off for the run.
class RecordAudioPanel : public Singleton<RecordAudioPanel> {
public:
    std::vector<engine::Ref<engine::Button>> startRecordingButtons;
    engine::Ref<engine::GameObject> MicWaveForm;

    // A microphone button of a chat panel: a click presses OnStartRecordingPressed.
    static void Register(engine::Button& button);

    void OnStartRecordingPressed();
    void StartVoiceRec();
    // Hides the waveform and ends the recording without a result.
    void StopVoiceRec();

    bool IsRecording() const;
    // The recognizer can be used (a microphone and a model); the buttons follow it.
    bool Available() const { return available_; }
    const std::string& UnavailableReason() const { return reason_; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    static platform::SpeechRecognizer* Recognizer();
    static bool Allowed();
    bool BeginRecording();
    void SetButtons(bool interactable);
    void ShowWaveForm(bool shown);
    void OnFinalResult(const std::string& text);
    void OnError(const std::string& text);

    bool started_ = false;
    bool available_ = false;
    std::string reason_;
    std::vector<engine::Connection> clicks_;
};

}  // namespace lumi

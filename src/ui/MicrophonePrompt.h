#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "ui/YesNoDialog.h"

#include <glm/vec2.hpp>

namespace lumi {


// Asks once, at start-up, whether Lumi may use the microphone when the answer was never given:
// a yes/no dialog whose answer is stored. An answer given another way (the terminal's /mic)
// closes the question.
class MicrophonePrompt : public engine::Component {
public:
    // Where the question sits: from the screen's middle, and its size against other dialogs.
    static constexpr glm::vec2 kOffset{370, 20};
    static constexpr float kScale = 0.72f;

    // Stores the answer and takes the question away.
    void Answer(bool allowed);
    bool Asking() const { return static_cast<bool>(question_); }

protected:
    void Awake() override;

private:
    void Ask();

    engine::Ref<YesNoDialog> question_;
    engine::Connection asked_;
};

}  // namespace lumi

#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "ui/DialogType.h"

#include <glm/vec2.hpp>

#include <map>
#include <string>
#include <vector>

namespace lumi {

// The base of every dialog: made hidden by its controller, shown, closed (a short closing
// animation, then the object goes), or hidden while another is stacked over it. Its buttons
// are named ("yes", "no", "ok", "close", ...) so the terminal and tests press the same control
// a tap would; each kind says what its buttons do in OnButton.
class Dialog : public engine::Component {
public:
    static constexpr float kShowSeconds = 0.15f;
    static constexpr float kHideSeconds = 0.15f;

    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> message;
    // The closing animation's length; 0 removes the dialog at once.
    float hidingSeconds = kHideSeconds;
    DialogType dialogType = DialogType::Ok;
    bool enableAd = true;
    bool enableEscape = true;
    bool isShowing = false;

    engine::Event<Dialog&> onDialogOpened;
    engine::Event<Dialog&> onDialogClosed;
    // After the object is gone.
    engine::Event<> onDialogCompleteClosed;
    engine::Event<> onButtonCloseClicked;

    virtual void Show();
    virtual void Close();
    // Out of sight under a stacked dialog, without events.
    void Hide();
    bool IsShowing() const { return isShowing; }
    // No show or hide animation is running.
    bool IsIdle() const { return animation_ == Animation::None; }
    // The button click (its player follows the sound switch).
    void PlayButton();

    // Moves the dialog from the middle of the screen (canvas units, y up) and sizes it by
    // `scale`, which its show and hide animations then work from.
    void Place(glm::vec2 offset, float scale);

    void SetTitle(const std::string& text);
    void SetMessage(const std::string& text);

    // Wires a control of the dialog's layout to OnButton(name).
    void AddButton(const std::string& name, engine::Button* button);
    // Clicks the named button as a tap would; false when the dialog has none or it refused.
    bool Press(const std::string& name);
    std::vector<std::string> ButtonNames() const;

protected:
    void Update() override;
    void OnDestroy() override;
    // What a named button does; the base closes on "close".
    virtual void OnButton(const std::string& name);
    virtual void OnDialogCompleteClosed() {}

private:
    enum class Animation { None, Showing, Hiding };
    void SetScale(float scale);

    Animation animation_ = Animation::None;
    float baseScale_ = 1.0f;
    float animationTime_ = 0.0f;
    std::map<std::string, engine::Ref<engine::Button>> buttons_;
    std::vector<engine::Connection> clicks_;
};

}  // namespace lumi

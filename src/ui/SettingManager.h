#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumi {

// The settings panel: the performance score, automatic quality and a switch per level, the
// conversation server's address and the user id, the profile with its sign-in, and the sound,
// music, notification and microphone switches. Its controls act through SettingsController,
// and follow every stored change, whoever made it.
class SettingManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> panelFooter;
    engine::Ref<engine::Image> profilePicture;
    // The signed-in profile's picture, asked whenever the profile changes; set by the builder,
    // who knows where the sign-in keeps it. Empty or null: the flat backdrop shows.
    std::function<std::shared_ptr<const engine::PixelImage>()> profilePictureSource;
    engine::Ref<engine::Text> profileName;
    engine::Ref<engine::Text> ageText;
    // The sign-in button's label: "Sign in", or "Sign out" while signed in.
    engine::Ref<engine::Text> loginLabel;
    engine::Ref<engine::Text> ScoreText;
    engine::Ref<engine::Toggle> Quality_Auto;
    std::vector<engine::Ref<engine::Toggle>> quality_toggle_list;
    engine::Ref<engine::InputField> ServerURLInput;
    engine::Ref<engine::Text> userIDText;
    engine::Ref<engine::Toggle> soundToggle;
    engine::Ref<engine::Toggle> musicToggle;
    engine::Ref<engine::Toggle> notificationToggle;
    engine::Ref<engine::Toggle> microphoneToggle;

    static std::string ScoreLine(int score);

    void SetQualityAuto(bool on);
    void SetQualityManual(int qualityLevel);
    // The server field's text becomes the conversation server; empty on success, else why not.
    std::string SetServerURL();
    // The same for an address given another way (the terminal's /set server).
    static std::string SetServerAddress(const std::string& address);
    // The sign-in button: signs in, or out when signed in.
    void FBLogin();
    void CloseButton();
    // Shows the stored values on every control.
    void Refresh();
    void ShowProfile();

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;

private:
    void Wire();

    std::optional<glm::vec4> pictureBackdrop_;  // the picture square's colour with no picture
    engine::Connection stored_;
    engine::Connection profile_;
    std::vector<engine::Connection> controls_;
};

}  // namespace lumi

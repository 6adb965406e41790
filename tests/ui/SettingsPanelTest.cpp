/*
 * Tests the settings panel that FooterBuilder makes, together with the controllers and events
 * behind it. The fixture builds the panel under a hidden canvas, opens it and records each quality
 * choice that is announced. The first test follows the quality toggles through automatic and back.
 * The second changes the state from outside the panel, by controller, screen registry and profile
 * event, and checks that the panel follows.
 */
#include "app/FooterBuilder.h"
#include "core/ApplicationManager.h"
#include "core/MenuEvents.h"
#include "core/QualityChosen.h"
#include "core/ScreenRegistry.h"
#include "core/SettingsController.h"
#include "core/SocialProfile.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "ui/DialogFixture.h"
#include "ui/SettingManager.h"
#include "ui/Widgets.h"

#include <gmock/gmock.h>

using namespace lumi;

namespace {

class SettingsPanelTest : public lumi::testing::DialogFixture {
protected:
    SettingsPanelTest() {
        auto* canvas = engine::Canvas::Create("Top", Widgets::kScreenSize);
        footer = engine::GameObject::Create("Footer");
        // Built hidden, as the house builds its screens.
        canvas->gameObject()->SetActive(false);
        panel = FooterBuilder::BuildSettings(*canvas->gameObject()->GetComponent<engine::RectTransform>(), footer);
        canvas->gameObject()->SetActive(true);
        // Subscribed before the panel opens, so a choice announced merely by opening it would end
        // up in `chosen`. An empty level stands for automatic.
        connections.push_back(engine->Events().Subscribe<QualityChosen>([this](const QualityChosen& e) {
            chosen.push_back(e.level ? std::to_string(*e.level) : "auto");
        }));
        panel->gameObject()->SetActive(true);
        Advance(0.05);
    }
    // The level toggles that show on, and whether they can be pressed.
    std::string Levels() const {
        // One digit per toggle, followed by "-" when it is locked: "0-1-0-" is level 1 lit with
        // the levels locked, "010" the same level free to change.
        std::string shown;
        for (const auto& toggle : panel->quality_toggle_list)
            shown += std::string(toggle->isOn() ? "1" : "0") + (toggle->IsInteractable() ? "" : "-");
        return shown;
    }

    engine::GameObject* footer = nullptr;
    SettingManager* panel = nullptr;
    std::vector<std::string> chosen;
};

TEST_F(SettingsPanelTest, AutomaticLocksTheLevelsAndOffComesBackToTheChosenOne) {
    // The automatic level is asked for and not written down, so the test does not depend on which
    // one applies. Each toggle takes two characters, so level 1 puts its '1' at index 2: "0-1-0-".
    const int automatic = SettingsController::Instance()->AutomaticLevel();
    std::string expected = "0-0-0-";
    expected[static_cast<std::size_t>(automatic) * 2] = '1';
    EXPECT_EQ(Levels(), expected);
    EXPECT_TRUE(panel->Quality_Auto->isOn());
    // A locked level cannot be picked.
    EXPECT_FALSE(panel->quality_toggle_list[2]->Click());

    // No level has been picked yet, so switching automatic off lands on level 0, whichever level
    // automatic had lit.
    EXPECT_TRUE(panel->Quality_Auto->Click());
    EXPECT_EQ(Levels(), "100");
    EXPECT_TRUE(panel->quality_toggle_list[2]->Click());
    EXPECT_EQ(Levels(), "001");
    // Pressing the level in force keeps it.
    EXPECT_TRUE(panel->quality_toggle_list[2]->Click());
    EXPECT_EQ(Levels(), "001");
    EXPECT_TRUE(panel->Quality_Auto->Click());
    EXPECT_EQ(Levels(), expected);
    // Level 2 was picked before automatic came on again, so it is the one that comes back.
    EXPECT_TRUE(panel->Quality_Auto->Click());
    EXPECT_EQ(Levels(), "001");
    // Six clicks but four choices: the click on a locked level and the second press on level 2
    // announce nothing.
    EXPECT_THAT(chosen, ::testing::ElementsAre("0", "2", "auto", "2"));
    EXPECT_EQ(prefs->GetInt("Settings_Quality", -1), 2);
}

TEST_F(SettingsPanelTest, SwitchesFollowChangesMadeElsewhereAndCloseRestoresTheFooter) {
    // Changed through the controller and not through the panel, which has to update its toggle by
    // itself.
    SettingsController::Instance()->SetSound(false);
    EXPECT_FALSE(panel->soundToggle->isOn());
    EXPECT_TRUE(panel->soundToggle->Click());
    // True once the sound is on again, so the flag means that sound is allowed.
    EXPECT_TRUE(ApplicationManager::Instance()->isSoundMutedPref);
    footer->SetActive(false);
    // Puts the app in the state of an open panel by hand; closing has to bring back the footer and
    // lift the freeze.
    ApplicationManager::Instance()->isFrozen = true;
    // Without the house's controller the panel still closes.
    panel->CloseButton();
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_TRUE(footer->activeSelf());
    EXPECT_FALSE(ApplicationManager::Instance()->isFrozen);
    // Sign-in is somebody else's screen: the button says so.
    lines.clear();
    std::vector<std::string> notices;
    auto c = engine->Events().Subscribe<MenuNotice>([&](const MenuNotice& e) { notices.push_back(e.text); });
    panel->FBLogin();
    EXPECT_THAT(notices, ::testing::ElementsAre("sign-in is not available yet"));
    // Once the sign-in has registered itself, the button starts it.
    int logins = 0;
    ScreenRegistry::Current().Register("login", [&] { ++logins; });
    panel->FBLogin();
    EXPECT_EQ(logins, 1);
    // Still the one notice from before: a registered sign-in takes the place of the message.
    EXPECT_EQ(notices.size(), 1u);
    // The profile follows the sign-in: name, age range and the button's label, which then
    // signs out instead of starting another sign-in.
    int logouts = 0;
    ScreenRegistry::Current().Register("logout", [&] { ++logouts; });
    // Checked first because the lines below read through all three.
    ASSERT_TRUE(panel->profileName.Get() && panel->ageText.Get() && panel->loginLabel.Get());
    EXPECT_EQ(panel->profileName->text, "Not signed in");
    EXPECT_EQ(panel->loginLabel->text, "Sign in");
    auto show = [&](const SocialProfile& profile) {
        // Stored before it is announced, so a listener that reads the run state finds the same
        // profile as the event carries.
        engine->RunState<SocialProfile>() = profile;
        engine->Events().Raise(engine->RunState<SocialProfile>());
    };
    show(SocialProfile{true, "Ada Lovelace", 128, 128, "21+"});
    EXPECT_EQ(panel->profileName->text, "Ada Lovelace");
    EXPECT_EQ(panel->ageText->text, "Age 21+");
    EXPECT_EQ(panel->loginLabel->text, "Sign out");
    // The same button calls "logout" now, because the profile shown says signed in; the sign-in
    // count must stay as it was.
    panel->FBLogin();
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(logins, 1);
    show(SocialProfile{});
    EXPECT_EQ(panel->profileName->text, "Not signed in");
    // Empty altogether, with no "Age " left standing in front of nothing.
    EXPECT_EQ(panel->ageText->text, "");
    EXPECT_EQ(panel->loginLabel->text, "Sign in");
    panel->FBLogin();
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(logouts, 1);
}

}  // namespace

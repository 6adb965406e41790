#include "InjectedAppFixture.h"

#include "core/ApplicationManager.h"
#include "engine/QualitySettings.h"
#include "platform/prefs/DevicePrefs.h"

namespace {

TEST_F(InjectedAppFixture, QualityIsChosenByCommandStoredAndInForceAtTheNextLaunch) {
    // Headless there is no GL renderer to rate: the automatic level is the lowest.
    EXPECT_TRUE(Printed("[render] quality 0\n"));
    // At once after start, as later: the keys written are reported with the level drawn.
    EXPECT_EQ(Run("/quality 2"),
              "[settings] auto_quality 0\n[settings] manual_quality 2\n[settings] Settings_Quality 2\n"
              "[render] quality 2\n");
    EXPECT_EQ(app->Engine().RunState<lumi::engine::QualitySettings>().level, 2);
    auto* manager = app->Engine().FindObjectOfType<lumi::ApplicationManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->qualitySettingValue, 2);
    EXPECT_EQ(Run("/quality"), "[notice] quality 2 (chosen)\n");
    for (const char* bad : {"/quality 3", "/quality high", "/quality -1"})
        EXPECT_EQ(Run(bad), "[notice] usage: /quality 0|1|2|auto\n") << bad;
    terminal.reset();
    app->Stop();

    // The next launch applies the stored choice at once, before any settings screen is opened.
    lumi::AppOptions options;
    options.dataDir = dir.path();
    options.headless = true;
    app = std::make_unique<lumi::LumiApp>(options);
    std::ostringstream again;
    terminal = std::make_unique<lumi::TerminalFrontEnd>(*app, input, again);
    lumi::TerminalCommands::Install(*terminal, *app);
    app->Start();
    EXPECT_NE(again.str().find("[render] quality 2\n"), std::string::npos) << again.str();
    EXPECT_EQ(app->Engine().RunState<lumi::engine::QualitySettings>().level, 2);
    EXPECT_EQ(app->Services().prefs->GetInt("Settings_Quality", -1), 2);
}

}  // namespace

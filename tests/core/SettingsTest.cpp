/*
 * Checks that each setting is stored, announced and copied into ApplicationManager's flags
 * consistently. The fixture turns four kinds of event into short text lines in one list, so a test
 * can compare their exact order across kinds. SettingsController does the writing; LoadInto plays
 * the part of a restart by copying stored values back over the manager's flags. Some settings live
 * both in the device prefs and in the player data store, and the tests hold the two in step.
 */
#include "core/ApplicationManager.h"
#include "core/QualityChosen.h"
#include "core/SettingsController.h"
#include "core/SettingsEvents.h"
#include "platform/store/PlayerDataStore.h"
#include "support/CoreFixture.h"

#include <gmock/gmock.h>

using namespace lumi;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class SettingsTest : public lumi::testing::CoreFixture {
protected:
    // All subscriptions push into the same list, which is what makes the order between a stored
    // key and its switch event testable.
    SettingsTest() {
        auto& events = engine->Events();
        connections.push_back(events.Subscribe<SettingStored>(
            [this](const SettingStored& e) { lines.push_back(e.key + " " + e.value); }));
        connections.push_back(events.Subscribe<AudioSwitched>(
            [this](const AudioSwitched& e) { lines.push_back(e.kind + (e.on ? " on" : " off")); }));
        connections.push_back(events.Subscribe<QualityChosen>([this](const QualityChosen& e) {
            lines.push_back("chosen " + (e.level ? std::to_string(*e.level) : std::string("auto")));
        }));
        connections.push_back(
            events.Subscribe<MicrophoneQuestion>([this](const MicrophoneQuestion&) { lines.push_back("asked"); }));
        settings = SettingsController::Instance();
        manager = ApplicationManager::Instance();
    }
    // Returns the lines and empties the list, so each expectation covers only what happened since
    // the previous Take().
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    bool DataBool(const char* key) const { return services->store->GetPlayerDataBool(key); }

    SettingsController* settings = nullptr;
    ApplicationManager* manager = nullptr;
    std::vector<std::string> lines;
    std::vector<engine::Connection> connections;
};

TEST_F(SettingsTest, EachSoundKindIsOneSwitchWrittenUnderBothKeys) {
    settings->SetSound(false);
    settings->SetMusic(false);
    // The order per kind is fixed: settings key, player data key, then the switch event, so a
    // listener to the switch finds both copies already written. The first is stored as 0 or 1, the
    // second as false or true.
    EXPECT_THAT(Take(), ElementsAre("Settings_SoundState 0", "sound_enabled false", "sound off",
                                    "Settings_MusicState 0", "music_enabled false", "music off"));
    // The flag is true while sound is on and false while it is off; the same holds for music and
    // notifications.
    EXPECT_FALSE(manager->isSoundMutedPref);
    EXPECT_FALSE(manager->isMusicMutedPref);
    EXPECT_EQ(prefs->GetInt("Settings_SoundState", 1), 0);
    EXPECT_FALSE(DataBool("sound_enabled"));
    settings->SetMusic(true);
    EXPECT_TRUE(manager->isMusicMutedPref);
    EXPECT_TRUE(DataBool("music_enabled"));

    // A restart reads the settings key.
    manager->isSoundMutedPref = true;
    // The flag was just set against the stored value, so only a real read of the key can turn it
    // back to false.
    settings->LoadInto(*manager);
    EXPECT_FALSE(manager->isSoundMutedPref);
    EXPECT_TRUE(manager->isMusicMutedPref);
}

TEST_F(SettingsTest, AnAbsentSettingsKeyMeansOnAndThePlayerDataKeyFollowsIt) {
    // An older copy left the puzzle's switch off while the settings never said so.
    services->store->SetPlayerData("sound_enabled", false);
    // The settings key wins: being absent it counts as on, and the player data's false is
    // overwritten with true.
    settings->LoadInto(*manager);
    EXPECT_TRUE(manager->isSoundMutedPref);
    EXPECT_TRUE(DataBool("sound_enabled"));
    EXPECT_TRUE(DataBool("music_enabled"));
}

TEST_F(SettingsTest, AutomaticQualityComesBackToTheChosenLevelAndSettingsQualityIsTheLevelInForce) {
    settings->SetQualityManual(2);
    // The choice is announced before its keys are written, and Settings_Quality, the level in
    // force, comes last.
    EXPECT_THAT(Take(), ElementsAre("chosen 2", "auto_quality 0", "manual_quality 2", "Settings_Quality 2"));
    settings->SetQualityAuto(true);
    // The automatic level depends on the renderer, so it is asked for rather than written as a
    // number.
    const int automatic = settings->AutomaticLevel();
    // There is no manual_quality line here: going automatic leaves the stored 2 alone, which lets
    // the next switch to manual return to it without being told a level.
    EXPECT_THAT(Take(), ElementsAre("chosen auto", "auto_quality 1", "Settings_Quality " + std::to_string(automatic)));
    EXPECT_EQ(manager->qualitySettingValue, automatic);
    settings->SetQualityAuto(false);
    EXPECT_THAT(Take(), ElementsAre("chosen 2", "auto_quality 0", "manual_quality 2", "Settings_Quality 2"));
    EXPECT_EQ(settings->QualityInForce(), 2);
    // A level chosen elsewhere (the renderer's own command) is kept the same way.
    engine->Events().Raise(QualityChosen{1});
    EXPECT_EQ(prefs->GetInt("manual_quality", -1), 1);
    EXPECT_EQ(prefs->GetInt("Settings_Quality", -1), 1);
    // Levels count from 0, so the number of levels is itself the first invalid one.
    EXPECT_FALSE(settings->SetQualityManual(SettingsController::kQualityLevels));
}

TEST_F(SettingsTest, SetByNameRefusesWhatItCannotStoreAndStoresNothingThen) {
    const auto keysBefore = prefs->Keys().size();
    struct Case {
        std::string key, value, notice;
    };
    // "1x" starts with a valid digit, so it shows that the whole text must be a number.
    const std::vector<Case> refused = {
        {"Settings_SoundState", "loud", "Settings_SoundState takes 1 or 0 (on or off), not \"loud\""},
        {"manual_quality", "7", "manual_quality takes a quality level from 0 to 2, not \"7\""},
        {"manual_quality", "1x", "manual_quality takes a quality level from 0 to 2, not \"1x\""},
        {"volume", "3", "unknown setting \"volume\""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.key + " " + c.value);
        // Only the beginning is compared, which leaves a notice free to add more after it.
        EXPECT_THAT(settings->Set(c.key, c.value), ::testing::StartsWith(c.notice));
    }
    // Neither an event nor a new key may come from a refused value.
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(prefs->Keys().size(), keysBefore);

    // An empty result means success. Naming the player data key moves the same switch as the
    // settings key, so both copies are written, and "off" is taken as well as 0.
    EXPECT_EQ(settings->Set("music_enabled", "off"), "");
    EXPECT_THAT(Take(), ElementsAre("Settings_MusicState 0", "music_enabled false", "music off"));
    EXPECT_EQ(settings->Set("Settings_NotificationsState", "0"), "");
    EXPECT_FALSE(manager->isNotificationMutedPref);
}

TEST_F(SettingsTest, TheMicrophoneIsAskedUntilAnsweredAndTheFlagFollowsTheAnswer) {
    settings->LoadInto(*manager);
    // With no stored answer LoadInto raises the question, and Microphone() stays empty, which is
    // different from a refusal.
    EXPECT_THAT(Take(), ElementsAre("asked"));
    EXPECT_FALSE(settings->Microphone().has_value());
    settings->SetMicrophone(true);
    EXPECT_TRUE(manager->isRecordAudioGuranted);
    EXPECT_THAT(Take(), ElementsAre("Settings_MicrophoneState 1"));
    settings->SetMicrophone(false);
    // Set wrongly on purpose, so that LoadInto has to restore the refusal from storage.
    manager->isRecordAudioGuranted = true;
    settings->LoadInto(*manager);
    EXPECT_FALSE(manager->isRecordAudioGuranted);
    // No second "asked": a refusal is an answer too and ends the asking.
    EXPECT_THAT(Take(), ElementsAre("Settings_MicrophoneState 0"));
}

}  // namespace

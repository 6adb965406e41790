/*
 * Checks which sounds reach the mixer, when, and how loud, without an audio device. A tap records
 * each playback's channel, clip and peak, while the sink throws the mixed samples away. The
 * fixture builds the manager, Sound and Music as persistent objects and logs music starts and
 * stops in one list. Tests then raise MusicRequested or change the manager's flags, advance time
 * and compare the list with what was heard. A final test loads the shipped clips themselves.
 */
#include "core/ApplicationManager.h"
#include "core/AudioCatalogue.h"
#include "core/Music.h"
#include "core/MusicEvents.h"
#include "core/MusicRequested.h"
#include "core/Sound.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSink.h"
#include "engine/AudioTap.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "support/CoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lumi;

namespace {

// The mixing rate of the sink; the content test also requires every music track to have it.
constexpr int kRate = 22050;

struct NullSink : engine::AudioSink {
    int SampleRate() const override { return kRate; }
    void Write(const float*, std::size_t) override {}
};

// Every playback the mixer performed: its channel, clip and loudest sample.
struct PlaybackLog : engine::AudioTap {
    struct Playback {
        std::string channel, clip;
        float peak = 0.0f;
    };
    // Ordered by id, so Of() returns playbacks in id order and its last entry stands for the
    // latest one.
    std::map<std::uint64_t, Playback> playbacks;
    void PlaybackStarted(std::uint64_t id, std::string_view channel, std::string_view clip, int) override {
        playbacks[id] = {std::string(channel), std::string(clip), 0.0f};
    }
    void PlaybackSamples(std::uint64_t id, const float* samples, std::size_t count) override {
        // Keeps the largest absolute sample, so a peak of exactly 0 means the whole playback was
        // silent.
        for (std::size_t i = 0; i < count; ++i) playbacks[id].peak = std::max(playbacks[id].peak, std::abs(samples[i]));
    }
    // Ended playbacks stay in the log, because tests look at them afterwards.
    void PlaybackEnded(std::uint64_t) override {}
    std::vector<Playback> Of(const std::string& clip) const {
        std::vector<Playback> found;
        for (const auto& [id, playback] : playbacks)
            if (playback.clip == clip) found.push_back(playback);
        return found;
    }
};

struct SoundMusicTest : lumi::testing::CoreFixture {
    std::shared_ptr<PlaybackLog> played = std::make_shared<PlaybackLog>();
    ApplicationManager* manager = nullptr;
    Sound* sound = nullptr;
    Music* music = nullptr;
    std::vector<std::string> lines;
    // Declared after `lines`, so the callbacks are disconnected before the list they write to is
    // destroyed.
    engine::Connection started, stopped;

    SoundMusicTest() {
        // Sink and tap are in place before Sound and Music exist, so the log covers their
        // playbacks from the first one.
        auto* mixer = engine::AudioMixer::Ensure();
        mixer->SetSink(std::make_shared<NullSink>());
        mixer->SetTap(played);
        prefs->SetInt("INSTALL_INIT", 1);  // no first-launch cloud wait: the settings load at once
        auto* holder = engine::GameObject::Create("Manager");
        engine::Object::DontDestroyOnLoad(holder);  // as the app keeps them: findable in every scene
        manager = holder->AddComponent<ApplicationManager>();
        auto* audio = engine::GameObject::Create("Audio");
        engine::Object::DontDestroyOnLoad(audio);
        sound = audio->AddComponent<Sound>();
        music = audio->AddComponent<Music>();
        started = engine->Events().Subscribe<MusicStarted>([this](const MusicStarted& e) { lines.push_back(e.name); });
        stopped = engine->Events().Subscribe<MusicStopped>([this](const MusicStopped&) { lines.push_back("stopped"); });
        // Gives the new components time to start before the test body uses them.
        Advance(0.5);
    }
    engine::Button* MakeButton(std::function<void()> action) {
        auto* button = engine::GameObject::Create("SomeButton")->AddComponent<engine::Button>();
        button->onClick.Subscribe(std::move(action));
        return button;
    }
};

TEST_F(SoundMusicTest, EveryClickSoundsBeforeItActsAndSoundOffSilencesEffectsAndSpeechButNotTheClick) {
    bool soundedFirst = false;
    int acted = 0;
    auto* button = MakeButton([&] {
        // Sampled inside the action itself; checking after Click() could not tell which came
        // first.
        soundedFirst = sound->audioSource->isPlaying();
        ++acted;
    });
    ASSERT_TRUE(button->Click());
    Advance(0.5);
    EXPECT_TRUE(soundedFirst) << "the click sound starts before the button's own action";
    ASSERT_EQ(played->Of("Default").size(), 1u);
    EXPECT_EQ(played->Of("Default")[0].channel, "effect");
    EXPECT_GT(played->Of("Default")[0].peak, 0.1f);

    auto* voice = engine::GameObject::Create("Voice")->AddComponent<engine::AudioSource>();
    // The effect clip stands in for speech: muting goes by channel, so the content does not
    // matter.
    voice->channel = "speech";
    voice->clip = sound->otherClips[static_cast<int>(Sound::Others::Win)];
    manager->isSoundMutedPref = false;  // what the settings' sound switch does
    // No time passes after the switch, so even sounds started in the same frame must come out
    // silent.
    button->Click();
    voice->Play();
    sound->Play(Sound::Others::Match);
    Advance(2.0);
    EXPECT_EQ(acted, 2) << "a silent click still acts";
    for (const char* clip : {"Default", "Match", "Win"}) {
        const auto playbacks = played->Of(clip);
        ASSERT_FALSE(playbacks.empty()) << clip;
        // The last entry is the playback after the switch. A muted sound is still played and
        // logged, only with a peak of 0, which is why the list is not empty.
        EXPECT_EQ(playbacks.back().peak, 0.0f) << clip << " sounded with sound off";
    }
    EXPECT_FALSE(engine::AudioMixer::Current()->IsChannelMuted("music"));
}

TEST_F(SoundMusicTest, ARequestFadesToTheNamedTrackAnUnknownNameChangesNothingAndAnEmptyOneStops) {
    engine->Events().Raise(MusicRequested{"Menu"});
    Advance(0.5);
    EXPECT_EQ(lines, std::vector<std::string>{"Menu"});
    EXPECT_FLOAT_EQ(music->audioSource->volume, Music::kVolume);

    engine->Events().Raise(MusicRequested{"Dance 1"});
    // This lands inside the fade: the volume has already dropped, but the new track has not taken
    // over.
    Advance(0.15);
    EXPECT_LT(music->audioSource->volume, Music::kVolume) << "the old track fades first";
    EXPECT_EQ(music->Sounding(), "Menu");
    Advance(0.5);
    EXPECT_EQ(music->Sounding(), "Dance 1");
    EXPECT_EQ(music->currentType, Music::Type::None) << "a named track is no Type";

    engine->Events().Raise(MusicRequested{"Polka 7"});
    Advance(0.5);
    // The unknown name is logged and otherwise ignored, so "Dance 1" plays on.
    EXPECT_TRUE(log->Contains("no track \"Polka 7\""));
    EXPECT_EQ(music->Sounding(), "Dance 1");

    music->Play(Music::Type::Main_2);
    Advance(0.5);
    EXPECT_EQ(music->currentType, Music::Type::Main_2);
    engine->Events().Raise(MusicRequested{""});
    Advance(0.1);
    // Changing tracks logs only the new name; "stopped" appears just for the empty request, and
    // "Polka 7" left no line.
    EXPECT_EQ(lines, (std::vector<std::string>{"Menu", "Dance 1", "Main_2", "stopped"}));
    EXPECT_FALSE(music->audioSource->isPlaying());
    ASSERT_FALSE(played->Of("Dance 1").empty());
    EXPECT_EQ(played->Of("Dance 1")[0].channel, "music");
}

TEST_F(SoundMusicTest, TheHouseTrackChangesAtMostOnceAMinute) {
    // True skips the one-minute wait, while false respects it.
    music->ChangeMusic(true);
    Advance(0.5);
    const std::string first = music->Sounding();
    EXPECT_TRUE(first == "Main_0" || first == "Main_1" || first == "Main_2") << first;
    const double changedAt = music->lastMusicTime;

    // About 30 s after the change, so the polite request must be refused.
    Advance(30.0);
    music->ChangeMusic(false);
    EXPECT_FALSE(music->Changing());
    // A refused request must not move the time, or frequent requests would put the change off
    // forever.
    EXPECT_EQ(music->lastMusicTime, changedAt);
    EXPECT_EQ(music->Sounding(), first);

    // Now at least 61 s have passed, so the same request is accepted.
    Advance(31.0);
    music->ChangeMusic(false);
    EXPECT_GT(music->lastMusicTime, changedAt + 60.0);
    music->ChangeMusic(true);  // a level load starts the minute again
    // Either state will do here: a fade under way or a track already sounding.
    EXPECT_TRUE(music->Changing() || !music->Sounding().empty());
}

TEST_F(SoundMusicTest, TheMusicSwitchStopsAndResumesTheTrackAtOnce) {
    music->Play(Music::Type::Menu);
    Advance(0.5);
    // False turns music off. One frame is enough, since the switch cuts the track without a fade.
    manager->isMusicMutedPref = false;
    Advance(1.0 / 60);
    EXPECT_TRUE(engine::AudioMixer::Current()->IsChannelMuted("music"));
    EXPECT_EQ(music->Sounding(), "");
    engine->Events().Raise(MusicRequested{"Yoga"});
    Advance(0.5);
    // currentName holds what was asked for and Sounding() what is heard, so the two differ while
    // music is off.
    EXPECT_EQ(music->currentName, "Yoga") << "the request is kept for when music comes back";
    // "Yoga" is missing because a request made while music is off does not count as a start.
    EXPECT_EQ(lines, (std::vector<std::string>{"Menu", "stopped"}));

    manager->isMusicMutedPref = true;
    Advance(0.5);
    EXPECT_FALSE(engine::AudioMixer::Current()->IsChannelMuted("music"));
    // Switching back on starts the track requested meanwhile, not the "Menu" that was cut.
    EXPECT_EQ(lines, (std::vector<std::string>{"Menu", "stopped", "Yoga"}));
}

// Uses the real catalogues with a bare engine, so a missing, renamed or nearly silent clip fails
// here.
TEST(AudioContentTest, EveryTrackTheAppNamesAndEveryEffectLoadsAndSounds) {
    engine::Engine engine;
    AudioCatalogue tracks("music");
    for (const char* name :
         {"Menu", "Main_0", "Main_1", "Main_2", "Yoga", "Dance 1", "Dance 2", "Dance 3", "Hiphop Dance"}) {
        auto clip = tracks.Clip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->frequency(), kRate) << name;
        EXPECT_GT(clip->length(), 8.0) << name;
        double energy = 0.0;
        // Sums the squares for a root mean square. A steady sine with a peak of 0.1 gives about
        // 0.07 and passes, while a few loud clicks in a silent track would not.
        for (std::size_t i = 0; i < clip->samples(); ++i) energy += clip->SampleAt(i) * clip->SampleAt(i);
        EXPECT_GT(std::sqrt(energy / clip->samples()), 0.03) << name << " is too quiet";
    }
    // The names the house events and the puzzle ask for.
    for (const char* alias : {"yoga", "dance", "hiphop", "calm", "puzzle"}) EXPECT_TRUE(tracks.Clip(alias)) << alias;
    AudioCatalogue effects("effects");
    for (const char* name : {"Default", "Match", "Win"}) {
        auto clip = effects.Clip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_LT(clip->length(), 2.0) << name;
    }
    EXPECT_LT(effects.Clip("Default")->length(), 0.4) << "a click is short";
    // An unknown name gives an empty clip, which callers can test for.
    EXPECT_FALSE(effects.Clip("Nothing"));
}

}  // namespace

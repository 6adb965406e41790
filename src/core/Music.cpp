/*
 * Plays one looping track at a time: a request goes through Play(name), which starts the Change
 * routine, and Change fades the old track out and hands over to StartTrack. currentName is the
 * track wanted and sounding_ the one started, and they can differ, as when the music switch is
 * off. UpdateSetting runs on every Update and turns a flip of the switch into a restart or a stop.
 * Awake has to come first, since without the catalogue no name has a track.
 */
#include "core/Music.h"

#include "core/ApplicationManager.h"
#include "core/AudioSwitch.h"
#include "core/MusicEvents.h"
#include "core/MusicRequested.h"
#include "core/SceneSwitched.h"
#include "engine/AudioMixer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Waits.h"

#include <array>
#include <random>
#include <utility>

namespace lumi {

using engine::Log;

namespace {
// Indexed by the value of Type, so the order must match the enum.
constexpr std::array<const char*, 5> kTypeNames = {"None", "Menu", "Main_0", "Main_1", "Main_2"};

double Now() { return engine::Engine::Current().Time().time; }
}  // namespace

const char* Music::TypeName(Type type) {
    const auto index = static_cast<std::size_t>(type);
    return index < kTypeNames.size() ? kTypeNames[index] : "None";
}

std::optional<Music::Type> Music::TypeFromName(const std::string& name) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i)
        if (name == kTypeNames[i]) return static_cast<Type>(i);
    return std::nullopt;
}

void Music::Awake() {
    if (!audioSource) {
        auto* source = gameObject()->AddComponent<engine::AudioSource>();
        source->channel = "music";
        source->loop = true;
        source->volume = kVolume;
        audioSource = source;
    }
    catalogue_.emplace("music");
    auto& events = engine::Engine::Current().Events();
    requested_ = events.Subscribe<MusicRequested>([this](const MusicRequested& request) {
        if (request.name.empty())
            Stop();
        else
            Play(request.name);
    });
    sceneSwitched_ = events.Subscribe<SceneSwitched>([this](const SceneSwitched& switched) {
        if (switched.name == ApplicationManager::kMenuScene)
            Play(Type::Menu);
        else if (switched.name == ApplicationManager::kHouseScene)
            ChangeMusic(true);
    });
}

void Music::OnDestroy() {
    requested_.Release();
    sceneSwitched_.Release();
}

void Music::Update() { UpdateSetting(); }

bool Music::IsEnabled() const { return AudioSwitch::MusicOn(); }

void Music::SetEnabled(bool enabled, bool updateMusic) {
    AudioSwitch::SetMusic(enabled);
    if (updateMusic) UpdateSetting();
}

void Music::UpdateSetting() {
    const bool on = IsEnabled();
    if (auto* mixer = engine::AudioMixer::Current()) mixer->SetChannelMuted("music", !on);
    if (applied_ == on) return;
    // The first call only records the switch: nothing has flipped yet, and StartTrack checks the
    // switch itself. After that, only a flip gets past the comparison above.
    const bool first = !applied_.has_value();
    applied_ = on;
    if (first) return;
    if (on)
        Play();
    else
        StopSounding();
}

bool Music::Changing() const { return change_ && engine::Engine::Current().Routines().IsRunning(change_); }

void Music::Play(Type type) {
    if (type == Type::None) return;
    Play(std::string(TypeName(type)));
}

bool Music::Play(const std::string& name) {
    if (!HasTrack(name)) {
        Log::Warning("[music] no track \"" + name + "\": nothing is played");
        return false;
    }
    auto* source = audioSource.Get();
    const bool playing = source && source->isPlaying();
    if (name == currentName && (playing || Changing())) return true;
    if (Changing()) StopRoutine(change_);
    change_ = StartRoutine(Change(name));
    return true;
}

void Music::Play() {
    if (!currentName.empty()) {
        // Play(name) takes a reference, so passing currentName itself would pass the emptied
        // string.
        const std::string name = currentName;
        currentName.clear();  // so the same track starts again
        Play(name);
    }
}

void Music::Stop() {
    if (Changing()) StopRoutine(change_);
    change_ = {};
    StopSounding();
}

void Music::ChangeMusic(bool isFirst) {
    // kNever makes the elapsed time huge, so a first call gets past the interval. Otherwise, after
    // a change at 100 s, a call at 160 s is refused (60 <= 60) and one at 161 s goes through.
    if (isFirst) lastMusicTime = kNever;
    const double now = Now();
    if (now - lastMusicTime <= kChangeInterval) return;
    static constexpr std::array<Type, 3> kHouse = {Type::Main_1, Type::Main_0, Type::Main_2};
    std::uniform_int_distribution<std::size_t> pick(0, kHouse.size() - 1);
    std::random_device seed;
    std::mt19937 random(seed());
    Play(kHouse[pick(random)]);
    lastMusicTime = now;
}

// The name is taken by value because the coroutine can outlive the caller's string across its
// waits.
engine::Routine Music::Change(std::string name) {
    auto* source = audioSource.Get();
    if (!source) co_return;
    // From 0.6 the volume goes to about 0.4, 0.2 and 0, with a wait of 0.1 s after each step, so a
    // full fade takes about 0.3 s. If it is cut short, the next fade goes on from the lowered
    // volume.
    while (source->volume >= 0.1f) {
        source->volume -= 0.2f;
        co_await engine::WaitForSeconds(0.1);
    }
    source->Stop();
    // Set even if the track cannot sound now, so that switching the music on later has a name to
    // play.
    currentName = name;
    currentType = TypeFromName(name).value_or(Type::None);
    source->volume = kVolume;
    // One track following another is one line, the new track's; "stopped" only when none follows.
    if (!StartTrack(name)) StopSounding();
}

bool Music::StartTrack(const std::string& name) {
    auto* source = audioSource.Get();
    if (!source || !IsEnabled()) return false;
    auto clip = catalogue_ ? catalogue_->Clip(name) : nullptr;
    if (!clip) return false;  // the catalogue has logged why
    source->clip = std::move(clip);
    source->loop = true;
    source->Play();
    sounding_ = name;
    engine::Engine::Current().Events().Raise(MusicStarted{name});
    return true;
}

void Music::StopSounding() {
    if (auto* source = audioSource.Get()) source->Stop();
    if (sounding_.empty()) return;
    // Cleared before the event, so a handler that asks Sounding() gets an empty name.
    sounding_.clear();
    engine::Engine::Current().Events().Raise(MusicStopped{});
}

}  // namespace lumi

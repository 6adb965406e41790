#pragma once

#include "core/QualityChosen.h"
#include "engine/Connection.h"

#include <optional>
#include <string>

namespace lumi::engine {
class Engine;
}
namespace lumi::platform {
class DevicePrefs;
}

namespace lumi {

// The graphics quality in force. The stored choice ("auto_quality" 1 = automatic, the default;
// "manual_quality" the level, default 0) is applied at launch, not only once the settings panel
// has opened, and every choice raised as QualityChosen is stored and applied in the same frame.
// The automatic level comes from the device rating of this machine with its GL renderer.
// Applying a level sets the engine's QualitySettings, keeps ApplicationManager's
// qualitySettingValue and "Settings_Quality" at it, and raises QualityApplied.
class GraphicsQuality {
public:
    static constexpr const char* kAutoKey = "auto_quality";
    static constexpr const char* kManualKey = "manual_quality";
    static constexpr const char* kInForceKey = "Settings_Quality";

    GraphicsQuality(engine::Engine& engine, platform::DevicePrefs& prefs);

    // The GL renderer that draws the picture ("" when none is known: it scores as software).
    void SetRendererName(std::string name);
    // Applies the stored choice, or `forRun` for this run only (a level; none = automatic)
    // without storing it.
    void ApplyAtLaunch(std::optional<QualityChosen> forRun = std::nullopt);
    // Stores the choice and applies it; a level outside 0..2 is refused with a warning.
    bool Choose(const QualityChosen& choice);

    int level() const { return level_; }
    bool automatic() const { return automatic_; }
    // The level the device rating picks here.
    int AutomaticLevel() const;

private:
    void Apply(int level, bool automatic);

    engine::Engine& engine_;
    platform::DevicePrefs& prefs_;
    std::string renderer_;
    int level_ = -1;
    bool automatic_ = true;
    bool forRun_ = false;  // a --quality choice holds for the run until a new choice comes
    engine::Connection chosen_;
};

}  // namespace lumi

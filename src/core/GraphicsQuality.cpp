/*
 * Decides which graphics level is in force and puts it into effect. The level comes from a choice
 * for this run, the stored preferences, a QualityChosen event or the device rating, and all of
 * these end in Apply. Apply alone changes level_ and automatic_, which SetRendererName later
 * consults.
 */
#include "core/GraphicsQuality.h"

#include "core/ApplicationManager.h"
#include "core/QualityApplied.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/QualitySettings.h"
#include "platform/device/DeviceRating.h"
#include "platform/prefs/DevicePrefs.h"

#include <algorithm>

namespace lumi {

GraphicsQuality::GraphicsQuality(engine::Engine& engine, platform::DevicePrefs& prefs)
    : engine_(engine), prefs_(prefs) {
    chosen_ = engine_.Events().Subscribe<QualityChosen>([this](const QualityChosen& choice) { Choose(choice); });
}

int GraphicsQuality::AutomaticLevel() const {
    return platform::DeviceRating::AutomaticLevel(platform::DeviceRating::ThisMachine(renderer_));
}

void GraphicsQuality::SetRendererName(std::string name) {
    // A negative level_ means nothing has been applied yet, so the name is just kept for
    // ApplyAtLaunch. A manual level is left alone.
    renderer_ = std::move(name);
    // Known late (a window opened after launch): the automatic level may now be another.
    if (level_ >= 0 && automatic_ && AutomaticLevel() != level_) Apply(AutomaticLevel(), true);
}

void GraphicsQuality::ApplyAtLaunch(std::optional<QualityChosen> forRun) {
    // A choice with no level is valid and means automatic. One out of range is dropped, so the
    // stored choice below applies.
    if (forRun && forRun->level && (*forRun->level < 0 || *forRun->level >= engine::QualitySettings::kLevels)) {
        engine::Log::Warning("Quality level " + std::to_string(*forRun->level) + " does not exist; the stored choice holds");
        forRun.reset();
    }
    forRun_ = forRun.has_value();
    if (forRun) {
        Apply(forRun->level ? *forRun->level : AutomaticLevel(), !forRun->level);
        return;
    }
    if (prefs_.GetInt(kAutoKey, 1) == 1) {
        Apply(AutomaticLevel(), true);
        return;
    }
    const int stored = prefs_.GetInt(kManualKey, 0);
    // With levels 0 to 2, a stored 5 becomes 2 and a stored -1 becomes 0. The manual preference
    // itself is not rewritten.
    const int level = std::clamp(stored, 0, engine::QualitySettings::kLevels - 1);
    if (level != stored)
        engine::Log::Warning("The stored quality level " + std::to_string(stored) + " does not exist; using " +
                             std::to_string(level));
    Apply(level, false);
}

bool GraphicsQuality::Choose(const QualityChosen& choice) {
    if (choice.level && (*choice.level < 0 || *choice.level >= engine::QualitySettings::kLevels)) {
        engine::Log::Warning("Quality level " + std::to_string(*choice.level) + " does not exist");
        return false;
    }
    forRun_ = false;
    prefs_.SetInt(kAutoKey, choice.level ? 0 : 1);
    // Choosing automatic leaves the last manual level in the preferences.
    if (choice.level) prefs_.SetInt(kManualKey, *choice.level);
    Apply(choice.level ? *choice.level : AutomaticLevel(), !choice.level);
    return true;
}

void GraphicsQuality::Apply(int level, bool automatic) {
    level_ = level;
    automatic_ = automatic;
    engine_.RunState<engine::QualitySettings>() = engine::QualitySettings::ForLevel(level);
    // Found, not made: before the menu has loaded there is no manager to keep in step yet, and its
    // own start reads the stored value written below.
    if (auto* manager = engine_.FindObjectOfType<ApplicationManager>()) manager->qualitySettingValue = level;
    prefs_.SetInt(kInForceKey, level);
    // Raised last, so listeners find the engine settings, the manager and the preference already
    // at the new level.
    engine_.Events().Raise(QualityApplied{level, automatic});
}

}  // namespace lumi

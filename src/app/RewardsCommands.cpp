/*
 * Lets the daily bonus, the guide overlays and the clock be driven by typed lines. The handlers
 * check what would make a call pointless and print a notice; otherwise the bonus, guide or clock
 * does the work. The bonus is looked up at each command, while a guide overlay is created when
 * first asked for and found again later by its type.
 */
#include "app/RewardsCommands.h"

#include "app/LumiApp.h"
#include "app/TerminalFrontEnd.h"
#include "app/WardrobeCommands.h"
#include "engine/GameObject.h"
#include "platform/device/Clock.h"
#include "platform/device/LocalDateTime.h"
#include "rewards/BonusController.h"
#include "rewards/Guide.h"
#include "rewards/RewardsEvents.h"

namespace lumi {

namespace {

// The tip overlay of `type`, made on first use on a run-long object.
Guide& GuideOf(const std::string& type) {
    // Matching by type keeps one overlay per type, so a second /guide reaches the overlay that the
    // first one showed.
    for (Guide* guide : engine::Engine::Current().FindObjectsOfType<Guide>())
        if (guide->type == type) return *guide;
    auto* object = engine::GameObject::Create("Guide_" + type);
    // Kept across scene loads, so a guide shown in one scene can still be dismissed in the next.
    engine::Object::DontDestroyOnLoad(object);
    auto* guide = object->AddComponent<Guide>();
    guide->type = type;
    return *guide;
}

}  // namespace

void RewardsCommands::Install(TerminalFrontEnd& terminal, LumiApp& app) {
    terminal.AddCommand("/bonus", [&terminal](const std::string&) {
        auto* bonus = BonusController::Instance();
        if (!bonus) {
            terminal.Print("[notice] there is no daily bonus here");
            return;
        }
        bonus->UpdateDailyBounus();
    });
    terminal.AddCommand("/claim", [&terminal](const std::string&) {
        auto* bonus = BonusController::Instance();
        if (!bonus) {
            terminal.Print("[notice] there is no daily bonus here");
            return;
        }
        // A claim already under way is not started a second time.
        if (bonus->Claiming()) {
            terminal.Print("[notice] the gift is being opened");
            return;
        }
        // Nothing due: the countdown line says when.
        bonus->ClaimBonus();
    });
    terminal.AddCommand("/guide", [&terminal](const std::string& arguments) {
        const std::string type = WardrobeCommands::Trimmed(arguments);
        // Refused before GuideOf, which would create an overlay for whatever name it is given.
        if (!Guide::IsKnownType(type)) {
            terminal.Print("[notice] no guide \"" + type + "\": SwitchBalls, TipSkipBall or TipSwitchBalls");
            return;
        }
        // A finished guide is answered with an event alone, and no overlay is made for it.
        if (Guide::IsDone(type)) {
            engine::Engine::Current().Events().Raise(GuideChanged{type, "already done"});
            return;
        }
        Guide& guide = GuideOf(type);
        // Shown by the first call; the next one is the tap that dismisses it.
        if (guide.IsShowing())
            guide.Done();
        else
            guide.Show();
    });
    terminal.AddCommand("/clock", [&terminal, &app](const std::string& arguments) {
        const std::string text = WardrobeCommands::Trimmed(arguments);
        // Without an argument the offset stays as it is and only the time is printed.
        if (!text.empty()) {
            auto offset = platform::Clock::ParseOffset(text);
            if (!offset) {
                terminal.Print("[notice] no clock offset \"" + text + "\": give one such as 25h, -1d or 1d2h30m");
                return;
            }
            platform::Clock::SetOffset(*offset);
        }
        // Printed after the offset is set, so the line already shows the shifted time.
        terminal.Print("[clock] " + platform::LocalDateTime::Now().Format(app.Services().culture));
    });
}

}  // namespace lumi

#include "rewards/BonusPanelView.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "platform/device/Clock.h"
#include "rewards/BonusController.h"

namespace lumi {

namespace {

engine::Text* Label(const std::string& name, engine::RectTransform* parent, glm::vec2 position, const std::string& text,
                    int fontSize, glm::vec2 size = {140, 30}) {
    auto* label = engine::UiBuild::Place(name, parent, position, size)->gameObject()->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = {0.25f, 0.13f, 0.05f, 1.0f};
    return label;
}

}  // namespace

BonusPanelView* BonusPanelView::Build(BonusController& bonus) {
    auto* canvas = engine::Canvas::Create("BonusScreen", {1280, 720}, 20);
    auto* root = canvas->gameObject()->GetComponent<engine::RectTransform>();
    engine::Ref<BonusController> owner = &bonus;
    // On Lumi's side of the screen, above the play button: the chat panel and play stay usable.
    // A tap on the panel that misses the slots is the background's.
    auto* panel = engine::UiBuild::Place("DailyBonus", root, {-320, 90}, {620, 340});
    panel->gameObject()->AddComponent<engine::Image>()->color = {1.0f, 0.96f, 0.88f, 0.97f};
    panel->gameObject()->AddComponent<engine::Button>()->onClick.Subscribe([owner] {
        if (auto* b = owner.Get()) b->TouchBakcground();
    });
    Label("Title", panel, {-60, 140}, "Daily bonus", 24, {300, 36});
    auto* view = bonus.gameObject()->AddComponent<BonusPanelView>();
    float x = -258;
    for (const DailyBonusItemController& slot : bonus.DailyBonusItems) {
        auto* box = engine::UiBuild::Place("Day" + std::to_string(slot.dailyIndex), panel, {x, -20}, {82, 240});
        box->gameObject()->AddComponent<engine::Image>()->color = {0.98f, 0.85f, 0.6f, 1.0f};
        Label("DailyIndexText", box, {0, 95}, slot.DailyIndexText(), 16, {76, 26});
        Label("bonusMarkText", box, {0, 60}, slot.BonusMarkText(), 14, {76, 26});
        SlotView slotView;
        slotView.state = Label("State", box, {0, 0}, "", 14, {76, 40});
        auto* claim = engine::UiBuild::Place("ClaimButton", box, {0, -90}, {72, 36});
        claim->gameObject()->AddComponent<engine::Image>()->color = {0.95f, 0.62f, 0.25f, 1.0f};
        Label("Text", claim, {0, 0}, "Claim", 14, {66, 30});
        slotView.claim = claim->gameObject()->AddComponent<engine::Button>();
        slotView.claim->onClick.Subscribe([owner] {
            if (auto* b = owner.Get()) b->ClaimBonus();
        });
        view->slots.push_back(slotView);
        x += 86;
    }
    auto* close = engine::UiBuild::Place("CloseBonus", panel, {250, 140}, {90, 40});
    close->gameObject()->AddComponent<engine::Image>()->color = {0.95f, 0.75f, 0.45f, 1.0f};
    Label("Text", close, {0, 0}, "Close", 18);
    close->gameObject()->AddComponent<engine::Button>()->onClick.Subscribe([owner] {
        if (auto* b = owner.Get(); b && !b->Claiming()) b->CloseButton();
    });
    canvas->gameObject()->SetActive(false);
    engine::Object::DontDestroyOnLoad(canvas->gameObject());
    view->controller = &bonus;
    view->screen = canvas->gameObject();
    return view;
}

void BonusPanelView::LateUpdate() {
    auto* bonus = controller.Get();
    const bool shown = bonus && bonus->IsShown();
    if (auto* canvas = screen.Get(); canvas && canvas->activeSelf() != shown) canvas->SetActive(shown);
    if (!shown) return;
    const DailyBonusRule::Outcome now = bonus->Current();
    for (std::size_t i = 0; i < slots.size() && i < bonus->DailyBonusItems.size(); ++i) {
        const DailyBonusItemController& slot = bonus->DailyBonusItems[i];
        using Mark = DailyBonusItemController::Mark;
        if (auto* claim = slots[i].claim.Get()) {
            claim->gameObject()->SetActive(slot.mark == Mark::Available || slot.mark == Mark::Countdown);
            claim->interactable = slot.mark == Mark::Available && !bonus->Claiming();
        }
        if (auto* state = slots[i].state.Get()) {
            state->text = slot.mark == Mark::Received    ? "received"
                          : slot.mark == Mark::Countdown ? DailyBonusRule::FormatCountdown(now.countdown)
                          : slot.mark == Mark::Available ? (bonus->Claiming() ? "opening…" : "")
                                                         : "";
        }
    }
}

}  // namespace lumi

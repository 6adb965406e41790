#include "rewards/BonusPanelView.h"

#include "core/UIController.h"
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
    // At the right, clear of Lumi (on the left beside the open chat, in the middle without it),
    // of the play button, the footer, the top bar and the action bar, and of the chat's send
    // field: the panel covers only the chat log. A tap on the panel that misses the slots is
    // the background's.
    auto* panel = engine::UiBuild::Place("DailyBonus", root, {385, 40}, kPanelSize);
    panel->gameObject()->AddComponent<engine::Image>()->color = {1.0f, 0.96f, 0.88f, 0.97f};
    panel->gameObject()->AddComponent<engine::Button>()->onClick.Subscribe([owner] {
        if (auto* b = owner.Get()) b->TouchBakcground();
    });
    Label("Title", panel, {-80, 180}, "Daily bonus", 24, {300, 36});
    auto* view = bonus.gameObject()->AddComponent<BonusPanelView>();
    // Two rows, four days over three, each slot wide enough for "+ 150Gems" on one line.
    const std::size_t count = bonus.DailyBonusItems.size();
    const std::size_t firstRow = (count + 1) / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const DailyBonusItemController& slot = bonus.DailyBonusItems[i];
        const bool top = i < firstRow;
        const std::size_t inRow = top ? firstRow : count - firstRow;
        const std::size_t column = top ? i : i - firstRow;
        const float x = (static_cast<float>(column) - 0.5f * static_cast<float>(inRow - 1)) * 118.0f;
        auto* box =
            engine::UiBuild::Place("Day" + std::to_string(slot.dailyIndex), panel, {x, top ? 65.0f : -110.0f}, {108, 160});
        box->gameObject()->AddComponent<engine::Image>()->color = {0.98f, 0.85f, 0.6f, 1.0f};
        Label("DailyIndexText", box, {0, 60}, slot.DailyIndexText(), 16, {100, 26});
        Label("bonusMarkText", box, {0, 30}, slot.BonusMarkText(), 14, {100, 26});
        SlotView slotView;
        slotView.state = Label("State", box, {0, -10}, "", 14, {100, 40});
        auto* claim = engine::UiBuild::Place("ClaimButton", box, {0, -55}, {90, 36});
        claim->gameObject()->AddComponent<engine::Image>()->color = {0.95f, 0.62f, 0.25f, 1.0f};
        Label("Text", claim, {0, 0}, "Claim", 14, {84, 30});
        slotView.claim = claim->gameObject()->AddComponent<engine::Button>();
        slotView.claim->onClick.Subscribe([owner] {
            if (auto* b = owner.Get()) b->ClaimBonus();
        });
        view->slots.push_back(slotView);
    }
    auto* close = engine::UiBuild::Place("CloseBonus", panel, {185, 180}, {100, 40});
    close->gameObject()->AddComponent<engine::Image>()->color = {0.95f, 0.75f, 0.45f, 1.0f};
    Label("Text", close, {0, 0}, "Close", 18, {92, 34});
    close->gameObject()->AddComponent<engine::Button>()->onClick.Subscribe([owner] {
        if (auto* b = owner.Get(); b && !b->Claiming()) b->CloseButton();
    });
    canvas->gameObject()->SetActive(false);
    engine::Object::DontDestroyOnLoad(canvas->gameObject());
    view->controller = &bonus;
    view->screen = canvas->gameObject();
    return view;
}

bool BonusPanelView::Yielding() {
    // The chat is drawn under the panel; the house's other panels (settings, shop, puzzles)
    // fill the screen and come in front: the bonus waits behind them and is back when they close.
    auto* ui = UIController::instance();
    return ui && !ui->OpenPanel().empty() && ui->OpenPanel() != UIController::kChat;
}

bool BonusPanelView::InFront() const {
    auto* canvas = screen.Get();
    return canvas && canvas->activeInHierarchy();
}

void BonusPanelView::LateUpdate() {
    auto* bonus = controller.Get();
    const bool shown = bonus && bonus->IsShown();
    const bool drawn = shown && !Yielding();
    if (auto* canvas = screen.Get(); canvas && canvas->activeSelf() != drawn) canvas->SetActive(drawn);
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

/*
 * Checks when a button accepts a click and who hears of it. Clicks arrive in three ways: directly
 * on the button, by widget name through EventSystem, and at a canvas point, where the topmost
 * graphic decides the receiver. An accepted click runs OnClick, which in turn reaches the onClick
 * listeners; a refused one returns false and runs neither. The pointer test also follows the
 * selected object and a blocking overlay.
 */
#include "UiFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace lumi::engine;

namespace {

struct ButtonTest : UiFixture {
    int clicks = 0;
    Button* button = nullptr;
    void SetUp() override {
        button = Make<Button>("Send");
        button->gameObject()->AddComponent<Image>();
        button->onClick.Subscribe([this] { ++clicks; });
    }
};

TEST_F(ButtonTest, ClicksOnlyWhenInteractableEnabledAndActive) {
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 1);

    // Each block has an unblock that restores the clickable state, so a case does not depend on
    // the ones before it. Lambdas without captures convert to these plain function pointers.
    struct Case {
        const char* what;
        void (*block)(Button&, GameObject& canvas);
        void (*unblock)(Button&, GameObject& canvas);
    };
    const Case cases[] = {
        {"not interactable", [](Button& b, GameObject&) { b.interactable = false; },
         [](Button& b, GameObject&) { b.interactable = true; }},
        {"component disabled", [](Button& b, GameObject&) { b.SetEnabled(false); },
         [](Button& b, GameObject&) { b.SetEnabled(true); }},
        {"object inactive", [](Button& b, GameObject&) { b.gameObject()->SetActive(false); },
         [](Button& b, GameObject&) { b.gameObject()->SetActive(true); }},
        {"parent inactive", [](Button&, GameObject& c) { c.SetActive(false); },
         [](Button&, GameObject& c) { c.SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.block(*button, *canvas->gameObject());
        EXPECT_FALSE(button->Click());
        EXPECT_FALSE(EventSystem::Click("Send"));
        EXPECT_EQ(clicks, 1);
        c.unblock(*button, *canvas->gameObject());
        EXPECT_TRUE(EventSystem::Click("Send"));
        EXPECT_EQ(clicks, 2);
        // Back to the count after the first click, so that the same expected numbers fit the next
        // case.
        clicks = 1;
    }
}

// A button with its own click action, as a sound-playing button would be.
class CountingButton : public Button {
public:
    // Not owned, and must be set before a click is accepted, because OnClick uses it without a
    // check.
    std::vector<std::string>* order = nullptr;

protected:
    void OnClick() override {
        order->push_back("own");
        // The base call is what reaches the listeners; an override that left it out would silence
        // them.
        Button::OnClick();
    }
};

TEST_F(ButtonTest, ExtendedClickRunsItsActionBeforeListenersAndNeverWhenRefused) {
    std::vector<std::string> order;
    auto* own = Make<CountingButton>("Own");
    own->order = &order;
    own->onClick.Subscribe([&] { order.push_back("listener"); });
    own->interactable = false;
    // Refusal comes before OnClick is entered, so the button's own action stays out of the list
    // too.
    own->Click();
    EXPECT_TRUE(order.empty());
    own->interactable = true;
    own->Click();
    EXPECT_EQ(order, (std::vector<std::string>{"own", "listener"}));
}

struct UiEventSystemTest : UiFixture {};

TEST_F(UiEventSystemTest, PointerClickReachesTheButtonUnderTheTopmostGraphic) {
    // Selection is kept on this component, although the clicks go through static calls.
    auto* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto* button = Make<Button>("Play", nullptr, {100.0f, 0.0f}, {100.0f, 40.0f});
    button->gameObject()->AddComponent<Image>();
    // The label covers x 60 to 140 inside the button's 50 to 150, so the point (100, 0) hits both
    // graphics.
    auto* label =
        Make<Text>("Label", button->gameObject()->GetComponent<RectTransform>(), {0.0f, 0.0f}, {80.0f, 30.0f});
    label->text = "Play";
    int clicks = 0;
    button->onClick.Subscribe([&] { ++clicks; });

    // The label lies on top; the click still belongs to its button.
    ASSERT_EQ(EventSystem::RaycastAll({100.0f, 0.0f}).front(), label);
    EXPECT_TRUE(EventSystem::ClickAt({100.0f, 0.0f}));
    EXPECT_EQ(clicks, 1);
    // Selection goes to the button's object, not to the label that was hit.
    EXPECT_EQ(events->currentSelectedGameObject(), button->gameObject());
    EXPECT_FALSE(EventSystem::ClickAt({-300.0f, 0.0f}));  // beside it
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);

    // A full-screen overlay on a higher canvas blocks the click while it is shown.
    Canvas* dialogs = Canvas::Create("Dialogs", {800.0f, 600.0f}, 10);
    auto* overlayBox = RectTransform::Create("Overlay", dialogs->gameObject()->GetComponent<RectTransform>());
    // Anchors at opposite corners with no size delta make the box exactly as large as its canvas,
    // 800x600.
    overlayBox->anchorMin = {0.0f, 0.0f};
    overlayBox->anchorMax = {1.0f, 1.0f};
    overlayBox->sizeDelta = {0.0f, 0.0f};
    auto* overlay = overlayBox->gameObject()->AddComponent<Image>();
    // The overlay has no button, yet it takes the hit and nothing beneath it is tried.
    EXPECT_FALSE(EventSystem::ClickAt({100.0f, 0.0f}));
    EXPECT_EQ(clicks, 1);
    overlay->SetEnabled(false);
    EXPECT_TRUE(EventSystem::ClickAt({100.0f, 0.0f}));
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiEventSystemTest, FindsTheActiveWidgetOfADuplicatedName) {
    auto* menuSend = Make<Button>("SendButton");
    auto* houseSend = Make<Button>("SendButton");
    // The first-created of the two is switched off, so returning simply the first match would
    // fail.
    menuSend->gameObject()->SetActive(false);
    EXPECT_EQ(EventSystem::FindWidget<Button>("SendButton"), houseSend);
    EXPECT_EQ(EventSystem::FindWidget<Button>("Missing"), nullptr);
    EXPECT_FALSE(EventSystem::Click("Missing"));
}

}  // namespace

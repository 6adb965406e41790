/*
 * Feeds an EventSystem raw canvas points for presses, moves and releases, then checks who hears
 * them. Buttons write their events to the shared heard list, a scroll view shifts its content, and
 * a recorder component collects taps. A test first lays out controls with Make, then sends points
 * and compares the collected events in order. Because heard keeps growing, it is cleared between
 * gestures that are checked separately.
 */
#include "UiFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/ScrollRect.h"

#include <vector>

using namespace lumi::engine;

namespace {

struct UiPointerTest : UiFixture {
    EventSystem* events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    std::vector<std::string> heard;

    Button* HeardButton(const std::string& name, RectTransform* parent, glm::vec2 at) {
        auto* button = Make<Button>(name, parent, at);
        button->gameObject()->AddComponent<Image>();
        // The handlers run long after this method has returned, so they copy name rather than
        // refer to the parameter.
        button->onClick.Subscribe([this, name] { heard.push_back(name + " click"); });
        button->onPointerDown.Subscribe([this, name] { heard.push_back(name + " down"); });
        button->onPointerUp.Subscribe([this, name] { heard.push_back(name + " up"); });
        return button;
    }
};

TEST_F(UiPointerTest, PressAndReleaseOverTheSameControlClicks) {
    Button* left = HeardButton("Left", nullptr, {-200.0f, 0.0f});
    HeardButton("Right", nullptr, {200.0f, 0.0f});

    events->PointerDown({-200.0f, 0.0f});
    EXPECT_EQ(events->currentSelectedGameObject(), left->gameObject());
    // The release lands 5 units away on both axes and still clicks, so a slightly unsteady pointer
    // is tolerated. The click comes after the up event.
    events->PointerUp({-195.0f, 5.0f});
    EXPECT_EQ(heard, (std::vector<std::string>{"Left down", "Left up", "Left click"}));

    // Sliding off before letting go ends the hold without a click.
    heard.clear();
    events->PointerDown({-200.0f, 0.0f});
    events->PointerUp({200.0f, 0.0f});
    EXPECT_EQ(heard, (std::vector<std::string>{"Left down", "Left up"}));

    // A control disabled while held still hears the release.
    heard.clear();
    events->PointerDown({-200.0f, 0.0f});
    left->interactable = false;
    events->PointerUp({-200.0f, 0.0f});
    EXPECT_EQ(heard, (std::vector<std::string>{"Left down", "Left up"}));

    // Pressing the bare canvas clears the selection.
    events->PointerDown({0.0f, 250.0f});
    events->PointerUp({0.0f, 250.0f});
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
}

TEST_F(UiPointerTest, PressThatMovesDragsTheScrollViewInsteadOfClicking) {
    auto* scroll = Make<ScrollRect>("Log", nullptr, {0.0f, 0.0f}, {200.0f, 200.0f});
    scroll->gameObject()->AddComponent<Image>();
    auto* content = RectTransform::Create("Content", scroll->gameObject()->GetComponent<RectTransform>());
    // Content 1000 units tall in a 200 unit view leaves 800 units of travel, which the fractions
    // below are measured against.
    content->sizeDelta = {200.0f, 1000.0f};
    scroll->content = content;
    HeardButton("Entry", content, {0.0f, 0.0f});

    events->PointerDown({0.0f, 0.0f});
    events->PointerMove({0.0f, -5.0f});  // within the threshold: still a press
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);
    events->PointerMove({0.0f, -80.0f});
    EXPECT_TRUE(scroll->dragging());
    // The distance counts from the press, not from the last move: 0.5 + 80 / 800 = 0.6.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.6f);
    events->PointerUp({0.0f, -80.0f});
    EXPECT_FALSE(scroll->dragging());
    // The button under the press still gets its release, but a gesture that became a drag yields
    // no click.
    EXPECT_EQ(heard, (std::vector<std::string>{"Entry down", "Entry up"}));
}

// Reports taps in its own rectangle's units, as a paged view finding the tapped page would.
class TapRecorder : public Component, public PointerClickHandler {
public:
    std::vector<glm::vec2> taps;
    void OnPointerClick(glm::vec2 point) override {
        taps.push_back(gameObject()->GetComponent<RectTransform>()->InverseTransformPoint(point));
    }
};

TEST_F(UiPointerTest, TapsReachClickHandlersInLocalUnits) {
    auto* pages = Make<Image>("Pages", nullptr, {100.0f, 0.0f}, {300.0f, 100.0f});
    // Doubling the scale makes the 300 unit wide image span -200 to 400 on the canvas, so the
    // press at x = -100 hits it only because of the scale.
    pages->transform().localScale = {2.0f, 2.0f, 1.0f};
    auto* recorder = pages->gameObject()->AddComponent<TapRecorder>();
    auto* field = Make<InputField>("Field", nullptr, {0.0f, -250.0f});
    field->gameObject()->AddComponent<Image>();

    EXPECT_TRUE(EventSystem::ClickAt({200.0f, 20.0f}));
    events->PointerDown({-100.0f, 0.0f});
    events->PointerUp({-100.0f, 0.0f});
    // Local points are taken from the centre at (100, 0) and divided by the scale: (200 - 100) / 2
    // = 50 and 20 / 2 = 10, then (-100 - 100) / 2 = -100.
    EXPECT_EQ(recorder->taps, (std::vector<glm::vec2>{{50.0f, 10.0f}, {-100.0f, 0.0f}}));

    EXPECT_TRUE(EventSystem::ClickAt({0.0f, -250.0f}));
    EXPECT_EQ(events->currentSelectedGameObject(), field->gameObject());
    field->interactable = false;
    // With its only control disabled the point no longer takes the click, and the earlier
    // selection is dropped too.
    EXPECT_FALSE(EventSystem::ClickAt({0.0f, -250.0f}));
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
}

}  // namespace

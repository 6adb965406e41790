/*
 * Exercises a scroll view through its three sources of movement: positions set by code, pointer
 * drags, and the glide after a release. The normalized position measures how much of the hidden
 * height lies below the view, from 0 at the bottom to 1 at the top. Engine steps matter here,
 * because gliding and noticing changes made to the content from outside happen during a frame.
 */
#include "UiFixture.h"

#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <vector>

using namespace lumi::engine;

namespace {

// A 200x200 view over a 200x1000 column of content, which starts centred (position 0.5).
struct ScrollRectTest : UiFixture {
    ScrollRect* scroll = nullptr;
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    std::vector<glm::vec2> changes;

    void SetUp() override {
        scroll = Make<ScrollRect>("Log", nullptr, {0.0f, 0.0f}, {200.0f, 200.0f});
        view = scroll->gameObject()->GetComponent<RectTransform>();
        content = RectTransform::Create("Content", view);
        // 800 of the 1000 units are hidden. This is the divisor behind the positions below: moving
        // the content by 80 units changes the position by 0.1.
        content->sizeDelta = {200.0f, 1000.0f};
        scroll->content = content;
        scroll->onValueChanged.Subscribe([this](glm::vec2 p) { changes.push_back(p); });
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.Step(1.0f / 60);
    }
    // Drags by `perFrame` canvas units each frame, then lets go.
    void Throw(glm::vec2 perFrame, int frames) {
        glm::vec2 pointer(0.0f);
        scroll->OnBeginDrag(pointer);
        for (int i = 0; i < frames; ++i) {
            pointer += perFrame;
            scroll->OnDrag(pointer);
            // Stepping between drags gives the view elapsed time from which to derive a release
            // velocity.
            engine.Step(1.0f / 60);
        }
        scroll->OnEndDrag(pointer);
    }
};

TEST_F(ScrollRectTest, ZeroIsTheBottomAndPositionsClamp) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);
    scroll->SetNormalizedPosition({0.0f, 0.0f});
    EXPECT_FLOAT_EQ(content->WorldRect().min().y, view->WorldRect().min().y);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);

    scroll->SetVerticalNormalizedPosition(7.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    EXPECT_FLOAT_EQ(content->WorldRect().max().y, view->WorldRect().max().y);

    scroll->SetVerticalNormalizedPosition(-3.0f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    scroll->SetNormalizedPosition({0.0f, std::nanf("")});  // leaves the vertical axis alone
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    // The content is as wide as the view: nothing to scroll sideways.
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0.0f);
}

TEST_F(ScrollRectTest, ReportsEachMoveOnceIncludingMovesByOthers) {
    scroll->SetNormalizedPosition({0.0f, 0.0f});
    // Setting the same position again is no move, and the frame after it must not report the first
    // move a second time.
    scroll->SetNormalizedPosition({0.0f, 0.0f});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], glm::vec2(0.0f, 0.0f));
    Frames(1);
    EXPECT_EQ(changes.size(), 1u);

    // Growing around its centre, the content's bottom drops from -100 to -500, so 400 of now 1600
    // hidden units lie below the view: 0.25.
    content->sizeDelta.y = 1800.0f;  // an entry was added around the centre
    Frames(1);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_GT(changes[1].y, 0.0f);
}

TEST_F(ScrollRectTest, ContentSmallerThanTheViewReadsZero) {
    content->sizeDelta.y = 120.0f;
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    // With nothing to scroll, even a request for the top leaves the content aligned with the
    // bottom of the view.
    scroll->SetVerticalNormalizedPosition(1.0f);
    EXPECT_FLOAT_EQ(content->WorldRect().min().y, view->WorldRect().min().y);
}

TEST_F(ScrollRectTest, DraggingMovesTheContentWithThePointerWithinTheEnds) {
    scroll->OnBeginDrag({0.0f, 0.0f});
    scroll->OnDrag({0.0f, -80.0f});  // pulling down shows what lies above
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.6f);
    scroll->OnDrag({0.0f, std::nanf("")});  // a broken pointer report is ignored
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.6f);
    scroll->OnDrag({0.0f, -5000.0f});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    scroll->OnEndDrag({0.0f, -5000.0f});

    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    scroll->OnBeginDrag({0.0f, 0.0f});
    // Without limits the full 800 units count, which takes the position from 1 to 2.
    scroll->OnDrag({0.0f, -800.0f});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 2.0f);

    scroll->vertical = false;  // a horizontal-only view ignores vertical drags
    scroll->OnBeginDrag({0.0f, 0.0f});
    scroll->OnDrag({0.0f, 300.0f});
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 2.0f);
}

TEST_F(ScrollRectTest, ThrownContentGlidesToRestAndStopsAtTheEnd) {
    // 100 units of drag move the position from 0.5 to about 0.625, which leaves room to glide
    // without reaching the end.
    Throw({0.0f, -10.0f}, 10);
    const float released = scroll->verticalNormalizedPosition();
    EXPECT_LT(scroll->velocity.y, 0.0f);
    Frames(60 * 6);
    EXPECT_GT(scroll->verticalNormalizedPosition(), released);
    EXPECT_LT(scroll->verticalNormalizedPosition(), 1.0f);
    // The velocity must become exactly zero, not just shrink towards it.
    EXPECT_EQ(scroll->velocity, glm::vec2(0.0f));

    scroll->SetVerticalNormalizedPosition(0.5f);
    // 400 units use up the whole remaining way, so the leftover speed must be dropped at the end
    // instead of carrying the content past it.
    Throw({0.0f, -40.0f}, 10);
    Frames(60 * 6);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    EXPECT_EQ(scroll->velocity, glm::vec2(0.0f));

    scroll->inertia = false;
    scroll->SetVerticalNormalizedPosition(0.5f);
    Throw({0.0f, -10.0f}, 10);
    const float held = scroll->verticalNormalizedPosition();
    Frames(30);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), held);
}

TEST_F(ScrollRectTest, WithoutContentReadsZeroAndIgnoresMoves) {
    // Content is optional: without it, setting, dragging and stepping must all do nothing and
    // raise no event.
    scroll->content = nullptr;
    scroll->SetNormalizedPosition({1.0f, 1.0f});
    scroll->OnBeginDrag({0.0f, 0.0f});
    scroll->OnDrag({0.0f, 50.0f});
    Frames(2);
    EXPECT_EQ(scroll->normalizedPosition(), glm::vec2(0.0f));
    EXPECT_TRUE(changes.empty());
}

}  // namespace

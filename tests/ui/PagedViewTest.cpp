/*
 * Checks how a paged view picks the page it comes to rest on. Build makes a scroll view with
 * snapping and tapping attached, Drag imitates a finger over several frames, and Settle runs the
 * engine until the glide is over. Positions are normalized from 0 to 1 over the scrollable length,
 * so five pages lie 0.25 apart. A slow release goes to the nearest page, a quick one to the next
 * page in the direction of the flick.
 */
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "ui/DialogFixture.h"
#include "ui/ScrollViewContent.h"
#include "ui/SnapScrollRect.h"
#include "ui/Widgets.h"

#include <gmock/gmock.h>

using namespace lumi;
using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

namespace {

// A 600-unit view over `pages` pages of 600 units each, in a row or a column.
class PagedViewTest : public lumi::testing::DialogFixture {
protected:
    // `scroll` and `content` point to the view built last; an earlier one stays in the scene, and
    // the returned pointer still reaches it.
    SnapScrollRect* Build(int pages, bool horizontal = true) {
        auto* canvas = engine::Canvas::Create("Pages", Widgets::kScreenSize);
        auto* root = canvas->gameObject()->GetComponent<engine::RectTransform>();
        auto* view = Widgets::Place("View", root, {0, 0}, {600, 600});
        Widgets::Backdrop(*view, {1, 1, 1, 1});
        const glm::vec2 size = horizontal ? glm::vec2(600.0f * pages, 600) : glm::vec2(600, 600.0f * pages);
        content = Widgets::Place("Content", view, {0, 0}, size);
        Widgets::Backdrop(*content, {1, 1, 1, 1});
        for (int i = 0; i < pages; ++i) Widgets::Place("Page" + std::to_string(i), content, {0, 0}, {600, 600});
        scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
        scroll->content = content;
        scroll->horizontal = horizontal;
        scroll->vertical = !horizontal;
        auto* snap = view->gameObject()->AddComponent<SnapScrollRect>();
        snap->viewName = "Test";
        snap->scroll = scroll;
        auto* tap = content->gameObject()->AddComponent<ScrollViewContent>();
        tap->snapScroll = snap;
        tap->numItems = pages;
        Advance(0.05);
        // Drops what was recorded during setup, so tests see the page changes they cause
        // themselves.
        Take();
        return snap;
    }
    // Glides until the view rests.
    void Settle(SnapScrollRect& snap) {
        // Gives up after 1200 steps, 20 seconds of engine time, so a view that does not come to
        // rest fails a check instead of hanging the run.
        for (int i = 0; i < 60 * 20 && snap.lerp; ++i) engine->Step(1.0f / 60);
    }
    // A finger moving the content by `by` units in `seconds`.
    void Drag(glm::vec2 by, float seconds) {
        scroll->OnBeginDrag({0, 0});
        // At least one frame, however short the drag. 0.05 seconds gives 3 frames, so a drag of
        // -240 passes -80, -160 and -240: positions since the start, not increments.
        const int frames = std::max(1, static_cast<int>(seconds * 60));
        for (int i = 1; i <= frames; ++i) {
            scroll->OnDrag(by * (static_cast<float>(i) / frames));
            engine->Step(1.0f / 60);
        }
        scroll->OnEndDrag(by);
    }

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
};

TEST_F(PagedViewTest, PagesSitAtEvenStepsAndOnePageNeedsNoStep) {
    auto* five = Build(5);
    EXPECT_THAT(five->points, Pointwise(FloatNear(1e-6f), std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    auto* one = Build(1);
    EXPECT_THAT(one->points, ElementsAre(0.0f));
    // Five pages have a step of 1 / (5 - 1) = 0.25. One page would divide by zero, so its step is
    // 0.
    EXPECT_EQ(one->stepSize, 0.0f);
    // A flick on a single page stays on it.
    one->direction = 1;
    EXPECT_EQ(one->FlickPage(0.0f), 0);
    one->direction = -1;
    EXPECT_EQ(one->FlickPage(0.0f), 0);
}

TEST_F(PagedViewTest, ASlowDragSettlesOnTheNearestPage) {
    auto* snap = Build(5);
    scroll->SetHorizontalNormalizedPosition(0.6f);
    // A finger held still for 0.3 seconds leaves no speed behind, so nearness decides: 0.6 is 0.1
    // away from page 2 and 0.15 from page 3.
    Drag({0, 0}, 0.3f);
    Settle(*snap);
    EXPECT_EQ(snap->index, 2);
    EXPECT_NEAR(snap->Position(), 0.5f, 1e-3f);
    EXPECT_THAT(Take(), ElementsAre("page Test 2"));
}

TEST_F(PagedViewTest, AQuickFlickMovesOnePageInItsDirection) {
    auto* snap = Build(5);
    snap->SetPage(1);
    // Content 3000 wide over a 600 view: 240 units to the left is 0.1 further on.
    Drag({-240, 0}, 0.05f);
    // The view can scroll 3000 - 600 = 2400 units, so 240 of them move it from 0.25 to 0.35. Page
    // 1 is still the nearest there, so ending on page 2 proves the flick.
    EXPECT_NEAR(snap->Position(), 0.35f, 0.01f);
    // Gives the glide time to begin; Settle returns at once while `lerp` is false.
    Advance(0.2);
    Settle(*snap);
    EXPECT_EQ(snap->index, 2);
    snap->direction = 1;
    snap->index = 1;
    EXPECT_EQ(snap->FlickPage(0.35f), 2);
    snap->direction = -1;
    snap->index = 2;
    // 0.45 is nearest to page 2, but the backward direction takes it to page 1.
    EXPECT_EQ(snap->FlickPage(0.45f), 1);
}

TEST_F(PagedViewTest, AVerticalViewFlicksByItsVerticalSpeed) {
    auto* snap = Build(4, false);
    snap->SetPage(1);
    // Content pushed up goes back towards the bottom, page 0, though nothing moved sideways.
    Drag({0, 120}, 0.05f);
    EXPECT_EQ(snap->direction, -1);
    Advance(0.2);
    Settle(*snap);
    EXPECT_EQ(snap->index, 0);
}

TEST_F(PagedViewTest, PagesOutOfRangeClampAndATapTurnsToTheTappedPage) {
    auto* snap = Build(5);
    snap->MoveToPage(-1);
    EXPECT_EQ(snap->index, 0);
    snap->MoveToPage(5);
    EXPECT_EQ(snap->index, 4);
    Settle(*snap);
    snap->SetPage(0);
    // Half of page 0 and half of page 1 in view: page 1 starts at the view's centre.
    scroll->SetHorizontalNormalizedPosition(0.125f);
    Take();
    // Points are measured from the centre of the view, so 200 to the right is on page 1 and 200 to
    // the left on page 0. No engine step lies between the taps, so the second finds the pages
    // where the first did.
    EXPECT_TRUE(engine::EventSystem::ClickAt({200, 0}));
    EXPECT_EQ(snap->index, 1);
    EXPECT_TRUE(engine::EventSystem::ClickAt({-200, 0}));
    EXPECT_EQ(snap->index, 0);
    EXPECT_THAT(Take(), ElementsAre("page Test 1", "page Test 0"));
}

}  // namespace

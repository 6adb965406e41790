/*
 * Checks the arithmetic that turns anchors, pivots, scale, text and stacked children into sizes
 * and positions. Rectangles are computed from the fields on request, so most checks follow the
 * assignments directly; the vertical layout needs an engine step to arrange its children. The
 * canvas is 800x600 around the origin, so its edges lie at x = ±400 and y = ±300.
 */
#include "UiFixture.h"

#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace lumi::engine;

namespace {

struct UiLayoutTest : UiFixture {};

TEST_F(UiLayoutTest, AnchorsStretchAndPlaceWithinTheParent) {
    auto* panel = RectTransform::Create("Panel", Root());
    panel->anchorMin = {0.0f, 0.0f};
    panel->anchorMax = {1.0f, 0.0f};  // full width, along the bottom edge
    panel->pivot = {0.5f, 0.0f};
    panel->sizeDelta = {-100.0f, 80.0f};
    // Width is the anchored 800 plus the delta of -100; with both vertical anchors at 0, the
    // height is the delta alone. The pivot puts the panel's bottom on the canvas edge at -300.
    const Rect box = panel->WorldRect();
    EXPECT_FLOAT_EQ(box.width, 700.0f);
    EXPECT_FLOAT_EQ(box.height, 80.0f);
    EXPECT_FLOAT_EQ(box.x, -350.0f);
    EXPECT_FLOAT_EQ(box.y, -300.0f);

    panel->SetSize({300.0f, 40.0f});
    EXPECT_FLOAT_EQ(panel->rect().width, 300.0f);
    // The anchors still span 800, so a width of 300 needs a delta of 300 - 800.
    EXPECT_FLOAT_EQ(panel->sizeDelta.x, -500.0f);
}

TEST_F(UiLayoutTest, WorldPositionFollowsParentsAndScaleAndInverts) {
    auto* panel = RectTransform::Create("Panel", Root());
    panel->anchoredPosition = {100.0f, 50.0f};
    panel->transform().localScale = {2.0f, 2.0f, 1.0f};
    auto* gem = RectTransform::Create("Gem", panel);
    gem->anchoredPosition = {10.0f, -10.0f};
    // The parent's scale doubles the child's offset: 100 + 2 * 10 and 50 - 2 * 10.
    EXPECT_EQ(gem->WorldPosition(), glm::vec2(120.0f, 30.0f));
    EXPECT_FLOAT_EQ(gem->WorldRect().width, 200.0f);

    gem->SetWorldPosition({0.0f, 0.0f});
    // The inverse divides by that scale: (0 - 100) / 2 and (0 - 50) / 2.
    EXPECT_EQ(gem->anchoredPosition, glm::vec2(-50.0f, -25.0f));
    EXPECT_EQ(gem->WorldPosition(), glm::vec2(0.0f, 0.0f));

    panel->transform().localScale = {0.0f, 0.0f, 1.0f};  // collapsed: cannot place, keeps its place
    gem->SetWorldPosition({5.0f, 5.0f});
    EXPECT_EQ(gem->anchoredPosition, glm::vec2(-50.0f, -25.0f));
}

TEST_F(UiLayoutTest, TextHeightGrowsWithLinesAndWrapping) {
    auto* text = Make<Text>("Message", nullptr, {0.0f, 0.0f}, {70.0f, 20.0f});  // 10 glyphs of size 14
    EXPECT_FLOAT_EQ(text->preferredHeight(), 0.0f);
    const struct {
        const char* text;
        int lines;
    } cases[] = {{"short", 1},
                 {"0123456789", 1},
                 {"0123456789a", 2},
                 {"a\nb\n", 3},
                 {"\xC3\x87\xC3\x87\xC3\x87\xC3\x87\xC3\x87\xC3\x87\xC3\x87\xC3\x87\xC3\x87\xC3\x87", 1}};
    // An eleventh glyph wraps, a trailing line break opens a third line, and ten two-byte
    // characters count as ten glyphs, not twenty.
    for (const auto& c : cases) {
        text->text = c.text;
        EXPECT_EQ(text->LineCount(), c.lines) << c.text;
    }
    text->text = "0123456789a";
    EXPECT_FLOAT_EQ(text->preferredHeight(), 2 * Text::kLineHeight * 14);
    text->wrap = false;
    EXPECT_EQ(text->LineCount(), 1);
    EXPECT_FLOAT_EQ(text->preferredWidth(), 11 * Text::kGlyphWidth * 14);
}

TEST_F(UiLayoutTest, VerticalLayoutStacksActiveChildrenTopDownAndFitsHeight) {
    auto* content = RectTransform::Create("Content", Root());
    content->pivot = {0.5f, 1.0f};  // grows downwards from its top edge
    content->anchoredPosition = {0.0f, 300.0f};
    content->sizeDelta = {400.0f, 10.0f};
    auto* layout = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    layout->spacing = 10.0f;
    layout->paddingTop = 5.0f;
    layout->paddingLeft = 20.0f;
    layout->paddingRight = 20.0f;
    const float heights[] = {50.0f, 30.0f, 70.0f};
    std::vector<RectTransform*> entries;
    for (float h : heights) {
        entries.push_back(RectTransform::Create("Entry", content));
        entries.back()->sizeDelta = {10.0f, h};
    }
    // An inactive entry takes up neither height nor spacing, hence the single gap in the sum
    // below.
    entries[1]->gameObject()->SetActive(false);
    engine.Step(1.0f / 60);

    EXPECT_FLOAT_EQ(content->rect().height, 5.0f + 50.0f + 10.0f + 70.0f);
    const Rect first = entries[0]->WorldRect();
    const Rect third = entries[2]->WorldRect();
    // The stack starts at 295 and the first entry ends at 245, so the third begins at 235.
    EXPECT_FLOAT_EQ(first.max().y, 300.0f - 5.0f);
    EXPECT_FLOAT_EQ(third.max().y, first.min().y - 10.0f);
    EXPECT_FLOAT_EQ(first.x, -180.0f);
    // The layout replaces the entries' width of 10 with 400 less both paddings, but keeps their
    // heights.
    EXPECT_FLOAT_EQ(third.width, 360.0f);
    EXPECT_FLOAT_EQ(third.height, 70.0f);
}

}  // namespace

/*
 * Checks which widgets UiTree reports as visible, how much of their rectangles remains after
 * clipping, and how text is quoted. Widgets are placed inside, across and beyond the edges of a
 * scroll view or the canvas. The result is flattened to strings to compare order and text, and its
 * rectangles are then read by index.
 */
#include "UiFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTree.h"

#include <string>
#include <vector>

using namespace lumi::engine;

namespace {

std::vector<std::string> Names(const std::vector<UiTree::Widget>& widgets) {
    std::vector<std::string> names;
    // Text goes between plain quotes with no escaping, so an empty text shows as a pair of quotes.
    for (const auto& widget : widgets) names.push_back(widget.kind + " " + widget.name + " \"" + widget.text + "\"");
    return names;
}

TEST_F(UiFixture, VisibleWidgetsAreCutToTheirScrollViewAndCanvasInDrawOrder) {
    auto* view = Make<ScrollRect>("Log", nullptr, {0.0f, 0.0f}, {200.0f, 200.0f});
    auto* content = RectTransform::Create("Content", view->gameObject()->GetComponent<RectTransform>());
    content->sizeDelta = {200.0f, 600.0f};
    view->content = content;
    Make<Text>("Half", content, {0.0f, 100.0f}, {200.0f, 40.0f})->text = "half out";  // 80..120, view ends at 100
    // Spans 230 to 270, wholly beyond the view's edge at 100, so it is left out altogether.
    Make<Text>("Gone", content, {0.0f, 250.0f}, {200.0f, 40.0f})->text = "scrolled away";
    auto* button = Make<Button>("Ok", nullptr, {390.0f, 0.0f}, {40.0f, 40.0f});  // past the canvas's right edge
    button->gameObject()->AddComponent<Image>();
    // The button has no text of its own in this test; it is reported with that of its child label.
    Make<Text>("Label", button->gameObject()->GetComponent<RectTransform>())->text = "OK";
    Make<Image>("Hidden")->gameObject()->SetActive(false);

    const std::vector<UiTree::Widget> widgets = UiTree::VisibleWidgets();
    EXPECT_EQ(Names(widgets), (std::vector<std::string>{"ScrollRect Log \"\"", "Text Half \"half out\"",
                                                        "Button Ok \"OK\"", "Text Label \"OK\""}));
    ASSERT_EQ(widgets.size(), 4u);
    EXPECT_FLOAT_EQ(widgets[1].rect.height, 40.0f);
    // The full rectangle keeps its height of 40, while the visible part runs from 80 to the view's
    // edge at 100, which leaves 20.
    EXPECT_FLOAT_EQ(widgets[1].visibleRect.y, 80.0f);
    EXPECT_FLOAT_EQ(widgets[1].visibleRect.height, 20.0f);
    // The left edge is 390 - 20 = 370, and 400 - 370 leaves 30 of the 40 units of width.
    EXPECT_FLOAT_EQ(widgets[2].visibleRect.x, 370.0f);
    EXPECT_FLOAT_EQ(widgets[2].visibleRect.width, 30.0f);  // the canvas ends at 400
}

TEST(UiTreeQuote, QuotesKeepTheTextOnOneLine) {
    EXPECT_EQ(UiTree::Quote("say \"hi\"\nback\\slash\r\t"), "\"say \\\"hi\\\"\\nback\\\\slash\\r\\t\"");
}

}  // namespace

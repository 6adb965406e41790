/*
 * Compares the text lines UiTree produces for canvases and their widgets with exact expected
 * strings. Widgets are built under the fixture's canvas, given some state, and dumped. The same
 * tree is then dumped again after its active parts change. Lines follow the order in which
 * siblings were created, so moving a Make call changes the expected output.
 */
#include "UiFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTree.h"

#include <string>
#include <vector>

using namespace lumi::engine;

namespace {

struct UiTreeTest : UiFixture {};

TEST_F(UiTreeTest, ListsActiveEnabledWidgetsWithTheirState) {
    auto* send = Make<Button>("SendButton");
    auto* sendBox = send->gameObject()->GetComponent<RectTransform>();
    // The quotes and the line break must come out escaped, or this label would spill over two
    // lines of the dump.
    Make<Text>("Label", sendBox)->text = "Send \"now\"\nplease";
    auto* field = Make<InputField>("SendField");
    field->SetText("Hi");
    field->interactable = false;
    auto* music = Make<Toggle>("Music");
    music->SetIsOn(true);
    auto* progress = Make<Image>("Progress");
    progress->sprite = "bar";
    // The fill is printed with two decimals. The image named Plain, left without a sprite or a
    // fill, prints neither.
    progress->SetFillAmount(0.5f);
    Make<Image>("Plain");
    Make<ScrollRect>("Log");

    auto* hidden = RectTransform::Create("HiddenPanel", Root());
    // The button is active itself, yet an inactive parent keeps it out of the first dump.
    Make<Button>("Inside", hidden);
    hidden->gameObject()->SetActive(false);
    Make<Image>("Overlay")->SetEnabled(false);
    // A plain container is not listed, but what it holds is, at its own depth.
    auto* holder = RectTransform::Create("Holder", Root());
    // Indentation counts listed ancestors only: Held prints at the level of a direct canvas child,
    // while Label sits one level deeper under its button.
    Make<Text>("Held", holder)->text = "x";

    const std::vector<std::string> expected = {
        "Canvas \"Canvas\" order=0",
        "  Button \"SendButton\" interactable=true",
        "    Text \"Label\" text=\"Send \\\"now\\\"\\nplease\"",
        "  InputField \"SendField\" text=\"Hi\" interactable=false",
        "  Toggle \"Music\" isOn=true interactable=true",
        "  Image \"Progress\" sprite=\"bar\" fill=0.50",
        "  Image \"Plain\"",
        "  ScrollRect \"Log\" position=(0.00,0.00)",
        "  Text \"Held\" text=\"x\"",
    };
    EXPECT_EQ(UiTree::Dump(*canvas), expected);

    hidden->gameObject()->SetActive(true);
    send->gameObject()->SetActive(false);
    const auto lines = UiTree::Dump(*canvas);
    // Showing the panel adds one line and hiding the button removes two, its own and its label's:
    // 9 + 1 - 2 = 8. The assertion stops the test before the indexing below could run out of
    // range.
    ASSERT_EQ(lines.size(), expected.size() - 1);
    EXPECT_EQ(lines[1], "  InputField \"SendField\" text=\"Hi\" interactable=false");
    // HiddenPanel was created before Holder, so its button comes just ahead of the last line,
    // Held.
    EXPECT_EQ(lines[lines.size() - 2], "  Button \"Inside\" interactable=true");
}

TEST_F(UiTreeTest, DumpAllListsCanvasesBottomFirst) {
    Canvas::Create("Dialogs", {800.0f, 600.0f}, 5);
    Canvas::Create("Background", {800.0f, 600.0f}, -1);
    auto* nested = Canvas::Create("Nested", {10.0f, 10.0f});
    // Once parented, the canvas is listed inside its parent and no longer takes a place of its own
    // in the bottom to top order.
    nested->transform().SetParent(&canvas->transform(), false);
    const std::vector<std::string> expected = {
        "Canvas \"Background\" order=-1",
        "Canvas \"Canvas\" order=0",
        "  Canvas \"Nested\" order=0",
        "Canvas \"Dialogs\" order=5",
    };
    EXPECT_EQ(UiTree::DumpAll(), expected);
}

}  // namespace

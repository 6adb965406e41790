/*
 * Drives the dialog board through its show modes, closing, the back key and the buttons of the
 * dialogs. A typical test shows dialogs, clears the recorded lines with Take(), acts, and then
 * compares the new lines with the stack and the front dialog. Closing takes engine time: a dialog
 * stops showing at once, but its object stays until the closing animation is over, so tests
 * advance 0.3 seconds before they rely on it being gone. The last test runs through the complete
 * list of dialog types.
 */
#include "core/FirstSceneController.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "ui/ActionDialog.h"
#include "ui/DialogFixture.h"
#include "ui/OkDialog.h"
#include "ui/SnapScrollRect.h"
#include "ui/TabDialog.h"
#include "ui/YesNoDialog.h"

#include <gmock/gmock.h>

using namespace lumi;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Walks the tree depth first, an object's own text before those of its children, and adds to
// `texts` without clearing it.
void CollectTexts(engine::GameObject& object, std::vector<engine::Text*>& texts) {
    if (auto* text = object.GetComponent<engine::Text>()) texts.push_back(text);
    for (engine::Transform* child : object.transform().children()) CollectTexts(*child->gameObject(), texts);
}

class DialogTest : public lumi::testing::DialogFixture {
protected:
    // The default mode discards the dialog when another is in front, so callers that use the
    // result at once, as in Show(...)->Press(...), need an empty board first.
    Dialog* Show(DialogType type, DialogShow mode = DialogShow::DONT_SHOW_IF_OTHERS_SHOWING) {
        Dialog* dialog = controller->ShowDialog(type, mode);
        Advance(0.05);
        return dialog;
    }
    // One single step, so the checks that follow see the board in the frame that handled the key,
    // well before a closing animation could end.
    void PressBack() {
        engine->GetInput().PressKey(engine::KeyCode::Escape);
        engine->Step(1.0f / 60);
    }
};

// Each case opens YesNo, shows Ok over it in one mode, and compares the lines, the stack and the
// front. The board must be empty again before the next case.
TEST_F(DialogTest, EachShowModeOverAnOpenDialog) {
    struct Case {
        DialogShow mode;
        std::vector<std::string> lines;
        std::vector<std::string> stack;
        std::string front;
        // Whether YesNo still counts as showing afterwards. It is false when STACK hides it as
        // well as when it is closed for good.
        bool firstStillShowing;
    };
    // The stack and the front are separate: SHOW_PREVIOUS puts Ok in front but leaves it out of
    // the stack. REPLACE_CURRENT empties the board for a moment, so the overlay goes off and on
    // again.
    const std::vector<Case> cases = {
        {DialogShow::DONT_SHOW_IF_OTHERS_SHOWING, {"discarded Ok"}, {"YesNo"}, "YesNo", true},
        {DialogShow::STACK, {"hidden YesNo", "open Ok STACK"}, {"YesNo", "Ok"}, "Ok", false},
        {DialogShow::REPLACE_CURRENT,
         {"closed YesNo", "overlay off", "open Ok REPLACE_CURRENT", "overlay on"},
         {"Ok"},
         "Ok",
         false},
        {DialogShow::SHOW_PREVIOUS, {"open Ok SHOW_PREVIOUS"}, {"YesNo"}, "Ok", true},
        {DialogShow::OVER_CURRENT, {"open Ok OVER_CURRENT"}, {"YesNo", "Ok"}, "Ok", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(DialogShows::Name(c.mode)));
        // A Ref and not a plain pointer, because a replaced dialog is destroyed before `first` is
        // tested below.
        engine::Ref<Dialog> first(Show(DialogType::YesNo));
        Take();
        Show(DialogType::Ok, c.mode);
        EXPECT_EQ(Take(), c.lines);
        EXPECT_EQ(Stack(), c.stack);
        EXPECT_EQ(Front(), c.front);
        // A replaced dialog is gone after its closing animation.
        if (c.mode == DialogShow::REPLACE_CURRENT) Advance(0.3);
        EXPECT_EQ(first && first->IsShowing(), c.firstStillShowing);
        // The number of closes depends on the mode: STACK needs two, one for Ok and one for the
        // YesNo that comes back. A dialog left over would make the next case's YesNo be discarded.
        while (controller->IsDialogShowing()) {
            controller->CloseCurrentDialog();
            Advance(0.3);
        }
        EXPECT_THAT(Stack(), IsEmpty());
        Take();
    }
}

TEST_F(DialogTest, ReplacingOverAStackOfTwoBringsBackTheOneBelowThenShowsTheNewOne) {
    Show(DialogType::YesNo);
    Show(DialogType::Ok, DialogShow::STACK);
    Take();
    Show(DialogType::RateGame, DialogShow::REPLACE_CURRENT);
    // No overlay lines this time, since YesNo keeps the board from running empty. YesNo also stays
    // shown under the new dialog: there is no "hidden YesNo" after it comes back.
    EXPECT_THAT(Take(), ElementsAre("closed Ok", "shown YesNo", "open RateGame REPLACE_CURRENT"));
    EXPECT_THAT(Stack(), ElementsAre("YesNo", "RateGame"));
    EXPECT_EQ(Front(), "RateGame");
}

TEST_F(DialogTest, StackedDialogsCloseBackToNoneAndTheOverlayFollows) {
    Show(DialogType::YesNo);
    Show(DialogType::Ok, DialogShow::STACK);
    Show(DialogType::HowtoPlay, DialogShow::STACK);
    // The overlay goes on with the first dialog and stays on while others are stacked, so it is
    // reported once.
    EXPECT_THAT(Take(), ElementsAre("open YesNo DONT_SHOW_IF_OTHERS_SHOWING", "overlay on", "hidden YesNo",
                                    "open Ok STACK", "hidden Ok", "open HowtoPlay STACK"));
    for (int i = 0; i < 3; ++i) {
        controller->CloseCurrentDialog();
        Advance(0.3);
    }
    // The overlay goes off after the last close and not between the dialogs.
    EXPECT_THAT(Take(),
                ElementsAre("closed HowtoPlay", "shown Ok", "closed Ok", "shown YesNo", "closed YesNo", "overlay off"));
    EXPECT_FALSE(controller->IsDialogShowing());
    // Closing with nothing open does nothing.
    controller->CloseCurrentDialog();
    controller->CloseDialog(DialogType::Ok);
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(DialogTest, AClosedShowPreviousDialogGivesTheFrontBack) {
    Show(DialogType::YesNo);
    // Ok takes the front without joining the stack, so closing it has to hand the front back to
    // YesNo.
    Show(DialogType::Ok, DialogShow::SHOW_PREVIOUS);
    controller->CloseCurrentDialog();
    Advance(0.3);
    EXPECT_EQ(Front(), "YesNo");
    controller->CloseCurrentDialog();
    Advance(0.3);
    EXPECT_EQ(Front(), "none");
    // Nothing is left in front, so a default-mode dialog shows rather than being discarded.
    Take();
    EXPECT_NE(Show(DialogType::Win), nullptr);
    EXPECT_THAT(Take(), ElementsAre("open Win DONT_SHOW_IF_OTHERS_SHOWING", "overlay on"));
}

TEST_F(DialogTest, ATrackedDialogClosedBehindTheFrontNeverComesBack) {
    Dialog* below = Show(DialogType::YesNo);
    Show(DialogType::Ok, DialogShow::OVER_CURRENT);
    // Closed through the dialog itself, as the controller's CloseCurrentDialog would take Ok,
    // which is in front.
    below->Close();
    Advance(0.3);
    EXPECT_THAT(Stack(), ElementsAre("Ok"));
    EXPECT_EQ(Front(), "Ok");
    Take();
    controller->CloseCurrentDialog();
    Advance(0.3);
    // A "shown YesNo" here would mean that the closed dialog was still tracked. With Ok gone the
    // board is empty, so the overlay goes off.
    EXPECT_THAT(Take(), ElementsAre("closed Ok", "overlay off"));
    EXPECT_EQ(engine::GameObject::Find("DialogYesNo"), nullptr);
}

TEST_F(DialogTest, OneBackKeyPressClosesTheFrontDialogOnlyAndNeverAlsoQuits) {
    // Added so that the quit checks run with the scene's own controller present and not with the
    // dialogs alone.
    engine::GameObject::Create("FirstSceneController")->AddComponent<FirstSceneController>();
    Show(DialogType::YesNo);
    Show(DialogType::Ok, DialogShow::OVER_CURRENT);
    Take();
    PressBack();
    // YesNo is reported as shown although OVER_CURRENT did not hide it. The second press follows
    // without a wait, while Ok may still be playing its closing animation.
    EXPECT_THAT(Take(), ElementsAre("closed Ok", "shown YesNo"));
    EXPECT_FALSE(engine->QuitRequested());
    PressBack();
    EXPECT_THAT(Take(), ElementsAre("closed YesNo", "overlay off"));
    EXPECT_FALSE(engine->QuitRequested());
    // Lets YesNo finish closing, so the third press meets an empty board.
    Advance(0.3);
    // With no dialog the back key quits.
    PressBack();
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(DialogTest, ADialogThatIgnoresTheBackKeyStaysAndStillKeepsTheAppOpen) {
    engine::GameObject::Create("FirstSceneController")->AddComponent<FirstSceneController>();
    Dialog* win = Show(DialogType::Win);
    // The dialog ignores the key, yet the press must still not reach the quit: an open dialog is
    // enough to hold it back.
    win->enableEscape = false;
    PressBack();
    EXPECT_TRUE(win->IsShowing());
    EXPECT_FALSE(engine->QuitRequested());
}

TEST_F(DialogTest, WithBothBoardsOpenTheBackKeyClosesOnlyTheDialogDrawnOnTop) {
    // The second board is drawn one sorting step above the main one, which makes its dialog the
    // topmost.
    DialogController* wordLink =
        DialogCanvas::Create(DialogController::Board::WordLink, DialogCanvas::kSortingOrder + 1);
    ASSERT_EQ(DialogController::instance(DialogController::Board::WordLink), wordLink);
    // Asking without a board still gives the main one after a second board has been created.
    ASSERT_EQ(DialogController::instance(), controller);
    Show(DialogType::YesNo);
    wordLink->ShowDialog(DialogType::Win);
    Advance(0.05);
    PressBack();
    // One press closes the dialog on the upper board and leaves the one below it for the next
    // press.
    EXPECT_FALSE(wordLink->IsDialogShowing());
    EXPECT_TRUE(controller->IsDialogShowing(DialogType::YesNo));
}

TEST_F(DialogTest, AnswersRunTheirCallbacksAndClose) {
    // Collects the answers of the whole test in order, so a callback that ran twice or for the
    // wrong button would show in the final check.
    std::vector<std::string> heard;
    auto* question = controller->ShowYesNoDialog(
        "Really?", "Sure?", [&] { heard.push_back("yes"); }, [&] { heard.push_back("no"); });
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title->text, "Really?");
    EXPECT_EQ(question->message->text, "Sure?");
    // Press tells whether the dialog has such a button. A wrong name runs no callback and leaves
    // the dialog open for the next line.
    EXPECT_FALSE(question->Press("ok"));  // it has no such button
    EXPECT_TRUE(question->Press("no"));
    EXPECT_FALSE(question->IsShowing());
    Advance(0.3);
    auto* message = controller->ShowOkDialog("Note", "Done.", [&] { heard.push_back("ok"); });
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->Press("ok"));
    // A dialog closed once ignores a second close.
    Take();
    // The pointer is still good here because no engine time has passed since the press, so the
    // closing animation has not ended.
    message->Close();
    EXPECT_THAT(Take(), IsEmpty());
    Advance(0.3);
    // These two types have a single action callback in place of the yes, no and ok ones, so they
    // are reached through ActionDialog.
    for (auto [type, name] : {std::pair{DialogType::Win, "next"}, std::pair{DialogType::ExtraWord, "claim"}}) {
        const char* button = name;  // a lambda may not capture a structured binding (clang)
        auto* action = dynamic_cast<ActionDialog*>(Show(type));
        ASSERT_NE(action, nullptr);
        action->onAction = [&heard, button] { heard.push_back(button); };
        EXPECT_TRUE(action->Press(button));
        EXPECT_FALSE(action->IsShowing());
        Advance(0.3);
    }
    EXPECT_THAT(heard, ElementsAre("no", "ok", "next", "claim"));
}

TEST_F(DialogTest, QuitGameYesQuitsAndNoStays) {
    // The "no" goes first because nothing in this test clears a quit request once it is made.
    Show(DialogType::QuitGame)->Press("no");
    EXPECT_FALSE(engine->QuitRequested());
    Advance(0.3);
    Show(DialogType::QuitGame)->Press("yes");
    EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(DialogTest, TabsShowTheirOwnContentAndHowToPlayReplacesThePause) {
    auto* shop = dynamic_cast<TabDialog*>(Show(DialogType::Shop));
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->contents.size(), 2u);
    // Tabs count from 0, so "tab1" is the second one: contents[1] is switched on and contents[0]
    // off.
    EXPECT_TRUE(shop->Press("tab1"));
    EXPECT_EQ(shop->CurrentTab(), 1);
    EXPECT_FALSE(shop->contents[0]->activeSelf());
    EXPECT_TRUE(shop->contents[1]->activeSelf());
    shop->Close();
    Advance(0.3);
    Show(DialogType::Pause)->Press("howtoplay");
    EXPECT_EQ(Front(), "HowtoPlay");
    // A stacked HowtoPlay would leave Pause in this list; it has been replaced.
    EXPECT_THAT(Stack(), ElementsAre("HowtoPlay"));
}

TEST_F(DialogTest, EveryTypeHasATemplateWithReadableTextAndAWayToClose) {
    for (DialogType type : DialogTypes::All()) {
        SCOPED_TRACE(std::string(DialogTypes::Name(type)));
        Dialog* dialog = Show(type);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->dialogType, type);
        // A dialog without buttons would leave the player no button to close it with.
        EXPECT_FALSE(dialog->ButtonNames().empty());
        std::vector<engine::Text*> texts;
        CollectTexts(*dialog->gameObject(), texts);
        for (auto* text : texts) EXPECT_GE(text->fontSize, 14);
        // Each type is closed before the next one is shown, or the default mode would discard the
        // next.
        controller->CloseCurrentDialog();
        Advance(0.3);
        EXPECT_FALSE(controller->IsDialogShowing());
    }
}

}  // namespace

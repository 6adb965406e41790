/*
 * Drives a text field as a user would, through TypeText and Submit, and as code would, through its
 * setters. The fixture records both events in order, so a test can compare the whole history and
 * not just the final text. Typed input is handled character by character and can be refused, while
 * code may set the text regardless.
 */
#include "UiFixture.h"

#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

using namespace lumi::engine;

namespace {

struct InputFieldTest : UiFixture {
    InputField* field = nullptr;
    std::vector<std::string> changes;
    std::vector<std::string> ends;
    void SetUp() override {
        field = Make<InputField>("SendField");
        field->onValueChanged.Subscribe([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.Subscribe([this](const std::string& t) { ends.push_back(t); });
    }
};

TEST_F(InputFieldTest, TypingRaisesValueChangedPerCharacterAndSubmitEndsOnce) {
    auto* shown = Make<Text>("Shown");
    field->textComponent = shown;
    EXPECT_TRUE(field->TypeText("Hi!"));
    EXPECT_EQ(changes, (std::vector<std::string>{"H", "Hi", "Hi!"}));
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(shown->text, "Hi!");
    EXPECT_TRUE(field->Submit());
    EXPECT_EQ(ends, (std::vector<std::string>{"Hi!"}));
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(InputFieldTest, CodeSetsNotifyOnlyOnChangeAndWithoutNotifyIsSilent) {
    field->SetText("abc");
    field->SetText("abc");
    EXPECT_EQ(changes, (std::vector<std::string>{"abc"}));
    field->SetTextWithoutNotify("");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(InputFieldTest, ControlCharactersEditAndLineBreakSubmits) {
    // The backspace removes the b, the tab is dropped without an event, and the line break submits
    // instead of being stored.
    field->TypeText("ab\bc\t\n");
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "a", "ac"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"ac"}));
    // Two characters are left, so three deletions raise two events, "a" and "", for six in total.
    field->TypeText("\b\b\b");  // deleting past the start changes nothing more
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes.back(), "");
    EXPECT_EQ(changes.size(), 6u);

    // In this mode a line break becomes text, so no further end event is raised.
    field->lineType = InputField::LineType::MultiLineNewline;
    field->TypeText("x\ny");
    EXPECT_EQ(field->text(), "x\ny");
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
    field->characterLimit = 3;
    field->TypeText(
        "\xC3\x87"
        "avaa");  // "Ça" then more than fits
    // Three characters in four bytes: the first one takes two. The last two letters are dropped
    // without an event.
    EXPECT_EQ(field->text(),
              "\xC3\x87"
              "av");
    EXPECT_EQ(changes.size(), 3u);
    field->SetText("\xFF\xFEzz");  // malformed bytes count one each and are kept
    EXPECT_EQ(field->text(), "\xFF\xFEz");
}

TEST_F(InputFieldTest, RefusesUserInputWhenNotInteractableButCodeStillSets) {
    field->interactable = false;
    EXPECT_FALSE(field->TypeText("hello"));
    EXPECT_FALSE(field->Submit());
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(ends.empty());
    field->SetText("server");
    EXPECT_EQ(field->text(), "server");

    field->interactable = true;
    field->gameObject()->SetActive(false);
    EXPECT_FALSE(field->TypeText("x"));
    EXPECT_EQ(field->text(), "server");
}

TEST_F(InputFieldTest, ListenerClearingTheFieldMidTypingLeavesOthersTheTypedValue) {
    // A chat panel sends and clears as soon as the text ends a sentence.
    InputField* f = field;
    // Clearing silently avoids a nested change event while the first is still being delivered.
    f->onValueChanged.Subscribe([f](const std::string& t) {
        if (t.size() > 1 && t.back() == '!') f->SetTextWithoutNotify("");
    });
    std::vector<std::string> late;
    f->onValueChanged.Subscribe([&](const std::string& t) { late.push_back(t); });
    f->TypeText("Hi!yo");
    // The later listener still gets "Hi!" although the field is already empty by then, and typing
    // goes on from the cleared text.
    EXPECT_EQ(late, (std::vector<std::string>{"H", "Hi", "Hi!", "y", "yo"}));
    EXPECT_EQ(f->text(), "yo");
}

}  // namespace

/*
 * Edits a text field's content, with every change passing through Assign, which applies the limit,
 * updates the shown Text and tells listeners. TypeText feeds it one UTF-8 character at a time, so
 * listeners may react between characters.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"

#include <utility>

namespace lumi::engine {

void InputField::SetText(std::string text) { Assign(std::move(text), true); }

void InputField::SetTextWithoutNotify(std::string text) { Assign(std::move(text), false); }

void InputField::Assign(std::string text, bool notify) {
    if (characterLimit > 0) Utf8::Truncate(text, static_cast<std::size_t>(characterLimit));
    // Compared after the cut: with a limit of 3 and "abc" held, setting "abcd" changes nothing and
    // raises nothing.
    if (text == text_) return;
    text_ = std::move(text);
    if (Text* shown = textComponent.Get()) shown->text = text_;
    if (notify) Notify();
}

void InputField::Notify() {
    const std::string value = text_;  // a listener may change the field while others wait
    onValueChanged.Invoke(value);
}

bool InputField::TypeText(std::string_view typed) {
    if (!IsInteractable()) return false;
    isFocused_ = true;
    Select();
    for (std::size_t at = 0; at < typed.size();) {
        const std::size_t length = Utf8::SequenceLength(typed, at);
        const std::string_view character = typed.substr(at, length);
        at += length;
        // A listener may have disabled the field or its object.
        if (!IsInteractable()) return true;
        const char c = character.front();
        if (c == '\b') {
            std::string shorter = text_;
            if (Utf8::PopBack(shorter)) Assign(std::move(shorter), true);
            continue;
        }
        // MultiLineSubmit submits here just as SingleLine does; characters after the break are
        // still typed.
        if (c == '\n' && lineType != LineType::MultiLineNewline) {
            Submit();
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (length == 1 && (byte < 0x20 || byte == 0x7F) && c != '\n') continue;
        // Deletion is handled above, so a full field can still be shortened.
        if (characterLimit > 0 && Utf8::CharacterCount(text_) >= static_cast<std::size_t>(characterLimit)) continue;
        Assign(text_ + std::string(character), true);
    }
    return true;
}

bool InputField::Submit() {
    if (!IsInteractable()) return false;
    // Focus is dropped before listeners run, so they see the edit as ended; the text itself stays.
    isFocused_ = false;
    const std::string value = text_;
    onEndEdit.Invoke(value);
    return true;
}

}  // namespace lumi::engine

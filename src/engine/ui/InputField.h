#pragma once

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>

namespace lumi::engine {

// A text entry. Front ends and tests type into it with TypeText and finish with Submit.
class InputField : public Selectable {
public:
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

    // Characters (not bytes) kept at most; 0 means no limit.
    int characterLimit = 0;
    LineType lineType = LineType::SingleLine;
    // Shows the current text when set.
    Ref<Text> textComponent;

    // Listeners get the text as it was when raised, even if one of them changes the field.
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to characterLimit; raises onValueChanged when the text changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);

    // Types character by character, raising onValueChanged for each one that changes the
    // text. "\b" deletes the last character; a line break submits unless the field takes
    // new lines; other control characters and characters past the limit are dropped.
    // False when the field refuses input.
    bool TypeText(std::string_view typed);
    // Ends the edit: raises onEndEdit with the text; false when the field refuses input.
    bool Submit();

    bool isFocused() const { return isFocused_; }

protected:
    void OnDisable() override { isFocused_ = false; }

private:
    void Assign(std::string text, bool notify);
    void Notify();

    std::string text_;
    bool isFocused_ = false;
};

}  // namespace lumi::engine

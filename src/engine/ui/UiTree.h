#pragma once

#include "engine/ui/Rect.h"

#include <string>
#include <vector>

namespace lumi::engine {

class Canvas;
class GameObject;

// The visible UI as text lines, for the terminal front end and tests. One line per active
// object that carries an enabled widget, indented two blanks per widget above it:
//   Kind "object name" then the widget's state, e.g.
//   Button "Send" interactable=true
//     Text "Label" text="Send"
//   Image "Progress" sprite="bar" fill=0.50
// Inactive objects and everything under them are left out.
class UiTree {
public:
    // A widget as the user sees it. `kind` is the object's foremost widget (Button, Toggle,
    // InputField, ScrollRect, Text, Image); `text` is what it shows: a label's or field's
    // text, a button's or toggle's label, an image's sprite.
    struct Widget {
        std::string kind;
        std::string name;
        std::string text;
        Rect rect;         // canvas units
        Rect visibleRect;  // rect cut to its root canvas and to every scroll view above it
        const GameObject* object = nullptr;
    };
    // Every widget with something left to see, in drawing order (root canvases bottom first,
    // then depth first in child order).
    static std::vector<Widget> VisibleWidgets();

    static std::vector<std::string> Dump(const Canvas& canvas);
    // Every root canvas, bottom first.
    static std::vector<std::string> DumpAll();
    // `text` in double quotes on one line: quotes and backslashes escaped, line breaks and
    // tabs written as \n, \r, \t.
    static std::string Quote(const std::string& text);
    // The line of one object without indent; empty when it carries no enabled widget.
    static std::string Describe(const GameObject& object);
};

}  // namespace lumi::engine

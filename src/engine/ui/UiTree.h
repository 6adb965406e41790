#pragma once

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
    static std::vector<std::string> Dump(const Canvas& canvas);
    // Every root canvas, bottom first.
    static std::vector<std::string> DumpAll();
    // The line of one object without indent; empty when it carries no enabled widget.
    static std::string Describe(const GameObject& object);
};

}  // namespace lumi::engine

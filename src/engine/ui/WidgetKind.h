#pragma once

#include "engine/Component.h"

#include <string>

namespace lumi::engine {

// Names the kind a widget is listed as (UiTree, the terminal's /screen) when its graphic alone
// would not say what it is, such as a letter of a puzzle wheel drawn as a text.
class WidgetKind : public Component {
public:
    std::string kind;
};

}  // namespace lumi::engine

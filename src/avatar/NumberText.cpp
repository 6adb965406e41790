/*
 * Formats in the classic locale, so 2.5 keeps its dot whatever the global locale.
 */
#include "avatar/NumberText.h"

#include <locale>
#include <sstream>

namespace lumi {

std::string NumberText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

}  // namespace lumi

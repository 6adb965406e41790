#pragma once

#include "script/ResponseToken.h"

#include <string>

namespace lumi::testing {

// A compact, readable picture of a token tree for table tests:
// A(name,layer) E(name,value,time) G(count) L(r,g,b,a,windforce,windTime) S"text" P"clip"
// X[children], children separated by blanks.
std::string TreeText(const ResponseToken& token);
std::string ChildrenText(const ResponseToken& token);

}  // namespace lumi::testing

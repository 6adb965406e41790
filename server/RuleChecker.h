#pragma once

#include <string>
#include <vector>

#include "RuleBook.h"

namespace lumi::server {

// The rule script's checker (lumi-server --check-rules DIR): everything the loader refuses,
// plus what loads but is wrong, and every animation, emote and clip name checked against the
// app's own resources next to the rules folder (../avatar/animations.json, ../para/).
class RuleChecker {
public:
    // Every fault, in file and line order; empty when the rules are sound.
    static std::vector<RuleBook::Diagnostic> Check(const std::string& rulesDir);
    // The names the app can play, read from a resources folder; throws std::runtime_error naming
    // the file that is missing or broken.
    static ReplyMarkupChecker::Names AppNames(const std::string& resourcesDir);
};

}  // namespace lumi::server

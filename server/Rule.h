#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RulePattern.h"

namespace lumi::server {

// One rule of the script: when its pattern matches in its topic, her previous reply matches its
// context and its conditions hold, one of its replies is chosen (weighted, without repeating
// itself) and its effects are applied to the user.
struct Rule {
    struct Condition {
        std::string variable;  // may hold {star} parts, filled from the captures
        bool mustBeSet = true;
    };
    struct Assignment {
        std::string variable;       // may hold {star} parts, filled from the captures
        std::string valueTemplate;  // empty with clear
        bool clear = false;
    };

    std::string topic;
    RulePattern pattern;
    std::optional<RulePattern> context{};  // matched against her previous reply
    std::vector<Condition> conditions{};
    std::vector<std::string> replies{};  // reply templates
    std::vector<int> replyWeights{};     // one per reply, at least 1
    std::vector<int> replyLines{};       // where each reply stands, for error messages
    std::vector<Assignment> assignments{};
    std::optional<std::string> nextTopic{};
    std::optional<std::string> redirect{};  // answer as if the user had said this (a template)
    int gemCount = 0;                       // gems sometimes awarded with the reply
    int gemPercent = 0;                     // chance of that award, 0 to 100
    int priority = 0;                       // "+ {weight=N}": tried before rules of lower weight
    std::string file{};
    int line = 0;
    // Names the rule in the per-user store (its place in the reply cycle); stable while the
    // rule's topic, trigger and context stay the same.
    std::string key{};
};

}  // namespace lumi::server

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RulePattern.h"

namespace lumi::server {

// One rule of the script: when its pattern matches in its topic and its conditions hold,
// one of its replies is chosen at random and its effects are applied to the user.
struct Rule {
  struct Condition {
    std::string variable;
    bool mustBeSet = true;
  };
  struct Assignment {
    std::string variable;
    std::string valueTemplate;  // empty with clear
    bool clear = false;
  };

  std::string topic;
  RulePattern pattern;
  std::vector<Condition> conditions;
  std::vector<std::string> replies;  // reply templates
  std::vector<int> replyLines;       // where each reply stands, for error messages
  std::vector<Assignment> assignments;
  std::optional<std::string> nextTopic;
  int gemCount = 0;    // gems sometimes awarded with the reply
  int gemPercent = 0;  // chance of that award, 0 to 100
  std::string file;
  int line = 0;
};

}  // namespace lumi::server

#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "InputText.h"
#include "ReplyMarkupChecker.h"
#include "Rule.h"

namespace lumi::server {

// The rule script: every "*.rules" file of a folder, read in name order.
//
//   animations NAME...   emotes NAME...   clips NAME...   names replies may use
//   topic NAME           the rules below belong to NAME ("any" is tried in every topic)
//   + PATTERN            starts a rule (see RulePattern)
//   ? VAR  /  ? !VAR     the rule holds only when VAR is set / not set
//   - REPLY              one reply (reply markup); several are chosen among at random
//   = set VAR VALUE      remember VALUE for the user     = clear VAR
//   = topic NAME         move the user to a topic        = gems COUNT PERCENT
//
// Replies and values may hold <star>, <star2>..., <get VAR> and <get VAR|fallback>.
class RuleBook {
 public:
  // Throws std::runtime_error "FILE:LINE: reason" for the first fault found.
  static RuleBook LoadDirectory(const std::string& directory);
  static RuleBook LoadTexts(const std::vector<std::pair<std::string, std::string>>& namedTexts,
                            const std::string& origin);

  struct Match {
    const Rule* rule = nullptr;
    std::vector<std::string> stars;
  };
  // The first rule of the user's topic, then of "any", that matches; rule is null if none does.
  Match Find(const std::string& topic, RulePattern::Special special, const std::vector<InputText::Word>& words,
             const std::map<std::string, std::string>& variables) const;

  // Fills in <star...> and <get ...>; outside text is made safe before it enters a reply.
  static std::string Expand(const std::string& templateText, const std::vector<std::string>& stars,
                            const std::map<std::string, std::string>& variables);

  const std::vector<Rule>& Rules() const { return rules; }
  bool HasTopic(const std::string& topic) const;

 private:
  RuleBook() = default;
  void ParseFile(const std::string& fileName, std::string_view text, ReplyMarkupChecker::Names& names);
  void Check(const ReplyMarkupChecker::Names& names, const std::string& origin) const;

  std::vector<Rule> rules;
};

}  // namespace lumi::server

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "InputText.h"

namespace lumi::server {

// The left side of a rule, matched against the words of a message (case-insensitive):
//   word        that word
//   *           one or more words, captured
//   [*]         zero or more words, captured
//   (a|b c)     one of the alternatives, captured
//   <empty>     the empty message (the greeting turn), alone
//   <goodfb> / <badfb>   a positive / negative feedback line, alone
class RulePattern {
 public:
  // Throws std::invalid_argument with a short reason when the text is not a pattern.
  explicit RulePattern(std::string_view text);

  enum class Special { None, Empty, GoodFeedback, BadFeedback };

  Special SpecialKind() const { return special; }
  std::size_t CaptureCount() const { return captureCount; }
  // On success, fills stars with the captured text (original spelling), one per capture.
  bool Match(const std::vector<InputText::Word>& words, std::vector<std::string>& stars) const;

 private:
  enum class Kind { Word, Star, OptionalStar, Choice };
  struct Part {
    Kind kind = Kind::Word;
    std::string word;
    std::vector<std::vector<std::string>> choices;
  };

  // failed remembers (part, position) pairs that cannot match, which keeps several
  // wildcards over a long message from trying every split again and again.
  bool MatchFrom(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at,
                 std::vector<std::string>& stars, std::vector<bool>& failed) const;
  bool MatchPart(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at,
                 std::vector<std::string>& stars, std::vector<bool>& failed) const;

  std::vector<Part> parts;
  Special special = Special::None;
  std::size_t captureCount = 0;
};

}  // namespace lumi::server

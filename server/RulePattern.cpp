#include "RulePattern.h"

#include <stdexcept>

namespace lumi::server {
namespace {

std::string Joined(const std::vector<InputText::Word>& words, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) text.push_back(' ');
    text += words[i].original;
  }
  return text;
}

// A pattern word must be one word as the message splitter sees it, in lower case.
void CheckWord(const std::string& word) {
  const auto split = InputText::Words(word);
  if (split.size() != 1 || split[0].lower != word)
    throw std::invalid_argument("\"" + word + "\" is not a lower-case word");
}

}  // namespace

RulePattern::RulePattern(std::string_view text) {
  const std::string trimmed = InputText::Trim(text);
  if (trimmed == "<empty>") {
    special = Special::Empty;
    return;
  }
  if (trimmed == "<goodfb>") {
    special = Special::GoodFeedback;
    return;
  }
  if (trimmed == "<badfb>") {
    special = Special::BadFeedback;
    return;
  }
  std::size_t i = 0;
  while (i < trimmed.size()) {
    if (trimmed[i] == ' ') {
      ++i;
      continue;
    }
    Part part;
    if (trimmed[i] == '(') {
      const std::size_t close = trimmed.find(')', i);
      if (close == std::string::npos) throw std::invalid_argument("unclosed \"(\"");
      const std::string inside = trimmed.substr(i + 1, close - i - 1);
      part.kind = Kind::Choice;
      std::size_t from = 0;
      while (true) {
        const std::size_t bar = inside.find('|', from);
        const std::string option = InputText::Trim(inside.substr(from, bar == std::string::npos ? bar : bar - from));
        std::vector<std::string> optionWords;
        for (const auto& w : InputText::Words(option)) optionWords.push_back(w.lower);
        if (optionWords.empty()) throw std::invalid_argument("empty choice in \"(" + inside + ")\"");
        std::string rebuilt;
        for (const auto& w : optionWords) rebuilt += (rebuilt.empty() ? "" : " ") + w;
        if (rebuilt != option) throw std::invalid_argument("\"" + option + "\" is not lower-case words");
        part.choices.push_back(std::move(optionWords));
        if (bar == std::string::npos) break;
        from = bar + 1;
      }
      i = close + 1;
    } else {
      std::size_t end = trimmed.find(' ', i);
      if (end == std::string::npos) end = trimmed.size();
      const std::string token = trimmed.substr(i, end - i);
      if (token == "*") {
        part.kind = Kind::Star;
      } else if (token == "[*]") {
        part.kind = Kind::OptionalStar;
      } else {
        CheckWord(token);
        part.word = token;
      }
      i = end;
    }
    if (part.kind != Kind::Word) ++captureCount;
    parts.push_back(std::move(part));
  }
  if (parts.empty()) throw std::invalid_argument("empty pattern (use <empty> for the greeting)");
}

bool RulePattern::Match(const std::vector<InputText::Word>& words, std::vector<std::string>& stars) const {
  stars.clear();
  if (special != Special::None) return false;
  std::vector<bool> failed((parts.size() + 1) * (words.size() + 1), false);
  return MatchFrom(0, words, 0, stars, failed);
}

bool RulePattern::MatchFrom(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at,
                            std::vector<std::string>& stars, std::vector<bool>& failed) const {
  if (part == parts.size()) return at == words.size();
  const std::size_t key = part * (words.size() + 1) + at;
  if (failed[key]) return false;
  const bool ok = MatchPart(part, words, at, stars, failed);
  if (!ok) failed[key] = true;
  return ok;
}

bool RulePattern::MatchPart(std::size_t part, const std::vector<InputText::Word>& words, std::size_t at,
                            std::vector<std::string>& stars, std::vector<bool>& failed) const {
  const Part& p = parts[part];
  switch (p.kind) {
    case Kind::Word:
      return at < words.size() && words[at].lower == p.word && MatchFrom(part + 1, words, at + 1, stars, failed);
    case Kind::Star:
    case Kind::OptionalStar: {
      // Shortest first, so "* and *" splits at the first "and".
      for (std::size_t end = at + (p.kind == Kind::Star ? 1 : 0); end <= words.size(); ++end) {
        stars.push_back(Joined(words, at, end));
        if (MatchFrom(part + 1, words, end, stars, failed)) return true;
        stars.pop_back();
      }
      return false;
    }
    case Kind::Choice:
      for (const auto& choice : p.choices) {
        if (at + choice.size() > words.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < choice.size() && same; ++k) same = words[at + k].lower == choice[k];
        if (!same) continue;
        stars.push_back(Joined(words, at, at + choice.size()));
        if (MatchFrom(part + 1, words, at + choice.size(), stars, failed)) return true;
        stars.pop_back();
      }
      return false;
  }
  return false;
}

}  // namespace lumi::server

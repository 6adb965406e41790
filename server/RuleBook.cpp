#include "RuleBook.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumi::server {
namespace {

constexpr std::size_t kMaxRuleFileBytes = 4 * 1024 * 1024;

struct Tag {
  bool isStar = false;
  std::size_t starIndex = 1;
  std::string variable;
  std::string fallback;
};

bool IsVariableName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool IsTopicName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// inner is the text between '<' and '>'.
bool ParseTag(std::string_view inner, Tag& tag) {
  if (inner == "star") return tag.isStar = true, tag.starIndex = 1, true;
  if (inner.starts_with("star") && inner.size() <= 6) {
    std::size_t index = 0;
    for (char c : inner.substr(4)) {
      if (c < '0' || c > '9') return false;
      index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    if (index == 0) return false;
    tag.isStar = true;
    tag.starIndex = index;
    return true;
  }
  if (inner.starts_with("get ")) {
    std::string_view rest = inner.substr(4);
    const std::size_t bar = rest.find('|');
    tag.variable = std::string(rest.substr(0, bar));
    tag.fallback = bar == std::string_view::npos ? "" : std::string(rest.substr(bar + 1));
    return IsVariableName(tag.variable);
  }
  return false;
}

struct TagSpan {
  std::size_t start = 0;
  std::size_t length = 0;
  Tag tag;
};

// Every "<...>" of a template; a '<' without a closing '>' on the line is plain text.
std::vector<TagSpan> FindTags(std::string_view text, std::string* badTag) {
  std::vector<TagSpan> spans;
  std::size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    const std::size_t close = text.find('>', pos);
    if (close == std::string_view::npos) break;
    TagSpan span{pos, close - pos + 1, {}};
    if (!ParseTag(text.substr(pos + 1, close - pos - 1), span.tag)) {
      if (badTag) *badTag = std::string(text.substr(pos, close - pos + 1));
      return {};
    }
    spans.push_back(span);
    pos = close + 1;
  }
  return spans;
}

[[noreturn]] void Fail(const std::string& file, int line, const std::string& reason) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + reason);
}

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> parts;
  std::istringstream in{std::string(text)};
  std::string part;
  while (in >> part) parts.push_back(part);
  return parts;
}

}  // namespace

RuleBook RuleBook::LoadDirectory(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) throw std::runtime_error(directory + ": rules folder not found");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(directory, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".rules") files.push_back(entry.path());
  if (ec) throw std::runtime_error(directory + ": " + ec.message());
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error(directory + ": no .rules file");
  std::vector<std::pair<std::string, std::string>> texts;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::string text;
    text.resize(kMaxRuleFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxRuleFileBytes) throw std::runtime_error(path.string() + ": larger than 4 MB");
    texts.emplace_back(path.string(), std::move(text));
  }
  return LoadTexts(texts, directory);
}

RuleBook RuleBook::LoadTexts(const std::vector<std::pair<std::string, std::string>>& namedTexts,
                             const std::string& origin) {
  RuleBook book;
  ReplyMarkupChecker::Names names;
  for (const auto& [fileName, text] : namedTexts) book.ParseFile(fileName, text, names);
  book.Check(names, origin);
  return book;
}

void RuleBook::ParseFile(const std::string& fileName, std::string_view text, ReplyMarkupChecker::Names& names) {
  std::string topic = "any";
  Rule* current = nullptr;
  auto finishRule = [&] {
    if (current && current->replies.empty()) Fail(current->file, current->line, "rule has no reply (\"- ...\")");
    current = nullptr;
  };
  int lineNumber = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (!InputText::IsValidUtf8(raw)) Fail(fileName, lineNumber, "not valid UTF-8");
    const std::string line = InputText::Trim(raw);
    if (line.empty() || line.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    const std::size_t space = line.find(' ');
    const std::string head = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : InputText::Trim(line.substr(space + 1));

    if (head == "animations" || head == "emotes" || head == "clips") {
      finishRule();
      auto& set = head == "animations" ? names.animations : head == "emotes" ? names.emotes : names.clips;
      const auto list = SplitBlanks(rest);
      if (list.empty()) Fail(fileName, lineNumber, head + " needs at least one name");
      set.insert(list.begin(), list.end());
    } else if (head == "topic") {
      finishRule();
      if (!IsTopicName(rest)) Fail(fileName, lineNumber, "topic name must be lower-case letters, digits or _");
      topic = rest;
    } else if (head == "+") {
      finishRule();
      try {
        rules.push_back(Rule{topic, RulePattern(rest), {}, {}, {}, {}, {}, 0, 0, fileName, lineNumber});
      } catch (const std::invalid_argument& error) {
        Fail(fileName, lineNumber, std::string("bad pattern: ") + error.what());
      }
      current = &rules.back();
    } else if (head == "?" || head == "-" || head == "=") {
      if (!current) Fail(fileName, lineNumber, "\"" + head + "\" line before any \"+\" rule");
      if (head == "?") {
        const bool negated = !rest.empty() && rest.front() == '!';
        const std::string variable = negated ? rest.substr(1) : rest;
        if (!IsVariableName(variable)) Fail(fileName, lineNumber, "bad variable name \"" + variable + "\"");
        current->conditions.push_back({variable, !negated});
      } else if (head == "-") {
        if (rest.empty()) Fail(fileName, lineNumber, "empty reply");
        current->replies.push_back(rest);
        current->replyLines.push_back(lineNumber);
      } else {
        const auto words = SplitBlanks(rest);
        const std::string verb = words.empty() ? "" : words[0];
        if (verb == "set" && words.size() >= 3 && IsVariableName(words[1])) {
          const std::size_t valueAt = rest.find(words[1], 4) + words[1].size();
          current->assignments.push_back({words[1], InputText::Trim(rest.substr(valueAt)), false});
        } else if (verb == "clear" && words.size() == 2 && IsVariableName(words[1])) {
          current->assignments.push_back({words[1], "", true});
        } else if (verb == "topic" && words.size() == 2 && IsTopicName(words[1])) {
          current->nextTopic = words[1];
        } else if (verb == "gems" && words.size() == 3) {
          int count = 0, percent = 0;
          try {
            std::size_t used1 = 0, used2 = 0;
            count = std::stoi(words[1], &used1);
            percent = std::stoi(words[2], &used2);
            if (used1 != words[1].size() || used2 != words[2].size()) throw std::invalid_argument("");
          } catch (const std::exception&) {
            Fail(fileName, lineNumber, "gems needs COUNT PERCENT as whole numbers");
          }
          if (count <= 0 || count > 1000 || percent < 0 || percent > 100)
            Fail(fileName, lineNumber, "gems needs a COUNT of 1 to 1000 and a PERCENT of 0 to 100");
          current->gemCount = count;
          current->gemPercent = percent;
        } else {
          Fail(fileName, lineNumber,
               "unknown effect (use: set VAR VALUE, clear VAR, topic NAME, gems COUNT PERCENT)");
        }
      }
    } else {
      Fail(fileName, lineNumber, "unknown line \"" + head + "\"");
    }
    if (end == text.size()) break;
  }
  finishRule();
}

void RuleBook::Check(const ReplyMarkupChecker::Names& names, const std::string& origin) const {
  const ReplyMarkupChecker checker(names);
  bool hasGreeting = false, hasFallback = false;
  for (const Rule& rule : rules) {
    if (rule.pattern.SpecialKind() == RulePattern::Special::Empty) hasGreeting = true;
    std::vector<std::string> stars;
    if (rule.topic == "any" && rule.conditions.empty() && rule.pattern.SpecialKind() == RulePattern::Special::None &&
        rule.pattern.Match(InputText::Words("anything at all"), stars) &&
        rule.pattern.Match(InputText::Words("x"), stars))
      hasFallback = true;
    if (rule.nextTopic && !HasTopic(*rule.nextTopic))
      Fail(rule.file, rule.line, "topic \"" + *rule.nextTopic + "\" has no rules");

    auto checkTags = [&](const std::string& text, int line) {
      std::string badTag;
      const auto tags = FindTags(text, &badTag);
      if (!badTag.empty()) Fail(rule.file, line, "unknown tag " + badTag);
      for (const auto& span : tags)
        if (span.tag.isStar && span.tag.starIndex > rule.pattern.CaptureCount())
          Fail(rule.file, line, "<star" + std::to_string(span.tag.starIndex) + "> but the pattern captures " +
                                         std::to_string(rule.pattern.CaptureCount()));
      return tags;
    };
    for (const auto& assignment : rule.assignments) checkTags(assignment.valueTemplate, rule.line);
    for (std::size_t r = 0; r < rule.replies.size(); ++r) {
      const std::string& reply = rule.replies[r];
      const int line = rule.replyLines[r];
      const auto tags = checkTags(reply, line);
      // A sample with every tag as a plain word: outside text may fill it but never inside a data
      // element, where a capital letter or a digit could break or change it. Language text may hold
      // it: what fills a tag has no ':', '[' or '#' left, so it cannot end or split the block.
      std::string sample;
      std::vector<std::size_t> tagAt;
      std::size_t from = 0;
      for (const auto& span : tags) {
        sample += reply.substr(from, span.start - from);
        tagAt.push_back(sample.size());
        sample += "word";
        from = span.start + span.length;
      }
      sample += reply.substr(from);
      for (const auto& element : ReplyMarkupChecker::FindElements(sample))
        for (std::size_t at : tagAt)
          if (element.key != "XXX" && at >= element.start && at < element.start + element.length)
            Fail(rule.file, line, "a <tag> may not stand inside a " + element.key + " element");
      if (auto problem = checker.Problem(sample); !problem.empty()) Fail(rule.file, line, problem);
    }
  }
  if (!hasGreeting) throw std::runtime_error(origin + ": no \"+ <empty>\" rule for the greeting");
  if (!hasFallback) throw std::runtime_error(origin + ": no fallback rule \"+ *\" in topic any");
}

bool RuleBook::HasTopic(const std::string& topic) const {
  return topic == "any" || std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.topic == topic; });
}

RuleBook::Match RuleBook::Find(const std::string& topic, RulePattern::Special special,
                               const std::vector<InputText::Word>& words,
                               const std::map<std::string, std::string>& variables) const {
  Match match;
  auto holds = [&](const Rule& rule) {
    for (const auto& condition : rule.conditions) {
      const auto it = variables.find(condition.variable);
      const bool set = it != variables.end() && !it->second.empty();
      if (set != condition.mustBeSet) return false;
    }
    return true;
  };
  auto tryTopic = [&](const std::string& wanted) {
    for (const Rule& rule : rules) {
      if (rule.topic != wanted || !holds(rule)) continue;
      if (special != RulePattern::Special::None) {
        if (rule.pattern.SpecialKind() == special) return match.rule = &rule, match.stars.clear(), true;
      } else if (rule.pattern.Match(words, match.stars)) {
        return match.rule = &rule, true;
      }
    }
    return false;
  };
  if (topic != "any" && tryTopic(topic)) return match;
  tryTopic("any");
  return match;
}

std::string RuleBook::Expand(const std::string& templateText, const std::vector<std::string>& stars,
                             const std::map<std::string, std::string>& variables) {
  std::string out;
  std::size_t from = 0;
  for (const auto& span : FindTags(templateText, nullptr)) {
    out += templateText.substr(from, span.start - from);
    std::string value;
    if (span.tag.isStar) {
      if (span.tag.starIndex <= stars.size()) value = stars[span.tag.starIndex - 1];
    } else {
      const auto it = variables.find(span.tag.variable);
      value = it != variables.end() && !it->second.empty() ? it->second : span.tag.fallback;
    }
    out += InputText::SafeForReply(value);
    from = span.start + span.length;
  }
  out += templateText.substr(from);
  return out;
}

}  // namespace lumi::server

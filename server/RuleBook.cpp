/*
 * Loads a script of rules from text, indexes it and finds the rule that answers a message.
 * Declarations of all files are read before any rule; then BuildIndex sorts the rules by how
 * specific they are and files them under rare words, pairs or edges, and Check reports what is
 * wrong. From then on a rule is known by its position in the sorted list, which also sets the
 * order of trying. Find gathers candidates through VisitCandidates, runs their full patterns and
 * returns the captures, which Expand and VariableName put into templates.
 */
#include "RuleBook.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "Arithmetic.h"
#include "LocalClock.h"

namespace lumi::server {
namespace {

constexpr std::size_t kMaxRuleFileBytes = 4 * 1024 * 1024;
// Cap in bytes for one capture inside a variable name. VariableName applies it after reducing the
// capture to ASCII letters, digits and '_', so the cut cannot split a character.
constexpr std::size_t kMaxNamePartBytes = 32;

enum class TagKind { Star, Person, Get, Time, Day, Tomorrow, Date, PartOfDay, DaysTo, Calc, Count };

// One parsed tag of a template. Fields beyond kind and fallback matter only for the kinds that set
// them; starIndex counts from 1, as scripts write it.
struct Tag {
    TagKind kind = TagKind::Star;
    std::size_t starIndex = 1;
    std::string variable;  // for get: a name template
    std::string fallback;
    int month = 0, day = 0;  // for daysto
};

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Accepts ASCII letters, digits and '_' up to 64 bytes, with no digit in front: "a1" passes, "1a"
// does not.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// "{star}" / "{star2}" parts of a name template, replaced by "x" to check the rest. maxStar
// receives the highest capture the template reads.
bool IsVariableTemplate(std::string_view name, std::size_t* maxStar = nullptr) {
    // For "likes_{star2}" plain becomes "likes_x" and highest becomes 2. The x also keeps a name
    // made of nothing but a capture from looking empty.
    std::string plain;
    std::size_t highest = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '{') {
            plain.push_back(name[i]);
            continue;
        }
        const std::size_t close = name.find('}', i);
        if (close == std::string_view::npos) return false;
        const std::string_view inner = name.substr(i + 1, close - i - 1);
        if (!inner.starts_with("star")) return false;
        // A bare "star" means capture 1. With digits the index starts at 0 and is built from them,
        // so "{star0}" ends at 0 and is refused.
        std::size_t index = inner.size() == 4 ? 1 : 0;
        for (char c : inner.substr(4)) {
            if (c < '0' || c > '9') return false;
            index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        if (index == 0 || index > 99) return false;
        highest = std::max(highest, index);
        plain.push_back('x');
        i = close;
    }
    if (maxStar) *maxStar = highest;
    return IsPlainName(plain);
}

bool IsTopicName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// inner is the text between '<' and '>'.
bool ParseTag(std::string_view inner, Tag& tag) {
    // "get name|friend" splits into the head "get name" and the fallback "friend"; without a bar
    // the head is the whole text, since substr accepts npos as a length.
    const std::size_t bar = inner.find('|');
    if (bar != std::string_view::npos) tag.fallback = std::string(inner.substr(bar + 1));
    const std::string_view head = inner.substr(0, bar);
    // <star>, <star2>...; <person>, <person2>... the same capture told back ("my" -> "your").
    for (const auto& [name, kind] :
         {std::pair<std::string_view, TagKind>{"star", TagKind::Star}, {"person", TagKind::Person}}) {
        // At most two digits may follow the name, so a longer head is passed on to the other kinds
        // and ends as an unknown tag.
        if (!head.starts_with(name) || head.size() > name.size() + 2) continue;
        std::size_t index = head.size() == name.size() ? 1 : 0;
        for (char c : head.substr(name.size())) {
            if (c < '0' || c > '9') return false;
            index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        // Capture tags take no fallback, so "star|x" is refused.
        if (index == 0 || bar != std::string_view::npos) return false;
        tag.kind = kind;
        tag.starIndex = index;
        return true;
    }
    if (head.starts_with("get ")) {
        tag.kind = TagKind::Get;
        tag.variable = std::string(head.substr(4));
        return IsVariableTemplate(tag.variable);
    }
    if (head.starts_with("daysto ")) {
        const std::string_view date = head.substr(7);
        // "daysto 12-25" gives month 12 and day 25; the shape is fixed at two digits, a dash and
        // two digits.
        if (date.size() != 5 || date[2] != '-') return false;
        for (std::size_t i : {0u, 1u, 3u, 4u})
            if (date[i] < '0' || date[i] > '9') return false;
        tag.kind = TagKind::DaysTo;
        tag.month = (date[0] - '0') * 10 + (date[1] - '0');
        tag.day = (date[3] - '0') * 10 + (date[4] - '0');
        return tag.month >= 1 && tag.month <= 12 && tag.day >= 1 && tag.day <= 31;
    }
    static const std::pair<std::string_view, TagKind> kComputed[] = {
        {"time", TagKind::Time},           {"day", TagKind::Day},
        {"tomorrow", TagKind::Tomorrow},   {"date", TagKind::Date},
        {"partofday", TagKind::PartOfDay}, {"calc", TagKind::Calc},
        {"count", TagKind::Count}};
    for (const auto& [name, kind] : kComputed)
        if (head == name) return tag.kind = kind, true;
    return false;
}

struct TagSpan {
    std::size_t start = 0;
    std::size_t length = 0;
    Tag tag;
};

// Every "<...>" of a template; a '<' without a closing '>' on the line is plain text.
std::vector<TagSpan> FindTags(std::string_view text, std::string* badTag) {
    // Spans come out in text order without overlap, which the callers need to copy the text
    // between them. One bad tag empties the whole result, so no tag of such a template would be
    // filled; Check turns it into a load error.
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

std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> parts;
    std::istringstream in{std::string(text)};
    std::string part;
    while (in >> part) parts.push_back(part);
    return parts;
}

std::vector<std::string> LowerWords(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& w : InputText::Words(text)) out.push_back(w.lower);
    return out;
}

// "{weight=N} rest" at the start of a line; false with a reason when the weight is broken.
bool TakeWeight(std::string& text, int& weight, std::string& reason) {
    weight = 1;
    if (!text.starts_with("{weight=")) return true;
    const std::size_t close = text.find('}');
    // For "{weight=3} hello" the number is the text from offset 8 to the brace, "3", and text
    // becomes "hello". A missing brace yields an empty number and fails below. On failure text is
    // unchanged and weight may hold a value out of range, so callers must not use it.
    const std::string number = close == std::string::npos ? "" : text.substr(8, close - 8);
    std::size_t used = 0;
    try {
        weight = std::stoi(number, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (number.empty() || used != number.size() || weight < -100 || weight > 100) {
        reason = "weight must be a whole number from -100 to 100, as {weight=3}";
        return false;
    }
    text = InputText::Trim(text.substr(close + 1));
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The part of a name template before its first {star}; whole is false when it has one.
std::string FixedPrefix(const std::string& name, bool& whole) {
    const std::size_t brace = name.find('{');
    whole = brace == std::string::npos;
    return name.substr(0, brace);
}

std::optional<LocalClock::Reading> ClockFor(const RuleBook::ExpandContext& context) {
    // A zone the clock cannot read falls through to the second read instead of failing.
    const auto zone = context.variables.find("timezone");
    if (zone != context.variables.end() && !zone->second.empty())
        if (auto reading = LocalClock::Read(context.now, zone->second)) return reading;
    return LocalClock::Read(context.now, "");
}

// The year is counted from March, so a leap day comes last and the month formula needs no leap
// case. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
// 135080 - 719468 is 0. The negative branch of era makes the division round down for years before
// 0.
long DayNumber(int year, int month, int day) {
    // Days since 1970-01-01 (civil calendar).
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yoe = year - era * 400;
    const long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A capture with its words swapped by the script's person table, so she tells it back.
std::string Person(const std::string& capture, const RuleBook::ExpandContext& context) {
    // Without a table the capture is returned untouched. Otherwise its words are rejoined with
    // single blanks, and a word the table lacks keeps its original spelling.
    if (!context.person) return capture;
    std::string out;
    for (const auto& word : InputText::Words(capture)) {
        const auto it = context.person->find(word.lower);
        out += (out.empty() ? "" : " ") + (it == context.person->end() ? word.original : it->second);
    }
    return out;
}

std::string Computed(const Tag& tag, const RuleBook::ExpandContext& context) {
    // These two need no clock, so they are answered before one is read and a failed read cannot
    // affect them.
    if (tag.kind == TagKind::Calc || tag.kind == TagKind::Count) {
        // The whole message: the operator words of a sum are rarely captured.
        const auto words = InputText::Words(context.message);
        const auto result = tag.kind == TagKind::Calc ? Arithmetic::Evaluate(words) : Arithmetic::Count(words);
        return result ? *result : tag.fallback;
    }
    const auto clock = ClockFor(context);
    if (!clock) return tag.fallback;
    switch (tag.kind) {
        case TagKind::Time: {
            // Hour 0 and hour 12 both read as 12: 0:05 gives "12.05 at night" and 15:07 gives
            // "3.07 in the afternoon".
            const int hour12 = clock->hour % 12 == 0 ? 12 : clock->hour % 12;
            const std::string minutes = (clock->minute < 10 ? "0" : "") + std::to_string(clock->minute);
            const char* part = clock->hour < 5    ? "at night"
                               : clock->hour < 12 ? "in the morning"
                               : clock->hour < 18 ? "in the afternoon"
                               : clock->hour < 22 ? "in the evening"
                                                  : "at night";
            return std::to_string(hour12) + "." + minutes + " " + part;
        }
        case TagKind::Day:
            return kWeekdays[clock->weekday];
        case TagKind::Tomorrow:
            return kWeekdays[(clock->weekday + 1) % 7];
        case TagKind::Date:
            return std::string(kWeekdays[clock->weekday]) + " " + std::to_string(clock->day) + " " +
                   kMonths[clock->month - 1] + " " + std::to_string(clock->year);
        case TagKind::PartOfDay:
            // Hours from 18 to midnight are all evening here, while the spoken time changes to "at
            // night" at 22.
            return clock->hour < 5    ? "night"
                   : clock->hour < 12 ? "morning"
                   : clock->hour < 18 ? "afternoon"
                                      : "evening";
        case TagKind::DaysTo: {
            const long today = DayNumber(clock->year, clock->month, clock->day);
            long target = DayNumber(clock->year, tag.month, tag.day);
            // A date already past this year counts to next year's, so the result is not negative:
            // on 20 December "12-25" gives 5, on the day itself 0, and on 26 December 2024 it
            // gives 364.
            if (target < today) target = DayNumber(clock->year + 1, tag.month, tag.day);
            return std::to_string(target - today);
        }
        default:
            return tag.fallback;
    }
}

}  // namespace

std::string RuleBook::Diagnostic::Text() const { return file + ":" + std::to_string(line) + ": " + message; }

std::vector<std::pair<std::string, std::string>> RuleBook::ReadFolder(const std::string& directory) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) throw std::runtime_error(directory + ": rules folder not found");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(directory, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".rules") files.push_back(entry.path());
    if (ec) throw std::runtime_error(directory + ": " + ec.message());
    // Directory order is not specified, and rules of equal rank keep the order they were read in,
    // so sorting the paths keeps the result from depending on the file system.
    std::sort(files.begin(), files.end());
    if (files.empty()) throw std::runtime_error(directory + ": no .rules file");
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error(path.string() + ": cannot be read");
        std::string text;
        // One byte more than the limit is asked for, so a file that is too large shows itself by
        // filling the extra byte, without being read to its end.
        text.resize(kMaxRuleFileBytes + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxRuleFileBytes) throw std::runtime_error(path.string() + ": larger than 4 MB");
        texts.emplace_back(path.string(), std::move(text));
    }
    return texts;
}

RuleBook RuleBook::LoadDirectory(const std::string& directory) { return LoadTexts(ReadFolder(directory), directory); }

RuleBook RuleBook::LoadTexts(const std::vector<std::pair<std::string, std::string>>& namedTexts,
                             const std::string& origin) {
    std::vector<Diagnostic> problems;
    RuleBook book = ReadTexts(namedTexts, origin, problems);
    if (!problems.empty()) {
        const Diagnostic& first = problems.front();
        throw std::runtime_error(first.line > 0 ? first.Text() : first.file + ": " + first.message);
    }
    return book;
}

// The steps depend on each other: patterns need the word sets of all files, the index needs all
// rules, and Check needs the index to know which topics have rules. Problems are collected and not
// thrown, so the book returned may be incomplete when the list is not empty.
RuleBook RuleBook::ReadTexts(const std::vector<std::pair<std::string, std::string>>& namedTexts,
                             const std::string& origin, std::vector<Diagnostic>& problems) {
    RuleBook book;
    for (const auto& [fileName, text] : namedTexts) book.ReadDeclarations(fileName, text, problems);
    for (const auto& [fileName, text] : namedTexts) book.ParseFile(fileName, text, problems);
    book.BuildIndex();
    book.Check(origin, problems);
    return book;
}

// Calls line(number, text) for every line that is not blank or a comment.
template <typename Function>
static void ForEachLine(const std::string& fileName, std::string_view text, std::vector<RuleBook::Diagnostic>* problems,
                        Function line) {
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        // A line that is not UTF-8 is skipped either way. ReadDeclarations passes no list, so the
        // fault is reported once, by ParseFile.
        if (!InputText::IsValidUtf8(raw)) {
            if (problems) problems->push_back({fileName, lineNumber, "not valid UTF-8"});
        } else if (const std::string trimmed = InputText::Trim(raw); !trimmed.empty() && trimmed.front() != '#') {
            line(lineNumber, trimmed);
        }
        if (end == text.size()) break;
    }
}

void RuleBook::ReadDeclarations(const std::string& fileName, std::string_view text, std::vector<Diagnostic>& problems) {
    ForEachLine(fileName, text, nullptr, [&](int lineNumber, const std::string& line) {
        const std::size_t space = line.find(' ');
        const std::string head = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : InputText::Trim(line.substr(space + 1));
        // fail returns void, so "return fail(...)" reports the line and leaves only that line's
        // handler; the next line is read as usual.
        auto fail = [&](const std::string& reason) { problems.push_back({fileName, lineNumber, reason}); };
        if (head == "animations" || head == "emotes" || head == "clips" || head == "external") {
            // For "external" the reference falls through to names.clips, but the branch below
            // writes to externalVariables and leaves the set alone.
            auto& set = head == "animations" ? names.animations : head == "emotes" ? names.emotes : names.clips;
            const auto list = SplitBlanks(rest);
            if (list.empty()) return fail(head + " needs at least one name");
            if (head == "external") {
                for (const auto& name : list)
                    if (!IsPlainName(name)) return fail("bad variable name \"" + name + "\"");
                externalVariables.insert(externalVariables.end(), list.begin(), list.end());
            } else {
                set.insert(list.begin(), list.end());
            }
        } else if (head == "words") {
            const std::size_t blank = rest.find(' ');
            const std::string name = rest.substr(0, blank);
            if (!IsTopicName(name) || blank == std::string::npos)
                return fail("words needs a lower-case NAME and its entries: words NAME a|b|c d");
            if (wordSets.contains(name)) return fail("word set \"" + name + "\" is defined twice");
            std::vector<std::vector<std::string>> entries;
            std::stringstream list(rest.substr(blank + 1));
            std::string entry;
            // "words pet cat|guinea pig" stores one entry of one word and one of two. An entry
            // must equal its own words joined by single blanks, which rules out capitals and
            // double blanks, and the set is stored only when every entry has passed.
            while (std::getline(list, entry, '|')) {
                entry = InputText::Trim(entry);
                auto words = LowerWords(entry);
                std::string rebuilt;
                for (const auto& w : words) rebuilt += (rebuilt.empty() ? "" : " ") + w;
                if (words.empty() || rebuilt != entry)
                    return fail("word set entry \"" + entry + "\" is not lower-case words");
                entries.push_back(std::move(words));
            }
            wordSets[name] = std::move(entries);
        } else if (head == "person") {
            const std::size_t equals = rest.find(" = ");
            const auto from = LowerWords(equals == std::string::npos ? "" : rest.substr(0, equals));
            const auto to = LowerWords(equals == std::string::npos ? "" : rest.substr(equals + 3));
            if (from.size() != 1 || to.size() != 1) return fail("person needs one WORD = one WORD");
            // emplace keeps the first pair, so a repeated word is reported and does not replace
            // it. The table works one way: "my = your" does not imply "your = my".
            if (!personTable.emplace(from[0], to[0]).second) return fail("person \"" + from[0] + "\" is given twice");
        } else if (head == "sub") {
            const std::size_t equals = rest.find(" = ");
            if (equals == std::string::npos) return fail("sub needs FROM = TO");
            const std::string fromText = InputText::Trim(rest.substr(0, equals));
            const auto from = LowerWords(fromText), to = LowerWords(rest.substr(equals + 3));
            std::string rebuilt;
            for (const auto& w : from) rebuilt += (rebuilt.empty() ? "" : " ") + w;
            if (from.empty() || rebuilt != fromText) return fail("sub FROM must be lower-case words");
            if (normaliser.HasSubstitution(from)) return fail("sub \"" + fromText + "\" is given twice");
            normaliser.AddSubstitution(from, to);
            // Words that only a substitution produces are added to the vocabulary here; words of
            // patterns and word sets follow in BuildIndex.
            for (const auto& w : to) normaliser.AddVocabulary(w);
        }
    });
}

// Reads one file as a sequence of rules: a "+" line opens a rule, and the "%", "?", "-" and "="
// lines after it add to it until something else closes it. The topic starts as "any" in each file
// and does not carry over from the one before.
void RuleBook::ParseFile(const std::string& fileName, std::string_view text, std::vector<Diagnostic>& problems) {
    std::string topic = "any";
    // An index and not a pointer, because rules may reallocate when it grows.
    std::optional<std::size_t> current;  // index into rules
    bool skipping = false;               // the rule's trigger was broken: ignore its lines
    // Whether a rule has a reply or a redirect is known only when its last line has been read, so
    // this runs at each line that ends a rule and once more at the end of the file.
    auto finishRule = [&] {
        if (current) {
            const Rule& rule = rules[*current];
            if (rule.replies.empty() && !rule.redirect)
                problems.push_back({rule.file, rule.line, "rule has no reply (\"- ...\") and no redirect"});
            if (!rule.replies.empty() && rule.redirect)
                problems.push_back(
                    {rule.file, rule.line, "a redirect rule takes its replies from the rule it leads to"});
        }
        current.reset();
        skipping = false;
    };
    ForEachLine(fileName, text, &problems, [&](int lineNumber, const std::string& line) {
        auto fail = [&](const std::string& reason) { problems.push_back({fileName, lineNumber, reason}); };
        const std::size_t space = line.find(' ');
        const std::string head = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : InputText::Trim(line.substr(space + 1));

        if (head == "animations" || head == "emotes" || head == "clips" || head == "external" || head == "words" ||
            head == "sub" || head == "person") {
            finishRule();  // read before the rules
        } else if (head == "topic") {
            finishRule();
            if (!IsTopicName(rest)) return fail("topic name must be lower-case letters, digits or _");
            topic = rest;
        } else if (head == "+") {
            finishRule();
            int weight = 1;
            std::string reason;
            const bool weighted = rest.starts_with("{weight=");
            // The comma sets skipping first and then returns the void result of fail, so the lines
            // of the broken rule are passed over in silence.
            if (!TakeWeight(rest, weight, reason)) return skipping = true, fail(reason);
            try {
                Rule rule{.topic = topic, .pattern = RulePattern(rest, wordSets)};
                // Priority 0 is the rank of an unweighted rule, so "{weight=1}" already puts a
                // rule ahead of it and a negative weight puts one behind it.
                rule.priority = weighted ? weight : 0;
                rule.file = fileName;
                rule.line = lineNumber;
                rules.push_back(std::move(rule));
                current = rules.size() - 1;
            } catch (const std::invalid_argument& error) {
                skipping = true;
                fail(std::string("bad pattern: ") + error.what());
            }
        } else if (head == "%" || head == "?" || head == "-" || head == "=") {
            if (skipping) return;
            if (!current) return fail("\"" + head + "\" line before any \"+\" rule");
            Rule& rule = rules[*current];
            if (head == "%") {
                if (rule.context) return fail("a rule has one \"%\" context line");
                try {
                    rule.context.emplace(rest, wordSets);
                    // A pattern such as the one for an empty message parses but cannot serve as a
                    // context; throwing here sends it through the same reset and report as a
                    // syntax error.
                    if (rule.context->SpecialKind() != RulePattern::Special::None)
                        throw std::invalid_argument("not a reply pattern");
                } catch (const std::invalid_argument& error) {
                    rule.context.reset();
                    fail(std::string("bad context pattern: ") + error.what());
                }
            } else if (head == "?") {
                const bool negated = !rest.empty() && rest.front() == '!';
                const std::string variable = negated ? rest.substr(1) : rest;
                std::size_t maxStar = 0;
                if (!IsVariableTemplate(variable, &maxStar)) return fail("bad variable name \"" + variable + "\"");
                // A capture number above what the pattern yields could not be filled, so it is
                // refused while loading: "{star2}" under a pattern with one capture gives 2 > 1.
                if (maxStar > rule.pattern.CaptureCount())
                    return fail("\"" + variable + "\" reads a capture the pattern lacks");
                rule.conditions.push_back({variable, !negated});
            } else if (head == "-") {
                int weight = 1;
                std::string reason;
                // A broken weight is reported once; the reply still counts, so the rule is not said to lack one.
                if (!TakeWeight(rest, weight, reason)) fail(reason), weight = 1;
                // TakeWeight lets -100 to 100 through because rules may have negative weights.
                // Replies may not, so the weight is set to 1 and the reply is kept.
                if (weight < 1) fail("a reply's weight must be 1 or more"), weight = 1;
                if (rest.empty()) return fail("empty reply");
                // The three lists run in parallel, with one entry each per reply, and are indexed
                // together later.
                rule.replies.push_back(rest);
                rule.replyWeights.push_back(weight);
                rule.replyLines.push_back(lineNumber);
            } else {
                const auto words = SplitBlanks(rest);
                const std::string verb = words.empty() ? "" : words[0];
                std::size_t maxStar = 0;
                if (verb == "set" && words.size() >= 3 && IsVariableTemplate(words[1], &maxStar)) {
                    if (maxStar > rule.pattern.CaptureCount())
                        return fail("\"" + words[1] + "\" reads a capture the pattern lacks");
                    // The value is cut from the line and not from words, which keeps its inner
                    // blanks. The search starts at 4, behind "set ", so in "set mood very happy"
                    // the name is found at 4, valueAt is 8 and the value is "very happy".
                    const std::size_t valueAt = rest.find(words[1], 4) + words[1].size();
                    rule.assignments.push_back({words[1], InputText::Trim(rest.substr(valueAt)), false});
                } else if (verb == "clear" && words.size() == 2 && IsVariableTemplate(words[1], &maxStar)) {
                    if (maxStar > rule.pattern.CaptureCount())
                        return fail("\"" + words[1] + "\" reads a capture the pattern lacks");
                    rule.assignments.push_back({words[1], "", true});
                } else if (verb == "topic" && words.size() == 2 && IsTopicName(words[1])) {
                    rule.nextTopic = words[1];
                } else if (verb == "redirect" && words.size() >= 2) {
                    rule.redirect = InputText::Trim(rest.substr(8));
                } else if (verb == "gems" && words.size() == 3) {
                    int count = 0, percent = 0;
                    try {
                        std::size_t used1 = 0, used2 = 0;
                        count = std::stoi(words[1], &used1);
                        percent = std::stoi(words[2], &used2);
                        // stoi stops at the first character it cannot use, so "5x" yields 5 with
                        // used1 at 1; comparing with the length catches it.
                        if (used1 != words[1].size() || used2 != words[2].size()) throw std::invalid_argument("");
                    } catch (const std::exception&) {
                        return fail("gems needs COUNT PERCENT as whole numbers");
                    }
                    if (count <= 0 || count > 1000 || percent < 0 || percent > 100)
                        return fail("gems needs a COUNT of 1 to 1000 and a PERCENT of 0 to 100");
                    rule.gemCount = count;
                    rule.gemPercent = percent;
                } else {
                    fail(
                        "unknown effect (use: set VAR VALUE, clear VAR, topic NAME, redirect TEXT, gems COUNT "
                        "PERCENT)");
                }
            }
        } else {
            finishRule();
            // The rule lines after an unknown line are skipped until a line that starts something
            // new, so they do not each add a message of their own.
            skipping = true;
            fail("unknown line \"" + head + "\"");
        }
    });
    finishRule();
}

// Files a rule under pairs of words from two different required parts, for rules whose cheapest
// single key is still common. Returns false and stores nothing when the rule has fewer than two
// parts or no two of them can be paired; the caller then files it by word.
bool RuleBook::FileUnderPair(std::uint32_t rule, TopicTable& table,
                             const std::unordered_map<std::string, std::size_t>& frequency) {
    // Two required parts whose words are rarest; each message pair of their words finds it.
    std::vector<std::pair<std::size_t, std::size_t>> costs;  // cost, part
    const auto words = rules[rule].pattern.RequiredFirstWords();
    const auto& parts = needs[rule].parts;
    // next counts only the non-empty parts, as the needs do, so the second half of each cost is an
    // index into parts.
    std::size_t next = 0;
    for (const auto& part : words) {
        if (part.empty()) continue;
        std::size_t cost = 0;
        for (const auto& word : part) cost += frequency.at(word);
        costs.emplace_back(cost, next++);
    }
    if (costs.size() < 2 || costs.size() != parts.size()) return false;
    std::sort(costs.begin(), costs.end());
    // A part sharing a word with the other never makes a message pair ("a * a" needs one "a"
    // only), so the next rarer part is taken instead.
    auto pairable = [&](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        if (a.size() * b.size() > kMaxPairKeys) return false;
        for (std::uint32_t x : a)
            if (std::binary_search(b.begin(), b.end(), x)) return false;
        return true;
    };
    const std::vector<std::uint32_t>* first = nullptr;
    const std::vector<std::uint32_t>* second = nullptr;
    // Parts are sorted by cost and tried as (0,1), (0,2), (1,2), (0,3) and so on, so the commonest
    // parts are used last.
    for (std::size_t j = 1; j < costs.size() && !first; ++j)
        for (std::size_t i = 0; i < j && !first; ++i)
            if (pairable(parts[costs[i].second], parts[costs[j].second]))
                first = &parts[costs[i].second], second = &parts[costs[j].second];
    if (!first) return false;
    for (std::uint32_t a : *first)
        for (std::uint32_t b : *second) {
            // The smaller id goes into the upper half: ids 7 and 3 give 3 << 32 | 7. The lookup
            // pairs the sorted ids of a message in the same way, so the order of the words does
            // not matter.
            const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
            auto& list = table.byPair[key];
            if (list.empty() || list.back().rule != rule) list.push_back(entries[rule]);
            // Marks both words as pair keys, so the lookup can pick them out of a message and
            // ignore its other words.
            for (std::uint32_t id : {a, b}) {
                if (pairKeyWord.size() <= id) pairKeyWord.resize(id + 1, false);
                pairKeyWord[id] = true;
            }
        }
    // Used instead of the pairs when a message has too many common words. One part is enough,
    // because a matching message must hold one of its words.
    for (std::uint32_t a : *first) table.byCommonWord[a].push_back(entries[rule]);
    return true;
}

// Makes the keys for a rule whose first or last word is fixed. None come back when neither edge is
// fixed or the combinations exceed kMaxEdgeKeys, and BuildIndex then uses the rule's words.
std::vector<std::uint64_t> RuleBook::EdgeKeys(std::uint32_t rule) const {
    const Needs& need = needs[rule];
    if (need.opening.empty() && need.closing.empty()) return {};
    if (std::max<std::size_t>(need.opening.size(), 1) * std::max<std::size_t>(need.closing.size(), 1) > kMaxEdgeKeys)
        return {};
    // Every edge word was given an id when the needs were made.
    auto ids = [&](const std::vector<std::string>& edge) {
        std::vector<std::uint64_t> out;
        // Ids are raised by one so that 0 can mean an edge left open. Two opening words and no
        // closing word give two keys, each with 0 for the closing side.
        for (const auto& word : edge) out.push_back(wordIds.at(word) + 1);
        if (out.empty()) out.push_back(0);
        return out;
    };
    std::vector<std::uint64_t> keys;
    for (std::uint64_t open : ids(need.opening))
        for (std::uint64_t close : ids(need.closing)) keys.push_back(EdgeKey(open, close));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Builds the tables Find depends on, in an order that matters: sorting comes first, since all
// later tables store positions in rules; then word counts, needs and ids; then the compact
// entries; and last the tables of each topic. Rules added or moved afterwards would make the
// stored positions wrong.
void RuleBook::BuildIndex() {
    for (Rule& rule : rules) {
        rule.key = rule.topic + "|" + rule.pattern.Source() + "|" + (rule.context ? rule.context->Source() : "");
        for (const auto& condition : rule.conditions)
            rule.key += (condition.mustBeSet ? "|?" : "|?!") + condition.variable;
    }
    // More specific rules first: a context, then more required words, then fewer wildcards,
    // then more conditions; the script's order among equals.
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
        // Smaller tuples come first, so values where more is better are negated: priority 3
        // becomes -3 and precedes 0. Priority is compared before everything else, so a weight
        // overrides how specific a rule is.
        auto rank = [](const Rule& r) {
            return std::make_tuple(-r.priority, r.context ? 0 : 1, -static_cast<long>(r.pattern.RequiredWords()),
                                   static_cast<long>(r.pattern.WildcardCount()),
                                   -static_cast<long>(r.conditions.size()));
        };
        return rank(a) < rank(b);
    });
    // How often each word keys a part, so that each rule is filed under its rarest part.
    std::unordered_map<std::string, std::size_t> frequency;
    // Keys are single words and adjacent word pairs; a message is looked up by both.
    auto keysOf = [](const RulePattern& pattern) {
        auto keys = pattern.RequiredFirstWords();
        for (auto& pairs : pattern.WordPairs()) keys.push_back(std::move(pairs));
        return keys;
    };
    for (const Rule& rule : rules) {
        for (const auto& words : keysOf(rule.pattern))
            for (const auto& word : words) ++frequency[word];
        for (const auto& words : rule.pattern.RequiredFirstWords())
            for (const auto& word : words) normaliser.AddVocabulary(word);
    }
    for (const auto& [name, entries] : wordSets)
        for (const auto& entry : entries)
            for (const auto& word : entry) normaliser.AddVocabulary(word);
    auto needsOf = [&](const RulePattern& pattern) {
        Needs need;
        for (const auto& words : pattern.RequiredFirstWords()) {
            if (words.empty()) continue;
            std::vector<std::uint32_t> ids;
            for (const auto& word : words)
                ids.push_back(wordIds.try_emplace(word, static_cast<std::uint32_t>(wordIds.size())).first->second);
            // MayMatch walks these ids and FileUnderPair searches them by halves; both need them
            // sorted.
            std::sort(ids.begin(), ids.end());
            need.parts.push_back(std::move(ids));
        }
        need.minWords = pattern.MinWords();
        need.maxWords = pattern.MaxWords();
        need.opening = pattern.OpeningWords();
        need.closing = pattern.ClosingWords();
        // Edge words get ids as well, even when they are no key of a part; EdgeKeys looks them up
        // with at() and would throw without this.
        for (const auto* edge : {&need.opening, &need.closing})
            for (const auto& word : *edge) wordIds.try_emplace(word, static_cast<std::uint32_t>(wordIds.size()));
        return need;
    };
    needs.resize(rules.size());
    for (std::uint32_t i = 0; i < rules.size(); ++i) {
        needs[i] = needsOf(rules[i].pattern);
        if (rules[i].context) {
            // The needs of contexts lie in a list of their own, with entries only for rules that
            // have a context, and the rule keeps the index into it.
            needs[i].context = static_cast<std::int32_t>(contextNeeds.size());
            contextNeeds.push_back(needsOf(*rules[i].context));
        }
    }
    entries.resize(rules.size());
    for (std::uint32_t i = 0; i < rules.size(); ++i) {
        const Needs& need = needs[i];
        Entry& entry = entries[i];
        entry.rule = i;
        // Counts are cut to 16 bits. A maxWords of 0xffff or more becomes 0xffff, which the lookup
        // reads as no upper limit; MayMatch then applies the exact numbers.
        entry.minWords = static_cast<std::uint16_t>(std::min<std::size_t>(need.minWords, 0xffff));
        entry.maxWords = static_cast<std::uint16_t>(std::min<std::size_t>(need.maxWords, 0xffff));
        // Only a need without alternatives is one word the message must hold.
        for (const auto& part : need.parts)
            if (part.size() == 1) entry.words |= WordBit(part.front());
        for (const auto* edge : {&need.opening, &need.closing})
            if (edge->size() == 1) entry.words |= WordBit(wordIds.at(edge->front()));
    }
    // How often each edge key files a rule, beside the words' frequency above.
    std::unordered_map<std::uint64_t, std::size_t> edgeFrequency;
    std::vector<std::vector<std::uint64_t>> edgeKeys(rules.size());
    for (std::uint32_t i = 0; i < rules.size(); ++i) {
        if (rules[i].pattern.SpecialKind() != RulePattern::Special::None) continue;
        edgeKeys[i] = EdgeKeys(i);
        for (std::uint64_t key : edgeKeys[i]) ++edgeFrequency[key];
    }
    for (std::uint32_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        TopicTable& table = topics[rule.topic];
        if (rule.pattern.SpecialKind() != RulePattern::Special::None) {
            table.specials.push_back(i);
            continue;
        }
        // A catch-all without a context would be a candidate for every message, so it is kept
        // apart and tried only after the indexed rules. One with a context stays in the index.
        if (rule.pattern.MatchesAnything() && !rule.context) {
            table.fallbacks.push_back(i);
            continue;
        }
        const std::vector<std::string>* best = nullptr;
        std::size_t bestCost = 0;
        const auto parts = keysOf(rule.pattern);
        for (const auto& words : parts) {
            if (words.empty()) continue;
            std::size_t cost = 0;
            // A part costs the sum over its alternatives, because the rule is filed under each of
            // them: words counted 3 and 2 times cost 5. The part with the lowest sum wins, and the
            // earlier one on a tie.
            for (const auto& word : words) cost += frequency[word];
            if (!best || cost < bestCost) best = &words, bestCost = cost;
        }
        std::size_t edgeCost = 0;
        for (std::uint64_t key : edgeKeys[i]) edgeCost += edgeFrequency[key];
        auto fileUnderEdge = [&] {
            for (std::uint64_t key : edgeKeys[i]) table.byEdge[key].push_back(entries[i]);
        };
        // The edges first when they are as rare: a message has one first and one last word, but
        // many words a word key may meet.
        if (!edgeKeys[i].empty() && (!best || edgeCost <= bestCost)) {
            fileUnderEdge();
            continue;
        }
        if (!best) {
            // A rule with no word to look it up by is listed for every message in its topic and is
            // held back only by its entry and needs.
            table.unkeyed.push_back(entries[i]);
            continue;
        }
        if (bestCost > kCommonKey && FileUnderPair(i, table, frequency)) continue;
        // A message holding several of the alternatives finds the rule more than once;
        // VisitCandidates removes the repeats.
        for (const auto& word : *best) table.byWord[word].push_back(entries[i]);
    }
    // Find and Fallback use at("any"), which throws when the key is absent, so the topic is
    // created even when no rule stands in it.
    topics.try_emplace("any");
}

void RuleBook::Check(const std::string& origin, std::vector<Diagnostic>& problems) const {
    bool hasGreeting = false, hasFallback = false;
    for (const Rule& rule : rules) {
        if (rule.topic == "any" && rule.pattern.SpecialKind() == RulePattern::Special::Empty) hasGreeting = true;
        if (rule.topic == "any" && rule.conditions.empty() && !rule.context && !rule.redirect &&
            rule.pattern.MatchesAnything() && rule.pattern.WildcardCount() > 0) {
            // Both one word and four words must match, so a pattern limited to a certain number of
            // words does not count as the fallback.
            std::vector<std::string> stars;
            if (rule.pattern.Match(InputText::Words("x"), stars) &&
                rule.pattern.Match(InputText::Words("any thing at all"), stars))
                hasFallback = true;
        }
        if (rule.nextTopic && !HasTopic(*rule.nextTopic))
            problems.push_back({rule.file, rule.line, "topic \"" + *rule.nextTopic + "\" has no rules"});
        // The first call only looks for a bad tag, the second walks the good ones. star stays 0
        // for tags that read no capture; a get tag takes it from the variable name, so "get
        // likes_{star2}" needs two captures.
        auto checkTags = [&](const std::string& text, int line) {
            std::string badTag;
            FindTags(text, &badTag);
            if (!badTag.empty()) return problems.push_back({rule.file, line, "unknown tag " + badTag});
            for (const auto& span : FindTags(text, nullptr)) {
                std::size_t star =
                    span.tag.kind == TagKind::Star || span.tag.kind == TagKind::Person ? span.tag.starIndex : 0;
                if (span.tag.kind == TagKind::Get) IsVariableTemplate(span.tag.variable, &star);
                if (star > rule.pattern.CaptureCount())
                    return problems.push_back({rule.file, line,
                                               "<star" + std::to_string(star) + "> but the pattern captures " +
                                                   std::to_string(rule.pattern.CaptureCount())});
            }
        };
        for (const auto& assignment : rule.assignments) checkTags(assignment.valueTemplate, rule.line);
        if (rule.redirect) checkTags(*rule.redirect, rule.line);
        for (std::size_t r = 0; r < rule.replies.size(); ++r) checkTags(rule.replies[r], rule.replyLines[r]);
    }
    CheckReplies(ReplyMarkupChecker(names), problems);
    if (!hasGreeting) problems.push_back({origin, 0, "no \"+ <empty>\" rule for the greeting"});
    if (!hasFallback) problems.push_back({origin, 0, "no fallback rule \"+ *\" in topic any"});
    // File order first, so the first fault reported is the first in the files.
    std::stable_sort(problems.begin(), problems.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
}

void RuleBook::CheckReplies(const ReplyMarkupChecker& checker, std::vector<Diagnostic>& problems) const {
    for (const Rule& rule : rules) {
        for (std::size_t r = 0; r < rule.replies.size(); ++r) {
            const std::string& reply = rule.replies[r];
            const int line = rule.replyLines[r];
            std::string badTag;
            const auto tags = FindTags(reply, &badTag);
            if (!badTag.empty()) continue;  // reported with the tags
            // A sample with every tag as a plain word: outside text may fill it but never inside a data
            // element, where a capital letter or a digit could break or change it. Language text may hold
            // it: what fills a tag has no ':', '[' or '#' left, so it cannot end or split the block.
            std::string sample;
            std::vector<std::size_t> tagAt;
            std::size_t from = 0;
            for (const auto& span : tags) {
                sample += reply.substr(from, span.start - from);
                // Positions are taken in the sample and not in the template, because the elements
                // are found in the sample. A star tag in an animation element gives "AAA: word 1
                // :AAA" with the tag at 5, inside the element that runs from 0 to 15, and is
                // reported.
                tagAt.push_back(sample.size());
                sample += "word";
                from = span.start + span.length;
            }
            sample += reply.substr(from);
            bool inside = false;
            for (const auto& element : ReplyMarkupChecker::FindElements(sample))
                for (std::size_t at : tagAt)
                    if (!inside && element.key != "XXX" && at >= element.start && at < element.start + element.length) {
                        problems.push_back(
                            {rule.file, line, "a <tag> may not stand inside a " + element.key + " element"});
                        // One report is enough for a reply, so its further tags and elements are
                        // passed over.
                        inside = true;
                    }
            if (inside) continue;
            if (auto problem = checker.Problem(sample); !problem.empty())
                problems.push_back({rule.file, line, problem});
        }
    }
}

// Reports what loads but looks like a mistake: repeated triggers, rules that an earlier one hides
// and variables that nothing sets. It reads the index that BuildIndex made and changes nothing,
// and the list comes back sorted by file and line.
std::vector<RuleBook::Diagnostic> RuleBook::Lint() const {
    std::vector<Diagnostic> problems;
    // Duplicate triggers: the same topic, pattern, context and conditions.
    std::map<std::string, const Rule*> seen;
    std::set<const Rule*> duplicates;
    for (const Rule& rule : rules) {
        // emplace keeps the first rule with a key. The rules are sorted by now, so the first is
        // the one tried earlier.
        const auto [it, fresh] = seen.emplace(rule.key, &rule);
        if (!fresh) {
            const Rule& first = *it->second;
            problems.push_back({rule.file, rule.line,
                                "duplicate trigger \"" + rule.pattern.Source() + "\" (first at " + first.file + ":" +
                                    std::to_string(first.line) + ")"});
            duplicates.insert(&rule);
        }
    }
    // Rules an earlier one always answers first: it takes every sample message of theirs.
    auto conditionsWithin = [](const Rule& a, const Rule& b) {
        // True when each condition of a also stands in b, so that a's conditions hold whenever b's
        // do; a rule without conditions passes at once.
        for (const auto& ca : a.conditions)
            if (std::none_of(b.conditions.begin(), b.conditions.end(), [&](const Rule::Condition& cb) {
                    return cb.variable == ca.variable && cb.mustBeSet == ca.mustBeSet;
                }))
                return false;
        return true;
    };
    for (std::uint32_t b = 0; b < rules.size(); ++b) {
        const Rule& later = rules[b];
        if (duplicates.contains(&later) || later.pattern.SpecialKind() != RulePattern::Special::None) continue;
        // The earlier rules that matched all samples so far. Unset means no sample was seen, which
        // differs from an empty set, where no single rule took them all.
        std::optional<std::set<std::uint32_t>> winners;
        for (const auto& sample : later.pattern.Samples()) {
            const auto words = normaliser.Words(sample);
            std::set<std::uint32_t> beat;
            // Find tries every keyed rule of a topic before its fallbacks, whatever their weights.
            const auto& fallbacks = topics.at(later.topic).fallbacks;
            const bool laterIsFallback = std::find(fallbacks.begin(), fallbacks.end(), b) != fallbacks.end();
            // When the later rule is a fallback, keyed candidates of any position come before it,
            // and so do fallbacks of lower position. A keyed rule is preceded only by keyed rules
            // of lower position.
            std::vector<std::uint32_t> candidates;
            for (std::uint32_t a : Candidates(later.topic, words))
                if (laterIsFallback || a < b) candidates.push_back(a);
            for (std::uint32_t a : fallbacks)
                if (laterIsFallback && a < b) candidates.push_back(a);
            for (std::uint32_t a : candidates) {
                const Rule& earlier = rules[a];
                std::vector<std::string> stars;
                // An earlier rule hides the later one only if it asks for nothing more: no context
                // or the same one, and no condition the later rule lacks.
                if ((earlier.context && (!later.context || earlier.context->Source() != later.context->Source())) ||
                    !conditionsWithin(earlier, later) || !earlier.pattern.Match(words, stars))
                    continue;
                beat.insert(a);
            }
            if (!winners) {
                winners = std::move(beat);
            } else {
                std::set<std::uint32_t> both;
                std::set_intersection(winners->begin(), winners->end(), beat.begin(), beat.end(),
                                      std::inserter(both, both.begin()));
                winners = std::move(both);
            }
            if (winners->empty()) break;
        }
        if (winners && !winners->empty()) {
            // The set is ordered, so this is the hiding rule with the lowest position.
            const Rule& winner = rules[*winners->begin()];
            problems.push_back({later.file, later.line,
                                "rule \"" + later.pattern.Source() + "\" can never match: \"" +
                                    winner.pattern.Source() + "\" (" + winner.file + ":" + std::to_string(winner.line) +
                                    ") always answers first"});
        }
    }
    // Variables read but never set by a rule or by the app.
    struct Name {
        std::string prefix;
        bool whole;
    };
    std::vector<Name> setNames;
    for (const auto& name : externalVariables) setNames.push_back({name, true});
    for (const Rule& rule : rules)
        for (const auto& assignment : rule.assignments)
            if (!assignment.clear) {
                bool whole = true;
                std::string prefix = FixedPrefix(assignment.variable, whole);
                setNames.push_back({std::move(prefix), whole});
            }
    auto isSet = [&](const std::string& read) {
        bool whole = true;
        const std::string prefix = FixedPrefix(read, whole);
        // A {star} part stands for any text, so a name with one matches every name sharing its start.
        return std::any_of(setNames.begin(), setNames.end(), [&](const Name& set) {
            // "likes_pizza" is taken as set by an assignment to "likes_{star}", since it starts
            // with "likes_"; the reverse holds as well. Two names without captures must be equal.
            if (whole && set.whole) return set.prefix == prefix;
            if (whole) return prefix.starts_with(set.prefix);
            if (set.whole) return set.prefix.starts_with(prefix);
            return prefix.starts_with(set.prefix) || set.prefix.starts_with(prefix);
        });
    };
    std::set<std::string> reported;
    for (const Rule& rule : rules) {
        auto report = [&](const std::string& variable, int line) {
            // Each variable is reported once, at its first read in the order of the sorted rules.
            if (isSet(variable) || !reported.insert(variable).second) return;
            problems.push_back({rule.file, line, "variable \"" + variable + "\" is read but never set"});
        };
        for (const auto& condition : rule.conditions) report(condition.variable, rule.line);
        auto reads = [&](const std::string& text, int line) {
            for (const auto& span : FindTags(text, nullptr))
                if (span.tag.kind == TagKind::Get) report(span.tag.variable, line);
        };
        for (std::size_t r = 0; r < rule.replies.size(); ++r) reads(rule.replies[r], rule.replyLines[r]);
        for (const auto& assignment : rule.assignments) reads(assignment.valueTemplate, rule.line);
    }
    std::stable_sort(problems.begin(), problems.end(), [](const Diagnostic& a, const Diagnostic& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return problems;
}

bool RuleBook::HasTopic(const std::string& topic) const { return topic == "any" || topics.contains(topic); }

// Passes the rules of one topic that could match to visit, in trying order, and returns true as
// soon as visit accepts one. Fallbacks and special rules are not included, and an unknown topic
// gives false. With a null previous the contexts are not looked at, so the candidates may include
// rules whose context would fail.
bool RuleBook::VisitCandidates(const std::string& topic, const std::vector<InputText::Word>& words,
                               const std::vector<InputText::Word>* previous,
                               const std::function<bool(std::uint32_t)>& visit, LookupCost* cost) const {
    const auto table = topics.find(topic);
    if (table == topics.end()) return false;
    // The lists the message's words, word pairs and first and last word select, thinned by what
    // each rule needs (its entry first, the rule itself only when that passes), then put in
    // trying order.
    const auto ids = WordIds(words);
    // A mask with the bits of the message's known words. Different words can share a bit, so a
    // rule passing the mask may still lack a word, and MayMatch compares the ids themselves.
    std::uint64_t held = 0;
    for (std::uint32_t id : ids) held |= WordBit(id);
    const std::size_t count = words.size();
    std::vector<std::uint32_t> found;
    std::optional<std::vector<std::uint32_t>> previousIds;  // made for the first rule with a context
    auto contextMayMatch = [&](const Needs& need) {
        if (!previous || need.context < 0) return true;
        if (!previousIds) previousIds = WordIds(*previous);
        return MayMatch(contextNeeds[static_cast<std::size_t>(need.context)], *previous, *previousIds);
    };
    auto take = [&](const List& list) {
        // Counts whole lists before any thinning, so listed measures the entries looked at, and
        // candidates, below, what is left of them.
        if (cost) cost->listed += list.size();
        for (const Entry& entry : list)
            if ((entry.words & ~held) == 0 && count >= entry.minWords &&
                (entry.maxWords == 0xffff || count <= entry.maxWords) && MayMatch(needs[entry.rule], words, ids) &&
                contextMayMatch(needs[entry.rule]))
                found.push_back(entry.rule);
    };
    take(table->second.unkeyed);
    auto add = [&](const std::string& key) {
        if (const auto it = table->second.byWord.find(key); it != table->second.byWord.end()) take(it->second);
    };
    std::unordered_set<std::string_view> seen;  // each distinct word once
    for (const auto& word : words)
        if (seen.insert(word.lower).second) add(word.lower);
    for (std::size_t i = 1; i < words.size(); ++i) add(words[i - 1].lower + " " + words[i].lower);
    if (!table->second.byEdge.empty() && !words.empty()) {
        // Returns the id plus one, as EdgeKeys stores it, and 0 for an unknown word.
        auto idOf = [&](const std::string& word) -> std::uint64_t {
            const auto it = wordIds.find(word);
            return it == wordIds.end() ? 0 : it->second + 1;
        };
        const std::uint64_t open = idOf(words.front().lower), close = idOf(words.back().lower);
        auto addEdge = [&](std::uint64_t key) {
            if (const auto it = table->second.byEdge.find(key); it != table->second.byEdge.end()) take(it->second);
        };
        // A word the book does not know opens or closes no rule.
        if (open) addEdge(EdgeKey(open, 0));
        if (close) addEdge(EdgeKey(0, close));
        if (open && close) addEdge(EdgeKey(open, close));
    }
    // Rules of common words only: by the pairs of the message's common words, or by each of them
    // when there are too many to pair.
    if (!table->second.byPair.empty()) {
        // ids is sorted and free of repeats, so common is ascending and common[i] can go into the
        // upper half of the key, where FileUnderPair put the smaller id.
        std::vector<std::uint32_t> common;
        for (std::uint32_t id : ids)
            if (id < pairKeyWord.size() && pairKeyWord[id] && (common.empty() || common.back() != id))
                common.push_back(id);
        if (common.size() <= kMaxPairedWords) {
            for (std::size_t i = 0; i < common.size(); ++i)
                for (std::size_t j = i + 1; j < common.size(); ++j) {
                    const std::uint64_t key = (static_cast<std::uint64_t>(common[i]) << 32) | common[j];
                    if (const auto it = table->second.byPair.find(key); it != table->second.byPair.end())
                        take(it->second);
                }
        } else {
            for (std::uint32_t id : common)
                if (const auto it = table->second.byCommonWord.find(id); it != table->second.byCommonWord.end())
                    take(it->second);
        }
    }
    // Positions follow the rank, so sorting restores the trying order that the separate lists
    // broke, and repeats become neighbours that unique can drop.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (cost) cost->candidates += found.size();
    return std::any_of(found.begin(), found.end(), visit);
}

RuleBook::LookupCost RuleBook::Cost(const std::string& topic, const std::vector<InputText::Word>& words,
                                    const std::vector<InputText::Word>& previousReply) const {
    LookupCost cost;
    // A visit that accepts nothing, since only the counts are wanted. The topic's lookup and that
    // of "any" are added into one cost, as Find may go through both.
    auto none = [](std::uint32_t) { return false; };
    if (topic != "any") VisitCandidates(topic, words, &previousReply, none, &cost);
    VisitCandidates("any", words, &previousReply, none, &cost);
    return cost;
}

std::vector<std::uint32_t> RuleBook::Candidates(const std::string& topic,
                                                const std::vector<InputText::Word>& words) const {
    std::vector<std::uint32_t> out;
    // Returning false keeps the visit going, so all candidates are collected. No previous reply is
    // given, so contexts do not thin them.
    VisitCandidates(topic, words, nullptr, [&](std::uint32_t rule) {
        out.push_back(rule);
        return false;
    });
    return out;
}

std::vector<std::uint32_t> RuleBook::WordIds(const std::vector<InputText::Word>& words) const {
    std::vector<std::uint32_t> ids;
    for (const auto& word : words)
        if (const auto it = wordIds.find(word.lower); it != wordIds.end()) ids.push_back(it->second);
    // Words without an id were dropped above. The sorted, distinct result is what the merge in
    // MayMatch and the pair keys expect.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// A cheap test of what a match requires: the word count, the first and last word, and one word
// from each part. False rules the pattern out; true only means that the pattern itself must be
// tried.
bool RuleBook::MayMatch(const Needs& need, const std::vector<InputText::Word>& words,
                        const std::vector<std::uint32_t>& messageIds) {
    if (words.size() < need.minWords || words.size() > need.maxWords) return false;
    auto oneOf = [](const std::vector<std::string>& options, const std::string& word) {
        return options.empty() || std::find(options.begin(), options.end(), word) != options.end();
    };
    if (!words.empty() && (!oneOf(need.opening, words.front().lower) || !oneOf(need.closing, words.back().lower)))
        return false;
    for (const auto& part : need.parts) {
        // Both sorted: walk them together.
        auto a = part.begin();
        auto b = messageIds.begin();
        bool found = false;
        // For a part with ids 4 and 9 and a message with 2, 9 and 12, the 2 is passed, then the 4,
        // and 9 meets 9, so one pass over both lists settles the part.
        while (a != part.end() && b != messageIds.end() && !found) {
            if (*a < *b)
                ++a;
            else if (*b < *a)
                ++b;
            else
                found = true;
        }
        if (!found) return false;
    }
    return true;
}

bool RuleBook::Holds(const Rule& rule, const std::vector<std::string>& stars,
                     const std::map<std::string, std::string>& variables) const {
    for (const auto& condition : rule.conditions) {
        const auto it = variables.find(VariableName(condition.variable, stars));
        // An empty value counts as not set, just like a missing one.
        const bool set = it != variables.end() && !it->second.empty();
        if (set != condition.mustBeSet) return false;
    }
    return true;
}

// Tries rules until one holds and returns it with its captures. When none does, rule keeps its
// initial value and stars may hold leftovers of a failed try, so rule has to be checked first.
RuleBook::Match RuleBook::Find(const std::string& topic, RulePattern::Special special,
                               const std::vector<InputText::Word>& words,
                               const std::vector<InputText::Word>& previousReply,
                               const std::map<std::string, std::string>& variables) const {
    Match match;
    auto tryRule = [&](std::uint32_t i) {
        const Rule& rule = rules[i];
        if (special != RulePattern::Special::None) {
            if (rule.pattern.SpecialKind() != special) return false;
            match.stars.clear();
        } else if (!rule.pattern.Match(words, match.stars)) {
            return false;
        }
        if (rule.context) {
            // The captures of a context are discarded, so stars holds those of the message alone.
            std::vector<std::string> unused;
            if (!rule.context->Match(previousReply, unused)) return false;
        }
        if (!Holds(rule, match.stars, variables)) return false;
        match.rule = &rule;
        return true;
    };
    auto tryList = [&](const std::vector<std::uint32_t>& list) {
        return std::any_of(list.begin(), list.end(), tryRule);
    };
    // "any" is searched below in either case, so treating it as the current topic as well would
    // try its rules twice. A topic without rules is answered from "any" alone.
    const bool inTopic = topic != "any" && topics.contains(topic);
    if (special != RulePattern::Special::None) {
        if (inTopic && tryList(topics.at(topic).specials)) return match;
        tryList(topics.at("any").specials);
        return match;
    }
    // The topic's indexed rules come first, then those of "any", and only then the catch-alls in
    // the same order. A catch-all of the topic therefore does not hide a more specific rule of
    // "any".
    if (inTopic && VisitCandidates(topic, words, &previousReply, tryRule)) return match;
    if (VisitCandidates("any", words, &previousReply, tryRule)) return match;
    if (inTopic && tryList(topics.at(topic).fallbacks)) return match;
    tryList(topics.at("any").fallbacks);
    return match;
}

const Rule& RuleBook::Fallback() const {
    // Conditions could fail and a redirect has no reply of its own, so neither kind is taken.
    for (std::uint32_t i : topics.at("any").fallbacks)
        if (rules[i].conditions.empty() && !rules[i].redirect) return rules[i];
    return rules.front();  // the loader insists on a fallback
}

// Turns a reply into the words a context pattern is compared with: the plain text and the inside
// of language elements, without clips and without the data of the other elements.
std::vector<InputText::Word> RuleBook::ReplyWords(std::string_view reply) const {
    std::string said;
    std::size_t from = 0;
    auto addPlain = [&](std::string_view text) {
        // Clips are sounds, not words.
        std::size_t pos = 0;
        while (true) {
            const std::size_t open = text.find("###:", pos);
            if (open == std::string_view::npos) break;
            const std::size_t close = text.find(":###", open + 4);
            if (close == std::string_view::npos) break;
            // The blank keeps the words on both sides of a removed clip from running together.
            said.append(text.substr(pos, open - pos)).push_back(' ');
            pos = close + 4;
        }
        said.append(text.substr(pos)).push_back(' ');
    };
    for (const auto& element : ReplyMarkupChecker::FindElements(reply)) {
        addPlain(reply.substr(from, element.start - from));
        // A language marker is 5 bytes long, so 10 covers both ends: ":XXX: hi :XXX:" has 14 bytes
        // and yields the 4 bytes " hi ".
        if (element.key == "XXX" && element.length >= 10)
            addPlain(reply.substr(element.start + 5, element.length - 10));
        from = element.start + element.length;
    }
    addPlain(reply.substr(std::min(from, reply.size())));
    return normaliser.Words(said);
}

// Fills the captures into a variable name: "likes_{star}" with "Ice Cream!" gives
// "likes_ice_cream". Runs of blanks turn into one underscore, other characters are dropped, and a
// capture that is absent or has nothing left becomes "thing". The template must have passed
// IsVariableTemplate, since its braces and numbers are not checked again.
std::string RuleBook::VariableName(const std::string& nameTemplate, const std::vector<std::string>& stars) {
    if (nameTemplate.find('{') == std::string::npos) return nameTemplate;
    std::string out;
    for (std::size_t i = 0; i < nameTemplate.size(); ++i) {
        if (nameTemplate[i] != '{') {
            out.push_back(nameTemplate[i]);
            continue;
        }
        const std::size_t close = nameTemplate.find('}', i);
        const std::string inner = nameTemplate.substr(i + 1, close - i - 1);
        const std::size_t index = inner.size() == 4 ? 1 : std::stoul(inner.substr(4));
        // A capture as a name part: lower-case letters and digits, blanks as '_'.
        std::string part;
        for (char c : Lower(index <= stars.size() ? stars[index - 1] : "")) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                part.push_back(c);
            else if ((c == ' ' || c == '_') && !part.empty() && part.back() != '_')
                part.push_back('_');
        }
        while (!part.empty() && part.back() == '_') part.pop_back();
        if (part.size() > kMaxNamePartBytes) part.resize(kMaxNamePartBytes);
        out += part.empty() ? "thing" : part;
        i = close;
    }
    return out;
}

std::string RuleBook::Expand(const std::string& templateText, const ExpandContext& context) {
    std::string out;
    std::size_t from = 0;
    for (const auto& span : FindTags(templateText, nullptr)) {
        out += templateText.substr(from, span.start - from);
        std::string value;
        if (span.tag.kind == TagKind::Star) {
            // A capture number that the match did not supply leaves value empty.
            if (span.tag.starIndex <= context.stars.size()) value = context.stars[span.tag.starIndex - 1];
        } else if (span.tag.kind == TagKind::Person) {
            if (span.tag.starIndex <= context.stars.size())
                value = Person(context.stars[span.tag.starIndex - 1], context);
        } else if (span.tag.kind == TagKind::Get) {
            const auto it = context.variables.find(VariableName(span.tag.variable, context.stars));
            // A variable that is missing and one that is empty both give the fallback, matching
            // how Holds treats them.
            value = it != context.variables.end() && !it->second.empty() ? it->second : span.tag.fallback;
        } else {
            value = Computed(span.tag, context);
        }
        // Each value passes through SafeForReply, fallbacks included, while the script's own text
        // is copied as it stands and keeps its markup. CheckReplies depends on this when it lets
        // tags stand in language text.
        out += InputText::SafeForReply(value);
        from = span.start + span.length;
    }
    out += templateText.substr(from);
    return out;
}

}  // namespace lumi::server

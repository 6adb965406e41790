/*
 * Answers chat and raw messages by running rules over a user's stored state. Chat and feedback
 * lead into Turn, which loads the state under the user's mutex, lets RunTurn pick a rule and
 * change that copy, then saves it and returns the reply with a ticket. Callers wait on the ticket
 * after the mutex is released, so a slow write does not hold up other turns. Client variables take
 * the same load, change and save path without a rule, while events go straight to the store.
 */
#include "ConversationEngine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "InputText.h"

namespace lumi::server {
namespace {

constexpr std::size_t kMaxValueBytes = 256;
constexpr std::size_t kMaxVariables = 64;       // in one message
constexpr std::size_t kMaxUserVariables = 128;  // kept for one user
constexpr int kMaxRedirects = 8;
constexpr std::size_t kKeptAnswers = 8;  // request ids remembered per user
// ...and the bytes their messages and replies may take: they are rewritten with every answer,
// so long posts leave fewer remembered (the newest always is).
constexpr std::size_t kKeptAnswerBytes = 4096;
constexpr const char* kMemoryFull =
    "EEE: surprised 60 2 :EEE :XXX: My head is too full to remember that. Ask me to forget something first! :XXX:";

bool IsName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// A given seed makes the rolls repeatable as long as they are asked for in the same order. The
// store is held by reference and must outlive the engine.
ConversationEngine::ConversationEngine(RuleBook rules, ConversationStore& store, std::optional<std::uint32_t> seed,
                                       LogFunction log, ClockFunction clock)
    : rules(std::move(rules)),
      store(store),
      log(std::move(log)),
      clock(std::move(clock)),
      random(seed ? *seed : std::random_device{}()) {}

int ConversationEngine::Roll(int low, int high) {
    std::lock_guard lock(randomMutex);
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::mutex& ConversationEngine::UserMutex(const std::string& user, const std::string& bot) {
    // The zero byte keeps "ab" with "c" apart from "a" with "bc". Different pairs can still share
    // a mutex, so a thread that locked two of them could block itself.
    return userMutexes[std::hash<std::string>{}(user + '\0' + bot) % userMutexes.size()];
}

std::string ConversationEngine::Reply(const std::string& user, const std::string& bot, const std::string& message,
                                      const std::string& rid) {
    Started started = StartReply(user, bot, message, rid);
    // Other turns go on while this one's batch becomes durable.
    store.Await(started.ticket);
    return std::move(started.reply);
}

ConversationEngine::Started ConversationEngine::StartReply(const std::string& user, const std::string& bot,
                                                           const std::string& message, const std::string& rid) {
    // Emptiness is judged by the rule book's words, not the string's length, so text that yields
    // no words is also a greeting turn.
    const bool empty = rules.Words(message).empty();
    return Turn(user, bot, empty ? RulePattern::Special::Empty : RulePattern::Special::None, message, true, rid);
}

// Loading, running and saving share one lock; otherwise two turns of one user could start from the
// same state and the later save would undo the earlier.
ConversationEngine::Started ConversationEngine::Turn(const std::string& user, const std::string& bot,
                                                     RulePattern::Special special, const std::string& message,
                                                     bool isBotMessage, const std::string& rid) {
    Started started;
    // Declared before the lock and so destroyed after it, this spans both the wait for the mutex
    // and the save.
    const ConversationStore::Expecting coming(store);
    std::lock_guard lock(UserMutex(user, bot));
    UserState state = store.LoadUser(user, bot);
    // Id and message must both match: an id reused with other text runs a new turn, and a post
    // without an id is never a repeat.
    const auto repeat = std::find_if(state.answered.begin(), state.answered.end(), [&](const auto& answer) {
        return !rid.empty() && answer.rid == rid && answer.message == message;
    });
    if (repeat != state.answered.end()) {
        // The same post again: the first one's reply, once it is as durable as if it were new.
        started.reply = repeat->reply;
        started.ticket = store.Pending();
        return started;
    }
    auto made = RunTurn(special, message, isBotMessage, state);
    // Nothing is saved in this case, and the caller gets an empty reply with a default ticket.
    if (!made) return started;
    started.reply = std::move(*made);
    if (!rid.empty()) {
        state.answered.push_back({rid, message, started.reply});
        std::size_t bytes = 0;
        for (const auto& answer : state.answered)
            bytes += answer.rid.size() + answer.message.size() + answer.reply.size();
        // Counts how many of the oldest must go until both bounds hold: three answers of 2000
        // bytes make 6000, so one is dropped and 4000 remain.
        std::size_t drop = 0;
        while (state.answered.size() - drop > 1 &&
               (state.answered.size() - drop > kKeptAnswers || bytes > kKeptAnswerBytes)) {
            const auto& oldest = state.answered[drop++];
            bytes -= oldest.rid.size() + oldest.message.size() + oldest.reply.size();
        }
        state.answered.erase(state.answered.begin(), state.answered.begin() + static_cast<std::ptrdiff_t>(drop));
        state.answeredChanged = true;
    }
    started.ticket = store.SaveUser(user, bot, std::move(state));
    return started;
}

std::optional<std::string> ConversationEngine::RunTurn(RulePattern::Special special, const std::string& message,
                                                       bool isBotMessage, UserState& state) {
    const auto previous = rules.ReplyWords(state.lastReply);
    auto match = rules.Find(state.topic, special, rules.Words(message), previous, state.variables);
    if (!match.rule) return std::nullopt;  // only feedback may lack a rule; the loader insists on the others
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    // A redirect answers as another message would; one that goes round in circles gets the fallback.
    std::string said = message;
    // Eight redirects are followed, and a ninth ends in the fallback. Topic, variables and
    // previous reply stay fixed over the hops, and each new text is looked up as a plain message.
    for (int hops = 0; match.rule->redirect; ++hops) {
        if (hops == kMaxRedirects) {
            if (log) log("Redirects from \"" + message + "\" go round in circles");
            match = {&rules.Fallback(), {}};
            break;
        }
        said = RuleBook::Expand(*match.rule->redirect, {match.stars, state.variables, now, said});
        auto next = rules.Find(state.topic, RulePattern::Special::None, rules.Words(said), previous, state.variables);
        match = next.rule ? std::move(next) : RuleBook::Match{&rules.Fallback(), {}};
    }
    const Rule& rule = *match.rule;
    // Sums are read from the words as patterns saw them ("3 + 4" is "3 plus 4").
    std::string heard;
    for (const auto& word : rules.Words(said)) heard += (heard.empty() ? "" : " ") + word.lower;
    const RuleBook::ExpandContext context{match.stars, state.variables, now, heard, &rules.PersonTable()};

    // Facts are checked as a whole before any is kept: past the bounds nothing changes.
    std::vector<std::pair<std::string, std::optional<std::string>>> changes;
    bool fits = true;
    std::size_t newNames = 0;
    for (const auto& assignment : rule.assignments) {
        const std::string name = RuleBook::VariableName(assignment.variable, match.stars);
        if (assignment.clear) {
            changes.emplace_back(name, std::nullopt);
            continue;
        }
        // Values are expanded before any change is applied, so a fact cannot see another one set
        // by the same rule.
        std::string value = RuleBook::Expand(assignment.valueTemplate, context);
        if (value.size() > kMaxValueBytes) fits = false;
        if (!state.variables.contains(name)) ++newNames;
        changes.emplace_back(name, std::move(value));
    }
    // Overwriting a known name costs no room: with 127 variables kept, one new name fits and two
    // do not.
    if (state.variables.size() + newNames > kMaxUserVariables) fits = false;

    std::string reply;
    if (!fits) {
        // The rule's own reply, gems and topic change are skipped along with its facts, so the
        // answer cannot confirm something that was not kept.
        reply = MemoryFullReply(state, context);
    } else {
        for (auto& [name, value] : changes) {
            if (value) {
                state.variables[name] = std::move(*value);
            } else {
                state.variables.erase(name);
            }
        }
        reply = RuleBook::Expand(rule.replies[ChooseReply(rule, state)], context);
        // A gemPercent of 25 wins on rolls 1 to 25, 0 never wins and 100 always does. Rules
        // without gems use up no roll.
        if (rule.gemCount > 0 && Roll(1, 100) <= rule.gemPercent)
            reply = "GGG: " + std::to_string(rule.gemCount) + " :GGG " + reply;
        if (rule.nextTopic) state.topic = *rule.nextTopic;
    }
    // Feedback turns leave the last reply alone, so a second feedback line is still filed against
    // the chat reply, not against the answer to the first.
    if (isBotMessage) {
        state.lastReply = reply;
        ++state.turns;
    }
    return reply;
}

// Rotates the replies of the topic's memory-full rule like those of any other rule, and uses the
// built-in text when there is none. The message's stars and words are not passed to the template.
std::string ConversationEngine::MemoryFullReply(UserState& state, const RuleBook::ExpandContext& context) {
    const auto full = rules.Find(state.topic, RulePattern::Special::MemoryFull, {}, {}, state.variables);
    if (!full.rule || full.rule->replies.empty()) return kMemoryFull;
    const std::vector<std::string> noStars;
    return RuleBook::Expand(full.rule->replies[ChooseReply(*full.rule, state)],
                            {noStars, context.variables, context.now});
}

// Needs at least one reply. The choice is recorded in the caller's copy of the state and lasts
// only once Turn saves it. A single reply costs no roll and stores no cycle.
std::size_t ConversationEngine::ChooseReply(const Rule& rule, UserState& state) {
    const std::size_t count = rule.replies.size();
    if (count == 1) return 0;
    // "LAST;USED,USED": the reply given last and those given in this round.
    std::vector<bool> used(count, false);
    long last = -1;
    if (const auto it = state.replyCycles.find(rule.key); it != state.replyCycles.end()) {
        std::istringstream in(it->second);
        std::string piece;
        bool first = true;
        // The first piece ends at the semicolon, later ones at commas: "2;0,2" gives last 2 and
        // marks replies 0 and 2 as used.
        while (std::getline(in, piece, first ? ';' : ',')) {
            try {
                const long index = std::stol(piece);
                if (first) {
                    last = index;
                } else if (index >= 0 && static_cast<std::size_t>(index) < count) {
                    used[static_cast<std::size_t>(index)] = true;
                }
            } catch (const std::exception&) {
                // A cycle written for an older book: start it again.
            }
            // Also reached after a piece that did not parse, so a bad first piece does not make
            // the next one count as last.
            first = false;
        }
    }
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < count; ++i)
        if (!used[i]) open.push_back(i);
    // The round is over, so all replies but the last one given open again: after "1;0,1,2" the
    // choice is between 0 and 2.
    if (open.empty()) {
        std::fill(used.begin(), used.end(), false);
        for (std::size_t i = 0; i < count; ++i)
            if (static_cast<long>(i) != last) open.push_back(i);
    }
    int total = 0;
    for (std::size_t i : open) total += rule.replyWeights[i];
    // With open weights 3 and 1 the total is 4: rolls 1 to 3 take the first, while 4 drops to 1
    // and then 0, taking the second. The total must be at least 1 for Roll's range to be valid.
    int roll = Roll(1, total);
    std::size_t chosen = open.back();
    for (std::size_t i : open) {
        if ((roll -= rule.replyWeights[i]) <= 0) {
            chosen = i;
            break;
        }
    }
    used[chosen] = true;
    std::string cycle = std::to_string(chosen) + ";";
    for (std::size_t i = 0; i < count; ++i)
        if (used[i]) {
            if (cycle.back() != ';') cycle += ',';
            cycle += std::to_string(i);
        }
    state.replyCycles[rule.key] = cycle;
    state.changedCycles.insert(rule.key);
    return chosen;
}

std::string ConversationEngine::HandleRaw(const std::string& user, const std::string& bot, const std::string& data) {
    if (data.starts_with(":log ")) return Feedback(user, bot, data);
    if (data.starts_with("{") && data.find('"') != std::string::npos) {
        // The device's address data, as the lookup service answered it. Anything else in braces is
        // the avatar variables, whose values are free text and may hold quotes too.
        const auto json = nlohmann::json::parse(data, nullptr, false);
        // The parse reports failure by a discarded value instead of throwing, so text such as
        // {nick: "Al"} falls through to the variables below.
        if (!json.is_discarded() && json.is_object()) {
            store.Await(store.AddEvents(user, bot, data, {{"address_data", json.dump()}}));
            return "ok";
        }
    }
    if (data.starts_with("{")) {
        // Parsed before the lock is taken, so malformed text throws without holding up other
        // turns.
        const auto variables = ParseVariables(data);
        ConversationStore::Ticket ticket;
        {
            const ConversationStore::Expecting coming(store);
            std::lock_guard lock(UserMutex(user, bot));
            UserState state = store.LoadUser(user, bot);
            // This changes a local copy, so a throw for too many variables leaves the stored ones
            // as they were. Of duplicate names the last wins.
            for (const auto& [name, value] : variables) state.variables[name] = value;
            // Names come from outside, so their number is bounded per user.
            if (state.variables.size() > kMaxUserVariables)
                throw std::invalid_argument("too many variables for this user");
            ticket = store.SaveUser(user, bot, std::move(state));
        }
        store.Await(ticket);
        return "ok";
    }
    return Reply(user, bot, data);
}

std::string ConversationEngine::Feedback(const std::string& user, const std::string& bot, const std::string& line) {
    // ":log " + device id + " GOODFB" or " BADFB".
    const std::string rest = line.substr(5);
    // Split at the last blank, so the id may hold blanks: ":log my lamp GOODFB" gives "my lamp"
    // and "GOODFB".
    const std::size_t blank = rest.rfind(' ');
    if (blank == std::string::npos || blank == 0) throw std::invalid_argument("feedback line needs an id and a kind");
    const std::string subject = rest.substr(0, blank);
    const std::string kind = rest.substr(blank + 1);
    if (kind != "GOODFB" && kind != "BADFB") throw std::invalid_argument("feedback kind must be GOODFB or BADFB");
    const UserState state = store.LoadUser(user, bot);
    // The rating is durable before the feedback turn starts, so it is kept even when no rule
    // answers and the reply is empty.
    store.Await(store.AddFeedback(user, bot, subject, kind, state.lastReply));
    if (log) log("Feedback " + kind + " from " + user);
    // Turn locks the user's mutex, which is not recursive, so it must not be held here.
    Started started =
        Turn(user, bot, kind == "GOODFB" ? RulePattern::Special::GoodFeedback : RulePattern::Special::BadFeedback, "",
             false);
    store.Await(started.ticket);
    return std::move(started.reply);
}

// "{name: Al, note: a: b}" gives "Al" and "a: b": a name ends at the first colon with a blank, an
// item at a comma with a blank. "{city: Paris, France}" is therefore refused, as "France" has no
// colon.
std::vector<std::pair<std::string, std::string>> ConversationEngine::ParseVariables(std::string_view text) {
    if (!text.starts_with("{") || !text.ends_with("}")) throw std::invalid_argument("variables must be inside { }");
    text = text.substr(1, text.size() - 2);
    std::vector<std::pair<std::string, std::string>> variables;
    std::size_t pos = 0;
    while (pos <= text.size() && !text.empty()) {
        std::size_t end = text.find(", ", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view item = text.substr(pos, end - pos);
        const std::size_t colon = item.find(": ");
        const std::size_t bareColon = item.find(':');
        std::string name, value;
        if (colon != std::string_view::npos) {
            name = std::string(item.substr(0, colon));
            value = std::string(item.substr(colon + 2));
        } else if (bareColon != std::string_view::npos && bareColon + 1 == item.size()) {
            name = std::string(item.substr(0, bareColon));  // "location: " loses its blank at the cut
        } else {
            throw std::invalid_argument("variable \"" + std::string(item) + "\" is not NAME: VALUE");
        }
        if (!IsName(name)) throw std::invalid_argument("bad variable name \"" + name + "\"");
        if (value.size() > kMaxValueBytes) throw std::invalid_argument("variable " + name + " is too long");
        variables.emplace_back(name, value);
        if (variables.size() > kMaxVariables) throw std::invalid_argument("too many variables");
        // After the last item this lands beyond the end and stops the loop. After a trailing comma
        // and blank it equals the size, so an empty item is read and refused.
        pos = end + 2;
    }
    return variables;
}

// "[{open:12:30},{close:}]" gives "12:30" and an empty value: the first colon ends the name and
// the first closing brace ends the event, so values may hold colons and commas. "[]" gives an
// empty list.
std::vector<std::pair<std::string, std::string>> ConversationEngine::ParseEventList(std::string_view wireText) {
    if (!wireText.starts_with("[") || !wireText.ends_with("]")) throw std::invalid_argument("event list must be [ ]");
    std::string_view inner = wireText.substr(1, wireText.size() - 2);
    std::vector<std::pair<std::string, std::string>> events;
    while (!inner.empty()) {
        if (!inner.starts_with("{")) throw std::invalid_argument("event must start with {");
        const std::size_t close = inner.find('}');
        if (close == std::string_view::npos) throw std::invalid_argument("event without closing }");
        const std::string_view item = inner.substr(1, close - 1);
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos || colon == 0) throw std::invalid_argument("event is not {name:value}");
        const std::string name(item.substr(0, colon));
        // Event names carry the wardrobe's group names, so only the list's own marks are refused.
        if (name.size() > 128 || name.find_first_of("{,") != std::string::npos)
            throw std::invalid_argument("bad event name \"" + name + "\"");
        events.emplace_back(name, std::string(item.substr(colon + 1)));
        inner.remove_prefix(close + 1);
        if (inner.starts_with(",")) {
            inner.remove_prefix(1);
            if (inner.empty()) throw std::invalid_argument("event list ends with a comma");
        } else if (!inner.empty()) {
            throw std::invalid_argument("events must be separated by commas");
        }
    }
    return events;
}

std::size_t ConversationEngine::StoreEvents(const std::string& user, const std::string& bot,
                                            const std::string& wireText) {
    // The whole list is parsed before anything is stored, so one malformed event refuses the
    // entire post.
    const auto events = ParseEventList(wireText);
    store.Await(store.AddEvents(user, bot, wireText, events));
    return events.size();
}

}  // namespace lumi::server

#include "ConversationEngine.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "InputText.h"

namespace lumi::server {
namespace {

constexpr std::size_t kMaxValueBytes = 256;
constexpr std::size_t kMaxVariables = 64;          // in one message
constexpr std::size_t kMaxUserVariables = 128;     // kept for one user

bool IsName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

ConversationEngine::ConversationEngine(RuleBook rules, ConversationStore& store, std::optional<std::uint32_t> seed,
                                       LogFunction log)
    : rules(std::move(rules)), store(store), log(std::move(log)), random(seed ? *seed : std::random_device{}()) {}

std::string ConversationEngine::Reply(const std::string& user, const std::string& bot, const std::string& message) {
  const bool empty = InputText::Words(message).empty();
  return Turn(user, bot, empty ? RulePattern::Special::Empty : RulePattern::Special::None, message, true);
}

std::string ConversationEngine::Turn(const std::string& user, const std::string& bot, RulePattern::Special special,
                                     const std::string& message, bool isBotMessage) {
  std::lock_guard lock(turnMutex);
  UserState state = store.LoadUser(user, bot);
  const auto words = InputText::Words(message);
  const auto match = rules.Find(state.topic, special, words, state.variables);
  if (!match.rule) return {};  // only feedback may lack a rule; the loader insists on the others
  const Rule& rule = *match.rule;

  const std::string& chosen =
      rule.replies[std::uniform_int_distribution<std::size_t>(0, rule.replies.size() - 1)(random)];
  for (const auto& assignment : rule.assignments) {
    if (assignment.clear) {
      state.variables.erase(assignment.variable);
    } else {
      state.variables[assignment.variable] = InputText::TruncateUtf8(
          RuleBook::Expand(assignment.valueTemplate, match.stars, state.variables), kMaxValueBytes);
    }
  }
  std::string reply = RuleBook::Expand(chosen, match.stars, state.variables);
  if (rule.gemCount > 0 && std::uniform_int_distribution<int>(1, 100)(random) <= rule.gemPercent)
    reply = "GGG: " + std::to_string(rule.gemCount) + " :GGG " + reply;
  if (rule.nextTopic) state.topic = *rule.nextTopic;
  if (isBotMessage) {
    state.lastReply = reply;
    ++state.turns;
  }
  store.SaveUser(user, bot, state);
  return reply;
}

std::string ConversationEngine::HandleRaw(const std::string& user, const std::string& bot, const std::string& data) {
  if (data.starts_with(":log ")) return Feedback(user, bot, data);
  if (data.starts_with("{") && data.find('"') != std::string::npos) {
    // The device's address data, as the lookup service answered it.
    const auto json = nlohmann::json::parse(data, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw std::invalid_argument("address data is not a JSON object");
    store.AddEvents(user, bot, data, {{"address_data", json.dump()}});
    return "ok";
  }
  if (data.starts_with("{")) {
    const auto variables = ParseVariables(data);
    std::lock_guard lock(turnMutex);
    UserState state = store.LoadUser(user, bot);
    for (const auto& [name, value] : variables) state.variables[name] = value;
    // Names come from outside, so their number is bounded per user.
    if (state.variables.size() > kMaxUserVariables) throw std::invalid_argument("too many variables for this user");
    store.SaveUser(user, bot, state);
    return "ok";
  }
  return Reply(user, bot, data);
}

std::string ConversationEngine::Feedback(const std::string& user, const std::string& bot, const std::string& line) {
  // ":log " + device id + " GOODFB" or " BADFB".
  const std::string rest = line.substr(5);
  const std::size_t blank = rest.rfind(' ');
  if (blank == std::string::npos || blank == 0) throw std::invalid_argument("feedback line needs an id and a kind");
  const std::string subject = rest.substr(0, blank);
  const std::string kind = rest.substr(blank + 1);
  if (kind != "GOODFB" && kind != "BADFB") throw std::invalid_argument("feedback kind must be GOODFB or BADFB");
  const UserState state = store.LoadUser(user, bot);
  store.AddFeedback(user, bot, subject, kind, state.lastReply);
  if (log) log("Feedback " + kind + " from " + user);
  return Turn(user, bot, kind == "GOODFB" ? RulePattern::Special::GoodFeedback : RulePattern::Special::BadFeedback,
              "", false);
}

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
    pos = end + 2;
  }
  return variables;
}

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
  const auto events = ParseEventList(wireText);
  store.AddEvents(user, bot, wireText, events);
  return events.size();
}

}  // namespace lumi::server

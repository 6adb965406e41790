#include "ConversationServer.h"

#include <httplib.h>

#include <chrono>
#include <iostream>
#include <map>
#include <stdexcept>

#include "ConversationEngine.h"
#include "ConversationStore.h"
#include "InputText.h"
#include "RawListener.h"
#include "RuleBook.h"

namespace lumi::server {
namespace {

constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr std::size_t kMaxUserBytes = 256;
constexpr std::size_t kMaxBotBytes = 64;
constexpr std::size_t kMaxMessageBytes = 8 * 1024;
constexpr auto kStartTimeout = std::chrono::seconds(5);

// A request the server refuses, with the status and the text it answers.
struct Refusal {
  int status;
  std::string text;
};

// "a=1&b=2" into fields; a repeated field, a broken escape or non-text is refused.
std::map<std::string, std::string> ParseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t end = body.find('&', pos);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(pos, end - pos);
    pos = end + 1;
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    std::string name, value;
    if (!InputText::PercentDecode(pair.substr(0, eq), name) ||
        !InputText::PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), value))
      throw Refusal{400, "broken %-escape in the form"};
    if (!fields.emplace(name, value).second) throw Refusal{400, "field \"" + name + "\" given twice"};
  }
  return fields;
}

std::string CheckedField(const std::map<std::string, std::string>& fields, const std::string& name,
                         std::size_t maxBytes, bool mayBeEmpty) {
  const auto it = fields.find(name);
  if (it == fields.end()) throw Refusal{400, "missing field \"" + name + "\""};
  const std::string& value = it->second;
  if (value.size() > maxBytes)
    throw Refusal{413, "field \"" + name + "\" is longer than " + std::to_string(maxBytes) + " bytes"};
  if (!InputText::IsValidUtf8(value)) throw Refusal{400, "field \"" + name + "\" is not UTF-8"};
  if (InputText::HasControlCharacters(value)) throw Refusal{400, "field \"" + name + "\" holds control characters"};
  if (!mayBeEmpty && value.empty()) throw Refusal{400, "field \"" + name + "\" is empty"};
  return value;
}

void RequireForm(const httplib::Request& request) {
  if (!request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
    throw Refusal{415, "expected application/x-www-form-urlencoded"};
}

}  // namespace

ConversationServer::ConversationServer(ServerOptions options) : options(std::move(options)) {
  RuleBook rules = RuleBook::LoadDirectory(this->options.rulesDir);
  store = std::make_unique<ConversationStore>(this->options.dbPath);
  engine = std::make_unique<ConversationEngine>(std::move(rules), *store, this->options.seed,
                                                [this](std::string_view line) { Log(line); }, this->options.clock);
}

ConversationServer::~ConversationServer() { Stop(); }

void ConversationServer::Log(std::string_view line) const {
  if (options.log) {
    options.log(line);
  } else {
    std::cerr << line << '\n';
  }
}

void ConversationServer::Start() {
  if (running) return;
  raw = std::make_unique<RawListener>(
      [this](const std::string& user, const std::string& bot, const std::string& data) {
        return engine->HandleRaw(user, bot, data);
      },
      [this](std::string_view line) { Log(line); }, RawListener::Limits{});
  raw->Start(options.rawHost, options.rawPort);

  http = std::make_unique<httplib::Server>();
  SetUpRoutes();
  const int port = options.httpPort == 0 ? http->bind_to_any_port(options.httpHost)
                                         : (http->bind_to_port(options.httpHost, options.httpPort) ? options.httpPort : -1);
  if (port < 0) {
    raw->Stop();
    raw.reset();
    http.reset();
    throw std::runtime_error("cannot bind HTTP " + options.httpHost + ":" + std::to_string(options.httpPort));
  }
  httpPort = port;
  httpThread = std::thread([this] { http->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // cpp-httplib offers no ready signal; is_running turns true once it accepts.
  while (!http->is_running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      http->stop();
      httpThread.join();
      raw->Stop();
      throw std::runtime_error("HTTP listener did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  running = true;
  Log("Conversation server on " + BaseUrl() + " and raw port " + std::to_string(RawPort()));
}

void ConversationServer::Stop() {
  if (!running) return;
  running = false;
  http->stop();
  if (httpThread.joinable()) httpThread.join();
  raw->Stop();
}

int ConversationServer::RawPort() const { return raw ? raw->Port() : 0; }

std::string ConversationServer::BaseUrl() const {
  return "http://" + options.httpHost + ":" + std::to_string(httpPort) + "/";
}

void ConversationServer::SetUpRoutes() {
  http->set_tcp_nodelay(true);
  http->set_payload_max_length(kMaxBodyBytes);
  http->set_read_timeout(std::chrono::seconds(5));
  http->set_write_timeout(std::chrono::seconds(5));
  http->set_keep_alive_timeout(5);
  http->set_keep_alive_max_count(1000);

  // Every handler answers plain text; refusals carry their reason.
  auto guarded = [this](auto body) {
    return [this, body](const httplib::Request& request, httplib::Response& response) {
      try {
        response.set_content(body(request), "text/plain; charset=utf-8");
      } catch (const Refusal& refusal) {
        response.status = refusal.status;
        response.set_content(refusal.text + "\n", "text/plain; charset=utf-8");
      } catch (const std::invalid_argument& error) {
        response.status = 400;
        response.set_content(std::string(error.what()) + "\n", "text/plain; charset=utf-8");
      } catch (const std::exception& error) {
        Log(std::string("Request failed: ") + error.what());
        response.status = 500;
        response.set_content("the server could not answer\n", "text/plain; charset=utf-8");
      }
    };
  };

  // The availability probe is a HEAD of the base address; cpp-httplib routes HEAD to GET handlers.
  http->Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("Lumi conversation server\n", "text/plain; charset=utf-8");
  });

  http->Post("/ui.php", guarded([this](const httplib::Request& request) {
    RequireForm(request);
    const auto fields = ParseForm(request.body);
    const std::string user = CheckedField(fields, "user", kMaxUserBytes, false);
    const std::string bot = CheckedField(fields, "send", kMaxBotBytes, false);
    const std::string message = CheckedField(fields, "message", kMaxMessageBytes, true);
    return engine->Reply(user, bot, message);
  }));

  // The client writes the event list unescaped as the last field, so it runs to the body's end.
  http->Post("/event.php", guarded([this](const httplib::Request& request) {
    RequireForm(request);
    const std::string_view body = request.body;
    std::size_t at = body.starts_with("event=") ? 0 : body.find("&event=");
    if (at == std::string_view::npos) throw Refusal{400, "missing field \"event\""};
    const std::size_t valueAt = body.find('=', at) + 1;
    const auto fields = ParseForm(body.substr(0, at));
    const std::string user = CheckedField(fields, "user", kMaxUserBytes, false);
    const std::string bot = CheckedField(fields, "bot", kMaxBotBytes, false);
    std::string events(body.substr(valueAt));
    if (events.starts_with("%5B") || events.starts_with("%5b")) {
      std::string decoded;
      if (!InputText::PercentDecode(events, decoded)) throw Refusal{400, "broken %-escape in the event list"};
      events = decoded;
    }
    if (!InputText::IsValidUtf8(events) || InputText::HasControlCharacters(events))
      throw Refusal{400, "event list must be text without control characters"};
    const std::size_t count = engine->StoreEvents(user, bot, events);
    return "stored " + std::to_string(count) + " events";
  }));
}

}  // namespace lumi::server

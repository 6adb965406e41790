/*
 * Answers chat over HTTP and raw TCP, with an optional push channel and sign-in provider beside
 * them. The constructor builds the long-lived parts (rules, store, engine, push service, sign-in),
 * and Start puts the listeners in front of them. An HTTP request first meets QuickAnswer, which
 * settles it at once or leaves it to Handle. Handle sends sign-in paths to the provider, chat to
 * ChatTurn and the rest to EventPost, and turns what they throw into a status. A chat reply is
 * held back until the store reports its batch durable, while raw TCP lines go straight to the
 * engine.
 */
#include "ConversationServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <map>
#include <stdexcept>

#include "AdminToken.h"
#include "ConversationEngine.h"
#include "ConversationStore.h"
#include "HttpListener.h"
#include "InputText.h"
#include "OAuthProvider.h"
#include "PushListener.h"
#include "PushService.h"
#include "RawListener.h"
#include "RuleBook.h"
#include "SqlitePushStore.h"

namespace lumi::server {
namespace {

// Limits the body as sent, while the field limits below count decoded bytes. A full message of
// 8192 bytes with every byte escaped takes 3 * 8192 = 24576 bytes, so it still fits.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
constexpr std::size_t kMaxUserBytes = 256;
constexpr std::size_t kMaxBotBytes = 64;
constexpr std::size_t kMaxMessageBytes = 8 * 1024;
constexpr std::size_t kRidLength = 16;

// A request the server refuses, with the status and the text it answers.
struct Refusal {
    // Not derived from std::exception, so Handle needs a catch of its own for it; there the text
    // gets its closing newline.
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
        // Stray separators are harmless: "a=1&&b=2" and a trailing "&" give no field.
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        std::string name, value;
        // Without "=", eq is npos and substr(0, eq) takes the whole pair, so "a" becomes field "a"
        // with an empty value.
        if (!InputText::PercentDecode(pair.substr(0, eq), name) ||
            !InputText::PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), value))
            throw Refusal{400, "broken %-escape in the form"};
        // Names are compared after decoding, so writing one with escapes does not get a second
        // copy past this check.
        if (!fields.emplace(name, value).second) throw Refusal{400, "field \"" + name + "\" given twice"};
    }
    return fields;
}

// Returns a field only once it has passed every check. Sizes are bytes after decoding, not
// characters: a bot name of 64 bytes passes and one of 65 is refused with 413. A missing field is
// refused even when mayBeEmpty is set, which only allows a field that is present with no value.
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

// Matches the start only, so a parameter after the type, such as "; charset=UTF-8", is accepted.
void RequireForm(const HttpListener::Request& request) {
    if (!request.contentType.starts_with("application/x-www-form-urlencoded"))
        throw Refusal{415, "expected application/x-www-form-urlencoded"};
}

}  // namespace

// The parameter hides the member of the same name and has been moved from, so the body must read
// this->options. Rules load first: if they fail, no database has been opened yet.
ConversationServer::ConversationServer(ServerOptions options) : options(std::move(options)) {
    RuleBook rules = RuleBook::LoadDirectory(this->options.rulesDir);
    store = std::make_unique<ConversationStore>(this->options.dbPath);
    engine = std::make_unique<ConversationEngine>(
        std::move(rules), *store, this->options.seed, [this](std::string_view line) { Log(line); },
        this->options.clock);
    // A negative port turns push off; Start then skips its listener because pushService stays
    // null.
    if (this->options.pushPort >= 0) {
        const std::string& file = this->options.pushDbPath;
        const std::string& db = this->options.dbPath;
        // Without a path of its own, push data goes beside the main database: "chat.db" gives
        // "chat.db-push". ":memory:" is passed on unchanged, since with a suffix it would name a
        // file on disk.
        pushStore = std::make_unique<SqlitePushStore>(!file.empty() ? file : db == ":memory:" ? db : db + "-push");
        pushService = std::make_unique<PushService>(*pushStore);
    }
    // The address is passed as a callback because the HTTP port is not known until Start has bound
    // it.
    if (!this->options.socialDbPath.empty())
        social = std::make_unique<OAuthProvider>(
            OAuthProvider::Options{this->options.socialDbPath, this->options.tokenLifetime, this->options.clock,
                                   [this] { return BaseUrl(); }});
}

ConversationServer::~ConversationServer() { Stop(); }

// Workers and listeners log through this too, so options.log must cope with calls from several
// threads.
void ConversationServer::Log(std::string_view line) const {
    if (options.log) {
        options.log(line);
    } else {
        std::cerr << line << '\n';
    }
}

void ConversationServer::Start() {
    if (running) return;
    raw = std::make_unique<RawListener>([this](const std::string& user, const std::string& bot,
                                               const std::string& data) { return engine->HandleRaw(user, bot, data); },
                                        [this](std::string_view line) { Log(line); }, RawListener::Limits{});
    raw->Start(options.rawHost, options.rawPort);

    HttpListener::Limits limits;
    limits.maxBodyBytes = kMaxBodyBytes;
    limits.bodyLimitFor = [](std::string_view path) { return OAuthProvider::BodyLimit(path); };
    http = std::make_unique<HttpListener>(
        [](const HttpListener::Request& request) { return QuickAnswer(request); },
        HttpListener::DeferredHandler([this](const HttpListener::Request& request, HttpListener::Reply respond) {
            Handle(request, std::move(respond));
        }),
        [this](std::string_view line) { Log(line); }, limits);
    // A chat turn on a store that keeps its users in memory waits on nothing: it runs on its
    // connection's loop, which spares it two thread hand-offs (its answer still waits for the
    // commit, without holding the loop). Elsewhere a turn may wait on the database's network.
    if (store->TurnsWaitOnNothing())
        http->RunOnLoop([](const HttpListener::Request& request) { return request.path == "/ui.php"; });
    try {
        http->Start(options.httpHost, options.httpPort);
    } catch (...) {
        // The raw listener is already serving here, and Stop would do nothing while running is
        // false, so it is taken down by hand.
        raw->Stop();
        raw.reset();
        http.reset();
        throw;
    }
    // BaseUrl reads this value, so it must be set before the address is logged or handed out.
    httpPort = http->Port();
    if (pushService) {
        try {
            PushListener::Config config;
            config.maxConnections = options.maxPushConnections;
            // Read inside the try, so a token file that cannot be read also brings down the two
            // listeners already started.
            if (!options.adminTokenFile.empty()) config.adminToken = AdminToken::Read(options.adminTokenFile);
            push = std::make_unique<PushListener>(*pushService, config, [this](std::string_view line) { Log(line); });
            push->Start(options.pushHost, options.pushPort);
        } catch (...) {
            http->Stop();
            raw->Stop();
            push.reset();
            throw;
        }
    }
    // Set only once every wanted listener is up; until then the catch blocks above do the cleaning
    // up.
    running = true;
    Log("Conversation server on " + BaseUrl() + " and raw port " + std::to_string(RawPort()) +
        (push ? " push " + PushUrl() : std::string()));
}

// The listeners are stopped but not destroyed, so the port getters still have an object to ask
// afterwards. The next Start replaces them.
void ConversationServer::Stop() {
    if (!running) return;
    running = false;
    if (push) push->Stop();
    http->Stop();
    raw->Stop();
}

std::string ConversationServer::PushUrl() const {
    return push ? "http://" + options.pushHost + ":" + std::to_string(push->Port()) + "/" : std::string();
}

int ConversationServer::PushPort() const { return push ? push->Port() : 0; }

std::uint64_t ConversationServer::StoreCommits() const { return store->Commits(); }

int ConversationServer::RawPort() const { return raw ? raw->Port() : 0; }

std::string ConversationServer::BaseUrl() const {
    // Before the first successful HTTP bind the port is 0, and the address ends in ":0/".
    return "http://" + options.httpHost + ":" + std::to_string(httpPort) + "/";
}

// An empty optional means the request needs Handle. It is static and uses no server state, so it
// can decide from method and path alone.
std::optional<HttpListener::Answer> ConversationServer::QuickAnswer(const HttpListener::Request& request) {
    // The availability probe is a HEAD of the base address; the listener leaves out the body.
    if (request.path == "/" && (request.method == "GET" || request.method == "HEAD"))
        return HttpListener::Answer{200, "Lumi conversation server\n"};
    if (request.method == "POST" && (request.path == "/ui.php" || request.path == "/event.php")) return std::nullopt;
    // Passed on for any method and even when sign-in is off; Handle then answers 404 with a
    // reason.
    if (OAuthProvider::Serves(request.path)) return std::nullopt;
    return HttpListener::Answer{404, ""};
}

void ConversationServer::Handle(const HttpListener::Request& request, HttpListener::Reply respond) {
    // Refusals carry their reason as plain text.
    if (OAuthProvider::Serves(request.path)) {
        respond(social ? social->Handle(request) : HttpListener::Answer{404, "sign-in is not served here\n"});
        return;
    }
    try {
        // Everything but "/ui.php" counts as an event post here: QuickAnswer has already turned
        // away unknown paths, and a direct caller must do the same.
        if (request.path != "/ui.php") {
            respond({200, EventPost(request)});
            return;
        }
        ConversationEngine::Started turn = ChatTurn(request);
        // The callback may run right here, if the batch has already ended or this thread commits
        // it, or later on a store thread. respond is copied, not moved, because the catch blocks
        // below still need it. If the batch fails the client gets 500 instead of the reply, so it
        // never sees an answer whose turn was not kept.
        store->WhenDurable(turn.ticket, [this, respond, reply = std::move(turn.reply)](const std::string& error) {
            if (error.empty()) {
                respond({200, reply});
            } else {
                Log("Request failed: " + error);
                respond({500, "the server could not answer\n"});
            }
        });
    } catch (const Refusal& refusal) {
        respond({refusal.status, refusal.text + "\n"});
    } catch (const std::invalid_argument& error) {
        // Must come before the std::exception handler, which would catch it too and answer 500.
        // This text reaches the client, while the reason for a 500 goes only to the log.
        respond({400, std::string(error.what()) + "\n"});
    } catch (const std::exception& error) {
        Log(std::string("Request failed: ") + error.what());
        respond({500, "the server could not answer\n"});
    }
}

ConversationEngine::Started ConversationServer::ChatTurn(const HttpListener::Request& request) {
    RequireForm(request);
    const auto fields = ParseForm(request.body);
    const std::string user = CheckedField(fields, "user", kMaxUserBytes, false);
    const std::string bot = CheckedField(fields, "send", kMaxBotBytes, false);
    // The message may be empty, but must be present.
    const std::string message = CheckedField(fields, "message", kMaxMessageBytes, true);
    // The app's id for one message, the same on each re-post of it.
    std::string rid;
    // Optional: without it the engine gets an empty rid. CheckedField is not needed, as 16 hex
    // digits of either case already rule out bad text and wrong lengths.
    if (fields.contains("rid")) {
        rid = fields.at("rid");
        if (rid.size() != kRidLength ||
            !std::all_of(rid.begin(), rid.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            throw Refusal{400, "field \"rid\" must be " + std::to_string(kRidLength) + " hex digits"};
    }
    return engine->StartReply(user, bot, message, rid);
}

// The client writes the event list unescaped as the last field, so it runs to the body's end.
std::string ConversationServer::EventPost(const HttpListener::Request& request) {
    RequireForm(request);
    const std::string_view body = request.body;
    // In "user=ann&bot=eva&event=[a&b]" the marker is at 16 and its "=" at 22, so the value starts
    // at 23 and keeps its own "&". Only the 16 bytes before the marker are parsed as a form, so
    // user and bot must come before the event list; with "event=" first, that part is empty and
    // user is reported missing.
    std::size_t at = body.starts_with("event=") ? 0 : body.find("&event=");
    if (at == std::string_view::npos) throw Refusal{400, "missing field \"event\""};
    const std::size_t valueAt = body.find('=', at) + 1;
    const auto fields = ParseForm(body.substr(0, at));
    const std::string user = CheckedField(fields, "user", kMaxUserBytes, false);
    const std::string bot = CheckedField(fields, "bot", kMaxBotBytes, false);
    std::string events(body.substr(valueAt));
    // Only a list whose opening "[" is itself escaped is decoded. In an unescaped list a "%" is
    // plain text, and decoding it could alter or refuse the list.
    if (events.starts_with("%5B") || events.starts_with("%5b")) {
        std::string decoded;
        if (!InputText::PercentDecode(events, decoded)) throw Refusal{400, "broken %-escape in the event list"};
        events = decoded;
    }
    // Checked after decoding, so control characters written as escapes are caught as well.
    if (!InputText::IsValidUtf8(events) || InputText::HasControlCharacters(events))
        throw Refusal{400, "event list must be text without control characters"};
    const std::size_t count = engine->StoreEvents(user, bot, events);
    return "stored " + std::to_string(count) + " events";
}

}  // namespace lumi::server

/*
 * Turns HTTP requests into calls on the push service and its results into JSON answers. The
 * constructor wires two callbacks into the listener: the first answers paths that belong to
 * neither the app nor the admin interface, the second passes the rest to Handle. Handle reads the
 * body through small helpers that throw BadRequest, which it turns into a 400. A poll goes through
 * Update and then Wait, which may keep the reply until later; Stop therefore closes the service
 * before the listener.
 */
#include "PushListener.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "AdminApi.h"
#include "PushService.h"

namespace lumi::server {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxBodyBytes = 16 * 1024;
// Bounds "ack" and "seen" alike. With the service's default of 100 pending notifications an app
// can name every one; a list of 201 is refused whole with a 400.
constexpr std::size_t kMaxAcks = 200;

HttpListener::Answer Json(int status, const json& value) {
    return {status, value.dump() + "\n", "application/json"};
}

// Not derived from std::exception, so Handle catches it on its own; the reason goes to the client
// word for word.
struct BadRequest {
    std::string reason;
};

// An empty body counts as {}, so an app can register without tags. Parsing runs with exceptions
// off and returns a discarded value for broken JSON, which ends in the same 400 as a list or a
// number.
json Body(const HttpListener::Request& request) {
    json body = json::parse(request.body.empty() ? std::string("{}") : request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) throw BadRequest{"the body is not a JSON object"};
    return body;
}

PushService::Tags TagsOf(const json& body) {
    PushService::Tags tags;
    const auto found = body.find("tags");
    if (found == body.end()) return tags;
    if (!found->is_object()) throw BadRequest{"\"tags\" must be an object of texts"};
    for (const auto& [key, value] : found->items()) {
        if (!value.is_string()) throw BadRequest{"tag \"" + key + "\" must be text"};
        tags[key] = value.get<std::string>();
    }
    return tags;
}

std::vector<std::string> IdsOf(const json& body, const char* key) {
    std::vector<std::string> ids;
    const auto found = body.find(key);
    if (found == body.end()) return ids;
    const std::string wrong = std::string("\"") + key + "\" must be a list of ids";
    if (!found->is_array() || found->size() > kMaxAcks) throw BadRequest{wrong};
    for (const json& id : *found) {
        if (!id.is_string()) throw BadRequest{wrong};
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

std::string TextOf(const json& body, const char* key) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string()) throw BadRequest{std::string("\"") + key + "\" must be text"};
    return found->get<std::string>();
}

}  // namespace

PushListener::PushListener(PushService& service, Config config, HttpListener::LogFunction log)
    : service(service), admin(std::make_unique<AdminApi>(service, config.adminToken)) {
    HttpListener::Limits limits;
    limits.maxBodyBytes = kMaxBodyBytes;
    limits.maxConnections = config.maxConnections;
    // A held poll answers within 25 s; the app polls again at once, so a quiet connection is
    // given a little longer than that before it is closed.
    limits.idleTime = std::chrono::seconds(40);
    // Polls are small and mostly wait: two loops carry thousands, and wake less often than one
    // per core would; the workers only write tags, registrations and pushes.
    limits.loops = 2;
    limits.workers = 2;
    limits.readChunk = 1024;
    limits.maxQueued = config.maxConnections;
    limits.backlog = 8192;
    http = std::make_unique<HttpListener>(
        [](const HttpListener::Request& request) -> std::optional<HttpListener::Answer> {
            if (request.path.starts_with("/push/") || AdminApi::Handles(request.path)) return std::nullopt;
            if (request.path == "/" && (request.method == "GET" || request.method == "HEAD"))
                return HttpListener::Answer{200, "Lumi push service\n"};
            return HttpListener::Answer{404, "{\"error\":\"no such address\"}\n", "application/json"};
        },
        [this](const HttpListener::Request& request, HttpListener::Reply reply) { Handle(request, std::move(reply)); },
        std::move(log), limits);
    // A poll touches only memory (its acknowledgements reach the store later): it is answered,
    // or held, on its connection's loop.
    http->RunOnLoop([](const HttpListener::Request& request) { return request.path == "/push/poll"; });
}

// The service must outlive this object, since Stop still calls it here. After an earlier Stop,
// service.Close() returns at once.
PushListener::~PushListener() { Stop(); }

void PushListener::Start(const std::string& host, int port) { http->Start(host, port); }

void PushListener::Stop() {
    // Held polls are answered before the loops go, so none waits on a listener that is gone.
    service.Close();
    http->Stop();
}

int PushListener::Port() const { return http->Port(); }

void PushListener::Handle(const HttpListener::Request& request, HttpListener::Reply reply) {
    if (AdminApi::Handles(request.path)) return reply(admin->Handle(request));
    try {
        if (request.method != "POST") return reply(Json(405, {{"error", "use POST"}}));
        const json body = Body(request);
        if (request.path == "/push/register") {
            const auto made = service.Register(TagsOf(body));
            return reply(Json(200, {{"id", made.id}, {"secret", made.secret}}));
        }
        const bool wait = request.path == "/push/poll";
        if (!wait && request.path != "/push/update") return reply(Json(404, {{"error", "no such address"}}));
        const PushService::Credentials who{TextOf(body, "id"), TextOf(body, "secret")};
        // Saving tags writes to the store, and polls run on the connection's loop, which must not
        // wait for that.
        if (wait && body.contains("tags")) return reply(Json(400, {{"error", "tags go with /push/update"}}));
        if (!service.Update(who, IdsOf(body, "ack"), TagsOf(body)))
            return reply(Json(401, {{"error", "unknown installation or wrong secret"}}));
        if (!wait) return reply(Json(200, {{"ok", true}}));
        // The callback owns a copy of the reply because it can run long after Handle has returned,
        // on the thread of a push or of the service's timer.
        service.Wait(who.id, IdsOf(body, "seen"), [reply](std::string delivery) {
            reply(HttpListener::Answer{200, std::move(delivery) + "\n", "application/json"});
        });
    } catch (const BadRequest& bad) {
        reply(Json(400, {{"error", bad.reason}}));
    } catch (const std::invalid_argument& bad) {
        // CheckTags throws this for tags out of bounds. It derives from std::exception, so this
        // handler has to stand before the general one to give 400 and not 500.
        reply(Json(400, {{"error", bad.what()}}));
    } catch (const std::exception& error) {
        reply(Json(500, {{"error", std::string("the push service failed: ") + error.what()}}));
    }
}

}  // namespace lumi::server

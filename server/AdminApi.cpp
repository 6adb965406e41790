/*
 * Answers the operators' HTTP requests with JSON. Handle checks that a token is configured, then
 * the caller's token, and only then looks at path and method, so an unauthorised caller gets the
 * same answer for every address. Push and Show turn the request into a PushService call and its
 * result into a status and body; nothing is kept between requests.
 */
#include "AdminApi.h"

#include <nlohmann/json.hpp>

#include "PushService.h"

namespace lumi::server {
namespace {

using json = nlohmann::json;

HttpListener::Answer Json(int status, const json& value) {
    return {status, value.dump() + "\n", "application/json"};
}
HttpListener::Answer Error(int status, const std::string& reason) { return Json(status, {{"error", reason}}); }

}  // namespace

AdminApi::AdminApi(PushService& service, std::string token) : service(service), token(std::move(token)) {}

// Needs a non-empty token, since the loop takes a remainder by its size; Handle refuses the empty
// one first. A header with the scheme but nothing after it is refused by the size test.
bool AdminApi::Authorized(const std::string& header) const {
    static constexpr std::string_view kScheme = "Bearer ";
    if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) return false;
    const std::string_view given = std::string_view(header).substr(kScheme.size());
    // Equal time wherever the texts differ.
    unsigned char differ = given.size() != token.size();
    // The remainder keeps the index in range when the given text is longer: against a 3-character
    // token, given[4] meets token[1]. Bits in differ are only ever set, so the unequal length
    // noted at the start still refuses it.
    for (std::size_t i = 0; i < given.size(); ++i)
        differ |= static_cast<unsigned char>(given[i] ^ token[i % token.size()]);
    return differ == 0;
}

HttpListener::Answer AdminApi::Handle(const HttpListener::Request& request) {
    if (token.empty()) return Error(403, "the admin interface is closed: no admin token is configured");
    if (!Authorized(request.authorization)) return Error(401, "a missing or wrong admin token");
    static constexpr std::string_view kInstallations = "/admin/installations/";
    if (request.path == "/admin/push") {
        if (request.method != "POST") return Error(405, "POST /admin/push");
        return Push(request.body);
    }
    // The size test sends a path with no id after the last slash on to the 404.
    if (request.path.starts_with(kInstallations) && request.path.size() > kInstallations.size()) {
        if (request.method != "GET") return Error(405, "GET /admin/installations/ID");
        return Show(request.path.substr(kInstallations.size()));
    }
    return Error(404, "no such admin address");
}

HttpListener::Answer AdminApi::Push(const std::string& body) {
    // With exceptions off, malformed text gives a discarded value, answered as 400.
    const json request = json::parse(body, nullptr, false);
    if (request.is_discarded()) return Error(400, "the body is not JSON");
    if (!request.is_object()) return Error(400, "the body is not a JSON object");
    const auto to = request.find("to");
    if (to == request.end() || !to->is_string() || to->get<std::string>().empty())
        return Error(400, "\"to\" must be an installation id or \"*\"");
    std::string text;
    if (const auto given = request.find("body"); given != request.end()) {
        if (!given->is_string()) return Error(400, "\"body\" must be text");
        text = given->get<std::string>();
    }
    json data = json::object();
    if (const auto given = request.find("data"); given != request.end()) {
        if (!given->is_object()) return Error(400, "\"data\" must be an object");
        // Nested values, booleans and null are refused, so data stays a flat map of texts: {"n":
        // 5, "s": "a"} goes on as {"n": "5", "s": "a"}, while {"n": true} is a 400 and nothing is
        // pushed.
        for (const auto& [key, value] : given->items()) {
            if (value.is_string())
                data[key] = value;
            else if (value.is_number())
                data[key] = value.dump();  // numbers go on as their decimal text: the app reads text
            else
                return Error(400, "data \"" + key + "\" must be text or a number");
        }
    }
    // Reached only after all checks pass. A missing "body" goes on as empty text and missing
    // "data" as {}.
    const auto pushed = service.Push(to->get<std::string>(), text, data.dump());
    if (!pushed) return Error(404, "no installation " + to->get<std::string>());
    return Json(200, {{"id", pushed->id}, {"recipients", pushed->recipients}});
}

HttpListener::Answer AdminApi::Show(const std::string& id) {
    const auto view = service.Installation(id);
    if (!view) return Error(404, "no installation " + id);
    return Json(200, {{"id", id}, {"connected", view->connected}, {"tags", view->tags}, {"pending", view->pending}});
}

}  // namespace lumi::server

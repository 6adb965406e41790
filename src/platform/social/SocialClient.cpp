/*
 * Builds the provider's OAuth and profile requests as plain values and interprets the answers;
 * sending them is left to the caller. A sign-in goes from AuthorizeUrl to CodeExchange, whose
 * answer ReadTokens puts into the session; its access token then serves Profile, Picture and
 * Photo, and Refresh renews it. The readers share one pattern: an unsuccessful answer is explained
 * by Reason, and malformed JSON becomes a fixed error text instead of an exception.
 */
#include "platform/social/SocialClient.h"

#include <nlohmann/json.hpp>

#include "platform/net/HttpClient.h"

namespace lumi::platform {

// Paths are appended without a leading "/", so the base has to end in one. An empty base stays
// empty.
SocialClient::SocialClient(std::string provider) : provider_(std::move(provider)) {
    if (!provider_.empty() && provider_.back() != '/') provider_ += '/';
}

// The redirect address and the verifier behind `challenge` must be kept: the provider compares
// both with what CodeExchange sends later.
std::string SocialClient::AuthorizeUrl(const std::string& redirectUri, const std::string& state,
                                       const std::string& challenge) const {
    return provider_ + "oauth/authorize?" +
           HttpClient::FormEncode({{"response_type", "code"},
                                   {"client_id", kClientId},
                                   {"redirect_uri", redirectUri},
                                   {"scope", kScopes},
                                   {"state", state},
                                   {"code_challenge", challenge},
                                   {"code_challenge_method", "S256"}});
}

HttpRequest SocialClient::Post(const std::string& path, const std::string& body) const {
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = provider_ + path;
    request.body = body;
    request.timeoutMs = kTimeoutMs;
    return request;
}

// The size cap is meant for pictures but holds for Profile as well, since both go through here.
HttpRequest SocialClient::Get(const std::string& path, const std::string& accessToken) const {
    HttpRequest request;
    request.url = provider_ + path;
    request.headers = {{"Authorization", "Bearer " + accessToken}};
    request.timeoutMs = kTimeoutMs;
    request.maxResponseBytes = kMaxPictureBytes;
    return request;
}

// Carries the verifier in place of a client secret; the provider hashes it and compares the result
// with the challenge from AuthorizeUrl.
HttpRequest SocialClient::CodeExchange(const std::string& code, const std::string& verifier,
                                       const std::string& redirectUri) const {
    return Post("oauth/token", HttpClient::FormEncode({{"grant_type", "authorization_code"},
                                                       {"code", code},
                                                       {"client_id", kClientId},
                                                       {"redirect_uri", redirectUri},
                                                       {"code_verifier", verifier}}));
}

HttpRequest SocialClient::Refresh(const std::string& refreshToken) const {
    return Post("oauth/token",
                HttpClient::FormEncode(
                    {{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}, {"client_id", kClientId}}));
}

HttpRequest SocialClient::Revoke(const std::string& token) const {
    return Post("oauth/revoke", HttpClient::FormEncode({{"token", token}, {"client_id", kClientId}}));
}

HttpRequest SocialClient::Picture(const std::string& accessToken) const {
    return Get("me/picture?type=square&height=128&width=128", accessToken);
}

HttpRequest SocialClient::Profile(const std::string& accessToken) const { return Get("me?fields=name", accessToken); }

HttpRequest SocialClient::Photo(const std::string& accessToken, const std::string& png, const std::string& fileName,
                                const std::string& message) const {
    // The same boundary must appear in the body's delimiters and in the content type below. A
    // 5000-byte picture gives "lumi-5000-a7c3e9f1b2d4".
    const std::string boundary = "lumi-" + std::to_string(png.size()) + "-a7c3e9f1b2d4";
    std::string body;
    // The extra 512 bytes leave room for the part headers; a longer message just makes the string
    // grow.
    body.reserve(png.size() + 512);
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"" + fileName +
            "\"\r\nContent-Type: image/png\r\n\r\n";
    body += png;
    // The line break before a delimiter belongs to the delimiter, so it adds nothing to the PNG
    // data. The last delimiter ends in "--", which closes the form.
    body += "\r\n--" + boundary + "\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n" + message;
    body += "\r\n--" + boundary + "--\r\n";
    HttpRequest request = Post("me/photos", std::move(body));
    // Replaces the content type Post leaves in place, which would not describe a multipart body.
    request.contentType = "multipart/form-data; boundary=" + boundary;
    request.headers = {{"Authorization", "Bearer " + accessToken}};
    return request;
}

std::string SocialClient::Reason(const HttpResponse& response) {
    // Without a transport success there is no answer to look into, so this comes before any
    // parsing.
    if (!response.ok) return response.error.empty() ? "the provider could not be reached" : response.error;
    try {
        const auto j = nlohmann::json::parse(response.body);
        // The description is preferred as the more readable text, with the bare error code next. A
        // body that is not JSON, such as an HTML page with status 503, falls through to "the
        // provider answered 503".
        if (j.contains("error_description")) return j["error_description"].get<std::string>();
        if (j.contains("error")) return j["error"].get<std::string>();
    } catch (const std::exception&) {}
    return "the provider answered " + std::to_string(response.status);
}

bool SocialClient::ReadTokens(const HttpResponse& response, std::int64_t now, SocialSession& session,
                              std::string& error) {
    if (!response.Succeeded()) {
        error = Reason(response);
        return false;
    }
    try {
        const auto j = nlohmann::json::parse(response.body);
        const std::string access = j.at("access_token").get<std::string>();
        // Thrown only to reach the catch below, so an empty or non-Bearer token gives the same
        // error as broken JSON.
        if (access.empty() || j.value("token_type", "") != "Bearer") throw std::invalid_argument("token");
        session.accessToken = access;
        // A refresh answer may omit the refresh token or the scope when they are unchanged; the
        // session then keeps its own.
        session.refreshToken = j.value("refresh_token", session.refreshToken);
        // The lifetime is relative, so it is added to `now`, in seconds. Without "expires_in" an
        // hour is assumed: 1000 becomes 4600.
        session.expiresAt = now + j.value("expires_in", std::int64_t{3600});
        session.scope = j.value("scope", session.scope);
        return true;
    } catch (const std::exception&) {
        error = "the provider's token answer is not valid";
        return false;
    }
}

bool SocialClient::ReadProfile(const HttpResponse& response, SocialSession& session, std::string& error) {
    if (!response.Succeeded()) {
        error = Reason(response);
        return false;
    }
    try {
        const auto j = nlohmann::json::parse(response.body);
        // Works on a copy, so a profile that fails halfway leaves the session untouched, while its
        // tokens and picture size carry over on success.
        SocialSession read = session;
        read.userId = j.at("id").get<std::string>();
        read.name = j.at("name").get<std::string>();
        // Cleared first, so an age range from an earlier profile does not survive. An answer with
        // only "min" 21 gives 21 and 0.
        read.minAge = read.maxAge = 0;
        if (j.contains("age_range")) {
            const auto& range = j["age_range"];
            if (range.contains("min")) read.minAge = range["min"].get<int>();
            if (range.contains("max")) read.maxAge = range["max"].get<int>();
        }
        if (read.userId.empty() || read.name.empty()) throw std::invalid_argument("profile");
        session = read;
        return true;
    } catch (const std::exception&) {
        error = "the provider's profile answer is not valid";
        return false;
    }
}

std::optional<std::pair<int, int>> SocialClient::PngSize(std::string_view bytes) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    // A PNG starts with 8 signature bytes, a 4-byte chunk length and the type "IHDR" at 12; width
    // and height follow at 16 and 20, so 24 bytes are the least needed.
    if (bytes.size() < 24 || !bytes.starts_with(kSignature) || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    auto word = [&](std::size_t at) {
        unsigned value = 0;
        // Big-endian: 00 00 00 80 gives 128. The unsigned char cast keeps a byte of 0x80 or more
        // from being sign-extended over the higher bits.
        for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return static_cast<int>(value);
    };
    const int width = word(16), height = word(20);
    // Values from 2^31 up turn negative in the cast to int and are refused here along with zero.
    if (width <= 0 || height <= 0) return std::nullopt;
    return std::make_pair(width, height);
}

std::optional<std::string> SocialClient::PhotoUrl(const HttpResponse& response, std::string& error) {
    if (!response.Succeeded()) {
        error = Reason(response);
        return std::nullopt;
    }
    try {
        const auto j = nlohmann::json::parse(response.body);
        const std::string url = j.at("url").get<std::string>();
        // An empty address falls through to the same error as a missing or non-text one.
        if (!url.empty()) return url;
    } catch (const std::exception&) {}
    error = "the provider's answer has no photo address";
    return std::nullopt;
}

}  // namespace lumi::platform

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/social/SocialSession.h"

namespace lumi::platform {

// The requests the app sends the sign-in provider, and what it reads from their answers.
// Transport is the HTTP service's; nothing here logs, since most of it carries secrets.
class SocialClient {
public:
    static constexpr const char* kClientId = "lumi";
    // Profile and photo posting, asked for together so the user sees one sign-in.
    static constexpr const char* kScopes = "profile photos";
    static constexpr long kTimeoutMs = 10000;
    static constexpr std::size_t kMaxPictureBytes = 2 * 1024 * 1024;

    explicit SocialClient(std::string provider);  // base address, with or without the last "/"
    const std::string& Provider() const { return provider_; }

    std::string AuthorizeUrl(const std::string& redirectUri, const std::string& state,
                             const std::string& challenge) const;
    HttpRequest CodeExchange(const std::string& code, const std::string& verifier,
                             const std::string& redirectUri) const;
    HttpRequest Refresh(const std::string& refreshToken) const;
    HttpRequest Revoke(const std::string& token) const;
    HttpRequest Picture(const std::string& accessToken) const;
    HttpRequest Profile(const std::string& accessToken) const;
    // multipart/form-data: "image" as a PNG file named `fileName`, and "message".
    HttpRequest Photo(const std::string& accessToken, const std::string& png, const std::string& fileName,
                      const std::string& message) const;

    // A token answer into the session's token fields; the reason in `error` otherwise.
    static bool ReadTokens(const HttpResponse& response, std::int64_t now, SocialSession& session, std::string& error);
    // The profile's id, name and age range into the session.
    static bool ReadProfile(const HttpResponse& response, SocialSession& session, std::string& error);
    // A PNG's size from its header; nullopt when the bytes are no PNG.
    static std::optional<std::pair<int, int>> PngSize(std::string_view bytes);
    // The answer's "url" to a posted photo.
    static std::optional<std::string> PhotoUrl(const HttpResponse& response, std::string& error);
    // Why a request failed, for the user: the transport's error or the provider's description.
    static std::string Reason(const HttpResponse& response);

private:
    HttpRequest Post(const std::string& path, const std::string& body) const;
    HttpRequest Get(const std::string& path, const std::string& accessToken) const;

    std::string provider_;
};

}  // namespace lumi::platform

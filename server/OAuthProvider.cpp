/*
 * Runs an OAuth 2 authorization server with accounts of its own, plus the profile and photo
 * endpoints its tokens open. Handle routes each request. Authorize signs a user in and redirects
 * with a one-time code, Token trades that code and its verifier for an access and a refresh token,
 * and Bearer checks the access token before Profile, Picture and Upload do their work. Lasting
 * state sits in the AccountStore, where codes and tokens are filed under their digests. Refusals
 * travel as a thrown Refused, which Handle turns into the answer.
 */
#include "OAuthProvider.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "AccountStore.h"
#include "AvatarPicture.h"
#include "InputText.h"
#include "MultipartForm.h"
#include "PasswordHash.h"
#include "PngHeader.h"

namespace lumi::server {
namespace {

using Answer = HttpListener::Answer;
using Fields = std::map<std::string, std::string>;

constexpr std::string_view kPhotoPrefix = "/photos/";
const std::set<std::string> kKnownScopes = {"profile", "photos"};

// An answer thrown out of a handler's depth.
struct Refused {
    Answer answer;
};

Answer Json(int status, const nlohmann::json& body) { return Answer{status, body.dump(), "application/json"}; }

// Never returns, so code after a failed check may use what was checked, such as an optional grant,
// without an else.
[[noreturn]] void Fail(int status, const std::string& error, const std::string& description) {
    throw Refused{Json(status, {{"error", error}, {"error_description", description}})};
}

// "a=1&b=2" as a browser or the app sends it: "+" is a blank, each name once, each value
// bounded and text.
Fields ParseFields(std::string_view text) {
    Fields fields;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        // Empty pairs are skipped, so "a=1&&b=2" and a trailing "&" are accepted.
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        // A name without "=" gets an empty value.
        std::string rawName(pair.substr(0, eq)), rawValue(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        // Blanks are put in before the escapes are decoded, so an escaped plus, "%2B", comes out
        // as '+'.
        std::replace(rawName.begin(), rawName.end(), '+', ' ');
        std::replace(rawValue.begin(), rawValue.end(), '+', ' ');
        std::string name, value;
        if (!InputText::PercentDecode(rawName, name) || !InputText::PercentDecode(rawValue, value))
            Fail(400, "invalid_request", "broken %-escape");
        // Measured after decoding, so the escapes themselves do not count towards the limit.
        if (value.size() > OAuthProvider::kMaxFieldBytes)
            throw Refused{Answer{413, "field \"" + name + "\" is too long\n"}};
        if (!InputText::IsValidUtf8(value) || InputText::HasControlCharacters(value))
            Fail(400, "invalid_request", "field \"" + name + "\" is not plain text");
        // Refusing a repeated name means no handler has to choose between two values.
        if (!fields.emplace(name, value).second) Fail(400, "invalid_request", "field \"" + name + "\" given twice");
    }
    return fields;
}

std::string Field(const Fields& fields, const std::string& name) {
    const auto it = fields.find(name);
    // An absent field reads as empty, so handlers treat missing and blank alike.
    return it == fields.end() ? std::string() : it->second;
}

// Both kinds of quote are replaced as well, so the result fits inside a quoted attribute as well
// as between tags: a"b becomes a&quot;b.
std::string Html(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned so that bytes from 0x80 up index kHex within 0 to 15 and are valid for
    // isalnum. '&' is 0x26 and becomes "%26"; a blank becomes "%20", never '+'.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Native apps get their answer on a loopback address only: http, one of the loopback hosts,
// an explicit port, no user part or fragment.
bool IsLoopbackRedirect(const std::string& uri) {
    if (!uri.starts_with("http://") || uri.size() > 512) return false;
    // An '@' would turn the text before it into a user part, leaving the real host behind it. A
    // '#' would swallow the query Authorize appends.
    if (uri.find_first_of("#@\\ ") != std::string::npos) return false;
    const std::string rest = uri.substr(7);
    std::string host;
    std::size_t portAt;
    // The IPv6 address has colons of its own, so it is matched whole; its port starts after these
    // six characters.
    if (rest.starts_with("[::1]:")) {
        host = "[::1]";
        portAt = 6;
    } else {
        const std::size_t colon = rest.find(':');
        if (colon == std::string::npos) return false;
        host = rest.substr(0, colon);
        portAt = colon + 1;
    }
    if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") return false;
    const std::size_t portEnd = rest.find_first_of("/?", portAt);
    const std::string port = rest.substr(portAt, portEnd == std::string::npos ? std::string::npos : portEnd - portAt);
    // Five digits at most keep stoi from overflowing; the range check below still refuses 99999.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return false;
    const int number = std::stoi(port);
    return number > 0 && number < 65536;
}

// The set drops repeats and sorts, so Joined gives "photos profile" for "profile photos" and equal
// scopes end up as equal text.
std::set<std::string> Scopes(const std::string& text) {
    std::set<std::string> scopes;
    std::istringstream words(text);
    for (std::string word; words >> word;) scopes.insert(word);
    return scopes;
}

std::string Joined(const std::set<std::string>& scopes) {
    std::string out;
    for (const auto& scope : scopes) out += (out.empty() ? "" : " ") + scope;
    return out;
}

// The length and alphabet that PKCE prescribes for a code verifier.
bool IsVerifier(const std::string& text) {
    return text.size() >= 43 && text.size() <= 128 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
           });
}

// The age range a provider would show: the bracket the age falls in.
std::pair<int, int> AgeRange(int age) {
    // Authorize turns away ages under 13 before calling this. An upper end of 0 means open: 19
    // gives 18 to 20, while 40 gives 21 and no maximum.
    if (age < 18) return {13, 17};
    if (age < 21) return {18, 20};
    return {21, 0};
}

std::string NewAccountId() {
    // Fifteen digits, like the ids social networks hand out; drawn from the CSPRNG's bytes.
    const std::string token = PasswordHash::TokenDigest(PasswordHash::RandomToken());
    // The leading 1 keeps the id from starting with a zero. The loop adds fourteen digits, each
    // from one hex pair of the digest, using its first 28 characters; "ff" is 255 and gives 5.
    std::string id = "1";
    for (std::size_t i = 0; id.size() < 15; ++i)
        id += static_cast<char>('0' + std::stoi(token.substr(i * 2, 2), nullptr, 16) % 10);
    return id;
}

}  // namespace

OAuthProvider::OAuthProvider(Options options)
    : options_(std::move(options)), store_(std::make_unique<AccountStore>(options_.dbPath)) {}

// Defined here, where AccountStore is a complete type, as deleting it through store_ requires.
OAuthProvider::~OAuthProvider() = default;

// Names the same paths that Handle dispatches on, so a new route has to be added in both places.
// Handle itself has no 404 for a path outside this list.
bool OAuthProvider::Serves(std::string_view path) {
    return path == "/oauth/authorize" || path == "/oauth/token" || path == "/oauth/revoke" || path == "/me" ||
           path == "/me/picture" || path == "/me/photos" || path.starts_with(kPhotoPrefix);
}

// 0 leaves the listener's ordinary bound in force. Since the extra room could also be filled by
// the image, Upload checks the image's own size again.
std::size_t OAuthProvider::BodyLimit(std::string_view path) {
    // Room for the multipart framing and the message around the image.
    return path == "/me/photos" ? kMaxUploadBytes + 64 * 1024 : 0;
}

std::int64_t OAuthProvider::Now() const {
    // options_.clock replaces the system clock when set; every expiry here is written and compared
    // through this one function, in whole seconds.
    const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

Answer OAuthProvider::Handle(const HttpListener::Request& request) {
    // Only Refused is caught; other exceptions pass on to the caller.
    try {
        const std::string& path = request.path;
        // HEAD takes the same way as GET and gets the same Answer, body included.
        const bool get = request.method == "GET" || request.method == "HEAD";
        const bool post = request.method == "POST";
        if (path == "/oauth/authorize" && (get || post)) return Authorize(request);
        // Download gets only the path: a photo is fetched by its id, without a bearer token.
        if (path.starts_with(kPhotoPrefix) && get) return Download(path);
        if ((path == "/me" || path == "/me/picture") && get) return path == "/me" ? Profile(request) : Picture(request);
        if (path == "/me/photos" && post) return Upload(request);
        if ((path == "/oauth/token" || path == "/oauth/revoke") && post) {
            // A prefix test, so a charset parameter after the type is accepted.
            if (!request.contentType.starts_with("application/x-www-form-urlencoded"))
                Fail(415, "invalid_request", "expected application/x-www-form-urlencoded");
            const Fields fields = ParseFields(request.body);
            return path == "/oauth/token" ? Token(fields) : Revoke(fields);
        }
        // Reached when a known path is asked with a method it does not take.
        return Answer{405, "method not allowed\n"};
    } catch (const Refused& refused) {
        return refused.answer;
    }
}

Answer OAuthProvider::Authorize(const HttpListener::Request& request) {
    const bool post = request.method == "POST";
    if (post && !request.contentType.starts_with("application/x-www-form-urlencoded"))
        return Answer{415, "expected application/x-www-form-urlencoded\n"};
    // A POST carries the same OAuth values as the first GET, through the form's hidden inputs, so
    // every check below runs again on them.
    const Fields fields = ParseFields(post ? request.body : request.query);
    const std::string clientId = Field(fields, "client_id"), redirect = Field(fields, "redirect_uri");
    const std::string state = Field(fields, "state"), challenge = Field(fields, "code_challenge");
    const std::string scope = Field(fields, "scope");
    // Nothing is sent to an address that is not the app's own.
    if (clientId.empty() || clientId.size() > 64) return Answer{400, "missing or overlong client_id\n"};
    if (!IsLoopbackRedirect(redirect)) return Answer{400, "redirect_uri must be a loopback http address with a port\n"};
    const std::string joiner = redirect.find('?') == std::string::npos ? "?" : "&";
    // Used only once the address has passed IsLoopbackRedirect; from here on, protocol errors go
    // to the app, with its state echoed so it can match the answer to its request.
    auto redirectWith = [&](const std::string& query) {
        return Answer{302, "", "", redirect + joiner + query + "&state=" + Escape(state)};
    };
    if (Field(fields, "response_type") != "code") return redirectWith("error=unsupported_response_type");
    // 43 characters is the length of a SHA-256 digest in unpadded base64url, the form an S256
    // challenge has.
    if (Field(fields, "code_challenge_method") != "S256" || challenge.size() != 43)
        return redirectWith("error=invalid_request&error_description=S256%20code_challenge%20required");
    const std::set<std::string> asked = Scopes(scope);
    // profile is required and one unknown scope refuses the whole request, which lets Profile and
    // Picture skip a scope check of their own.
    if (!asked.contains("profile") ||
        !std::all_of(asked.begin(), asked.end(), [](const std::string& s) { return kKnownScopes.contains(s); }))
        return redirectWith("error=invalid_scope");

    std::string message;
    int status = 200;
    if (post) {
        // Comes before the credentials are looked at, so the form can be cancelled with its fields
        // empty.
        if (Field(fields, "cancel") == "1") return redirectWith("error=access_denied");
        const std::string username = Field(fields, "username"), password = Field(fields, "password");
        std::optional<AccountStore::Account> account;
        if (username.empty() || username.size() > 64 || password.size() < 6 || password.size() > 256) {
            status = 400;
            message = "A user name (up to 64 characters) and a password of 6 to 256 characters are needed.";
        } else if (Field(fields, "create") == "1") {
            const std::string name = InputText::Trim(Field(fields, "name"));
            const std::string ageText = Field(fields, "age");
            int age = 0;
            // The order matters: length and digits are checked before stoi, so it can neither
            // throw nor overflow, and age is assigned only then. An empty field leaves age at 0,
            // meaning not given.
            if (!ageText.empty() && (ageText.size() > 3 || !std::all_of(ageText.begin(), ageText.end(), ::isdigit) ||
                                     (age = std::stoi(ageText)) < 13)) {
                status = 400;
                message = "The age must be a whole number of at least 13.";
            } else if (name.empty() || name.size() > 100) {
                status = 400;
                message = "A name of up to 100 characters is needed.";
            } else {
                AccountStore::Account created{NewAccountId(), username, name, 0, 0};
                // Without an age both ends stay 0, which Profile reads as no age range to show.
                if (age) std::tie(created.minAge, created.maxAge) = AgeRange(age);
                // On false account stays empty, so the page below is shown again with the message.
                if (store_->CreateAccount(created, PasswordHash::Hash(password))) {
                    account = created;
                } else {
                    status = 409;
                    message = "That user name is taken.";
                }
            }
        } else {
            const auto found = store_->FindByUsername(username);
            // The hash is checked even for an unknown name, so the time taken does not tell.
            static const std::string kDummy = PasswordHash::Hash("not a password of anyone");
            const bool ok = PasswordHash::Verify(found ? found->second : kDummy, password);
            // Both are needed: a password that happened to match the dummy hash must not sign in
            // an unknown name.
            if (found && ok) {
                account = found->first;
            } else {
                status = 401;
                message = "Wrong user name or password.";
            }
        }
        if (account) {
            std::set<std::string> granted = asked;
            // A browser leaves an unticked box out of the form, so a missing field means no.
            // Erasing a scope that was not asked for does nothing.
            if (Field(fields, "allow_photos") != "1") granted.erase("photos");
            const std::string code = PasswordHash::RandomToken();
            // The store gets the code's digest, while the plain code goes only into the redirect.
            // The first random token is the grant id that later ties all tokens from this sign-in
            // together, and client, redirect and challenge are kept for Token to compare.
            store_->SaveCode(PasswordHash::TokenDigest(code),
                             {PasswordHash::RandomToken(), account->id, clientId, redirect, challenge, Joined(granted),
                              Now() + kCodeLifetime.count()});
            // The granted scope is sent back because it may be less than the app asked for.
            return redirectWith("code=" + code + "&scope=" + Escape(Joined(granted)));
        }
    }

    // Reached by a GET and by a POST that failed; the latter brings its message and status along.
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in to Lumi</title></head><body>"
        "<h1>Sign in to Lumi</h1>";
    if (!message.empty()) page += "<p role=\"alert\">" + Html(message) + "</p>";
    page += "<form method=\"post\" action=\"/oauth/authorize\">";
    // These carry the app's request over to the POST. Leaving one out would make the checks at the
    // top of Authorize fail, or lose the app's state.
    for (const char* hidden :
         {"response_type", "client_id", "redirect_uri", "state", "code_challenge", "code_challenge_method", "scope"})
        page += "<input type=\"hidden\" name=\"" + std::string(hidden) + "\" value=\"" + Html(Field(fields, hidden)) +
                "\">";
    page +=
        "<p><label>User name <input name=\"username\" required maxlength=\"64\"></label></p>"
        "<p><label>Password <input type=\"password\" name=\"password\" required minlength=\"6\"></label></p>"
        "<p><label><input type=\"checkbox\" name=\"create\" value=\"1\"> New account</label></p>"
        "<p><label>Name (new account) <input name=\"name\" maxlength=\"100\"></label></p>"
        "<p><label>Age (new account, optional) <input name=\"age\" inputmode=\"numeric\"></label></p>";
    if (asked.contains("photos"))
        page +=
            "<p><label><input type=\"checkbox\" name=\"allow_photos\" value=\"1\" checked> Let Lumi post photos "
            "for you</label></p>";
    page +=
        "<p><button type=\"submit\">Sign in</button> <button type=\"submit\" name=\"cancel\" value=\"1\" "
        "formnovalidate>Cancel</button></p></form></body></html>";
    return Answer{status, page, "text/html; charset=utf-8"};
}

Answer OAuthProvider::IssueTokens(const std::string& grantId, const std::string& accountId, const std::string& clientId,
                                  const std::string& scope) {
    const std::string access = PasswordHash::RandomToken(), refresh = PasswordHash::RandomToken();
    // Read once, so both lifetimes count from the same moment.
    const std::int64_t now = Now();
    // Both tokens are filed under the same grant id, so revoking the grant ends the pair. The two
    // empty strings are the redirect and challenge, which matter only for codes.
    store_->SaveToken(PasswordHash::TokenDigest(access), "access",
                      {grantId, accountId, clientId, "", "", scope, now + options_.tokenLifetime.count()});
    store_->SaveToken(PasswordHash::TokenDigest(refresh), "refresh",
                      {grantId, accountId, clientId, "", "", scope,
                       now + std::chrono::duration_cast<std::chrono::seconds>(kRefreshLifetime).count()});
    // The plain tokens appear only in this answer; the store holds their digests. expires_in
    // speaks of the access token alone.
    return Json(200, {{"access_token", access},
                      {"token_type", "Bearer"},
                      {"expires_in", options_.tokenLifetime.count()},
                      {"refresh_token", refresh},
                      {"scope", scope}});
}

Answer OAuthProvider::Token(const Fields& fields) {
    const std::string grantType = Field(fields, "grant_type"), clientId = Field(fields, "client_id");
    if (clientId.empty()) Fail(400, "invalid_client", "client_id is missing");
    if (grantType == "authorization_code") {
        const std::string code = Field(fields, "code"), verifier = Field(fields, "code_verifier");
        if (code.empty()) Fail(400, "invalid_request", "code is missing");
        // Checked before TakeCode, so a request with a malformed verifier leaves the code unspent.
        if (!IsVerifier(verifier))
            Fail(400, "invalid_request", "code_verifier must be 43 to 128 unreserved characters");
        // Taken before any check: a code is spent by its first use, right or wrong.
        const auto grant = store_->TakeCode(PasswordHash::TokenDigest(code));
        // The expiry second itself is already too late: a grant with expires 1000 works at 999 and
        // is refused at 1000.
        if (!grant || grant->expires <= Now()) Fail(400, "invalid_grant", "the code is unknown, used or expired");
        if (grant->clientId != clientId) Fail(400, "invalid_grant", "the code was issued to another client");
        // Compared as exact text, so the app has to repeat the address just as it gave it to
        // Authorize.
        if (grant->redirectUri != Field(fields, "redirect_uri"))
            Fail(400, "invalid_grant", "redirect_uri differs from the authorization's");
        // Only the app that made the challenge knows the verifier behind it, so a code picked up
        // by another program is of no use to it.
        if (PasswordHash::S256(verifier) != grant->challenge)
            Fail(400, "invalid_grant", "code_verifier does not match the challenge");
        return IssueTokens(grant->grantId, grant->accountId, clientId, grant->scope);
    }
    if (grantType == "refresh_token") {
        const std::string digest = PasswordHash::TokenDigest(Field(fields, "refresh_token"));
        // Asking for the "refresh" kind keeps an access token from being used to renew itself.
        const auto grant = store_->FindToken(digest, "refresh");
        if (!grant || grant->expires <= Now() || grant->clientId != clientId)
            Fail(400, "invalid_grant", "the refresh token is unknown, revoked or expired");
        // Each refresh replaces the grant's tokens, so a stolen old refresh token is dead.
        store_->RevokeGrant(grant->grantId);
        // Has to follow the revocation: the new pair carries the same grant id, so revoking
        // afterwards would take it too. Scope and account are carried over unchanged.
        return IssueTokens(grant->grantId, grant->accountId, clientId, grant->scope);
    }
    Fail(400, "unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
}

Answer OAuthProvider::Revoke(const Fields& fields) {
    // Unknown tokens are answered alike, so revocation tells nothing about what exists.
    store_->RevokeGrantOf(PasswordHash::TokenDigest(Field(fields, "token")));
    return Answer{200, ""};
}

// Returns the account id and granted scope, or throws a 401, so handlers call it first and go on
// only with a live token. The "access" kind keeps a refresh token from opening these endpoints.
std::pair<std::string, std::string> OAuthProvider::Bearer(const HttpListener::Request& request) {
    const std::string& header = request.authorization;
    if (!header.starts_with("Bearer ")) Fail(401, "invalid_token", "a bearer token is needed");
    const auto grant = store_->FindToken(PasswordHash::TokenDigest(header.substr(7)), "access");
    if (!grant || grant->expires <= Now()) Fail(401, "invalid_token", "the token is unknown, revoked or expired");
    return {grant->accountId, grant->scope};
}

Answer OAuthProvider::Profile(const HttpListener::Request& request) {
    const auto [accountId, scope] = Bearer(request);
    const auto account = store_->FindById(accountId);
    // Tells a token whose account can no longer be found from a bad token only in the description;
    // the error code is the same.
    if (!account) Fail(401, "invalid_token", "the account is gone");
    // Paths are appended without a slash of their own, so baseUrl has to end with one; the
    // fallback "/" gives "/me/picture".
    const std::string base = options_.baseUrl ? options_.baseUrl() : "/";
    nlohmann::json me = {{"id", account->id},
                         {"name", account->name},
                         {"picture", {{"data", {{"url", base + "me/picture"}, {"width", 128}, {"height", 128}}}}}};
    if (account->minAge) {
        me["age_range"] = {{"min", account->minAge}};
        // Left out for the open bracket: someone of 40 gets only "min": 21.
        if (account->maxAge) me["age_range"]["max"] = account->maxAge;
    }
    return Json(200, me);
}

Answer OAuthProvider::Picture(const HttpListener::Request& request) {
    const auto [accountId, scope] = Bearer(request);
    const auto account = store_->FindById(accountId);
    if (!account) Fail(401, "invalid_token", "the account is gone");
    const Fields query = ParseFields(request.query);
    auto side = [&](const char* name) {
        const std::string text = Field(query, name);
        // The default matches the width and height that Profile announces for the picture.
        if (text.empty()) return 128;
        // Four digits at most, so stoi cannot overflow and values from 0 to 9999 go on to
        // AvatarPicture::Png.
        if (text.size() > 4 || !std::all_of(text.begin(), text.end(), ::isdigit))
            Fail(400, "invalid_request", std::string(name) + " must be a number");
        return std::stoi(text);
    };
    return Answer{200, AvatarPicture::Png(account->id, account->name, side("width"), side("height")), "image/png"};
}

Answer OAuthProvider::Upload(const HttpListener::Request& request) {
    const auto [accountId, scope] = Bearer(request);
    // Token and scope are settled before the body is parsed, so a refused upload costs no parsing.
    if (!Scopes(scope).contains("photos")) Fail(403, "insufficient_scope", "posting photos was not allowed");
    // Declared outside the try because image and message below point into it.
    MultipartForm form;
    try {
        form = MultipartForm::Parse(request.contentType, request.body);
    } catch (const std::invalid_argument& error) {
        // The parser's own text becomes the description, so the app learns which rule the body
        // broke.
        Fail(400, "invalid_request", error.what());
    }
    const MultipartForm::Part* image = form.Find("image");
    const MultipartForm::Part* message = form.Find("message");
    if (!image || image->data.empty()) Fail(400, "invalid_request", "field \"image\" is missing");
    if (image->data.size() > kMaxUploadBytes) Fail(413, "too_large", "the image is larger than 8 MB");
    std::string error;
    if (!PngHeader::Read(image->data, error)) Fail(415, "unsupported_media_type", error);
    // The message is optional, and a missing one is stored as empty text.
    const std::string text = message ? message->data : "";
    // Unlike in ParseFields, control characters are allowed, so a message may have line breaks.
    if (text.size() > kMaxFieldBytes || !InputText::IsValidUtf8(text))
        Fail(400, "invalid_request", "field \"message\" must be UTF-8 of at most 2048 bytes");
    // 32 hex characters, the very shape Download demands; changing the length here means changing
    // it there.
    const std::string id = PasswordHash::TokenDigest(PasswordHash::RandomToken()).substr(0, 32);
    store_->SavePhoto(id, accountId, image->data, text);
    const std::string base = options_.baseUrl ? options_.baseUrl() : "/";
    // The prefix loses its leading slash because base already ends in one: "/" gives "/photos/",
    // then the id and ".png".
    return Json(200, {{"id", id}, {"url", base + std::string(kPhotoPrefix.substr(1)) + id + ".png"}});
}

Answer OAuthProvider::Download(const std::string& path) {
    // Handle has matched the prefix, so the path is long enough for substr.
    std::string id = path.substr(kPhotoPrefix.size());
    if (!id.ends_with(".png")) return Answer{404, "no such photo\n"};
    id.resize(id.size() - 4);
    // The id's shape is checked before the store is asked, and a malformed id gets the same 404 as
    // an unknown one.
    if (id.size() != 32 || !std::all_of(id.begin(), id.end(), ::isxdigit)) return Answer{404, "no such photo\n"};
    const auto png = store_->Photo(id);
    if (!png) return Answer{404, "no such photo\n"};
    return Answer{200, *png, "image/png"};
}

}  // namespace lumi::server

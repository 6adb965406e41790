/*
 * Drives the sign-in and photo endpoints of an in-process server over real HTTP, from the
 * authorize form through the code exchange to calls with a bearer token. The fixture's helpers
 * chain in that order: AuthorizeParams builds the request, SignIn or NewAccountCode posts it and
 * yields a redirect or code, Exchange or Tokens trades the code, and Me and Upload use the access
 * token. Each test has its own folder, databases and clock, and time passes only when the test
 * adds to it, so expiry needs no waiting. Some checks also read the provider's SQLite file
 * directly.
 */
#include <sys/stat.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "AvatarPicture.h"
#include "OAuthProvider.h"
#include "PasswordHash.h"
#include "PngHeader.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

using namespace std::chrono_literals;

// Nothing has to listen on this port: httplib does not follow redirects unless told to, so the 302
// itself comes back and the tests read its Location.
constexpr const char* kRedirect = "http://127.0.0.1:45678/callback";
// PKCE verifiers run from 43 to 128 characters, so 64 is within range.
const std::string kVerifier(64, 'v');

// The embedded server with the sign-in provider, on a clock the test moves.
class SocialProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ServerOptions options;
        options.rulesDir = LUMI_SOURCE_DIR "/resources/server";
        options.dbPath = dir.File("server.sqlite3");
        options.socialDbPath = dir.File("social.sqlite3");
        options.rawPort = 0;
        // The tests rely on this value: it comes back as expires_in, and a step of 601 seconds
        // takes an access token just past it.
        options.tokenLifetime = 600s;
        // The lambda reads the fixture's counter on each call, so a change to `now` takes effect
        // at the server's next look at the time.
        options.clock = [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now.load())); };
        options.log = [](std::string_view) {};
        server = std::make_unique<ConversationServer>(options);
        server->Start();
        client = std::make_unique<httplib::Client>("127.0.0.1", server->HttpPort());
        client->set_read_timeout(10, 0);
    }

    // The challenge is the digest of kVerifier, which is also the default verifier in Exchange, so
    // the two match unless a test passes another. Params is a multimap: emplace adds a second
    // value beside an existing one, so a test that changes a field must erase it first.
    httplib::Params AuthorizeParams(const std::string& scope = "profile photos") const {
        return {{"response_type", "code"},
                {"client_id", "lumi"},
                {"redirect_uri", kRedirect},
                {"state", "xyz"},
                {"code_challenge_method", "S256"},
                {"code_challenge", PasswordHash::S256(kVerifier)},
                {"scope", scope}};
    }

    // Posts the sign-in form; the redirect's Location, or the status when there is none.
    std::string SignIn(httplib::Params form) {
        // The form repeats the authorize parameters beside the user's fields. The result is one
        // string in all cases, so a test can compare it with "401" or search it for "code=".
        auto result = client->Post("/oauth/authorize", form);
        if (!result) return "no answer";
        if (result->status != 302) return std::to_string(result->status);
        return result->get_header_value("Location");
    }

    // Creates the account as well as signing in, so a user name works once per test: a second call
    // with the same name is refused as taken and returns an empty string.
    std::string NewAccountCode(const std::string& user = "ada", bool allowPhotos = true) {
        auto form = AuthorizeParams();
        form.emplace("username", user);
        form.emplace("password", "secret-pass");
        form.emplace("name", "Ada Lovelace");
        form.emplace("create", "1");
        form.emplace("age", "36");
        if (allowPhotos) form.emplace("allow_photos", "1");
        const std::string location = SignIn(form);
        const auto at = location.find("code=");
        if (at == std::string::npos) return "";
        // For "...?code=abc&state=xyz" this skips the five characters of "code=" and stops before
        // the '&', giving "abc". With no '&', npos makes the length so large that substr takes the
        // rest.
        return location.substr(at + 5, location.find('&', at) - at - 5);
    }

    // The defaults make a correct exchange, so a failing case overrides just the argument it is
    // about.
    httplib::Result Exchange(const std::string& code, const std::string& verifier = kVerifier,
                             const std::string& redirect = kRedirect) {
        return client->Post("/oauth/token", httplib::Params{{"grant_type", "authorization_code"},
                                                            {"code", code},
                                                            {"client_id", "lumi"},
                                                            {"redirect_uri", redirect},
                                                            {"code_verifier", verifier}});
    }

    // Uses EXPECT because ASSERT can't return from a function that yields a value. A refusal is
    // therefore recorded while the caller goes on with the error body, or with a null JSON value
    // if there was no answer.
    nlohmann::json Tokens(const std::string& code) {
        auto result = Exchange(code);
        EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no answer");
        return result ? nlohmann::json::parse(result->body) : nlohmann::json{};
    }

    httplib::Result Me(const std::string& token, const std::string& path = "/me") {
        return client->Get(path, {{"Authorization", "Bearer " + token}});
    }

    // The message part has no file name, which makes it an ordinary form field beside the image
    // file.
    httplib::Result Upload(const std::string& token, const std::string& bytes) {
        httplib::MultipartFormDataItems items = {{"image", bytes, "lumi-house.png", "image/png"},
                                                 {"message", "Lumi in her house", "", ""}};
        return client->Post("/me/photos", {{"Authorization", "Bearer " + token}}, items);
    }

    // Members are destroyed in reverse order, so the client and server go before the counter their
    // clock reads and before the folder holding the open databases. Keep the server declared after
    // both.
    TempDir dir;
    // Atomic because the test thread moves it while the server's own threads may be reading it.
    std::atomic<long long> now{1'800'000'000};
    std::unique_ptr<ConversationServer> server;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(SocialProviderTest, AuthorizationCodeWithPkceGivesTokensForProfilePictureAndPhotos) {
    auto page = client->Get("/oauth/authorize", AuthorizeParams(), httplib::Headers{});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("name=\"password\""), std::string::npos);
    EXPECT_NE(page->body.find("value=\"xyz\""), std::string::npos);

    // The form is built in a lambda called on the spot, which adds the account fields to the same
    // parameters the page was opened with.
    const std::string location = SignIn([&] {
        auto form = AuthorizeParams();
        form.emplace("username", "ada");
        form.emplace("password", "secret-pass");
        form.emplace("name", "Ada Lovelace");
        form.emplace("create", "1");
        form.emplace("age", "19");
        form.emplace("allow_photos", "1");
        return form;
    }());
    ASSERT_TRUE(location.starts_with(std::string(kRedirect) + "?code=")) << location;
    EXPECT_NE(location.find("&state=xyz"), std::string::npos);
    // The first '&' in the whole address ends the code. That holds because the redirect has no
    // query of its own and the check above proved that code comes first.
    const std::string code =
        location.substr(location.find("code=") + 5, location.find('&') - location.find("code=") - 5);

    const auto tokens = Tokens(code);
    EXPECT_EQ(tokens["token_type"], "Bearer");
    EXPECT_EQ(tokens["expires_in"], 600);
    // The request asked for "profile photos"; the granted scopes come back in the other order, and
    // this compares the exact text.
    EXPECT_EQ(tokens["scope"], "photos profile");
    const std::string access = tokens["access_token"];

    auto me = Me(access);
    ASSERT_TRUE(me && me->status == 200);
    const auto profile = nlohmann::json::parse(me->body);
    EXPECT_EQ(profile["name"], "Ada Lovelace");
    EXPECT_EQ(profile["id"].get<std::string>().size(), 15u);
    // The age of 19 given at sign-up is reported only as the bracket 18 to 20.
    EXPECT_EQ(profile["age_range"]["min"], 18);
    EXPECT_EQ(profile["age_range"]["max"], 20);

    auto picture = Me(access, "/me/picture?type=square&height=128&width=128");
    ASSERT_TRUE(picture && picture->status == 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    std::string why;
    const auto header = PngHeader::Read(picture->body, why);
    ASSERT_TRUE(header) << why;
    EXPECT_EQ(header->width, 128u);
    EXPECT_EQ(header->height, 128u);

    auto posted = Upload(access, AvatarPicture::Png("x", "L", 64, 32));
    ASSERT_TRUE(posted && posted->status == 200) << (posted ? posted->body : "");
    const auto answer = nlohmann::json::parse(posted->body);
    const std::string url = answer["url"];
    ASSERT_TRUE(url.starts_with(server->BaseUrl() + "photos/")) << url;
    auto fetched = client->Get(url.substr(server->BaseUrl().size() - 1));
    ASSERT_TRUE(fetched && fetched->status == 200);
    // Drawing the picture again with the same arguments must give identical bytes, so this shows
    // the upload was stored unchanged.
    EXPECT_EQ(fetched->body, AvatarPicture::Png("x", "L", 64, 32));

    // A returning user signs in with the same account and is the same id.
    auto again = AuthorizeParams();
    // Without the create field this is a sign-in to the existing account, where a taken name is no
    // error.
    again.emplace("username", "ada");
    again.emplace("password", "secret-pass");
    const std::string second = SignIn(again);
    ASSERT_NE(second.find("code="), std::string::npos) << second;
    const std::string code2 = second.substr(second.find("code=") + 5, second.find('&') - second.find("code=") - 5);
    auto me2 = Me(Tokens(code2)["access_token"]);
    ASSERT_TRUE(me2);
    EXPECT_EQ(nlohmann::json::parse(me2->body)["id"], profile["id"]);
}

TEST_F(SocialProviderTest, CodesAreSingleUseAndBoundToVerifierRedirectAndTime) {
    struct Case {
        const char* name;
        std::function<httplib::Result(const std::string&)> exchange;
    };
    // Each entry receives a fresh, valid code and spoils one thing about its exchange.
    const std::vector<Case> cases = {
        {"wrong verifier", [&](const std::string& c) { return Exchange(c, std::string(64, 'w')); }},
        {"wrong redirect",
         [&](const std::string& c) { return Exchange(c, kVerifier, "http://127.0.0.1:45679/callback"); }},
        {"short verifier", [&](const std::string& c) { return Exchange(c, "short"); }},
        {"expired code",
         [&](const std::string& c) {
             // One second past the lifetime. The clock is never set back, but the code for
             // "reuser" below is issued after the jump and so is still in time.
             now += OAuthProvider::kCodeLifetime.count() + 1;
             return Exchange(c);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new user for each case, because creating the same name twice would give no code.
        const std::string code = NewAccountCode("user" + std::to_string(n++));
        ASSERT_FALSE(code.empty()) << c.name;
        auto result = c.exchange(code);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, 400) << c.name << ": " << result->body;
        EXPECT_EQ(result->body.find("access_token"), std::string::npos) << c.name;
    }
    // A right exchange spends the code; the same code again is refused.
    const std::string code = NewAccountCode("reuser");
    EXPECT_EQ(Exchange(code)->status, 200);
    auto reused = Exchange(code);
    EXPECT_EQ(reused->status, 400);
    EXPECT_NE(reused->body.find("invalid_grant"), std::string::npos);
}

TEST_F(SocialProviderTest, RedirectsGoOnlyToLoopbackAddressesAndBadSignInsStayOnTheForm) {
    // In turn: a host that is not loopback, https, no port, user info before the host, and a host
    // name that merely begins with the loopback address.
    for (const std::string uri : {"http://example.com:80/cb", "https://127.0.0.1:5000/cb", "http://127.0.0.1/cb",
                                  "http://user@127.0.0.1:5000/cb", "http://127.0.0.1.evil.com:5000/"}) {
        auto params = AuthorizeParams();
        params.erase("redirect_uri");
        params.emplace("redirect_uri", uri);
        auto page = client->Get("/oauth/authorize", params, httplib::Headers{});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 400) << uri;
        // The error must be shown directly, since redirecting would send the browser to the very
        // address being refused.
        EXPECT_FALSE(page->has_header("Location")) << uri;
    }
    for (const std::string uri : {"http://[::1]:5000/cb", "http://localhost:5000/cb?x=1"}) {
        auto params = AuthorizeParams();
        params.erase("redirect_uri");
        params.emplace("redirect_uri", uri);
        EXPECT_EQ(client->Get("/oauth/authorize", params, httplib::Headers{})->status, 200) << uri;
    }
    // Only the account is needed here, so the code is dropped. Signing in to it with a wrong
    // password gives 401, while asking to create it again gives 409.
    NewAccountCode("bob");
    auto wrong = AuthorizeParams();
    wrong.emplace("username", "bob");
    wrong.emplace("password", "not-his-pass");
    EXPECT_EQ(SignIn(wrong), "401");
    auto taken = AuthorizeParams();
    taken.emplace("username", "bob");
    taken.emplace("password", "another-pass");
    taken.emplace("name", "Other Bob");
    taken.emplace("create", "1");
    EXPECT_EQ(SignIn(taken), "409");
    auto cancel = AuthorizeParams();
    cancel.emplace("cancel", "1");
    // Cancelling needs no user name or password, and state still goes back so the app can match
    // the answer to its request.
    EXPECT_EQ(SignIn(cancel), std::string(kRedirect) + "?error=access_denied&state=xyz");
    auto longField = AuthorizeParams();
    longField.emplace("username", std::string(5000, 'a'));
    longField.emplace("password", "secret-pass");
    EXPECT_EQ(SignIn(longField), "413");
    auto noPkce = AuthorizeParams();
    noPkce.erase("code_challenge_method");
    noPkce.emplace("code_challenge_method", "plain");
    // The redirect address is good this time, so the error travels to the app in Location, unlike
    // the refused addresses above.
    EXPECT_NE(client->Get("/oauth/authorize", noPkce, httplib::Headers{})
                  ->get_header_value("Location")
                  .find("error=invalid_request"),
              std::string::npos);
}

TEST_F(SocialProviderTest, TokensExpireRefreshRotateAndRevoke) {
    const auto tokens = Tokens(NewAccountCode());
    const std::string access = tokens["access_token"], refresh = tokens["refresh_token"];
    EXPECT_EQ(Me(access)->status, 200);
    // Only digests are stored.
    const auto rows = QueryDb(dir.File("social.sqlite3"), "SELECT digest FROM tokens ORDER BY kind");
    // One exchange leaves two rows, and sorting by kind puts the access token before the refresh
    // token.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(0), PasswordHash::TokenDigest(access));
    EXPECT_EQ(rows[1].at(0), PasswordHash::TokenDigest(refresh));
    // One second past the 600 second lifetime: the access token is dead, but the refresh token
    // must still work below.
    now += 601;
    EXPECT_EQ(Me(access)->status, 401);

    auto refreshed = client->Post(
        "/oauth/token",
        httplib::Params{{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"client_id", "lumi"}});
    ASSERT_TRUE(refreshed && refreshed->status == 200) << refreshed->body;
    const auto fresh = nlohmann::json::parse(refreshed->body);
    EXPECT_EQ(Me(fresh["access_token"])->status, 200);
    // The old refresh token went with the rotation.
    EXPECT_EQ(
        client
            ->Post("/oauth/token",
                   httplib::Params{{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"client_id", "lumi"}})
            ->status,
        400);

    // Only the refresh token is handed in, yet the access token issued with it must stop working
    // too.
    EXPECT_EQ(client->Post("/oauth/revoke", httplib::Params{{"token", fresh["refresh_token"]}})->status, 200);
    EXPECT_EQ(Me(fresh["access_token"])->status, 401);
    EXPECT_EQ(Me("made-up-token")->status, 401);
    EXPECT_EQ(client->Get("/me")->status, 401);

    // Revoking one token ends its whole grant; the file is the owner's alone.
    EXPECT_TRUE(QueryDb(dir.File("social.sqlite3"), "SELECT digest FROM tokens").empty());
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("social.sqlite3").c_str(), &info), 0);
    // st_mode also holds the file type, so a regular file reads 0100600; the mask leaves the
    // permission bits, 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SocialProviderTest, UploadsMustBePngWithinBoundsAndNeedThePhotoScope) {
    const std::string access = Tokens(NewAccountCode())["access_token"];
    const std::string png = AvatarPicture::Png("a", "B", 32, 32);
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    std::string badHeader = png;
    // A PNG starts with 8 signature bytes and a 4 byte chunk length, so the chunk type fills bytes
    // 12 to 15 and the width bytes 16 to 19.
    badHeader[12] = 'X';  // "IHDR" no longer
    std::string zeroWide = png;
    for (int i = 16; i < 20; ++i) zeroWide[i] = 0;
    // An empty image is a bad request (400), while bytes that aren't a usable PNG are an
    // unsupported type (415). The last entry starts with a good picture and exceeds the limit by
    // that picture's size, so only its length can refuse it.
    const std::vector<Case> cases = {
        {"text", "herp derp", 415},
        {"jpeg", "\xff\xd8\xff\xe0 JFIF", 415},
        {"signature only", png.substr(0, 8), 415},
        {"no IHDR", badHeader, 415},
        {"zero width", zeroWide, 415},
        {"empty", "", 400},
        {"over 8 MB", png + std::string(OAuthProvider::kMaxUploadBytes, '\0'), 413},
    };
    for (const auto& c : cases) {
        auto result = Upload(access, c.bytes);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.status) << c.name << ": " << result->body;
    }
    // Must run before the good upload at the end, which is meant to succeed.
    EXPECT_EQ(QueryDb(dir.File("social.sqlite3"), "SELECT count(*) FROM photos").at(0).at(0), "0");

    // The scope asks for photos but the user leaves the box unticked, so the token is valid yet
    // lacks the right: 403, where an unknown token gets 401. The same picture then passes with the
    // first token.
    const std::string profileOnly = Tokens(NewAccountCode("carol", false))["access_token"];
    EXPECT_EQ(Upload(profileOnly, png)->status, 403);
    EXPECT_EQ(Upload("not-a-token", png)->status, 401);
    EXPECT_EQ(Upload(access, png)->status, 200);
}

}  // namespace
}  // namespace lumi::server::test

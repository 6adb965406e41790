/*
 * Drives social sign-in from /login through the browser's redirect to a stored session, then
 * sharing, restart and sign-out, against the app's embedded provider. Some tests talk to a
 * separate lumi process through commands and printed lines; the others run LumiApp inside the test
 * and step its frames themselves. Browse plays the browser for both kinds. The data directory
 * carries state from one launch to the next, and tests edit or delete its files to set up expired,
 * lost and damaged cases.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "InjectedAppFixture.h"
#include "LumiProcess.h"
#include "app/LumiApp.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "core/SocialProfile.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "rewards/BonusController.h"
#include "social/FacebookManager.h"
#include "social/SocialEvents.h"
#include "support/TempDir.h"
#include "ui/SettingManager.h"

namespace {

using namespace std::chrono_literals;

// A file that is missing or cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rest of the line after the last `marker` lumi printed.
std::string After(const LumiProcess& lumi, const std::string& marker) {
    // The search runs from the end, so a command sent twice yields its latest answer. If the line
    // has no newline yet, the count wraps to a huge value and the text so far comes back, cut
    // short; SignIn therefore reads up to the newline first.
    const std::size_t at = lumi.seen.rfind(marker);
    if (at == std::string::npos) return "";
    const std::size_t start = at + marker.size();
    return lumi.seen.substr(start, lumi.seen.find('\n', start) - start);
}

// "http://HOST:PORT/rest" split for httplib.
struct Address {
    std::string host;
    int port = 0;
    std::string rest;
};
// After the scheme, "h:80/me?x=1" gives host "h", port 80 and rest "/me?x=1". Both the port and a
// slash after it must be there: without the colon std::stoi is handed the host, and without the
// slash the last substr throws.
Address Split(const std::string& url) {
    const std::string tail = url.substr(std::string("http://").size());
    const std::size_t colon = tail.find(':'), slash = tail.find('/');
    return {tail.substr(0, colon), std::stoi(tail.substr(colon + 1, slash - colon - 1)), tail.substr(slash)};
}

// What the user does in the browser: the sign-in page's form posted with `fields`, then the
// provider's redirect followed to the app. The redirect's address, or why there was none.
std::string Browse(const std::string& openUrl, const std::string& fields) {
    const Address page = Split(openUrl);
    httplib::Client provider(page.host, page.port);
    // The sign-in request's own parameters travel back in the form body ahead of the user's
    // fields, so the provider can tie the answer to the request.
    const std::string query = page.rest.substr(page.rest.find('?') + 1);
    auto posted = provider.Post("/oauth/authorize", query + "&" + fields, "application/x-www-form-urlencoded");
    // httplib does not follow redirects unless told to, so the 302 is visible here and its
    // Location can be read before the app is called.
    if (!posted || posted->status != 302) return "no redirect: " + (posted ? posted->body : std::string("no answer"));
    const std::string location = posted->get_header_value("Location");
    const Address back = Split(location);
    httplib::Client app(back.host, back.port);
    auto answered = app.Get(back.rest);
    return answered && answered->status == 200 ? location : "the app did not answer the redirect";
}

// Runs lumi as a separate process on one temporary directory, so that a test can end one process
// and start the next on the same stored state.
class SocialSignInTest : public ::testing::Test {
protected:
    // /login (or /share) and the browser's part; the redirect address.
    std::string SignIn(LumiProcess& lumi, const std::string& fields, const std::string& command = "/login") {
        lumi.Send(command);
        // An EXPECT, since gtest's ASSERT macros return nothing and so cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(lumi.ReadUntil("[social] open ")) << lumi.seen;
        // The address may still be arriving when the marker is matched; waiting for the end of the
        // line gets it whole.
        lumi.ReadUntil("\n", 5s);
        return Browse(After(lumi, "[social] open "), fields);
    }
    // Reads the file afresh at each call, so a renewed session is seen. A missing file reads as
    // empty text, on which the parser throws.
    nlohmann::json Session() const { return nlohmann::json::parse(ReadFile(dir.path() / "social-session.json")); }

    lumi::testing::TempDir dir;
    // create=1 registers the account in the same step, age=30 is what the profile line later shows
    // as 21+, and without allow_photos=1 the app reports the sign-in as cancelled.
    const std::string newAccount = "username=ada&password=secret-pass&name=Ada+Lovelace&create=1&age=30&allow_photos=1";
};

TEST_F(SocialSignInTest, BrowserSignInSurvivesARestartAndSignOutForgetsIt) {
    const auto logFile = dir.path() / "lumi.log";
    // The first three slots are filled by index and the renewed pair is appended, so the renewed
    // access token ends up in secrets[3].
    std::vector<std::string> secrets(3);  // access token, refresh token, code; then the renewed tokens
    {
        LumiProcess lumi(dir.path(), "--log-file", logFile.string());
        lumi.Send("/profile");
        ASSERT_TRUE(lumi.ReadUntil("[social] not signed in")) << lumi.seen;
        const std::string redirect = SignIn(lumi, newAccount);
        ASSERT_TRUE(redirect.find("code=") != std::string::npos) << redirect;
        ASSERT_TRUE(lumi.ReadUntil("[social] signed in as Ada Lovelace")) << lumi.seen;
        lumi.Send("/profile");
        ASSERT_TRUE(lumi.ReadUntil("[social] profile Ada Lovelace picture 128x128 age 21+")) << lumi.seen;

        const auto session = Session();
        const std::string userId = session["user_id"];
        secrets[0] = session["access_token"];
        secrets[1] = session["refresh_token"];
        // Relies on code being the first parameter, as the cut ends at the first ampersand. In
        // "?code=abc&state=s" the value starts at 6 and the ampersand is at 9, which leaves 3
        // characters.
        secrets[2] = redirect.substr(redirect.find("code=") + 5, redirect.find('&') - redirect.find("code=") - 5);
        struct stat info {};
        ASSERT_EQ(::stat((dir.path() / "social-session.json").c_str(), &info), 0);
        // The mask drops the file type bits; what remains must be read and write for the owner and
        // nothing for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // The conversation speaks as the social user now.
        lumi.Send("/settings");
        EXPECT_TRUE(lumi.ReadUntil("[settings] user " + userId)) << lumi.seen;
        lumi.Send("/quit");
        ASSERT_TRUE(lumi.WaitFor(30s));
        for (const auto& secret : secrets) EXPECT_EQ(lumi.seen.find(secret), std::string::npos);
    }
    {
        // The access token ran out while the app was away: the next request renews it.
        auto session = Session();
        // A value of 1 is long past, and it also lets the later check for something greater prove
        // that the renewal rewrote the file.
        session["expires_at"] = 1;
        std::ofstream(dir.path() / "social-session.json") << session.dump();
    }
    {
        // No browser takes part in this launch: the profile and the upload must come from the
        // stored session alone.
        LumiProcess lumi(dir.path(), "--log-file", logFile.string());
        lumi.Send("/profile");
        ASSERT_TRUE(lumi.ReadUntil("[social] profile Ada Lovelace picture 128x128 age 21+")) << lumi.seen;
        lumi.Send("/share");
        ASSERT_TRUE(lumi.ReadUntil("[share] uploaded ")) << lumi.seen;
        // Read after the upload has been reported, because by then a request that needs a valid
        // token has gone through and the renewed session is on disk.
        const auto renewed = Session();
        EXPECT_NE(renewed["access_token"], secrets[0]);
        EXPECT_GT(renewed["expires_at"].get<std::int64_t>(), 1);
        secrets.push_back(renewed["access_token"]);
        secrets.push_back(renewed["refresh_token"]);
        lumi.Send("/settings");
        ASSERT_TRUE(lumi.ReadUntil("[settings] server ")) << lumi.seen;
        const Address server = Split(After(lumi, "[settings] server "));
        lumi.Send("/logout");
        ASSERT_TRUE(lumi.ReadUntil("[social] signed out")) << lumi.seen;
        // The output so far is set aside before the clear, so the search for secrets at the end
        // still covers this whole run.
        const std::string before = lumi.seen;
        lumi.seen.clear();
        lumi.Send("/profile");
        lumi.Send("/settings");
        ASSERT_TRUE(lumi.ReadUntil("[settings] user ")) << lumi.seen;
        // /profile was sent before /settings, so once the settings line has arrived its answer is
        // expected to be there already.
        EXPECT_NE(lumi.seen.rfind("[social] not signed in"), std::string::npos);
        // Signed out, the user falls back to the first 32 characters of the device id file in
        // place of the social id.
        EXPECT_EQ(After(lumi, "[settings] user "), ReadFile(dir.path() / "device_id").substr(0, 32));
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "social-session.json"));
        // The provider no longer takes the signed-out tokens.
        httplib::Client provider(server.host, server.port);
        // The provider may learn of the sign-out a little after the app has printed it, so the
        // renewed access token is tried up to 100 times, 20 ms apart, about two seconds in all.
        bool refused = false;
        for (int i = 0; i < 100 && !refused; ++i) {
            auto answer = provider.Get("/me", {{"Authorization", "Bearer " + secrets[3]}});
            refused = answer && answer->status == 401;
            if (!refused) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(refused);
        lumi.Send("/quit");
        ASSERT_TRUE(lumi.WaitFor(30s));
        for (const auto& secret : secrets) EXPECT_EQ((before + lumi.seen).find(secret), std::string::npos);
    }
    const std::string log = ReadFile(logFile);
    // Without this, an unwritten log would let the searches below pass on empty text.
    ASSERT_FALSE(log.empty());
    const std::string dump = lumi::LumiApp::DumpPrefs(dir.path());
    for (const auto& secret : secrets) {
        EXPECT_EQ(log.find(secret), std::string::npos);
        EXPECT_EQ(dump.find(secret), std::string::npos);
    }
}

// Covers a user who cancels, a user who refuses photo posting, and a redirect with a made-up
// state; in none of them may a session come into being.
TEST_F(SocialSignInTest, BrowserAnswersThatAreNoGrantChangeNothing) {
    struct Case {
        const char* name;
        std::string fields;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"cancelled", "cancel=1", "[social] sign-in failed: the sign-in was cancelled"},
        {"photos refused", "username=bo&password=secret-pass&name=Bo&create=1",
         "[social] sign-in failed: the sign-in was cancelled: posting photos was not allowed"},
    };
    // One process serves all the cases, so a failed sign-in must also leave the app able to begin
    // another.
    LumiProcess lumi(dir.path());
    for (const auto& c : cases) {
        // The address returned is ignored here, as the outcome is judged by the line the app
        // prints.
        SignIn(lumi, c.fields);
        ASSERT_TRUE(lumi.ReadUntil(c.line)) << c.name << ": " << lumi.seen;
        lumi.Send("/profile");
        ASSERT_TRUE(lumi.ReadUntil("[social] not signed in")) << c.name;
        // Emptied so that lines printed for one case cannot stand for the next.
        lumi.seen.clear();
    }
    // An answer that is not for this sign-in's state is refused.
    lumi.Send("/login");
    ASSERT_TRUE(lumi.ReadUntil("[social] open "));
    lumi.ReadUntil("\n", 5s);
    const std::string open = After(lumi, "[social] open ");
    std::string redirect;
    httplib::Client provider(Split(open).host, Split(open).port);
    const std::string query = open.substr(open.find('?') + 1);
    const std::string mark = "redirect_uri=";
    // The value of redirect_uri runs from here to the next ampersand, or to the end if it is the
    // last parameter. It is percent-encoded inside the query, so it is decoded before Split; the
    // false argument leaves plus signs as they are.
    const std::size_t at = query.find(mark) + mark.size();
    httplib::detail::decode_url(query.substr(at, query.find('&', at) - at), false).swap(redirect);
    const Address back = Split(redirect);
    httplib::Client app(back.host, back.port);
    // Goes straight to the app's own listener, past the provider. Any HTTP answer satisfies the
    // assertion, since the printed line below carries the verdict.
    ASSERT_TRUE(app.Get(back.rest + "?code=forged&state=forged"));
    ASSERT_TRUE(lumi.ReadUntil("[social] sign-in failed: the browser's answer does not belong to this sign-in"))
        << lumi.seen;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "social-session.json"));
}

// Follows one share from signed out to uploaded, then two overlapping shares, then one that fails,
// all in the same process so that each starts from what the last one left.
TEST_F(SocialSignInTest, ShareSignsInFirstUploadsOnceAndKeepsAFailedUpload) {
    LumiProcess lumi(dir.path());
    lumi.Send("/play");
    ASSERT_TRUE(lumi.ReadUntil("[scene] U_ElfHouse", 60s)) << lumi.seen;
    // Signed out: the share signs in first, then posts.
    SignIn(lumi, newAccount, "/share");
    ASSERT_TRUE(lumi.ReadUntil("[social] signed in as Ada Lovelace")) << lumi.seen;
    ASSERT_TRUE(lumi.ReadUntil("[share] uploaded ", 30s)) << lumi.seen;
    lumi.ReadUntil("\n", 5s);
    // The printed address is on the provider, so fetching it proves that the picture arrived there
    // and not just that the app said so.
    const Address photo = Split(After(lumi, "[share] uploaded "));
    httplib::Client provider(photo.host, photo.port);
    auto png = provider.Get(photo.rest);
    ASSERT_TRUE(png && png->status == 200);
    // The size fields read below end at byte 23, so the body must be longer than that before it is
    // indexed.
    ASSERT_GT(png->body.size(), 24u);
    // A PNG begins with a non-text byte, so its letters start at index 1.
    EXPECT_EQ(png->body.substr(1, 3), "PNG");
    // Joins four bytes, highest first, as PNG stores its numbers. The width sits at 16, after the
    // 8-byte signature and the length and name of the header chunk, and the height follows at 20.
    // Bytes 0, 0, 5, 0 give 5 * 256 = 1280. The casts keep bytes of 128 and above from turning
    // negative and spoiling the result.
    const auto word = [&](std::size_t at) {
        return (static_cast<unsigned char>(png->body[at]) << 24) |
               (static_cast<unsigned char>(png->body[at + 1]) << 16) |
               (static_cast<unsigned char>(png->body[at + 2]) << 8) | static_cast<unsigned char>(png->body[at + 3]);
    };
    EXPECT_EQ(word(16), 1280u);
    EXPECT_EQ(word(20), 720u);
    // A picture that was uploaded leaves no local copy; the failed share further down must leave
    // one at this same path.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "lumi-house.png"));

    // Two presses at once post one photo.
    lumi.seen.clear();
    lumi.Send("/share");
    lumi.Send("/share");
    ASSERT_TRUE(lumi.ReadUntil("[notice] a share is already in progress")) << lumi.seen;
    ASSERT_TRUE(lumi.ReadUntil("[share] uploaded ")) << lumi.seen;
    // Waiting for a later command's answer before counting gives a second upload line the chance
    // to show up.
    lumi.Send("/profile");
    ASSERT_TRUE(lumi.ReadUntil("[social] profile"));
    std::size_t uploads = 0;
    // Moving one character past each match keeps find from returning the same place again.
    for (std::size_t at = 0; (at = lumi.seen.find("[share] uploaded", at)) != std::string::npos; ++at) ++uploads;
    EXPECT_EQ(uploads, 1u);

    // The grant revoked behind the app's back: the upload fails and the picture stays.
    const std::string refresh = Session()["refresh_token"];
    // Revoked directly at the provider, so the app still believes it is signed in when it tries to
    // share.
    ASSERT_EQ(provider.Post("/oauth/revoke", "token=" + refresh, "application/x-www-form-urlencoded")->status, 200);
    lumi.seen.clear();
    lumi.Send("/share");
    const std::string kept = (dir.path() / "lumi-house.png").string();
    ASSERT_TRUE(lumi.ReadUntil("[share] failed: ")) << lumi.seen;
    ASSERT_TRUE(lumi.ReadUntil("(kept at " + kept + ")")) << lumi.seen;
    EXPECT_EQ(ReadFile(kept).substr(1, 3), "PNG");
}

// A kept session on a machine where no frame can be drawn: signed in at start, speaking as the
// social user, and a share fails with the reason and leaves the next one free to run.
TEST(SocialShareWithoutFramesTest, AKeptSessionIsSignedInAndAShareSaysWhyItCannotDraw) {
    lumi::testing::TempDir dir;
    // The temporary stream is closed at the end of this statement, so the whole session is on disk
    // before the app starts and reads it.
    std::ofstream(dir.path() / lumi::FacebookManager::kSessionFile)
        << R"({"provider":"embedded","access_token":"a","refresh_token":"r","expires_at":4102444800,)"
           R"("user_id":"100000000000009","name":"Kept","picture_width":128,"picture_height":128})";
    lumi::AppOptions options;
    options.dataDir = dir.path();
    options.headless = true;
    lumi::LumiApp app(options);
    app.Start();
    auto* social = lumi::FacebookManager::Instance();
    ASSERT_TRUE(social && social->IsLoggedIn());
    EXPECT_EQ(social->fbProfileName, "Kept");
    EXPECT_TRUE(app.Engine().RunState<lumi::SocialProfile>().signedIn);
    EXPECT_EQ(app.Engine().RunState<lumi::SocialProfile>().name, "Kept");
    std::vector<lumi::ShareFailed> failures;
    auto c =
        app.Engine().Events().Subscribe<lumi::ShareFailed>([&](const lumi::ShareFailed& e) { failures.push_back(e); });
    // The second attempt shows that the first one's failure ended the share; had it stayed in
    // progress, no second failure would come.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        social->ShareButton();
        // Runs at most 120 frames of 1/60 s, two seconds of app time, and stops as soon as this
        // attempt's failure has been raised.
        for (int frame = 0; frame < 120 && failures.size() < static_cast<std::size_t>(attempt); ++frame)
            app.Frame(1.0f / 60.0f);
        ASSERT_EQ(failures.size(), static_cast<std::size_t>(attempt));
        EXPECT_EQ(failures.back().reason, "no frame can be drawn here");
        // No picture was ever drawn, so there is none to keep, unlike a share whose upload fails.
        EXPECT_TRUE(failures.back().keptAt.empty());
        EXPECT_FALSE(social->ShareImage);
    }
    auto* chat = app.Engine().FindObjectOfType<lumi::ChatScriptManager>();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->username, "100000000000009");
    app.Stop();
}

// The settings' picture square in the app itself, signed in against the embedded provider.
class SocialPictureTest : public InjectedAppFixture {
protected:
    void SignIn() {
        // Output before this point is skipped, so an address printed for an earlier sign-in cannot
        // be picked up.
        const std::size_t from = output.str().size();
        Run("/login");
        std::string url;
        ASSERT_TRUE(StepUntil([&] {
            const std::string seen = output.str();
            const std::size_t at = seen.find("[social] open ", from), end = seen.find('\n', at);
            if (at == std::string::npos || end == std::string::npos) return false;
            // 14 is the length of "[social] open ". The cut waits until the newline is there, so
            // the address is complete.
            url = seen.substr(at + 14, end - at - 14);
            return true;
        })) << output.str();
        // The browser waits on the app's loopback answer, so it runs beside the frames.
        auto browsing = std::async(std::launch::async, Browse, url,
                                   "username=ada&password=secret-pass&name=Ada+Lovelace&create=1&allow_photos=1");
        ASSERT_TRUE(StepUntil([&] { return Printed("[social] signed in as Ada Lovelace"); })) << output.str();
        // Collected after the frames have brought the sign-in through; a failure inside Browse
        // comes back as a text without a code.
        EXPECT_NE(browsing.get().find("code="), std::string::npos);
    }
    // Into the house, its own chat closed, and the settings panel opened: its manager.
    lumi::SettingManager* OpenSettings() {
        // Play is taken once the house has loaded behind the menu.
        const bool loaded = StepUntil([&] {
            // The house may not exist yet while it loads, so a null scene counts as not loaded. A
            // step that times out makes the method return null, which callers must check.
            const auto* house = app->Engine().Scenes().GetSceneByName(lumi::ApplicationManager::kHouseScene);
            return house && house->isLoaded();
        });
        Run("/play");
        if (!loaded || !StepUntil([&] { return Printed("[menu] open chat\n"); })) return nullptr;
        // The daily bonus in front of the chat goes first, then the chat.
        Run("/press CloseBonus");
        // The bonus panel must be gone first, or /close would go to it and leave the chat open.
        if (!StepUntil([] { return !lumi::BonusController::Instance()->IsShown(); })) return nullptr;
        Run("/close");
        Run("/settings");
        Frames(2);
        return app->Engine().FindObjectOfType<lumi::SettingManager>();
    }
    // The terminal goes before the app it refers to is stopped, and clearing the output keeps
    // Printed from matching the earlier launch. Pointers into the old app, such as the
    // FacebookManager or SettingManager, must be fetched again afterwards.
    void Restart() {
        terminal.reset();
        app->Stop();
        output.str("");
        Launch();
    }
    std::filesystem::path Kept() const { return dir.path() / lumi::FacebookManager::kPictureFile; }
};

TEST_F(SocialPictureTest, TheSettingsShowTheFetchedPictureAfterSignInAndARestartAndNoneAfterSignOut) {
    SignIn();
    auto* social = lumi::FacebookManager::Instance();
    ASSERT_TRUE(social && social->profileImage);
    EXPECT_EQ(social->profileImage->width(), social->fbProfileWidth);
    EXPECT_EQ(social->profileImage->height(), social->fbProfileHeight);
    ASSERT_TRUE(std::filesystem::exists(Kept()));
    auto* settings = OpenSettings();
    ASSERT_TRUE(settings && settings->profilePicture) << output.str();
    // Held across the restart so that its pixels can be compared with those of the kept copy.
    auto picture = settings->profilePicture->picture;
    ASSERT_TRUE(picture) << "signed in before the house was built";
    EXPECT_EQ(picture->width(), 128);
    EXPECT_EQ(picture->height(), 128);
    EXPECT_EQ(settings->profilePicture->color, glm::vec4(1.0f)) << "the photo is not tinted";

    // A restart still signed in shows the kept copy, without asking the provider.
    Restart();
    ASSERT_TRUE(lumi::FacebookManager::Instance()->profileImage) << "the kept copy is read at start";
    settings = OpenSettings();
    ASSERT_TRUE(settings && settings->profilePicture) << output.str();
    ASSERT_TRUE(settings->profilePicture->picture);
    EXPECT_EQ(settings->profilePicture->picture->width(), 128);
    EXPECT_EQ(settings->profilePicture->picture->pixels(), picture->pixels());

    // The settings panel stays open through the sign-out, so the checks below also show that it
    // drops the picture without being reopened.
    Run("/logout");
    ASSERT_TRUE(StepUntil([&] { return Printed("[social] signed out"); })) << output.str();
    EXPECT_FALSE(settings->profilePicture->picture);
    EXPECT_NE(settings->profilePicture->color, glm::vec4(1.0f)) << "the flat backdrop is back";
    EXPECT_FALSE(std::filesystem::exists(Kept()));
    EXPECT_FALSE(lumi::FacebookManager::Instance()->profileImage);
}

TEST_F(SocialPictureTest, AKeptSessionWhosePictureIsLostOrDamagedFetchesItAgain) {
    SignIn();
    // Both losses use the one sign-in made above; the second round damages the copy that the first
    // round fetched again.
    for (const char* loss : {"lost", "damaged"}) {
        // The damaged file still opens with the PNG signature, so checking the first bytes alone
        // would not reveal it; it has to be decoded.
        if (std::string(loss) == "lost")
            std::filesystem::remove(Kept());
        else
            std::ofstream(Kept(), std::ios::trunc) << "\x89PNG\r\n\x1a\n and then nothing";
        Restart();
        auto* social = lumi::FacebookManager::Instance();
        ASSERT_TRUE(social && social->IsLoggedIn()) << loss;
        // The session is there at once after the start, but the picture has to be fetched, so
        // frames are stepped until it arrives.
        ASSERT_TRUE(StepUntil([&] { return social->profileImage != nullptr; })) << loss << ": " << output.str();
        EXPECT_EQ(social->profileImage->width(), 128) << loss;
        std::string error;
        // Decoding the file itself proves that the copy on disk was replaced too, not just the
        // image in memory.
        EXPECT_TRUE(lumi::engine::PixelImage::FromPng(ReadFile(Kept()), error)) << loss << ": " << error;
    }
}

}  // namespace

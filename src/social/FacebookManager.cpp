/*
 * Signs the user in with a social provider through the browser, keeps the session and profile
 * picture on disk, and posts screenshots. The work runs in routines that suspend on network
 * answers, so session_ may be gone after any wait and is tested again where it matters. A session
 * becomes current through Adopt, which also switches the conversation's user name and announces
 * the profile; Logout undoes this. Requests made for a signed-in user go through Authorized, which
 * renews the tokens when needed. Sign-in and sharing each have a flag that admits one run at a
 * time, cleared by EndLogin and EndShare.
 */
#include "social/FacebookManager.h"

#include <fstream>
#include <sstream>

#include "conversation/ChatScriptManager.h"
#include "core/MenuEvents.h"
#include "core/ScreenRegistry.h"
#include "core/SocialProfile.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "platform/net/HttpClient.h"
#include "platform/services/Services.h"
#include "platform/social/LoopbackRedirect.h"
#include "platform/social/Pkce.h"
#include "platform/social/SocialClient.h"
#include "platform/social/TokenStore.h"
#include "social/SocialEvents.h"

namespace lumi {
namespace {

using engine::Log;

// Whole seconds of the system clock, the unit in which expiresAt is compared.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Refreshed a little before the provider would refuse it.
constexpr std::int64_t kExpiryMargin = 30;

// Compares whole words, so a scope such as "photos_read" does not count as "photos".
bool HasScope(const std::string& scopes, const std::string& wanted) {
    std::istringstream words(scopes);
    for (std::string word; words >> word;)
        if (word == wanted) return true;
    return false;
}

}  // namespace

// Null without a running engine or without a manager in it, so callers have to test the result.
FacebookManager* FacebookManager::Instance() {
    return engine::Engine::HasCurrent() ? engine::Engine::Current().FindObjectOfType<FacebookManager>() : nullptr;
}

std::string FacebookManager::ProviderId() const {
    // An explicitly set providerId wins over the name the client reports.
    return providerId.empty() ? platform::SocialClient(provider).Provider() : providerId;
}

void FacebookManager::Start() {
    profileMinAge = profileMaxAge = 0;
    std::string error;
    if (auto stored = platform::TokenStore(SessionFile()).Load(error)) {
        // A session of another provider is no sign-in here.
        if (stored->provider == ProviderId()) {
            // The picture is loaded before Adopt, so profileImage is already set when the profile
            // event goes out. Fetching it anew has to come after Adopt, because Authorized needs
            // session_.
            const bool kept = LoadKeptPicture();
            Adopt(*stored);
            if (!kept) StartRoutine(PictureRoutine());
        }
    } else if (!error.empty()) {
        Log::Warning(error);
    }
    auto& screens = ScreenRegistry::Current();
    // The actions look the manager up when they run and do not capture `this`, so they do nothing
    // once it is gone.
    screens.Register("share", [] {
        if (auto* manager = Instance()) manager->ShareButton();
    });
    screens.Register("login", [] {
        if (auto* manager = Instance()) manager->FacebookLogin({});
    });
    screens.Register("logout", [] {
        if (auto* manager = Instance()) manager->Logout();
    });
}

void FacebookManager::OnDestroy() {
    // At shutdown the engine may have gone first; the registry is then left alone.
    if (!engine::Engine::HasCurrent()) return;
    auto& screens = ScreenRegistry::Current();
    screens.Unregister("share");
    screens.Unregister("login");
    screens.Unregister("logout");
}

// Repeated each frame so that a chat manager that appears later also gets the right name.
void FacebookManager::Update() { ApplyConversationUser(); }

// The conversation speaks as the social id while signed in, as the device otherwise.
void FacebookManager::ApplyConversationUser() {
    auto* chat = chat_.Get();
    // The search runs only while no live chat manager is cached, and not while the application is
    // quitting.
    if (!chat && !ChatScriptManager::applicationIsQuitting()) {
        chat = engine::Engine::Current().FindObjectOfType<ChatScriptManager>();
        chat_ = engine::Ref<ChatScriptManager>(chat);
    }
    if (!chat) return;
    const std::string& wanted = session_ ? session_->userId : platform::Services::Current().deviceId;
    if (chat->username != wanted) chat->username = wanted;
}

void FacebookManager::Adopt(const platform::SocialSession& session) {
    // Set first, because ApplyConversationUser and ShowProfile both read session_. The picture is
    // not touched here; callers put it in place themselves.
    session_ = session;
    fbUserID = session.userId;
    fbProfileName = session.name;
    fbProfileWidth = session.pictureWidth;
    fbProfileHeight = session.pictureHeight;
    profileMinAge = session.minAge;
    profileMaxAge = session.maxAge;
    ApplyConversationUser();
    ShowProfile();
}

void FacebookManager::ShowProfile() {
    auto& profile = engine::Engine::Current().RunState<SocialProfile>();
    // Stored before it is raised, so code that missed the event can read the same values from the
    // run state.
    profile = SocialProfile{session_.has_value(), fbProfileName, fbProfileWidth, fbProfileHeight, AgeRange()};
    engine::Engine::Current().Events().Raise(profile);
}

std::string FacebookManager::AgeRange() const {
    // Ages 13 and 17 give "13-17", 18 and 0 give "18+", and a minimum of 0 gives an empty text.
    if (profileMinAge <= 0) return {};
    return std::to_string(profileMinAge) + (profileMaxAge > 0 ? "-" + std::to_string(profileMaxAge) : "+");
}

void FacebookManager::FacebookLogin(std::function<void(bool)> eventDelegate) {
    if (loginRunning_) {
        engine::Engine::Current().Events().Raise(MenuNotice{"a sign-in is already in progress"});
        // The second caller is told at once; endEvent still belongs to the sign-in under way.
        if (eventDelegate) eventDelegate(false);
        return;
    }
    // Both are set before the routine starts, since LoginRoutine can reach EndLogin before its
    // first wait.
    loginRunning_ = true;
    endEvent = std::move(eventDelegate);
    StartRoutine(LoginRoutine());
}

void FacebookManager::EndLogin(bool ok, const std::string& reason) {
    // Cleared before the events and the callback, so that either may start a new sign-in.
    loginRunning_ = false;
    if (ok) {
        engine::Engine::Current().Events().Raise(SocialSignedIn{fbProfileName, fbUserID});
    } else {
        engine::Engine::Current().Events().Raise(SocialSignInFailed{reason});
    }
    // Moved into a local first: the callback may start another sign-in, which assigns endEvent
    // while this one is still running.
    if (auto done = std::move(endEvent)) done(ok);
}

// Each co_return below follows a call to EndLogin. Leaving without it would keep loginRunning_ set
// and have later sign-ins refused.
engine::Routine FacebookManager::LoginRoutine() {
    if (provider.empty()) {
        EndLogin(false, "no sign-in provider is configured ([social] provider in lumi.toml)");
        co_return;
    }
    const platform::SocialClient client(provider);
    // Created before the address is built, which contains its redirect URI, and kept until the
    // code exchange, which has to repeat that URI.
    std::unique_ptr<platform::LoopbackRedirect> redirect;
    try {
        redirect = std::make_unique<platform::LoopbackRedirect>(engine::Engine::Current().MainThread());
    } catch (const std::exception& error) {
        EndLogin(false, error.what());
        co_return;
    }
    // Only the challenge derived from the verifier goes into the browser's address; the verifier
    // itself is sent later, with the code exchange.
    const std::string verifier = platform::Pkce::RandomText(), state = platform::Pkce::RandomText();
    const std::string url = client.AuthorizeUrl(redirect->RedirectUri(), state, platform::Pkce::Challenge(verifier));
    // Raised even when openBrowser is not set, so the address can still be shown.
    engine::Engine::Current().Events().Raise(SocialSignInOpened{url});
    if (openBrowser) openBrowser(url);

    // Each awaited operation is named first: GCC 12 destroys temporaries of a co_await twice.
    auto waiting = redirect->Wait(loginTimeout);
    const platform::LoopbackRedirect::Result answer = co_await waiting;
    if (!answer.arrived) {
        EndLogin(false, answer.error);
        co_return;
    }
    // A field that is absent reads as empty, so the checks below treat both cases alike.
    auto field = [&](const char* name) {
        const auto it = answer.query.find(name);
        return it == answer.query.end() ? std::string() : it->second;
    };
    // Tested before the answer's error or code is looked at; an absent state fails too.
    if (field("state") != state) {
        EndLogin(false, "the browser's answer does not belong to this sign-in");
        co_return;
    }
    if (!field("error").empty()) {
        EndLogin(false, field("error") == "access_denied" ? "the sign-in was cancelled"
                                                          : "the provider refused: " + field("error"));
        co_return;
    }
    if (field("code").empty()) {
        EndLogin(false, "the browser's answer carries no code");
        co_return;
    }

    auto& http = *platform::Services::Current().http;
    // Everything is gathered in this local. A sign-in that fails on the way leaves session_ and
    // the current picture as they were.
    platform::SocialSession session;
    session.provider = ProviderId();
    std::string error;
    auto exchange = http.Send(client.CodeExchange(field("code"), verifier, redirect->RedirectUri()));
    const platform::HttpResponse tokens = co_await exchange;
    if (!platform::SocialClient::ReadTokens(tokens, Now(), session, error)) {
        EndLogin(false, error);
        co_return;
    }
    // Sharing needs the photo permission: a sign-in without it is as good as cancelled.
    if (!HasScope(session.scope, "photos")) {
        // The provider has already issued tokens, so they are given back. The revocation runs as a
        // routine of its own, and the sign-in ends without waiting for it.
        StartRoutine(RevokeRoutine(client.Revoke(session.refreshToken)));
        EndLogin(false, "the sign-in was cancelled: posting photos was not allowed");
        co_return;
    }
    auto pictureSent = http.Send(client.Picture(session.accessToken));
    const platform::HttpResponse picture = co_await pictureSent;
    // Empty when the request failed, the body was cut short or it is not a PNG; decoding is tried
    // only when a size was found.
    const auto size =
        picture.Succeeded() && !picture.truncated ? platform::SocialClient::PngSize(picture.body) : std::nullopt;
    std::string decodeError;
    auto decoded = size ? engine::PixelImage::FromPng(picture.body, decodeError) : nullptr;
    if (size && !decoded) {
        EndLogin(false, "the profile picture could not be read: " + decodeError);
        co_return;
    }
    if (!size) {
        Log::Warning("Get Profile Photo is failed");
        EndLogin(false,
                 "the profile picture could not be fetched: " +
                     (picture.Succeeded() ? std::string("it is not a PNG") : platform::SocialClient::Reason(picture)));
        co_return;
    }
    session.pictureWidth = size->first;
    session.pictureHeight = size->second;
    auto profileSent = http.Send(client.Profile(session.accessToken));
    const platform::HttpResponse profile = co_await profileSent;
    if (!platform::SocialClient::ReadProfile(profile, session, error)) {
        EndLogin(false, "the profile could not be fetched: " + error);
        co_return;
    }
    // Saved before anything in memory changes, so a session that cannot be stored is not adopted.
    try {
        platform::TokenStore(SessionFile()).Save(session);
    } catch (const std::exception& failure) {
        EndLogin(false, failure.what());
        co_return;
    }
    // A previous session of this device goes with the new one.
    if (session_ && session_->refreshToken != session.refreshToken)
        StartRoutine(RevokeRoutine(client.Revoke(session_->refreshToken)));
    // KeepPicture writes from fbProfilePicture, so that is assigned first. Adopt comes last
    // because the revocation above still needed the old refresh token in session_.
    fbProfilePicture = picture.body;
    profileImage = std::move(decoded);
    KeepPicture();
    Adopt(session);
    Log::Message("Signed in as social user " + fbUserID);
    EndLogin(true, {});
}

bool FacebookManager::LoadKeptPicture() {
    const std::filesystem::path file = dataDir / kPictureFile;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    // Both picture fields are assigned only after decoding succeeds; on false they are unchanged,
    // and Start fetches the picture again.
    auto decoded = engine::PixelImage::FromPng(bytes.str(), error);
    if (!decoded) {
        Log::Warning("The kept profile picture " + file.string() + " is not used: " + error);
        return false;
    }
    fbProfilePicture = bytes.str();
    profileImage = std::move(decoded);
    return true;
}

void FacebookManager::KeepPicture() const {
    // Beside the target first, so a failed write leaves no half picture to read back.
    const std::filesystem::path file = dataDir / kPictureFile,
                                partial = dataDir / (std::string(kPictureFile) + ".part");
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        // The user's own photo, kept as privately as the tokens beside it.
        std::error_code ignored;
        // Restricted while the file is still empty, before the picture's bytes go in.
        std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ignored);
        out << fbProfilePicture;
        // The flush brings out write errors such as a full disk while the previous picture is
        // still in place; returning here skips the rename.
        if (!out.flush()) {
            Log::Warning("The profile picture could not be kept in " + file.string());
            return;
        }
    }
    std::error_code failed;
    std::filesystem::rename(partial, file, failed);
    if (failed) Log::Warning("The profile picture could not be kept in " + file.string() + ": " + failed.message());
}

engine::Routine FacebookManager::PictureRoutine() {
    // A function and not a finished request, because Authorized may need to build it a second time
    // with a renewed token.
    std::function<platform::HttpRequest(const std::string&)> ask = [provider = provider](const std::string& token) {
        return platform::SocialClient(provider).Picture(token);
    };
    auto sent = Authorized(ask);
    const platform::HttpResponse answer = co_await sent;
    if (!session_ || profileImage) co_return;  // signed out, or signed in afresh, meanwhile
    std::string error = answer.Succeeded() ? std::string() : platform::SocialClient::Reason(answer);
    // FromPng fills the same error text, so one warning covers a failed request and an unreadable
    // image.
    auto decoded = error.empty() ? engine::PixelImage::FromPng(answer.body, error) : nullptr;
    if (!decoded) {
        Log::Warning("The profile picture could not be fetched again: " + error);
        co_return;
    }
    fbProfilePicture = answer.body;
    profileImage = std::move(decoded);
    KeepPicture();
    // Adopt announced the profile before the picture was there, so it is announced again.
    ShowProfile();
}

// Takes the request by value: Logout clears session_ while this may still be waiting. A failure is
// only logged, and the local sign-out stands.
engine::Routine FacebookManager::RevokeRoutine(platform::HttpRequest request) {
    auto sent = platform::Services::Current().http->Send(std::move(request));
    const platform::HttpResponse answer = co_await sent;
    if (!answer.Succeeded())
        Log::Warning("The sign-in provider did not confirm the revocation: " + platform::SocialClient::Reason(answer));
}

bool FacebookManager::Logout() {
    if (!session_) return false;
    const platform::SocialClient client(provider);
    // Built before session_ is reset below, as it needs the refresh token.
    StartRoutine(RevokeRoutine(client.Revoke(session_->refreshToken)));
    platform::TokenStore(SessionFile()).Remove();
    std::error_code ignored;
    std::filesystem::remove(dataDir / kPictureFile, ignored);
    profileImage.reset();
    session_.reset();
    fbUserID.clear();
    fbProfileName.clear();
    fbProfilePicture.clear();
    fbProfileWidth = fbProfileHeight = profileMinAge = profileMaxAge = 0;
    // Runs after the reset, so the conversation falls back to the device id.
    ApplyConversationUser();
    ShowProfile();
    engine::Engine::Current().Events().Raise(SocialSignedOut{});
    return true;
}

engine::RoutineOf<bool> FacebookManager::RefreshTokens() {
    if (!session_) co_return false;
    const platform::SocialClient client(provider);
    auto sent = platform::Services::Current().http->Send(client.Refresh(session_->refreshToken));
    const platform::HttpResponse answer = co_await sent;
    if (!session_) co_return false;  // signed out meanwhile
    // Starts as a copy, so whatever ReadTokens does not set, such as the user's name, carries
    // over. If reading fails, session_ keeps its old tokens.
    platform::SocialSession renewed = *session_;
    std::string error;
    if (!platform::SocialClient::ReadTokens(answer, Now(), renewed, error)) {
        Log::Warning("The sign-in could not be renewed: " + error);
        co_return false;
    }
    try {
        platform::TokenStore(SessionFile()).Save(renewed);
    } catch (const std::exception& failure) {
        // Not fatal, unlike at sign-in: the renewed tokens are still used from memory.
        Log::Warning(failure.what());
    }
    session_ = renewed;
    co_return true;
}

engine::RoutineOf<platform::HttpResponse> FacebookManager::Authorized(
    std::function<platform::HttpRequest(const std::string&)> make) {
    auto& http = *platform::Services::Current().http;
    // With expiresAt 1000 the renewal starts at 970. Its result is ignored; if it fails, the old
    // token is tried anyway.
    if (session_ && session_->expiresAt - kExpiryMargin <= Now()) {
        auto refresh = RefreshTokens();
        co_await refresh;
    }
    platform::HttpResponse answer;
    // Also reached when the user signed out during the renewal. The made-up 401 lets callers treat
    // this like a refusal by the provider.
    if (!session_) {
        answer.ok = true;
        answer.status = 401;
        co_return answer;
    }
    auto first = http.Send(make(session_->accessToken));
    answer = co_await first;
    // Covers a token refused before its expected expiry. There is one retry at most, and a second
    // 401 goes back to the caller.
    if (answer.ok && answer.status == 401 && session_) {
        auto refresh = RefreshTokens();
        const bool renewed = co_await refresh;
        if (renewed) {
            auto again = http.Send(make(session_->accessToken));
            answer = co_await again;
        }
    }
    co_return answer;
}

void FacebookManager::ShareButton() {
    if (IsLoggedIn()) {
        ShareScreen();
        return;
    }
    // The sign-in can take a while, so the callback holds a Ref and tests it instead of relying on
    // `this`.
    engine::Ref<FacebookManager> self(this);
    FacebookLogin([self](bool ok) {
        if (ok && self) self->ShareScreen();
    });
}

void FacebookManager::ShareScreen() {
    if (ShareImage) {
        engine::Engine::Current().Events().Raise(MenuNotice{"a share is already in progress"});
        return;
    }
    ShareImage = true;
    StartRoutine(ShareRoutine());
}

void FacebookManager::EndShare(const std::string& url, const std::string& reason, const std::filesystem::path& keptAt) {
    ShareImage = false;
    // An empty reason is what marks success, so a failing caller has to pass some text.
    if (reason.empty()) {
        engine::Engine::Current().Events().Raise(ShareUploaded{url});
    } else {
        engine::Engine::Current().Events().Raise(ShareFailed{reason, keptAt});
    }
}

engine::Routine FacebookManager::ShareRoutine() {
    if (!session_) {
        EndShare({}, "not signed in", {});
        co_return;
    }
    // The frame the user sees, drawn to its end first.
    const engine::NextFrame drawn;
    co_await drawn;
    const std::filesystem::path file = dataDir / kShareFile;
    // captureScreen returns an error text, empty on success.
    const std::string drawError = captureScreen ? captureScreen(file) : "no frame can be drawn here";
    if (!drawError.empty()) {
        EndShare({}, drawError, {});
        co_return;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string png = bytes.str();
    if (png.empty()) {
        EndShare({}, "the screenshot could not be read back", {});
        co_return;
    }
    // `png` is captured by reference to avoid copying the image; it lives in this routine's frame
    // until the upload has ended.
    std::function<platform::HttpRequest(const std::string&)> photo = [&png,
                                                                      provider = provider](const std::string& token) {
        return platform::SocialClient(provider).Photo(token, png, kShareFile, kShareMessage);
    };
    auto upload = Authorized(photo);
    const platform::HttpResponse answer = co_await upload;
    std::string error;
    const auto url = platform::SocialClient::PhotoUrl(answer, error);
    if (!url) {
        Log::Warning("Error Response:\n" + error);
        // Only here is the file's path passed on: the screenshot was taken but not posted, and it
        // stays on disk. After a successful upload it is removed.
        EndShare({}, error, file);
        co_return;
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    EndShare(*url, {}, {});
}

}  // namespace lumi

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/PixelImage.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/social/SocialSession.h"

namespace lumi {

class ChatScriptManager;

// The one social-network manager of a run: signs in through the provider in the browser
// (authorization code with PKCE on a loopback redirect), keeps the profile, makes the social id
// the conversation's user, and posts screenshots of the house. The session lives in the data
// dir, so a restart is still signed in.
class FacebookManager : public engine::Component {
public:
    static constexpr const char* kShareFile = "lumi-house.png";
    static constexpr const char* kShareMessage = "Lumi in her house";
    static constexpr const char* kSessionFile = "social-session.json";
    // The profile picture as fetched at sign-in, so a restart still signed in shows it.
    static constexpr const char* kPictureFile = "social-picture.png";

    // The manager of this run, or null.
    static FacebookManager* Instance();

    // Set by whoever builds the manager, before its first frame.
    std::string provider;  // the provider's base address; empty: signing in fails with a reason
    // Which provider a kept session belongs to; the address when empty. The embedded server
    // moves port each run, so it is named rather than addressed.
    std::string providerId;
    std::filesystem::path dataDir;
    std::function<void(const std::string& url)> openBrowser;  // may be empty (no display)
    // Draws the current frame and writes it as PNG; the reason on failure, else empty.
    std::function<std::string(const std::filesystem::path&)> captureScreen;
    std::chrono::milliseconds loginTimeout{std::chrono::minutes(2)};

    std::string fbProfilePicture;  // the picture's PNG bytes as received, or as kept from the sign-in
    // The same picture decoded, for the settings to show; null when signed out or unreadable.
    std::shared_ptr<const engine::PixelImage> profileImage;
    int fbProfileWidth = 0, fbProfileHeight = 0;
    std::string fbProfileName;
    std::string fbUserID;
    int profileMinAge = 0, profileMaxAge = 0;
    std::function<void(bool)> endEvent;
    bool ShareImage = false;

    // Signs in and fetches the profile; `eventDelegate` hears true on success, false otherwise.
    void FacebookLogin(std::function<void(bool)> eventDelegate);
    // Posts a screenshot, unless a share is already in progress.
    void ShareScreen();
    // The footer's share: signed out, sign in first and share only when that worked.
    void ShareButton();
    // Revokes the tokens and forgets the session; false when nobody was signed in.
    bool Logout();
    // The signed-in age range as the settings show it ("21+", "13-17"), or empty.
    std::string AgeRange() const;
    bool IsLoggedIn() const { return session_.has_value(); }
    bool LoginRunning() const { return loginRunning_; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine LoginRoutine();
    engine::Routine ShareRoutine();
    engine::Routine RevokeRoutine(platform::HttpRequest request);
    // A request with the session's token, refreshed first when it has expired and once more
    // when the provider answers 401.
    engine::RoutineOf<platform::HttpResponse> Authorized(
        std::function<platform::HttpRequest(const std::string& accessToken)> make);
    engine::RoutineOf<bool> RefreshTokens();
    void EndLogin(bool ok, const std::string& reason);
    void EndShare(const std::string& url, const std::string& reason, const std::filesystem::path& keptAt);
    void Adopt(const platform::SocialSession& session);
    void ApplyConversationUser();
    void ShowProfile();
    // The picture kept beside the session, read back at start; false when it is missing or bad.
    bool LoadKeptPicture();
    void KeepPicture() const;
    // A kept session without its picture fetches it again.
    engine::Routine PictureRoutine();
    std::filesystem::path SessionFile() const { return dataDir / kSessionFile; }
    std::string ProviderId() const;

    std::optional<platform::SocialSession> session_;
    bool loginRunning_ = false;
    engine::Ref<ChatScriptManager> chat_;
};

}  // namespace lumi

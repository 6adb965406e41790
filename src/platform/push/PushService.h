#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lumi::platform {

// A notification the user opened: its body text and its additional data.
struct PushNotification {
    std::string body;
    std::map<std::string, std::string> additionalData;
};

// The push-notification service as the app uses it: start-up with an application id and the
// opened handler, privacy consent, foreground display mode, user tags.
class PushService {
public:
    using OpenedHandler = std::function<void(const PushNotification&)>;
    virtual ~PushService() = default;

    virtual void Initialize(std::string_view appId, OpenedHandler onOpened, bool requiresUserPrivacyConsent) = 0;
    virtual void ProvideUserConsent(bool granted) = 0;
    // "notification": shown as a system notification even while the app is in front.
    virtual void SetInFocusDisplaying(std::string_view mode) = 0;
    virtual void SendTag(std::string_view key, std::string_view value) = 0;
};

}  // namespace lumi::platform

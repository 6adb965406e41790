#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lumi::platform {

// A notification that reached the app: the push server's id for it (acknowledged once handled,
// so it is not delivered again), its body text and its additional data.
struct PushNotification {
    std::string id;
    std::string body;
    // The data's text values, as the opened handler reads them.
    std::map<std::string, std::string> additionalData;
    // The data as it arrived (a JSON object), for checks that must see every value's kind.
    std::string dataJson = "{}";
};

// What the channel to the push server reports, always on the main thread.
struct PushChannelEvents {
    std::function<void(const std::string& installation)> connected;
    std::function<void(const std::string& why)> disconnected;
    std::function<void(const std::string& key, const std::string& value)> tagStored;  // the server has it
    std::function<void(const PushNotification&)> received;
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

    // A service with a channel of its own reports on it; others have nothing to report.
    virtual void SetChannelEvents(PushChannelEvents /*events*/) {}
    // The notification with this id is handled: the server may forget it.
    virtual void Acknowledge(std::string_view /*id*/) {}
};

}  // namespace lumi::platform

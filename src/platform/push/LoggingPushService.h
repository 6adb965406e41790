#pragma once

#include "platform/push/PushService.h"

#include <map>
#include <string>

namespace lumi::platform {

// Stands in for the push service until its server endpoint exists: logs each call and keeps
// the tags it was sent.
class LoggingPushService final : public PushService {
public:
    void Initialize(std::string_view appId, OpenedHandler onOpened, bool requiresUserPrivacyConsent) override;
    void ProvideUserConsent(bool granted) override;
    void SetInFocusDisplaying(std::string_view mode) override;
    void SendTag(std::string_view key, std::string_view value) override;

    const std::map<std::string, std::string>& Tags() const { return tags_; }
    bool Initialized() const { return initialized_; }
    bool ConsentGiven() const { return consent_; }
    // Delivers a notification as if the user had opened it.
    void Open(const PushNotification& notification) const;

private:
    OpenedHandler onOpened_;
    std::map<std::string, std::string> tags_;
    bool initialized_ = false;
    bool consent_ = false;
};

}  // namespace lumi::platform

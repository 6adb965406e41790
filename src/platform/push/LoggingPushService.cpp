/*
 * Writes the calls it receives to the log and keeps their values in memory; nothing is sent to a
 * server. Consent is recorded but holds nothing back, so tags are kept without it. A notification
 * reaches the app only through Open, which does nothing until Initialize has stored a handler.
 */
#include "platform/push/LoggingPushService.h"

#include "engine/Log.h"

namespace lumi::platform {

using engine::Log;

void LoggingPushService::Initialize(std::string_view appId, OpenedHandler onOpened, bool requiresUserPrivacyConsent) {
    onOpened_ = std::move(onOpened);
    initialized_ = true;
    Log::Message("[push] initialise app " + std::string(appId) +
                 (requiresUserPrivacyConsent ? " (consent required)" : ""));
}

void LoggingPushService::ProvideUserConsent(bool granted) {
    consent_ = granted;
    Log::Message(std::string("[push] user consent ") + (granted ? "given" : "withdrawn"));
}

void LoggingPushService::SetInFocusDisplaying(std::string_view mode) {
    Log::Message("[push] in-focus display " + std::string(mode));
}

void LoggingPushService::SendTag(std::string_view key, std::string_view value) {
    // A repeated key overwrites: level = 1, then level = 2, leaves one entry holding 2.
    tags_[std::string(key)] = std::string(value);
    Log::Message("[push] tag " + std::string(key) + " = " + std::string(value));
}

void LoggingPushService::Open(const PushNotification& notification) const {
    if (onOpened_) onOpened_(notification);
}

}  // namespace lumi::platform

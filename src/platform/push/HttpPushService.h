#pragma once

#include "engine/MainThreadQueue.h"
#include "platform/push/PushService.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumi::platform {

class DevicePrefs;

// The push client for Lumi's own push server (see README, "Push channel"). After consent it
// registers once (the installation id and secret are kept in DevicePrefs), then holds a long
// poll open on a thread of its own, never the chat's: a notification arrives as soon as the
// server has it. Lost connections are retried from 1 s, doubling to 30 s. Tag values wait in
// DevicePrefs ("push_pending_tags", latest value per key, in the order sent) until the
// server has stored them, so a quit or a dead network loses none.
//
// Everything the app sees (events, the opened handler, DevicePrefs) happens on the main
// thread; the channel's thread only speaks HTTP.
class HttpPushService final : public PushService {
public:
    struct Config {
        std::string address;  // "http://HOST:PORT/"
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds longestRetry{30000};
        long requestTimeoutMs = 10000;
        long pollTimeoutMs = 40000;  // beyond the server's 25 s hold
    };
    static constexpr const char* kInstallationKey = "push_installation";
    static constexpr const char* kSecretKey = "push_secret";
    static constexpr const char* kPendingTagsKey = "push_pending_tags";

    HttpPushService(Config config, DevicePrefs& prefs, engine::MainThreadQueue::Poster mainThread);
    ~HttpPushService() override;  // ends the channel's thread
    HttpPushService(const HttpPushService&) = delete;
    HttpPushService& operator=(const HttpPushService&) = delete;

    void Initialize(std::string_view appId, OpenedHandler onOpened, bool requiresUserPrivacyConsent) override;
    void ProvideUserConsent(bool granted) override;
    void SetInFocusDisplaying(std::string_view mode) override;
    void SendTag(std::string_view key, std::string_view value) override;
    void SetChannelEvents(PushChannelEvents events) override;
    void Acknowledge(std::string_view id) override;

private:
    using Tags = std::vector<std::pair<std::string, std::string>>;
    struct Channel;  // what the main thread and the channel's thread share

    void Start();
    void Stop();
    // Main thread: the server has these values; drop them from the waiting ones.
    void Stored(const Tags& tags);
    void Deliver(PushNotification notification);

    Config config_;
    DevicePrefs& prefs_;
    engine::MainThreadQueue::Poster mainThread_;
    OpenedHandler onOpened_;
    PushChannelEvents events_;
    bool consent_ = false;
    std::shared_ptr<Channel> channel_;
    std::thread thread_;
};

}  // namespace lumi::platform

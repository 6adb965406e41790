#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumi::engine {
class EventBus;
}
namespace lumi::platform {
class DevicePrefs;
class PushService;
struct PushNotification;
}  // namespace lumi::platform

namespace lumi {

// Takes what the push channel delivers, on the main thread, and turns it into the app's
// happenings. A notification whose data has "word" carries a puzzle: it is outside input, so
// it is checked first; a sound one is queued in DevicePrefs "pushed_puzzle" (a JSON array of
// {"id", "data"}, oldest first) and PushedPuzzleArrived is raised; a refused one changes
// nothing. Every notification is acknowledged once handled, and a re-delivered puzzle (the
// server delivers at least once) is queued only once: "push_delivered" remembers the latest
// ids queued.
class PushInbox {
public:
    // The reason the puzzle data (JSON text) cannot be played, or nullopt when it can.
    using PuzzleCheck = std::function<std::optional<std::string>(const std::string& dataJson)>;

    static constexpr const char* kQueueKey = "pushed_puzzle";
    static constexpr const char* kDeliveredKey = "push_delivered";
    static constexpr std::size_t kDeliveredKept = 200;

    // Subscribes to the service's channel until destroyed.
    PushInbox(platform::PushService& push, platform::DevicePrefs& prefs, engine::EventBus& events, PuzzleCheck check);
    ~PushInbox();
    PushInbox(const PushInbox&) = delete;
    PushInbox& operator=(const PushInbox&) = delete;

    void Receive(const platform::PushNotification& notification);

private:
    bool AlreadyQueued(const std::string& id) const;
    void Queue(const std::string& id, const std::string& dataJson);
    void RememberDelivered(const std::string& id);

    platform::PushService& push_;
    platform::DevicePrefs& prefs_;
    engine::EventBus& events_;
    PuzzleCheck check_;
};

}  // namespace lumi

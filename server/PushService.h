#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "PushStore.h"

namespace lumi::server {

// The push channel's core, shared by the app-facing endpoints and the admin interface: the
// installations and their undelivered notifications, mirrored in memory and written through
// to the store before a call returns, and the long polls parked without a thread each.
// Delivery is at least once: a notification is sent on every poll until the installation
// acknowledges its id. Calls may come from any thread.
class PushService {
public:
    struct Limits {
        std::size_t maxPending = 100;                  // per installation; the oldest go first
        std::chrono::seconds keep{7 * 24 * 3600};      // undelivered notifications expire after this
        std::chrono::milliseconds hold{25000};         // a poll with nothing to deliver is answered empty then
        std::chrono::milliseconds sweep{200};          // how often held polls are checked for their time
        std::size_t maxTags = 64;
        std::size_t maxTagKeyBytes = 64;
        std::size_t maxTagValueBytes = 256;
    };
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Receives a poll's answer, {"notifications": [{"id", "body", "data"}, ...]}, once.
    using PollAnswer = std::function<void(std::string json)>;
    using Tags = std::map<std::string, std::string>;

    struct Credentials {
        std::string id;
        std::string secret;
    };
    struct Pushed {
        std::string id;
        std::size_t recipients = 0;
    };
    struct View {
        bool connected = false;
        Tags tags;
        std::size_t pending = 0;
    };

    // Loads what the store keeps; throws std::runtime_error when it cannot be read.
    explicit PushService(PushStore& store);
    PushService(PushStore& store, Limits limits, Clock clock = {});
    ~PushService();  // closes
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    // Answers every held poll (empty), keeps the last-seen times, stops the timer thread.
    void Close();

    // A new installation with its own id and secret; only the secret's hash is kept.
    // Throws std::invalid_argument for tags out of bounds.
    Credentials Register(const Tags& tags);
    // Checks the credentials (false: unknown id or wrong secret), then drops the acknowledged
    // notifications and stores the tags. Tags are durable on return; acknowledgements reach the
    // store a moment later, with others (one lost in a crash means one more delivery, which
    // at-least-once allows), so a poll never waits on the disk. Throws std::invalid_argument
    // for tags out of bounds.
    bool Update(const Credentials& who, const std::vector<std::string>& acknowledged, const Tags& tags);
    // For an installation that passed Update: answers at once when something is undelivered
    // beyond `seen` (what this connection has and is still handling), else holds the poll
    // until something is pushed or the hold time ends. A newer poll of the same installation
    // takes the place of an older one, which is answered empty.
    void Wait(const std::string& installation, const std::vector<std::string>& seen, PollAnswer answer);

    // To one installation or "*" (every one). `dataJson` is a JSON object of texts. Durable on
    // return; nullopt when `to` names no installation.
    std::optional<Pushed> Push(const std::string& to, const std::string& body, const std::string& dataJson);
    std::optional<View> Installation(const std::string& id);
    std::size_t Installations();
    std::size_t Held();

    static std::string HashSecret(const std::string& secret);
    static std::string RandomHex(std::size_t bytes);

private:
    struct Entry {
        std::string secretHash;
        Tags tags;
        std::int64_t lastSeen = 0;
        bool seenChanged = false;
        std::vector<PushNotice> pending;  // oldest first; a vector, as most are empty
        PollAnswer waiter;
        std::vector<std::string> waiterSeen;
        std::uint64_t waitSerial = 0;  // which held poll `waiter` is
        std::chrono::steady_clock::time_point lastContact;
    };
    using Answers = std::vector<std::pair<PollAnswer, std::string>>;

    std::int64_t Now() const;
    void CheckTags(const Tags& tags) const;
    // The undelivered notifications beyond `seen` as a poll's answer (expired ones dropped
    // first); nullopt when there are none.
    std::optional<std::string> Delivery(Entry& entry, const std::vector<std::string>& seen);
    void Sweep();
    void FlushLastSeen();  // holds the lock
    void FlushAcknowledged();  // holds the lock

    PushStore& store;
    Limits limits;
    Clock clock;
    std::mutex mutex;
    std::condition_variable wake;
    std::unordered_map<std::string, Entry> entries;
    std::size_t held = 0;
    // Held polls by deadline: the hold time is one for all, so arrival order is deadline order
    // and the timer looks only at the polls that are due. Entries whose poll was answered
    // meanwhile are skipped (their serial no longer matches).
    struct Due {
        std::chrono::steady_clock::time_point deadline;
        std::string installation;
        std::uint64_t serial;
    };
    std::deque<Due> due;
    std::uint64_t nextSerial = 1;
    std::vector<std::pair<std::string, std::string>> acknowledged;  // not yet removed from the store
    std::chrono::steady_clock::time_point acknowledgedSince;        // the oldest of them
    bool closed = false;
    std::thread timer;
};

}  // namespace lumi::server

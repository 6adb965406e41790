/*
 * Keeps installations and their undelivered notifications in `entries`, under one mutex, with the
 * store behind them. A poll arrives as Update, which checks the secret and takes acknowledgements,
 * and then Wait, which answers at once or parks the callback in the entry. A push, a newer poll,
 * the timer or Close takes a parked callback out under the mutex and runs it after the mutex is
 * released. New installations, notifications and tags go to the store before memory;
 * acknowledgements leave memory first and reach the store in batches.
 */
#include "PushService.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace lumi::server {
namespace {

constexpr auto kConnectedGrace = std::chrono::seconds(5);  // between one poll's answer and the next poll
constexpr auto kLastSeenFlush = std::chrono::seconds(60);
// Acknowledgements wait this long at most for a push's commit to carry them.
constexpr auto kAcknowledgedFlush = std::chrono::seconds(1);
constexpr std::int64_t kLastSeenStep = 60;  // seconds: last seen is kept to the minute
constexpr auto kExpirySweep = std::chrono::seconds(60);

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// `data` goes in as it stands because it is JSON already, while dump() quotes and escapes the
// other two. Id a1, body Hi and data {"k":"v"} give {"id":"a1","body":"Hi","data":{"k":"v"}}; data
// that is not valid JSON would break the whole answer.
std::string NoticeJson(const PushNotice& notice) {
    return "{\"id\":" + nlohmann::json(notice.id).dump() + ",\"body\":" + nlohmann::json(notice.body).dump() +
           ",\"data\":" + notice.data + "}";
}

const std::string kNothing = "{\"notifications\":[]}";

}  // namespace

std::string PushService::HashSecret(const std::string& secret) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(secret.data(), secret.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot hash a push secret");
    return Hex(digest, size);
}

std::string PushService::RandomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no random bytes");
    return Hex(random.data(), bytes);
}

PushService::PushService(PushStore& store) : PushService(store, Limits{}) {}

PushService::PushService(PushStore& store, Limits limits, Clock clock)
    : store(store), limits(limits), clock(clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); }) {
    // Installations come first because each notification is attached to its entry; one whose
    // installation is unknown is skipped. No lock is needed until the timer thread starts, which
    // is why that is the last step.
    for (PushInstallation& installation : store.LoadInstallations()) {
        Entry& entry = entries[installation.id];
        entry.secretHash = std::move(installation.secretHash);
        entry.tags = std::move(installation.tags);
        entry.lastSeen = installation.lastSeen;
    }
    for (PushNotice& notice : store.LoadNotices(Now() - limits.keep.count())) {
        const auto found = entries.find(notice.installation);
        if (found != entries.end()) found->second.pending.push_back(std::move(notice));
    }
    timer = std::thread([this] { Sweep(); });
}

PushService::~PushService() { Close(); }

std::int64_t PushService::Now() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock().time_since_epoch()).count();
}

// Only the first call does the work. It must not come from a poll's answer, as Sweep runs those on
// the timer thread, which cannot join itself.
void PushService::Close() {
    Answers answers;
    {
        std::lock_guard lock(mutex);
        if (closed) return;
        closed = true;
        for (auto& [id, entry] : entries)
            if (entry.waiter) answers.emplace_back(std::move(entry.waiter), kNothing);
        held = 0;
        try {
            FlushAcknowledged();
            FlushLastSeen();
        } catch (const std::exception&) {
            // Last-seen times are a hint; losing the latest ones at shutdown loses nothing else.
        }
    }
    // The mutex has to be free by now: Sweep takes it again on waking, so joining while holding it
    // would never end.
    wake.notify_all();
    if (timer.joinable()) timer.join();
    for (auto& [answer, json] : answers) answer(json);
}

void PushService::CheckTags(const Tags& tags) const {
    if (tags.size() > limits.maxTags)
        throw std::invalid_argument("more than " + std::to_string(limits.maxTags) + " tags");
    for (const auto& [key, value] : tags) {
        if (key.empty() || key.size() > limits.maxTagKeyBytes)
            throw std::invalid_argument("a tag key must be 1 to " + std::to_string(limits.maxTagKeyBytes) + " bytes");
        if (value.size() > limits.maxTagValueBytes)
            throw std::invalid_argument("tag \"" + key + "\" is longer than " +
                                        std::to_string(limits.maxTagValueBytes) + " bytes");
    }
}

PushService::Credentials PushService::Register(const Tags& tags) {
    CheckTags(tags);
    Credentials made{RandomHex(12), RandomHex(24)};
    PushInstallation installation{made.id, HashSecret(made.secret), tags, Now()};
    std::lock_guard lock(mutex);
    store.AddInstallation(installation);
    Entry& entry = entries[made.id];
    entry.secretHash = std::move(installation.secretHash);
    entry.tags = tags;
    entry.lastSeen = installation.lastSeen;
    entry.lastContact = std::chrono::steady_clock::now();
    return made;
}

bool PushService::Update(const Credentials& who, const std::vector<std::string>& acknowledgedNow, const Tags& tags) {
    const std::string hash = HashSecret(who.secret);
    std::lock_guard lock(mutex);
    const auto found = entries.find(who.id);
    if (found == entries.end()) return false;
    Entry& entry = found->second;
    // Hashes of equal length; the comparison takes the same time wherever they differ.
    unsigned char differ = hash.size() != entry.secretHash.size();
    for (std::size_t i = 0; i < std::min(hash.size(), entry.secretHash.size()); ++i)
        differ |= static_cast<unsigned char>(hash[i] ^ entry.secretHash[i]);
    if (differ) return false;

    entry.lastContact = std::chrono::steady_clock::now();
    const std::int64_t now = Now();
    // With a last-seen time of 1000, a contact at 1059 changes nothing and one at 1060 moves it
    // and marks the entry for FlushLastSeen. Frequent polls thus cost an installation about one
    // write a minute at most.
    if (now - entry.lastSeen >= kLastSeenStep) {
        entry.lastSeen = now;
        entry.seenChanged = true;
    }
    if (!acknowledgedNow.empty()) {
        // Only ids still pending are queued for the store, so a repeated or unknown one adds
        // nothing. The time is taken when the queue was empty, which makes it the age of the
        // oldest.
        std::erase_if(entry.pending, [&](const PushNotice& notice) {
            const bool acked =
                std::find(acknowledgedNow.begin(), acknowledgedNow.end(), notice.id) != acknowledgedNow.end();
            if (acked) {
                if (acknowledged.empty()) acknowledgedSince = std::chrono::steady_clock::now();
                acknowledged.emplace_back(who.id, notice.id);
            }
            return acked;
        });
    }
    if (!tags.empty()) {
        CheckTags(tags);
        // Merging works on a copy, so memory keeps the old tags when the check or the store
        // throws. Keys are added or overwritten, never removed.
        Tags merged = entry.tags;
        for (const auto& [key, value] : tags) merged[key] = value;
        // Each set may pass alone and still be too much together: 40 stored tags and 30 new keys
        // make 70, above the default of 64.
        CheckTags(merged);
        store.SaveTags(who.id, merged);
        entry.tags = std::move(merged);
    }
    return true;
}

std::optional<std::string> PushService::Delivery(Entry& entry, const std::vector<std::string>& seen) {
    // Expired notifications leave memory here; Sweep clears them from the store. One exactly
    // `keep` old stays. What is put into the answer stays pending too, to be sent again unless
    // acknowledged.
    const std::int64_t oldest = Now() - limits.keep.count();
    std::erase_if(entry.pending, [oldest](const PushNotice& notice) { return notice.createdAt < oldest; });
    std::string json = "{\"notifications\":[";
    bool any = false;
    for (const PushNotice& notice : entry.pending) {
        if (std::find(seen.begin(), seen.end(), notice.id) != seen.end()) continue;
        if (any) json += ',';
        json += NoticeJson(notice);
        any = true;
    }
    if (!any) return std::nullopt;
    return json + "]}";
}

void PushService::Wait(const std::string& installation, const std::vector<std::string>& seen, PollAnswer answer) {
    Answers answers;
    {
        // Looking for notifications and parking happen under one lock, so a push lands either
        // before, and Delivery finds it, or after, and finds the waiter.
        std::lock_guard lock(mutex);
        const auto found = entries.find(installation);
        if (closed || found == entries.end()) {
            answers.emplace_back(std::move(answer), kNothing);
        } else {
            Entry& entry = found->second;
            if (entry.waiter) {
                answers.emplace_back(std::move(entry.waiter), kNothing);
                // A moved-from std::function may still test as set, so it is cleared; otherwise a
                // later check could answer this poll twice.
                entry.waiter = nullptr;
                --held;
            }
            if (auto delivery = Delivery(entry, seen)) {
                answers.emplace_back(std::move(answer), std::move(*delivery));
            } else {
                entry.waiter = std::move(answer);
                entry.waiterSeen = seen;
                entry.waitSerial = nextSerial++;
                due.push_back({std::chrono::steady_clock::now() + limits.hold, installation, entry.waitSerial});
                ++held;
            }
        }
    }
    // Run without the mutex, which is not recursive: an answer that called back into the service
    // would otherwise deadlock.
    for (auto& [reply, json] : answers) reply(json);
}

std::optional<PushService::Pushed> PushService::Push(const std::string& to, const std::string& body,
                                                     const std::string& dataJson) {
    // One id serves all recipients of a push to "*", so a notification is identified only together
    // with its installation. With no installations at all, "*" gives 0 recipients and not nullopt.
    Pushed pushed{RandomHex(8), 0};
    Answers answers;
    {
        std::lock_guard lock(mutex);
        std::vector<Entry*> targets;
        std::vector<PushNotice> notices;
        const std::int64_t now = Now();
        auto add = [&](const std::string& id, Entry& entry) {
            targets.push_back(&entry);
            notices.push_back({pushed.id, id, body, dataJson, now});
        };
        if (to == "*") {
            for (auto& [id, entry] : entries) add(id, entry);
        } else {
            const auto found = entries.find(to);
            if (found == entries.end()) return std::nullopt;
            add(to, found->second);
        }
        // Acknowledgements waiting for the store ride on this commit instead of a sync of their own.
        store.AddNotices(notices, acknowledged);
        // Reached only when the commit succeeded; if it throws, memory is unchanged and the
        // acknowledgements wait for the next attempt.
        acknowledged.clear();
        acknowledgedSince = {};
        pushed.recipients = targets.size();
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Entry& entry = *targets[i];
            entry.pending.push_back(std::move(notices[i]));
            if (entry.pending.size() > limits.maxPending) {
                std::vector<std::pair<std::string, std::string>> dropped;
                // With a limit of 100 the 101st notification pushes out the one at the front, the
                // oldest. More than one can go when the store held more than the limit at start.
                const std::size_t surplus = entry.pending.size() - limits.maxPending;
                for (std::size_t k = 0; k < surplus; ++k)
                    dropped.emplace_back(entry.pending[k].installation, entry.pending[k].id);
                entry.pending.erase(entry.pending.begin(), entry.pending.begin() + static_cast<long>(surplus));
                store.RemoveNotices(dropped);
            }
            if (entry.waiter) {
                answers.emplace_back(std::move(entry.waiter), Delivery(entry, entry.waiterSeen).value_or(kNothing));
                entry.waiter = nullptr;
                --held;
            }
        }
    }
    for (auto& [reply, json] : answers) reply(json);
    return pushed;
}

std::optional<PushService::View> PushService::Installation(const std::string& id) {
    std::lock_guard lock(mutex);
    const auto found = entries.find(id);
    if (found == entries.end()) return std::nullopt;
    Entry& entry = found->second;
    Delivery(entry, {});  // drops the expired ones, so the count is what a poll would get
    const bool connected =
        entry.waiter || std::chrono::steady_clock::now() - entry.lastContact < kConnectedGrace;
    return View{connected, entry.tags, entry.pending.size()};
}

std::size_t PushService::Installations() {
    std::lock_guard lock(mutex);
    return entries.size();
}

std::size_t PushService::Held() {
    std::lock_guard lock(mutex);
    return held;
}

void PushService::FlushAcknowledged() {
    if (acknowledged.empty()) return;
    store.RemoveNotices(acknowledged);
    acknowledged.clear();
}

void PushService::FlushLastSeen() {
    std::vector<std::pair<std::string, std::int64_t>> seen;
    for (auto& [id, entry] : entries) {
        if (!entry.seenChanged) continue;
        seen.emplace_back(id, entry.lastSeen);
        entry.seenChanged = false;
    }
    store.SaveLastSeen(seen);
}

// Answers the polls whose hold time is over; now and then keeps the last-seen times and
// drops expired notifications from the store.
void PushService::Sweep() {
    auto lastFlush = std::chrono::steady_clock::now();
    auto lastExpiry = lastFlush;
    std::unique_lock lock(mutex);
    while (!closed) {
        // The wait releases the mutex, so `closed` is checked again after it. By default a poll
        // ends up to about 200 ms after its 25 s; an early wake does no harm, as the steps below
        // compare times.
        wake.wait_for(lock, limits.sweep);
        if (closed) break;
        const auto now = std::chrono::steady_clock::now();
        Answers answers;
        while (!due.empty() && due.front().deadline <= now) {
            const auto found = entries.find(due.front().installation);
            // If poll 7 was replaced by poll 8, the deadline of 7 finds waitSerial 8 and is
            // dropped without an answer.
            if (found != entries.end() && found->second.waiter && found->second.waitSerial == due.front().serial) {
                Entry& entry = found->second;
                answers.emplace_back(std::move(entry.waiter), kNothing);
                entry.waiter = nullptr;
                // The last contact was the poll's start, a whole hold ago; without this the app
                // would count as disconnected until its next poll.
                entry.lastContact = now;
                --held;
            }
            due.pop_front();
        }
        try {
            if (!acknowledged.empty() && now - acknowledgedSince >= kAcknowledgedFlush) FlushAcknowledged();
            if (now - lastFlush >= kLastSeenFlush) {
                lastFlush = now;
                FlushLastSeen();
            }
            if (now - lastExpiry >= kExpirySweep) {
                // Moved before the call, so a failing store is asked again after 60 s and not on
                // every round.
                lastExpiry = now;
                store.RemoveNoticesBefore(Now() - limits.keep.count());
            }
        } catch (const std::exception&) {
            // Tried again at the next round; the notifications in memory are unaffected.
        }
        if (answers.empty()) continue;
        lock.unlock();
        for (auto& [reply, json] : answers) reply(json);
        // Close may have run meanwhile and its wake-up been missed; the loop condition catches
        // that.
        lock.lock();
    }
}

}  // namespace lumi::server

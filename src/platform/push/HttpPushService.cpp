/*
 * Runs a push channel over HTTP: a background thread registers the installation, says hello with
 * whatever waits, then holds one poll after another and passes what arrives to the main thread.
 * The service's public methods only change preferences and the Channel's shared state under its
 * mutex, then wake that thread. Results travel back as jobs posted through OnMain, so handlers and
 * DevicePrefs are used on the main thread. Tags stay in the preferences until the server has
 * answered 200 for them, so they outlive a restart; acknowledgements are kept in memory alone.
 * Stop joins the thread before it frees the curl multi handle.
 */
#include "platform/push/HttpPushService.h"

#include "engine/Log.h"
#include "platform/prefs/DevicePrefs.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace lumi::platform {

using engine::Log;
using json = nlohmann::json;

namespace {

// 1,048,576 bytes. An answer of exactly that size passes; one byte more makes Write return 0,
// which curl turns into a failed transfer.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;
constexpr auto kHandlingWait = std::chrono::seconds(3);  // for the main thread to take a delivery

// One HTTP exchange on the channel's multi handle.
struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string answer;
    bool done = false;
    CURLcode result = CURLE_OK;
    long status = 0;

    Transfer(const std::string& url, std::string requestBody, long timeoutMs) : body(std::move(requestBody)) {
        easy = curl_easy_init();
        headers = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // curl keeps this pointer and does not copy the text, so `body` must stay in place until
        // the transfer ends. The handle also holds `this` twice below, which is why a Transfer can
        // be neither copied nor moved.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        // The transfers run on the channel's own thread, where libcurl must not use signals for
        // its timeouts.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        // Lets Pump find the Transfer again from the bare easy handle that curl reports as
        // finished.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    }
    ~Transfer() {
        // The handle still refers to the header list, so it goes first. A Transfer must already be
        // off the multi handle when it is destroyed.
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        if (transfer->answer.size() + size * count > kMaxAnswerBytes) return 0;  // ends it as an error
        transfer->answer.append(data, size * count);
        return size * count;
    }
    // Only 200 counts: another 2xx status is a failure here too.
    bool Ok() const { return done && result == CURLE_OK && status == 200; }
    // Meant for a finished transfer. The text can name a 200 as well: a registration answered with
    // 200 but without an id reads "registration failed: the server answered 200".
    std::string Why() const {
        if (result != CURLE_OK) return curl_easy_strerror(result);
        return "the server answered " + std::to_string(status);
    }
};

using TagList = std::vector<std::pair<std::string, std::string>>;

// The tag values waiting for the server, as DevicePrefs keeps them: [["key", "value"], ...].
TagList ReadWaiting(const DevicePrefs& prefs) {
    TagList tags;
    // The `false` turns parse exceptions off: broken text gives a discarded value, which is no
    // array, and so an empty list. Single bad entries are skipped, so [["a","1"],["b"],["c",2]]
    // yields only a=1.
    const json stored = json::parse(prefs.GetString(HttpPushService::kPendingTagsKey, "[]"), nullptr, false);
    if (!stored.is_array()) return tags;
    for (const json& pair : stored)
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
            tags.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    return tags;
}

void WriteWaiting(DevicePrefs& prefs, const TagList& tags) {
    json list = json::array();
    // `list` is an array, so each braced pair is appended as a two-element array. An object would
    // lose the order in which the tags were sent.
    for (const auto& [key, value] : tags) list.push_back({key, value});
    prefs.SetString(HttpPushService::kPendingTagsKey, list.dump());
}

json TagsObject(const TagList& tags) {
    json object = json::object();
    for (const auto& [key, value] : tags) object[key] = value;
    return object;
}

}  // namespace

// State shared by the main thread and the channel's thread. `mutex` guards the flags, the tag and
// ack lists and the count; `multi` needs no lock because it is created before the thread starts
// and freed after it is joined. Once the thread runs, `id` and `secret` are changed by that thread
// alone. A Channel serves one Start: `stopping` is never reset, and the next Start makes a new
// one.
struct HttpPushService::Channel {
    Config config;
    engine::MainThreadQueue::Poster mainThread;
    HttpPushService* owner = nullptr;  // main thread only; none once the service is gone

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::string id, secret;
    Tags tags;                      // waiting for the server, in the order sent
    // Entries stay in `tags` until Confirm, so this flag, not an empty list, tells whether there
    // is something new to send.
    bool tagsChanged = false;       // since they were last sent
    std::vector<std::string> acks;  // handled, not yet told to the server
    // Sent as "seen" with every poll, and used to drop a notification that the server repeats on
    // the same connection.
    std::vector<std::string> inHand;  // received on this connection, not yet acknowledged to the server
    std::size_t unhandled = 0;      // delivered to the main thread, not yet taken
    CURLM* multi = nullptr;
    // The channel's thread only: a short exchange sent while a poll is held, and what it carries.
    std::unique_ptr<Transfer> update;
    // Copies of what the running update carries, so that Confirm removes exactly that and nothing
    // added since.
    Tags updateTags;
    std::vector<std::string> updateAcks;

    // Main thread: run `work` on the service, if it is still there.
    template <typename Work>
    void OnMain(Work work) {
        // The job holds the channel weakly and looks at `owner` when it runs. Whatever is still
        // queued when Stop runs is therefore dropped, preference writes and deliveries included.
        mainThread([weak = std::weak_ptr<Channel>(self), work = std::move(work)]() mutable {
            if (auto channel = weak.lock())
                if (channel->owner) work(*channel->owner);
        });
    }
    // Weak, since a shared pointer to itself would keep the channel alive for good. Start must set
    // it before the thread runs, or every OnMain job would find nothing.
    std::weak_ptr<Channel> self;

    // The thread can sleep in two places, on `wake` or in curl_multi_poll, so both are woken. A
    // curl wakeup sent while no poll is running makes the next one return at once, so a change
    // made just before the poll is not missed. Change the state under `mutex` first, then call
    // this.
    void Notify() {
        wake.notify_all();
        if (multi) curl_multi_wakeup(multi);
    }

    // Waits for `ms`, or until stopping; false when stopping.
    bool Pause(std::chrono::milliseconds ms) {
        std::unique_lock lock(mutex);
        // New tags and acks notify `wake` as well; the predicate keeps them from cutting a retry
        // pause short.
        return !wake.wait_for(lock, ms, [this] { return stopping; });
    }

    std::string Url(const char* path) const {
        std::string base = config.address;
        // The paths begin with "/", so an address ending in one would give "//push/poll". Only one
        // trailing slash is removed.
        if (!base.empty() && base.back() == '/') base.pop_back();
        return base + path;
    }

    // Runs the transfers until `until` is done (or stopping); a change of tags or acks while a
    // poll is held goes out at once on a transfer of its own.
    void Pump(Transfer& until, bool allowUpdates) {
        // On return `until` is off the multi handle and may be destroyed. Its `done` is true when
        // the exchange ended, well or badly, and false only when the channel is stopping, so
        // callers test `done` before anything else.
        curl_multi_add_handle(multi, until.easy);
        while (true) {
            // One update at a time, because updateTags and updateAcks describe a single one; later
            // changes wait until it has ended. Registration and hello pass false, but an update
            // left over from an earlier poll is still driven and settled here.
            if (allowUpdates && !update) {
                std::lock_guard lock(mutex);
                if ((tagsChanged && !tags.empty()) || !acks.empty()) {
                    updateTags = tags;
                    updateAcks = acks;
                    tagsChanged = false;
                    update = std::make_unique<Transfer>(Url("/push/update"), Body(updateTags, updateAcks),
                                                        config.requestTimeoutMs);
                    curl_multi_add_handle(multi, update->easy);
                }
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                transfer->result = message->data.result;
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &transfer->status);
                transfer->done = true;
                // Must come last: the message is no longer valid once its handle has been removed.
                curl_multi_remove_handle(multi, message->easy_handle);
            }
            if (update && update->done) {
                if (update->Ok()) {
                    // Confirm locks `mutex` itself, so it must not be held here.
                    Confirm(updateTags, updateAcks);
                } else {
                    std::lock_guard lock(mutex);
                    tagsChanged = true;  // sent again with the next exchange
                }
                update.reset();
            }
            // An update may still be under way at this point. It stays on the multi handle, and
            // the next Pump carries it on.
            if (until.done) return;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
            }
            // Ends on network activity, on Notify, or after a second at the latest.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Reached only when stopping: both handles must leave the multi handle before their
        // Transfers are destroyed.
        curl_multi_remove_handle(multi, until.easy);
        if (update) curl_multi_remove_handle(multi, update->easy);
        update.reset();
    }

    // Empty parts are left out, so a hello with nothing waiting carries only the id and the
    // secret.
    std::string Body(const Tags& sendTags, const std::vector<std::string>& sendAcks,
                     const std::vector<std::string>& seen = {}) {
        json body = {{"id", id}, {"secret", secret}};
        if (!sendTags.empty()) body["tags"] = TagsObject(sendTags);
        if (!sendAcks.empty()) body["ack"] = sendAcks;
        if (!seen.empty()) body["seen"] = seen;
        return body.dump();
    }

    // The server has these: they stop waiting (unless a newer value came meanwhile).
    void Confirm(const Tags& sentTags, const std::vector<std::string>& sentAcks) {
        {
            std::lock_guard lock(mutex);
            // Compares key and value together. If lang=de was sent and lang=fr was set meanwhile,
            // the list holds only lang=fr, nothing matches, and the new value still goes out.
            for (const auto& sent : sentTags) std::erase(tags, sent);
            auto sent = [&](const std::string& ack) {
                return std::find(sentAcks.begin(), sentAcks.end(), ack) != sentAcks.end();
            };
            std::erase_if(acks, sent);
            std::erase_if(inHand, sent);
        }
        // The stored copy of the tags is removed on the main thread, after the server has
        // answered.
        if (!sentTags.empty()) OnMain([sentTags](HttpPushService& service) { service.Stored(sentTags); });
    }

    // Called after a 401. With `id` empty the outer loop of Run registers again, and the waiting
    // tags are kept for the new installation.
    void Forget() {
        {
            std::lock_guard lock(mutex);
            id.clear();
            secret.clear();
            tagsChanged = true;
        }
        OnMain([](HttpPushService& service) {
            service.prefs_.DeleteKey(kInstallationKey);
            service.prefs_.DeleteKey(kSecretKey);
        });
    }

    void Run() {
        auto retry = config.firstRetry;
        bool connected = false, reported = false;
        auto lost = [&](const std::string& why) {
            // Reports an outage once: on the first failure, or when a working connection breaks.
            // Further failed attempts stay silent until a hello succeeds and clears `reported`.
            if (connected || !reported)
                OnMain([why](HttpPushService& service) {
                    if (service.events_.disconnected) service.events_.disconnected(why);
                });
            connected = false;
            reported = true;
            const auto wait = retry;
            // Doubles up to the limit: with a first retry of 1 s and a longest of 30 s the pauses
            // are 1, 2, 4, 8, 16, 30, 30 s. A successful hello starts again from the first.
            retry = std::min(retry * 2, config.longestRetry);
            return Pause(wait);
        };
        while (true) {
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
            }
            if (id.empty()) {
                Transfer registration(Url("/push/register"), "{}", config.requestTimeoutMs);
                Pump(registration, false);
                if (!registration.done) return;
                const json answer = json::parse(registration.answer, nullptr, false);
                if (!registration.Ok() || !answer.is_object() || !answer.contains("id") || !answer["id"].is_string() ||
                    !answer.contains("secret") || !answer["secret"].is_string()) {
                    if (!lost("registration failed: " + registration.Why())) return;
                    continue;
                }
                {
                    std::lock_guard lock(mutex);
                    id = answer["id"].get<std::string>();
                    secret = answer["secret"].get<std::string>();
                    tagsChanged = true;
                }
                // The job gets its own copies, since it runs later on another thread while this
                // one may already have changed the members.
                OnMain([id = id, secret = secret](HttpPushService& service) {
                    service.prefs_.SetString(kInstallationKey, id);
                    service.prefs_.SetString(kSecretKey, secret);
                });
            }
            // The first exchange of a connection carries whatever waits, and tells that it holds.
            Tags sentTags;
            std::vector<std::string> sentAcks;
            {
                std::lock_guard lock(mutex);
                sentTags = tags;
                sentAcks = acks;
                tagsChanged = false;
            }
            Transfer hello(Url("/push/update"), Body(sentTags, sentAcks), config.requestTimeoutMs);
            Pump(hello, false);
            if (!hello.done) return;
            if (hello.result == CURLE_OK && hello.status == 401) {
                Forget();
                continue;
            }
            if (!hello.Ok()) {
                {
                    std::lock_guard lock(mutex);
                    tagsChanged = true;
                }
                if (!lost(hello.Why())) return;
                continue;
            }
            connected = true;
            reported = false;
            retry = config.firstRetry;
            OnMain([id = id](HttpPushService& service) {
                if (service.events_.connected) service.events_.connected(id);
            });
            Confirm(sentTags, sentAcks);

            {
                // A new connection: what was in hand and not acknowledged may come again.
                std::lock_guard lock(mutex);
                inHand.clear();
            }
            std::vector<std::string> seen;
            while (true) {
                {
                    // A delivery is taken, and acknowledged, before the next poll asks again.
                    std::unique_lock lock(mutex);
                    // Deliver lowers `unhandled` after the handlers have run, so an Acknowledge
                    // made inside them can travel with the next poll. If the main thread takes
                    // longer than the limit, the poll goes out anyway and "seen" names what is in
                    // hand.
                    wake.wait_for(lock, kHandlingWait, [this] { return stopping || unhandled == 0; });
                    if (stopping) return;
                    sentAcks = acks;
                    // For example, n1 and n2 arrived and n1 was acknowledged: the poll sends ack
                    // [n1] and seen [n1, n2]. Once that is confirmed, n2 alone remains in hand.
                    seen = inHand;
                }
                // Carries no tags; those go out as an update while the poll is held.
                Transfer poll(Url("/push/poll"), Body({}, sentAcks, seen), config.pollTimeoutMs);
                Pump(poll, true);
                if (!poll.done) return;
                if (poll.result == CURLE_OK && poll.status == 401) {
                    Forget();
                    break;
                }
                const json answer = json::parse(poll.answer, nullptr, false);
                if (!poll.Ok() || !answer.is_object() || !answer.contains("notifications") ||
                    !answer["notifications"].is_array()) {
                    // The result of the pause can be ignored, because the outer loop tests
                    // `stopping` before it connects again.
                    lost(poll.Ok() ? "the server's answer could not be read" : poll.Why());
                    break;
                }
                Confirm({}, sentAcks);
                for (const json& item : answer["notifications"]) {
                    // Without an id a notification could be neither acknowledged nor recognised
                    // when repeated, so it is skipped.
                    if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
                    PushNotification notification;
                    notification.id = item["id"].get<std::string>();
                    notification.body = item.value("body", json("")).is_string() ? item["body"].get<std::string>() : "";
                    const json data = item.value("data", json::object());
                    if (data.is_object()) {
                        notification.dataJson = data.dump();
                        // additionalData takes string values only: {"a":"x","n":5} puts a=x there,
                        // while dataJson keeps both.
                        for (const auto& [key, value] : data.items())
                            if (value.is_string()) notification.additionalData[key] = value.get<std::string>();
                    }
                    {
                        std::lock_guard lock(mutex);
                        if (std::find(inHand.begin(), inHand.end(), notification.id) != inHand.end()) continue;
                        inHand.push_back(notification.id);
                        // Counted before the job is posted, so Deliver cannot lower the count
                        // ahead of this.
                        ++unhandled;
                    }
                    OnMain([notification = std::move(notification)](HttpPushService& service) mutable {
                        service.Deliver(std::move(notification));
                    });
                }
            }
        }
    }
};

// Starts nothing yet. `prefs` is kept by reference and must outlive the service.
HttpPushService::HttpPushService(Config config, DevicePrefs& prefs, engine::MainThreadQueue::Poster mainThread)
    : config_(std::move(config)), prefs_(prefs), mainThread_(std::move(mainThread)) {}

HttpPushService::~HttpPushService() { Stop(); }

// `appId` is only logged. When consent is required, no connection is made until
// ProvideUserConsent(true).
void HttpPushService::Initialize(std::string_view appId, OpenedHandler onOpened, bool requiresUserPrivacyConsent) {
    onOpened_ = std::move(onOpened);
    Log::Message("Push service " + std::string(appId) + " at " + config_.address +
                 (requiresUserPrivacyConsent ? " (waits for consent)" : ""));
    if (!requiresUserPrivacyConsent) ProvideUserConsent(true);
}

// Granting twice is harmless, as Start returns when a channel exists. After consent is withdrawn,
// SendTag still stores values, and the next Start picks them up.
void HttpPushService::ProvideUserConsent(bool granted) {
    consent_ = granted;
    if (granted)
        Start();
    else
        Stop();
}

void HttpPushService::SetInFocusDisplaying(std::string_view /*mode*/) {
    // The app has no system tray of its own: every notification is shown in the app.
}

void HttpPushService::SetChannelEvents(PushChannelEvents events) { events_ = std::move(events); }

void HttpPushService::Start() {
    if (channel_) return;
    auto channel = std::make_shared<Channel>();
    channel->config = config_;
    channel->mainThread = mainThread_;
    channel->owner = this;
    channel->self = channel;
    // A server that does not know them (another one, or one that lost them) answers 401, and
    // the channel registers anew.
    channel->id = prefs_.GetString(kInstallationKey);
    channel->secret = prefs_.GetString(kSecretKey);
    // Half a pair is of no use, and Run looks at `id` alone to decide whether to register.
    if (channel->id.empty() || channel->secret.empty()) channel->id.clear();
    channel->tags = ReadWaiting(prefs_);
    channel->tagsChanged = !channel->tags.empty();
    channel->multi = curl_multi_init();
    channel_ = channel;
    // The fields above are filled without the lock because the thread does not exist yet. The
    // lambda's shared pointer keeps the channel alive while Run uses it.
    thread_ = std::thread([channel] { channel->Run(); });
}

void HttpPushService::Stop() {
    if (!channel_) return;
    {
        std::lock_guard lock(channel_->mutex);
        channel_->stopping = true;
    }
    channel_->Notify();
    // Blocks until Run has returned; everything below relies on no other thread using the channel.
    thread_.join();
    // Left over when Run ended outside Pump, for instance during a retry pause, with an update
    // still attached.
    if (channel_->update) curl_multi_remove_handle(channel_->multi, channel_->update->easy);
    channel_->update.reset();
    curl_multi_cleanup(channel_->multi);
    channel_->multi = nullptr;
    channel_->owner = nullptr;
    channel_.reset();
}

void HttpPushService::SendTag(std::string_view key, std::string_view value) {
    // The latest value of each key waits, in the order the values were sent.
    Tags waiting = ReadWaiting(prefs_);
    // Removing and appending moves a key to the end: a=1, b=2 followed by a=3 leaves b=2, a=3. The
    // preferences are written first, so the value is kept even when no channel runs.
    std::erase_if(waiting, [&](const auto& pair) { return pair.first == key; });
    waiting.emplace_back(std::string(key), std::string(value));
    WriteWaiting(prefs_, waiting);
    if (!channel_) return;
    {
        std::lock_guard lock(channel_->mutex);
        std::erase_if(channel_->tags, [&](const auto& pair) { return pair.first == key; });
        channel_->tags.emplace_back(std::string(key), std::string(value));
        channel_->tagsChanged = true;
    }
    channel_->Notify();
}

void HttpPushService::Stored(const Tags& tags) {
    Tags waiting = ReadWaiting(prefs_);
    // Matches whole pairs, as Confirm does, so a newer value saved since the sending stays.
    // tagStored is still called for the older value, which the server did take.
    std::erase_if(waiting, [&](const auto& pair) { return std::find(tags.begin(), tags.end(), pair) != tags.end(); });
    WriteWaiting(prefs_, waiting);
    if (events_.tagStored)
        for (const auto& [key, value] : tags) events_.tagStored(key, value);
}

void HttpPushService::Deliver(PushNotification notification) {
    if (events_.received) events_.received(notification);
    if (onOpened_) onOpened_(notification);
    {
        std::lock_guard lock(channel_->mutex);
        if (channel_->unhandled > 0) --channel_->unhandled;
    }
    channel_->Notify();
}

// Without a channel the acknowledgement is dropped. Otherwise the wakeup lets it go out as an
// update even while a poll is held.
void HttpPushService::Acknowledge(std::string_view id) {
    if (!channel_) return;
    {
        std::lock_guard lock(channel_->mutex);
        channel_->acks.emplace_back(id);
    }
    channel_->Notify();
}

}  // namespace lumi::platform

/*
 * Sorts what the push channel delivers and passes it on as events, keeping playable puzzles in the
 * device prefs. The constructor hooks the channel's callbacks to the event bus, and Receive
 * decides what becomes of a notification. Its helpers share two JSON arrays in the prefs, which
 * they read afresh on each call and write back whole, so there is no copy in memory to keep in
 * step.
 */
#include "social/PushInbox.h"

#include "core/PushedPuzzleArrived.h"
#include "engine/EventBus.h"
#include "engine/Log.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/push/PushService.h"
#include "social/PushEvents.h"

#include <nlohmann/json.hpp>

namespace lumi {

using engine::Log;
using json = nlohmann::json;

namespace {

// Parses without exceptions: a missing key, broken text or JSON that is no array all give an empty
// list.
json StoredList(const platform::DevicePrefs& prefs, const char* key) {
    json list = json::parse(prefs.GetString(key, "[]"), nullptr, false);
    return list.is_array() ? list : json::array();
}

}  // namespace

PushInbox::PushInbox(platform::PushService& push, platform::DevicePrefs& prefs, engine::EventBus& events,
                     PuzzleCheck check)
    : push_(push), prefs_(prefs), events_(events), check_(std::move(check)) {
    platform::PushChannelEvents channel;
    channel.connected = [this](const std::string& id) { events_.Raise(PushConnected{id}); };
    channel.disconnected = [this](const std::string& why) { events_.Raise(PushDisconnected{why}); };
    channel.tagStored = [this](const std::string& key, const std::string& value) {
        events_.Raise(PushTagStored{key, value});
    };
    channel.received = [this](const platform::PushNotification& notification) { Receive(notification); };
    push_.SetChannelEvents(std::move(channel));
}

// The callbacks hold `this`, so they are taken out before the object goes.
PushInbox::~PushInbox() { push_.SetChannelEvents({}); }

// Either list is enough: the queue knows a puzzle whose id is not recorded yet, the delivered list
// one that has left the queue.
bool PushInbox::AlreadyQueued(const std::string& id) const {
    for (const json& entry : StoredList(prefs_, kQueueKey))
        if (entry.is_object() && entry.value("id", json()) == id) return true;
    for (const json& entry : StoredList(prefs_, kDeliveredKey))
        if (entry == id) return true;
    return false;
}

void PushInbox::Queue(const std::string& id, const std::string& dataJson) {
    json queue = StoredList(prefs_, kQueueKey);
    // This parse throws on bad text; Receive calls it only after parsing the same text
    // successfully.
    queue.push_back({{"id", id}, {"data", json::parse(dataJson)}});
    prefs_.SetString(kQueueKey, queue.dump());
}

void PushInbox::RememberDelivered(const std::string& id) {
    json delivered = StoredList(prefs_, kDeliveredKey);
    delivered.push_back(id);
    while (delivered.size() > kDeliveredKept) delivered.erase(delivered.begin());
    prefs_.SetString(kDeliveredKey, delivered.dump());
}

void PushInbox::Receive(const platform::PushNotification& notification) {
    const std::string& id = notification.id;
    if (id.empty()) return;  // nothing to acknowledge it by: not from our server
    // Shown on one line: control characters become blanks.
    std::string body = notification.body;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be blanked too.
    for (char& c : body)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    events_.Raise(PushNotificationReceived{id, body});
    // Broken JSON yields a discarded value, which is no object, so it is handled as an ordinary
    // notification.
    const json data = json::parse(notification.dataJson, nullptr, false);
    if (!data.is_object() || !data.contains("word")) {
        push_.Acknowledge(id);  // an ordinary notification
        return;
    }
    if (AlreadyQueued(id)) {
        Log::Message("Pushed puzzle " + id + " came again; it is queued already");
        push_.Acknowledge(id);
        return;
    }
    // With no check set, the puzzle is refused, not let through.
    if (const auto refusal = check_ ? check_(notification.dataJson) : std::optional<std::string>("no check")) {
        Log::Warning("Pushed puzzle " + id + " refused: " + *refusal);
        events_.Raise(PushPuzzleRefused{id, *refusal});
        push_.Acknowledge(id);  // it would be refused every time
        return;
    }
    // Kept in the queue first: from then on a re-delivery is told apart by it, so the record
    // of delivered ids (which outlasts the queue) may follow the announcement.
    Queue(id, notification.dataJson);
    push_.Acknowledge(id);
    events_.Raise(PushedPuzzleArrived{id});
    RememberDelivered(id);
}

}  // namespace lumi

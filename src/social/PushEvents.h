#pragma once

#include <string>

namespace lumi {

// What the push channel shows, raised on the engine's event bus as it happens.

// The channel holds; `installation` is the id the admin interface knows this app by.
struct PushConnected {
    std::string installation;
};
// The channel was lost (or never came up); it is retried with a growing pause.
struct PushDisconnected {
    std::string why;
};
// There is no channel this run (`why` says what is missing).
struct PushOff {
    std::string why;
};
// The push server has stored this tag value.
struct PushTagStored {
    std::string key;
    std::string value;
};
// A notification arrived.
struct PushNotificationReceived {
    std::string id;
    std::string body;
};
// A notification carried a puzzle that cannot be played; nothing was changed.
struct PushPuzzleRefused {
    std::string id;
    std::string why;
};

}  // namespace lumi

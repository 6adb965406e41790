#pragma once

#include <string>

namespace lumi {

// What the wardrobe and the gem store show, raised on the engine's event bus as it happens.

// An item went on Lumi or came off.
struct OutfitChanged {
    std::string id;
    bool on = false;
};
// The wardrobe screen shows a panel ("tops" … "hair", or "packs" for the gem-pack shop).
struct WardrobeOpened {
    std::string panel;
};
struct WardrobeClosed {};
// One row of the panel that was opened: STATE is "worn", "owned", "trying" or "-".
struct WardrobeRowShown {
    std::string id;
    int price = 0;
    std::string state;
    std::string title;
};
struct WardrobeItemTried {
    std::string id;
};
struct WardrobeItemBought {
    std::string id;
    int balance = 0;
};
// A purchase did not happen; `message` is what the shop's message window shows.
struct WardrobePurchaseRefused {
    std::string id;
    std::string message;
};
// The body camera moves to a region ("head" … "foot") or back ("home").
struct BodyCameraZoomed {
    std::string region;
};
// A swipe behind Lumi turned the wardrobe camera by `degrees`.
struct BodyCameraTurned {
    float degrees = 0.0f;
};
// A gem-pack purchase moved on: `text` is "pending", "credited N -> BALANCE", "cancelled",
// "failed: REASON", "already credited" or "refunded -N -> BALANCE" (N: the gems actually taken).
struct PackPurchaseReported {
    std::string productId;
    std::string text;
};
// A store transaction as the store lists it.
struct StoreTransactionShown {
    std::string transactionId;
    std::string productId;
    std::string state;
};
// A product was bought (clothing or a gem pack, once credited): push tags and tallies follow.
struct PurchaseSucceeded {
    std::string productId;
};

}  // namespace lumi

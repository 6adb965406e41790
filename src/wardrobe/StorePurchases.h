#pragma once

#include "platform/store/SandboxStore.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace lumi {

// Gems and purchases: the funds "coins" (never negative), clothing bought with gems, and gem
// packs bought through the store, credited exactly once.
//
// A clothing purchase is one commit of the player data: the debit, the item and the
// "gems_spent" tally, so no crash can take the gems without giving the item. A pack is
// credited in one SQLite transaction that writes the document (funds, "gems_purchased")
// together with the record of the store transaction ("store.credited.TX"); only after that
// commit is the transaction acknowledged to the store. A delivery already recorded is
// acknowledged without a credit, and every start finishes what is unacknowledged.
//
// One per run (on the engine); the store is opened by the app at start.
class StorePurchases {
public:
    static constexpr const char* kFunds = "coins";
    static constexpr std::string_view kAlreadyOwned = "Product already owned.";
    static constexpr std::string_view kInsufficientFunds = "Insufficient funds.";
    static constexpr const char* kCreditedPrefix = "store.credited.";
    static constexpr const char* kRefundedPrefix = "store.refunded.";

    static StorePurchases& Current();

    // Opens the sandbox store's book in `folder` and delivers what it still owes.
    void OpenStore(const std::filesystem::path& folder, platform::SandboxStore::Answer answer);
    platform::SandboxStore* Store() { return store_.get(); }

    int Balance() const;
    // Adds `amount` (negative takes away), clamped at 0; raises GemsAwarded; the new balance.
    int AwardGems(int amount);
    // Takes `amount` away; false (nothing changes) when the funds are short or it is negative.
    bool SpendGems(int amount);

    struct Outcome {
        bool bought = false;
        std::string message;  // why not
        int balance = 0;
    };
    // Buys a clothing item with gems. On success raises PurchaseSucceeded and
    // WardrobeItemBought; on failure WardrobePurchaseRefused with the message.
    Outcome BuyItem(std::string_view itemId);

    // Asks the store for a gem pack; false (with `error`) for an unknown pack. The progress is
    // reported as PackPurchaseReported events.
    bool BuyPack(std::string_view packId, std::string& error);

    // Whether the transaction has been credited (its record committed).
    bool IsCredited(std::string_view transactionId) const;

private:
    void OnStoreUpdate(const platform::StoreTransaction& transaction);
    void Credit(const platform::StoreTransaction& transaction);
    void Acknowledge(const platform::StoreTransaction& transaction);
    void Revoke(const platform::StoreTransaction& transaction);
    static void Report(const std::string& productId, const std::string& text);

    std::unique_ptr<platform::SandboxStore> store_;
};

}  // namespace lumi

/*
 * Moves gems and records what they paid for. BuyItem checks, commits and then raises its events,
 * while BuyPack only starts a request whose result comes back through OnStoreUpdate. That handler
 * sends purchased transactions to Credit and refunded ones to Revoke. Both first look for their
 * own record of the transaction, commit the funds together with that record, and acknowledge last.
 * An interruption at any step therefore leads to another delivery, not to a second credit or a
 * second debit.
 */
#include "wardrobe/StorePurchases.h"

#include "conversation/ChatEvents.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/CrashPoint.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/WardrobeCatalogue.h"
#include "wardrobe/WardrobeEvents.h"

#include <stdexcept>

namespace lumi {

using engine::Log;
using platform::StoreTransaction;

namespace {
platform::Services& Services() { return platform::Services::Current(); }
void Raise(const auto& happening) { engine::Engine::Current().Events().Raise(happening); }
}  // namespace

StorePurchases& StorePurchases::Current() { return engine::Engine::Current().RunState<StorePurchases>(); }

// The handler must be in place before DeliverUnacknowledged, because the store's updates reach
// this class through it alone.
void StorePurchases::OpenStore(const std::filesystem::path& folder, platform::SandboxStore::Answer answer) {
    store_ = std::make_unique<platform::SandboxStore>(folder, answer);
    store_->onUpdate = [this](const StoreTransaction& transaction) { OnStoreUpdate(transaction); };
    store_->DeliverUnacknowledged();
}

int StorePurchases::Balance() const { return Services().store->GetFunds(kFunds); }

int StorePurchases::AwardGems(int amount) {
    const int balance = Services().store->IncreaseFunds(kFunds, amount);
    Raise(GemsAwarded{amount, balance});
    return balance;
}

// A negative amount is refused because AwardGems(-amount) would then add gems. The balance is
// checked first, so the clamp at 0 never hides a shortfall: 50 asked of 30 returns false and
// leaves 30.
bool StorePurchases::SpendGems(int amount) {
    if (amount < 0 || Balance() < amount) return false;
    AwardGems(-amount);
    return true;
}

StorePurchases::Outcome StorePurchases::BuyItem(std::string_view itemId) {
    auto& store = *Services().store;
    Outcome outcome;
    const ClothingItem* item = WardrobeCatalogue::Current().FindItem(itemId);
    // Every refusal ends here, so the returned Outcome and the raised event carry the same
    // message, and `bought` keeps its default of false.
    auto refuse = [&](std::string message) {
        outcome.message = std::move(message);
        outcome.balance = Balance();
        Raise(WardrobePurchaseRefused{std::string(itemId), outcome.message});
        return outcome;
    };
    if (!item) return refuse("No such item.");
    if (store.GetPurchase(item->id) >= 1) return refuse(std::string(kAlreadyOwned));
    // A balance equal to the price is enough: 50 gems buy an item priced 50 and leave 0.
    if (Balance() < item->price) return refuse(std::string(kInsufficientFunds));
    const bool committed = store.Commit([&] {
        store.IncreaseFunds(kFunds, -item->price);
        store.SetPurchase(item->id, 1);
        store.IncreasePlayerData("gems_spent", item->price);
    });
    if (!committed) return refuse("The purchase could not be saved.");
    // The events wait until the commit has succeeded, so listeners never hear of a purchase that
    // was not saved.
    outcome.bought = true;
    outcome.balance = Balance();
    Raise(GemsAwarded{-item->price, outcome.balance});
    Raise(WardrobeItemBought{item->id, outcome.balance});
    Raise(PurchaseSucceeded{item->id});
    return outcome;
}

// The result says only whether the catalogue knows the pack. Once it does, the call returns true
// even when the store is closed or refuses, and the failure goes out as a report.
bool StorePurchases::BuyPack(std::string_view packId, std::string& error) {
    const GemPack* pack = WardrobeCatalogue::Current().FindPack(packId);
    if (!pack) {
        error = "no gem pack " + std::string(packId);
        return false;
    }
    if (!store_) {
        Report(pack->id, "failed: " + std::string(platform::SandboxStore::kUnavailable));
        return true;
    }
    try {
        std::string storeError;
        auto transaction = store_->Request(pack->id, storeError);
        if (!transaction) {
            Report(pack->id, "failed: " + storeError);
            return true;
        }
        // Reported before Respond, so that "pending" precedes any outcome the response brings.
        Report(pack->id, "pending");
        store_->Respond(transaction->id);
    } catch (const std::runtime_error& failure) {
        // The store's book could not be written: what it holds on disk stands.
        Log::Error(failure.what());
        Report(pack->id, "failed: the store could not keep the request");
    }
    return true;
}

bool StorePurchases::IsCredited(std::string_view transactionId) const {
    return Services().prefs->HasKey(kCreditedPrefix + std::string(transactionId));
}

// Every update is announced first, whatever its state. A pending one needs nothing more, while
// cancelled and failed ones are reported without touching the funds.
void StorePurchases::OnStoreUpdate(const StoreTransaction& transaction) {
    Raise(StoreTransactionShown{transaction.id, transaction.productId,
                                std::string(StoreTransaction::StateName(transaction.state))});
    switch (transaction.state) {
        case StoreTransaction::State::Purchased:
            Credit(transaction);
            break;
        case StoreTransaction::State::Cancelled:
            Report(transaction.productId, "cancelled");
            break;
        case StoreTransaction::State::Failed:
            Report(transaction.productId, "failed: " + transaction.reason);
            break;
        case StoreTransaction::State::Refunded:
            Revoke(transaction);
            break;
        case StoreTransaction::State::Pending:
            break;
    }
}

// A write failure is logged and not passed on, so that Credit and Revoke can still report a change
// that is already committed.
void StorePurchases::Acknowledge(const StoreTransaction& transaction) {
    try {
        store_->Acknowledge(transaction.id);
    } catch (const std::runtime_error& failure) {
        // Credited all the same; the store delivers it again and it is acknowledged then.
        Log::Error(failure.what());
    }
}

void StorePurchases::Credit(const StoreTransaction& transaction) {
    platform::CrashPoint::Reach("store-approved");
    // Checked before the pack is looked up, so a credited transaction is acknowledged even if the
    // catalogue has since dropped its pack. This is also the path after a stop between the commit
    // and the acknowledgement.
    if (IsCredited(transaction.id)) {
        Acknowledge(transaction);
        Report(transaction.productId, "already credited");
        return;
    }
    const GemPack* pack = WardrobeCatalogue::Current().FindPack(transaction.productId);
    if (!pack) {
        // Kept unacknowledged: a catalogue that knows the pack again will credit it.
        Log::Warning("The store delivered " + transaction.id + " for " + transaction.productId +
                     ", which is no gem pack of the catalogue; left it unacknowledged");
        return;
    }
    auto& store = *Services().store;
    // The record goes into the same commit as the gems. Written separately, a stop between the two
    // could credit twice or not at all.
    const bool committed = store.Commit(
        [&] {
            store.IncreaseFunds(kFunds, pack->gems);
            store.IncreasePlayerData("gems_purchased", pack->gems);
        },
        {{kCreditedPrefix + transaction.id, transaction.productId}});
    // Returns without acknowledging, which is what makes the store deliver the transaction again.
    if (!committed) {
        Log::Error("The credit of " + transaction.id + " could not be saved; the store delivers it again");
        Report(transaction.productId, "failed: the credit could not be saved");
        return;
    }
    platform::CrashPoint::Reach("funds-committed");
    Acknowledge(transaction);
    const int balance = Balance();
    Raise(GemsAwarded{pack->gems, balance});
    Report(transaction.productId, "credited " + std::to_string(pack->gems) + " -> " + std::to_string(balance));
    Raise(PurchaseSucceeded{transaction.productId});
}

void StorePurchases::Revoke(const StoreTransaction& transaction) {
    auto& prefs = *Services().prefs;
    if (prefs.HasKey(kRefundedPrefix + transaction.id)) {
        Acknowledge(transaction);
        return;
    }
    const GemPack* pack = WardrobeCatalogue::Current().FindPack(transaction.productId);
    // A refund of a pack that was never credited, or is no longer in the catalogue, takes 0 gems
    // but is still recorded and acknowledged.
    const int gems = pack && IsCredited(transaction.id) ? pack->gems : 0;
    auto& store = *Services().store;
    int taken = 0;  // the funds floor at 0, so a refund may take less than the pack gave
    const bool committed = store.Commit(
        [&] {
            const int before = store.GetFunds(kFunds);
            // Measures what really left the funds. With 30 gems held and a pack of 100, the
            // balance becomes 0 and `taken` is 30, so the report reads "refunded -30 -> 0".
            taken = before - store.IncreaseFunds(kFunds, -gems);
            store.IncreasePlayerData("gems_purchased", -gems);
        },
        {{kRefundedPrefix + transaction.id, transaction.productId}});
    if (!committed) {
        Log::Error("The refund of " + transaction.id + " could not be saved; the store delivers it again");
        return;
    }
    Acknowledge(transaction);
    const int balance = Balance();
    if (taken) Raise(GemsAwarded{-taken, balance});
    Report(transaction.productId, "refunded -" + std::to_string(taken) + " -> " + std::to_string(balance));
}

// The texts are read by code too: the wardrobe screen recognises the "failed: " prefix and shows
// what follows it, so the prefix must stay the same in both places.
void StorePurchases::Report(const std::string& productId, const std::string& text) {
    Raise(PackPurchaseReported{productId, text});
}

}  // namespace lumi

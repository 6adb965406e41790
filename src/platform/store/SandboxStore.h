#pragma once

#include "platform/store/StoreTransaction.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::platform {

// A local stand-in for a phone's store that behaves like one: each request gets a transaction
// id and is pending, and then is purchased, cancelled or failed as the sandbox is told to
// answer (or stays pending until settled). A purchased transaction is delivered again at every
// start and on restore until the app acknowledges it; a refund revokes it. Its book lives in
// its own folder, apart from the app's data, in `transactions.json` (replaced atomically, so a
// crash leaves the old book or the new one).
//
// Deliveries go to `onUpdate` from inside the call that caused them, on the caller's thread
// (the main thread).
class SandboxStore {
public:
    enum class Answer { Approve, Cancel, Pending, Fail, Unavailable };
    static constexpr std::string_view kUnavailable = "Billing is not available.";
    static constexpr std::string_view kDeclined = "Payment declined.";

    // Reads the book in `folder` (made when missing). A book that cannot be read is moved aside
    // ("transactions.json.corrupt-…", one error line) and a fresh one started; a folder that
    // cannot be made or written throws std::runtime_error.
    explicit SandboxStore(std::filesystem::path folder, Answer answer = Answer::Approve);

    static std::optional<Answer> ParseAnswer(std::string_view name);
    static std::string_view AnswerName(Answer answer);
    void SetAnswer(Answer answer) { answer_ = answer; }
    Answer answer() const { return answer_; }

    // A new request: nullopt with `error` set when the store is down; otherwise the new
    // pending transaction.
    std::optional<StoreTransaction> Request(std::string_view productId, std::string& error);
    // The store answers a pending request as it is set to (approve, cancel, fail; "pending"
    // leaves it waiting), delivering the outcome through onUpdate.
    void Respond(std::string_view transactionId);
    // Settles the oldest pending transaction (approved: purchased; else failed as declined);
    // false when none is pending.
    bool SettleOldest(bool approve);
    // Refunds a purchased transaction, delivered (at once, then at each start) until the app
    // acknowledges it; false (with `error`) for an unknown id or another state.
    bool Refund(std::string_view transactionId, std::string& error);
    // Delivers every purchased transaction again, acknowledged or not (the app tells apart
    // what it has already credited).
    void Restore();
    // Delivers what is purchased or refunded and not yet acknowledged (at start).
    void DeliverUnacknowledged();
    // The app has credited it: no more deliveries. False for an unknown id.
    bool Acknowledge(std::string_view transactionId);

    const std::vector<StoreTransaction>& Transactions() const { return transactions_; }
    const StoreTransaction* Find(std::string_view transactionId) const;
    const std::filesystem::path& BookFile() const { return book_; }

    std::function<void(const StoreTransaction&)> onUpdate;

private:
    void Load();
    void Write() const;
    void Settle(StoreTransaction& transaction, StoreTransaction::State outcome);
    void Deliver(const StoreTransaction& transaction);
    StoreTransaction* FindMutable(std::string_view transactionId);

    std::filesystem::path folder_;
    std::filesystem::path book_;
    Answer answer_;
    long long nextNumber_ = 1;
    std::vector<StoreTransaction> transactions_;
};

}  // namespace lumi::platform

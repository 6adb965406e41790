/*
 * Acts as a store on top of a local book of transactions, with a preset answer deciding how
 * purchases end. Request books a transaction, Respond or SettleOldest settles it, and Refund
 * reverses a purchased one. Each new state is written to the book before the listener hears of it,
 * so a purchase or refund cut off in between can be sent again by DeliverUnacknowledged until
 * Acknowledge marks it. Load reads the book back at construction.
 */
#include "platform/store/SandboxStore.h"

#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "platform/device/AtomicFile.h"
#include "platform/prefs/DevicePrefs.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace lumi::platform {

namespace {
// ParseAnswer and AnswerName both search this table, so a new Answer needs a row here; without one
// its name does not parse and it is shown as "approve".
constexpr std::pair<SandboxStore::Answer, std::string_view> kAnswers[] = {
    {SandboxStore::Answer::Approve, "approve"}, {SandboxStore::Answer::Cancel, "cancel"},
    {SandboxStore::Answer::Pending, "pending"}, {SandboxStore::Answer::Fail, "fail"},
    {SandboxStore::Answer::Unavailable, "unavailable"},
};

// Six digits are a minimum width: 7 gives "tx-000007" and 1234567 gives "tx-1234567", so ids sort
// as text in number order only up to 999999.
std::string TransactionId(long long number) {
    char text[32];
    std::snprintf(text, sizeof text, "tx-%06lld", number);
    return text;
}
}  // namespace

SandboxStore::SandboxStore(std::filesystem::path folder, Answer answer)
    : folder_(std::move(folder)), book_(folder_ / "transactions.json"), answer_(answer) {
    // A folder that already exists is no error; ec is set only when it cannot be created.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) throw std::runtime_error("Cannot create the store folder " + folder_.string() + ": " + ec.message());
    Load();
}

std::optional<SandboxStore::Answer> SandboxStore::ParseAnswer(std::string_view name) {
    for (const auto& [answer, text] : kAnswers)
        if (text == name) return answer;
    return std::nullopt;
}

std::string_view SandboxStore::AnswerName(Answer answer) {
    for (const auto& [value, text] : kAnswers)
        if (value == answer) return text;
    return "approve";
}

void SandboxStore::Load() {
    if (!std::filesystem::exists(book_)) return;
    try {
        const engine::JsonValue root = engine::JsonReader::LoadFile(book_).Root().Object();
        // Entries collect in a local list and reach the members only after the whole book has been
        // read, so a bad entry halfway through leaves no partial state.
        std::vector<StoreTransaction> read;
        long long next = root.At("next").Integer(1);
        for (const engine::JsonValue& entry : root.At("transactions").Items()) {
            StoreTransaction transaction;
            transaction.id = entry.Object().At("id").NonEmptyString();
            transaction.productId = entry.At("product").NonEmptyString();
            const engine::JsonValue state = entry.At("state");
            auto parsed = StoreTransaction::ParseState(state.String());
            if (!parsed) state.Fail("unknown state");
            transaction.state = *parsed;
            transaction.acknowledged = entry.BoolOr("acknowledged", false);
            transaction.reason = entry.StringOr("reason", "");
            read.push_back(std::move(transaction));
        }
        transactions_ = std::move(read);
        nextNumber_ = next;
    } catch (const engine::JsonError& error) {
        // The unreadable book is renamed, and a failed rename throws, because the next Write would
        // otherwise replace it.
        std::filesystem::path aside = book_.string() + "." + DevicePrefs::CorruptSuffix();
        std::error_code ec;
        std::filesystem::rename(book_, aside, ec);
        if (ec)
            throw std::runtime_error("The store's book " + book_.string() + " is unreadable (" + error.what() +
                                     ") and cannot be moved aside: " + ec.message());
        engine::Log::Error("The store's book is unreadable (" + std::string(error.what()) + "); moved it aside to " +
                           aside.string() + " and started a fresh one");
    }
}

void SandboxStore::Write() const {
    nlohmann::ordered_json book;
    book["next"] = nextNumber_;
    book["transactions"] = nlohmann::ordered_json::array();
    for (const StoreTransaction& t : transactions_) {
        nlohmann::ordered_json entry = {{"id", t.id},
                                        {"product", t.productId},
                                        {"state", std::string(StoreTransaction::StateName(t.state))},
                                        {"acknowledged", t.acknowledged}};
        // Left out when empty; Load reads a missing reason back as empty text.
        if (!t.reason.empty()) entry["reason"] = t.reason;
        book["transactions"].push_back(std::move(entry));
    }
    try {
        // The replace mode swaps invalid UTF-8 for the replacement character instead of throwing,
        // so one bad product id does not block the whole book.
        AtomicFile::Write(book_, book.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    } catch (const std::system_error& error) {
        throw std::runtime_error("The store's book " + book_.string() + " cannot be written: " + error.what());
    }
}

std::optional<StoreTransaction> SandboxStore::Request(std::string_view productId, std::string& error) {
    if (answer_ == Answer::Unavailable) {
        error = kUnavailable;
        return std::nullopt;
    }
    StoreTransaction transaction;
    // The raised counter is saved in the same write as the transaction, so a restart does not hand
    // out this id again.
    transaction.id = TransactionId(nextNumber_++);
    transaction.productId = productId;
    transactions_.push_back(transaction);
    Write();
    return transaction;
}

// Acts only on a pending transaction, so an unknown id or a second response does nothing. Under
// the Pending answer it stays open, for SettleOldest or a later Respond.
void SandboxStore::Respond(std::string_view transactionId) {
    StoreTransaction* t = FindMutable(transactionId);
    if (!t || t->state != StoreTransaction::State::Pending) return;
    switch (answer_) {
        case Answer::Approve:
            Settle(*t, StoreTransaction::State::Purchased);
            break;
        case Answer::Cancel:
            Settle(*t, StoreTransaction::State::Cancelled);
            break;
        case Answer::Fail:
        // Request books nothing under this answer, so such a transaction was booked earlier; it
        // fails like a declined one.
        case Answer::Unavailable:
            Settle(*t, StoreTransaction::State::Failed);
            break;
        case Answer::Pending:
            break;
    }
}

// The first pending entry is the oldest, since Request appends and the book keeps the order.
bool SandboxStore::SettleOldest(bool approve) {
    for (StoreTransaction& t : transactions_) {
        if (t.state != StoreTransaction::State::Pending) continue;
        Settle(t, approve ? StoreTransaction::State::Purchased : StoreTransaction::State::Failed);
        // Leaves the loop at once: the listener called by Settle may have added transactions,
        // which invalidates the iteration.
        return true;
    }
    return false;
}

void SandboxStore::Settle(StoreTransaction& transaction, StoreTransaction::State outcome) {
    transaction.state = outcome;
    if (outcome == StoreTransaction::State::Failed) transaction.reason = kDeclined;
    Write();
    // A copy: the listener may add transactions, which moves the vector.
    const StoreTransaction settled = transaction;
    Deliver(settled);
}

bool SandboxStore::Refund(std::string_view transactionId, std::string& error) {
    StoreTransaction* t = FindMutable(transactionId);
    if (!t) {
        error = "no transaction " + std::string(transactionId);
        return false;
    }
    if (t->state != StoreTransaction::State::Purchased) {
        error = "transaction " + t->id + " is " + std::string(StoreTransaction::StateName(t->state)) +
                ", not purchased";
        return false;
    }
    t->state = StoreTransaction::State::Refunded;
    t->acknowledged = false;  // the app must take it in, as a purchase
    Write();
    // Copied as in Settle, because `t` may dangle once the listener adds a transaction.
    const StoreTransaction refunded = *t;
    Deliver(refunded);
    return true;
}

// Sends purchased transactions whether acknowledged or not. They are copied out first, so a
// listener may call back into the store while they are delivered.
void SandboxStore::Restore() {
    std::vector<StoreTransaction> purchased;
    for (const StoreTransaction& t : transactions_)
        if (t.state == StoreTransaction::State::Purchased) purchased.push_back(t);
    for (const StoreTransaction& t : purchased) Deliver(t);
}

// Covers only purchases and refunds; a cancelled or failed outcome is not sent again, whatever its
// flag says.
void SandboxStore::DeliverUnacknowledged() {
    std::vector<StoreTransaction> due;
    for (const StoreTransaction& t : transactions_)
        if ((t.state == StoreTransaction::State::Purchased || t.state == StoreTransaction::State::Refunded) &&
            !t.acknowledged)
            due.push_back(t);
    for (const StoreTransaction& t : due) Deliver(t);
}

// False means only that the id is unknown. Acknowledging twice returns true and skips the second
// write.
bool SandboxStore::Acknowledge(std::string_view transactionId) {
    StoreTransaction* t = FindMutable(transactionId);
    if (!t) return false;
    if (!t->acknowledged) {
        t->acknowledged = true;
        Write();
    }
    return true;
}

// The pointer leads into transactions_ and may dangle after the next Request, which can move the
// vector.
const StoreTransaction* SandboxStore::Find(std::string_view transactionId) const {
    for (const StoreTransaction& t : transactions_)
        if (t.id == transactionId) return &t;
    return nullptr;
}

StoreTransaction* SandboxStore::FindMutable(std::string_view transactionId) {
    for (StoreTransaction& t : transactions_)
        if (t.id == transactionId) return &t;
    return nullptr;
}

// With no listener set the update is dropped, but the book already holds the new state.
void SandboxStore::Deliver(const StoreTransaction& transaction) {
    if (onUpdate) onUpdate(transaction);
}

}  // namespace lumi::platform

/*
 * Drives the sandbox billing store through purchases, cancellations, refunds and restarts. A
 * request first yields a pending transaction; Respond then settles it by the configured answer,
 * and the outcome reaches the app through onUpdate. The transactions are kept in a JSON book in
 * the store's directory, so opening another store on that directory stands for an app restart.
 * Purchases and refunds are delivered again at later starts until they are acknowledged.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/store/SandboxStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using lumi::platform::SandboxStore;
using lumi::platform::StoreTransaction;
using State = StoreTransaction::State;

namespace {

class SandboxStoreTest : public ::testing::Test {
protected:
    // Every store opened within one test uses the same directory and so finds the book left by the
    // store before it. The hook is set after construction, which is why deliveries are asked for
    // by separate calls.
    std::unique_ptr<SandboxStore> Open(SandboxStore::Answer answer = SandboxStore::Answer::Approve) {
        auto store = std::make_unique<SandboxStore>(dir.path() / "store", answer);
        store->onUpdate = [this](const StoreTransaction& t) {
            delivered.push_back(t.id + " " + std::string(StoreTransaction::StateName(t.state)));
        };
        return store;
    }
    // Requests one product and lets the store answer at once. Returns the transaction id whatever
    // the outcome was, or an empty string if the request itself was refused.
    std::string Buy(SandboxStore& store) {
        std::string error;
        auto t = store.Request("elf.gempack01", error);
        EXPECT_TRUE(t) << error;
        if (!t) return {};
        EXPECT_EQ(t->state, State::Pending);
        store.Respond(t->id);
        return t->id;
    }

    lumi::testing::TempDir dir;
    // Belongs to the fixture and not to a store, so it gathers deliveries across restarts; tests
    // clear it before the step they want to observe.
    std::vector<std::string> delivered;
};

TEST_F(SandboxStoreTest, EachAnswerSettlesARequestItsOwnWay) {
    struct Case {
        SandboxStore::Answer answer;
        State state;
        std::string reason;
    };
    // Only a failure carries a reason. The pending answer leaves the transaction as Request made
    // it, so Respond does not settle it.
    const Case cases[] = {{SandboxStore::Answer::Approve, State::Purchased, ""},
                          {SandboxStore::Answer::Cancel, State::Cancelled, ""},
                          {SandboxStore::Answer::Fail, State::Failed, "Payment declined."},
                          {SandboxStore::Answer::Pending, State::Pending, ""}};
    auto store = Open();
    for (const Case& c : cases) {
        store->SetAnswer(c.answer);
        const std::string id = Buy(*store);
        ASSERT_NE(store->Find(id), nullptr);
        EXPECT_EQ(store->Find(id)->state, c.state) << SandboxStore::AnswerName(c.answer);
        EXPECT_EQ(store->Find(id)->reason, c.reason);
    }
    // The pending one waits for a settle and is the only one delivered by it.
    delivered.clear();
    EXPECT_TRUE(store->SettleOldest(true));
    // The id ends in 4 because the cancelled and failed requests used up a number too.
    EXPECT_EQ(delivered, (std::vector<std::string>{"tx-000004 purchased"}));
    // Nothing is pending any more, and settled transactions are not settled a second time.
    EXPECT_FALSE(store->SettleOldest(true));
}

// The refusal comes from Request itself, before there is anything to respond to, so no record is
// left behind that a later start could deliver.
TEST_F(SandboxStoreTest, AStoreThatIsDownRefusesWithoutATransaction) {
    auto store = Open(SandboxStore::Answer::Unavailable);
    std::string error;
    EXPECT_FALSE(store->Request("elf.gempack01", error));
    EXPECT_EQ(error, "Billing is not available.");
    EXPECT_TRUE(store->Transactions().empty());
}

TEST_F(SandboxStoreTest, APurchaseIsDeliveredAtEveryStartUntilAcknowledged) {
    std::string id;
    {
        auto store = Open();
        id = Buy(*store);
    }
    // Two starts, because delivering alone must not count as acknowledging: the second start has
    // to bring the same purchase again.
    for (int start = 0; start < 2; ++start) {
        delivered.clear();
        auto store = Open();
        store->DeliverUnacknowledged();
        EXPECT_EQ(delivered, (std::vector<std::string>{id + " purchased"}));
    }
    {
        auto store = Open();
        EXPECT_TRUE(store->Acknowledge(id));
        // An unknown id is reported by the return value and not by an exception.
        EXPECT_FALSE(store->Acknowledge("tx-404"));
    }
    delivered.clear();
    auto store = Open();
    store->DeliverUnacknowledged();
    EXPECT_TRUE(delivered.empty());
    // A restore delivers it again all the same: telling it apart is the app's business.
    store->Restore();
    EXPECT_EQ(delivered, (std::vector<std::string>{id + " purchased"}));
}

// A refund needs a transaction in the purchased state. That rules out a cancelled one, an unknown
// id and one already refunded.
TEST_F(SandboxStoreTest, OnlyAPurchasedTransactionCanBeRefundedAndThenOnlyOnce) {
    auto store = Open();
    const std::string id = Buy(*store);
    store->SetAnswer(SandboxStore::Answer::Cancel);
    const std::string cancelled = Buy(*store);
    std::string error;
    EXPECT_FALSE(store->Refund(cancelled, error));
    // The message names the state that stood in the way, so the person testing can see why the
    // refund was refused.
    EXPECT_NE(error.find("cancelled"), std::string::npos);
    EXPECT_FALSE(store->Refund("tx-404", error));
    delivered.clear();
    EXPECT_TRUE(store->Refund(id, error));
    EXPECT_EQ(delivered, (std::vector<std::string>{id + " refunded"}));
    EXPECT_FALSE(store->Refund(id, error));
    // A refunded purchase is no longer restored, and its refund is delivered until acknowledged.
    delivered.clear();
    store->Restore();
    EXPECT_TRUE(delivered.empty());
    store->DeliverUnacknowledged();
    // The purchase was not acknowledged before its refund, yet there is a single delivery: a
    // transaction is reported in its current state, not once for each state it went through.
    EXPECT_EQ(delivered, (std::vector<std::string>{id + " refunded"}));
    store->Acknowledge(id);
    delivered.clear();
    store->DeliverUnacknowledged();
    EXPECT_TRUE(delivered.empty());
}

// The book is valid JSON, but "sold" is not a state the store knows. One bad entry makes it set
// the entire book aside instead of loading the rest.
TEST_F(SandboxStoreTest, AnUnreadableBookIsKeptAsideAndAFreshOneStarts) {
    std::filesystem::create_directories(dir.path() / "store");
    {
        // The inner block closes the stream, so the text is on disk before the store reads it.
        std::ofstream book(dir.path() / "store" / "transactions.json");
        book << R"({"next": 3, "transactions": [{"id": "tx-1", "product": "p", "state": "sold"}]})";
    }
    auto log = std::make_shared<lumi::engine::CaptureLogSink>();
    // The book is read while the store is being opened, so the sink has to be in place before Open
    // and can go right after it.
    lumi::engine::Log::AddSink(log);
    auto store = Open();
    lumi::engine::Log::RemoveSink(log);
    EXPECT_TRUE(store->Transactions().empty());
    EXPECT_TRUE(log->Contains("transactions[0].state"));
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "store"))
        if (entry.path().filename().string().starts_with("transactions.json.corrupt-")) ++kept;
    EXPECT_EQ(kept, 1);
    // The fresh book takes purchases again.
    EXPECT_FALSE(Buy(*store).empty());
}

}  // namespace

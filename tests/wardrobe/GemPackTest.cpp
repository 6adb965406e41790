/*
 * Follows gem packs from the typed purchase through the store's answer to the balance, credits and
 * refunds alike. Each test drives the whole app with terminal commands, then checks the printed
 * lines, the balance and, in the first test, the stored records. A purchase is known by its
 * transaction id, and the tests rely on ids counting up from tx-000001 in a new data folder, so
 * the order of the purchases matters. Launching again on the same folder shows that a restart
 * neither pays nor takes anything twice.
 */
#include "platform/prefs/DevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "wardrobe/StorePurchases.h"
#include "wardrobe/WardrobeAppFixture.h"

using namespace lumi;

namespace {

class GemPackTest : public WardrobeAppFixture {};

TEST_F(GemPackTest, AnApprovedPackCreditsOnceAndNeitherARestoreNorARestartPaysAgain) {
    Launch();
    const std::string bought = Run("/buypack elf.gempack02");
    EXPECT_NE(bought.find("[purchase] elf.gempack02 pending\n"), std::string::npos);
    EXPECT_NE(bought.find("[store] tx-000001 elf.gempack02 purchased\n"), std::string::npos);
    EXPECT_NE(bought.find("[purchase] elf.gempack02 credited 1200 -> 1200\n"), std::string::npos) << bought;
    // The credit leaves a record with the transaction id in its key and the pack id as its value,
    // so two purchases of the same pack stay apart.
    EXPECT_EQ(app->Services().prefs->GetString("store.credited.tx-000001"), "elf.gempack02");
    EXPECT_TRUE(StorePurchases::Current().Store()->Find("tx-000001")->acknowledged);
    EXPECT_NE(Run("/store restore").find("[purchase] elf.gempack02 already credited"), std::string::npos);
    EXPECT_EQ(Balance(), 1200);
    Launch();
    // Launch emptied the output, so a purchase line found below could only come from this restart.
    // The frames give a late delivery time to show itself.
    Frames(2);
    EXPECT_TRUE(Lines("[purchase]").empty()) << output.str();
    EXPECT_EQ(Balance(), 1200);
    EXPECT_EQ(app->Services().store->GetPlayerDataInt("gems_purchased"), 1200);
}

TEST_F(GemPackTest, EveryStoreAnswerIsReportedAndOnlyApprovalPays) {
    struct Case {
        const char* answer;
        const char* outcome;
        int balance;
    };
    // The order matters, since all five share one session and one balance. The first four leave it
    // at 0, the approved pack makes it 500, and the request left pending must still be open after
    // the loop.
    const Case cases[] = {{"cancel", "[purchase] elf.gempack01 cancelled", 0},
                          {"fail", "[purchase] elf.gempack01 failed: Payment declined.", 0},
                          {"unavailable", "[purchase] elf.gempack01 failed: Billing is not available.", 0},
                          {"pending", "[purchase] elf.gempack01 pending", 0},
                          {"approve", "[purchase] elf.gempack01 credited 500 -> 500", 500}};
    Launch();
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string("/store answer ") + c.answer), std::string("[store] answer ") + c.answer + "\n");
        EXPECT_NE(Run("/buypack elf.gempack01").find(c.outcome), std::string::npos) << c.answer;
        EXPECT_EQ(Balance(), c.balance) << c.answer;
    }
    // The request left pending is the oldest: approving it pays it too.
    EXPECT_NE(Run("/store approve").find("[purchase] elf.gempack01 credited 500 -> 1000"), std::string::npos);
    // The approval before this used up the only open request, so nothing is left to pay.
    EXPECT_NE(Run("/store approve").find("[notice] no request is pending"), std::string::npos);
    EXPECT_NE(Run("/buypack elf.gempack99").find("[notice] no gem pack elf.gempack99"), std::string::npos);
}

TEST_F(GemPackTest, ARefundTakesThePackBackOnceAndNeverBelowZero) {
    Launch();
    Run("/buypack elf.gempack01");
    Run("/buypack elf.gempack01");
    ASSERT_EQ(Balance(), 1000);
    // The line says what was taken: the whole pack while the funds cover it, else what was left.
    const std::string whole = Run("/store refund tx-000002");
    EXPECT_NE(whole.find("[purchase] elf.gempack01 refunded -500 -> 500"), std::string::npos) << whole;
    EXPECT_NE(whole.find("[gems] -500 -> 500"), std::string::npos) << whole;
    EnterHouse();
    Run("/wardrobe");
    Run("/buy elf.item.clothes.jacket");
    // The first refund left 500 and the jacket took 240. The other pack's 500 is therefore no
    // longer covered, and its refund can take only 260.
    ASSERT_EQ(Balance(), 260);
    const std::string floored = Run("/store refund tx-000001");
    EXPECT_NE(floored.find("[purchase] elf.gempack01 refunded -260 -> 0"), std::string::npos) << floored;
    EXPECT_NE(floored.find("[gems] -260 -> 0"), std::string::npos) << floored;
    // A transaction already refunded is refused, even though the balance of 0 would hide a second
    // attempt.
    EXPECT_NE(Run("/store refund tx-000001").find("[notice] no refund"), std::string::npos);
    EXPECT_EQ(Balance(), 0);
    Launch();
    EXPECT_TRUE(Lines("[purchase]").empty()) << output.str();  // taken in already: not delivered again
    EXPECT_EQ(Balance(), 0);
    EXPECT_NE(Run("/store list").find("[store] tx-000001 elf.gempack01 refunded"), std::string::npos);
}

}  // namespace

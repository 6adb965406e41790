/*
 * Exercises the chat panel and what hangs on it: the log and its scrolling, sending typed text,
 * gem awards, the close-up camera and the client event queue. Most tests load the menu with an
 * address where nothing listens, so the panel is driven without a server. Awards change the stored
 * funds at once and the flying gems only show them, while the earned total settles when the
 * flights are over or the panel closes. The fixture's list of happenings holds the lines that the
 * tests compare.
 */
#include "conversation/ChatEvents.h"
#include "conversation/ChatFaceCamera.h"
#include "conversation/ChatMessageController.h"
#include "conversation/ChatTest.h"
#include "conversation/ConversationFixture.h"
#include "conversation/VariableManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "platform/push/LoggingPushService.h"
#include "platform/store/PlayerDataStore.h"

using namespace lumi;

namespace {

using ChatPanelTest = lumi::testing::ConversationFixture;

TEST_F(ChatPanelTest, TheTwentiethEntryRemovesTheFirst) {
    LoadMenu({"http://127.0.0.1:9/"});
    for (int i = 0; i < 20; ++i) chat->BotResponse("line " + std::to_string(i));
    engine->Step(1.0f / 60);
    ASSERT_EQ(chat->logQueue.size(), 19u);
    auto* first = chat->logQueue.front()->GetComponent<ChatMessageController>();
    EXPECT_EQ(first->text(), "line 1");
    EXPECT_EQ(chat->contentTransform->transform().children().size(), 19u);
    EXPECT_EQ(ChatScriptManager::receiveChatLog().back(), "line 19");
}

// However long the log grows, its newest entry is the one in view, at the bottom.
TEST_F(ChatPanelTest, TheNewestEntryIsInViewAtTheBottomOfTheLog) {
    LoadMenu({"http://127.0.0.1:9/"});
    auto* view = chat->scrollRect->gameObject()->GetComponent<engine::RectTransform>();
    for (int i = 0; i < 12; ++i) {
        chat->BotResponse("line " + std::to_string(i));
        // The view is measured after four frames, which gives layout and scrolling time to follow
        // the new entry.
        for (int frame = 0; frame < 4; ++frame) engine->Step(1.0f / 60);
        const engine::Rect v = view->WorldRect();
        const engine::Rect c = chat->contentTransform->WorldRect();
        const engine::Rect newest = chat->logQueue.back()->GetComponent<engine::RectTransform>()->WorldRect();
        // min is the lower edge, so content and view must end at the same height, within one unit.
        EXPECT_NEAR(c.min().y, v.min().y, 1.0f) << i;
        EXPECT_GE(newest.min().y, v.min().y - 1.0f) << i;
        EXPECT_LE(newest.max().y, v.max().y + 1.0f) << i;
    }
    // Guards the test itself: if the whole log fitted into the view, its newest entry would be
    // visible without any scrolling.
    EXPECT_GT(chat->contentTransform->WorldRect().height, view->WorldRect().height) << "the log outgrew its view";
}

// "!" sends at once and is missing from the reported text. Text without a closing mark must wait
// for Submit, so the list is cleared first to show that typing alone reports nothing.
TEST_F(ChatPanelTest, TypingSendsOnAClosingMarkOrOnSubmit) {
    LoadMenu({"http://127.0.0.1:9/"});
    chat->sendField->TypeText("Hi!");
    EXPECT_TRUE(HasLine("[chat] You: Hi"));
    happenings.clear();
    chat->sendField->TypeText("hello there");
    EXPECT_TRUE(happenings.empty());
    chat->sendField->Submit();
    EXPECT_TRUE(HasLine("[chat] You: hello there"));
}

// Shared by the award tests. Check expects empty funds at the start, since it compares the balance
// with the count itself.
struct ChatRewardTest : lumi::testing::ConversationFixture {
    // Awards `count`: stored whole before it is announced, then `flights` gems fly (one per
    // hundred, ten and one) and the award counts as earned once they are done.
    void Check(int count, int flights) {
        LoadMenu({"http://127.0.0.1:9/"});
        std::vector<int> credited;
        int last = services->store->GetFunds("coins");
        // Notes each change of the balance as a difference. One entry equal to the count proves a
        // single write; crediting gem by gem would leave several.
        int token = services->store->SubscribeDataChanged([&](const std::string&) {
            int now = services->store->GetFunds("coins");
            if (now != last) credited.push_back(now - last);
            last = now;
        });
        // -1 cannot be a balance here, so it would reveal an announcement that never came.
        int stored = -1;
        auto announced = engine->Events().Subscribe<GemsAwarded>(
            [&](const GemsAwarded&) { stored = services->store->GetFunds("coins"); });
        int launched = 0;
        // Copied before the wrapper takes its place; calling chat->rubyFly inside the wrapper
        // would make it call itself.
        auto makeGem = chat->rubyFly;
        chat->rubyFly = [&](engine::RectTransform& parent) {
            ++launched;
            return makeGem(parent);
        };
        chat->IncreateChatReward(count);
        EXPECT_EQ(stored, count) << "stored before the announcement";
        engine->Run(0.05, 1.0f / 60);
        EXPECT_EQ(chat->FlyingGems(), 1);  // 0.1 s between launches
        // Eight gems launched 0.1 s apart are all under way after 0.7 s, which leaves ample time
        // for the last to land.
        engine->Run(3.0, 1.0f / 60);
        // The callback refers to local variables, so it must be gone before they are.
        services->store->Unsubscribe(token);
        EXPECT_EQ(credited, std::vector<int>{count}) << "the flights only show it";
        EXPECT_EQ(launched, flights);
        EXPECT_EQ(services->store->GetFunds("coins"), count);
        EXPECT_EQ(services->store->GetPlayerDataInt("gems_earned"), count);
        EXPECT_TRUE(HasLine("[gems] +" + std::to_string(count) + " -> " + std::to_string(count)));
        EXPECT_EQ(chat->FlyingGems(), 0);
    }
};

// One gem for each unit of each digit: 1 + 2 + 5 = 8 gems, worth 100 + 20 + 5.
TEST_F(ChatRewardTest, OneHundredTwentyFiveFliesAHundredTwoTensAndFiveOnes) { Check(125, 8); }

TEST_F(ChatRewardTest, SevenFliesSevenOnes) { Check(7, 7); }

TEST_F(ChatPanelTest, ZoomTogglesTheCloseUpDistance) {
    LoadMenu({"http://127.0.0.1:9/"});
    auto* face = chat->FaceCameraObject.Get();
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->gameObject()->activeSelf());  // the open panel shows it
    chat->ZoomInFaceCamera();
    EXPECT_FLOAT_EQ(face->camZ, 0.4f);
    chat->ZoomInFaceCamera();
    EXPECT_FLOAT_EQ(face->camZ, 0.6f);
}

TEST(ClientEventTest, WireFormDropsQuotesAndValuesUseUnderscores) {
    ClientEvent events;
    // EventValue replaces the blank but keeps the colon of the time. In the wire form the first
    // colon of a pair is thus the one that ends the name.
    events.SetVariableOnServer("user_open_chat", ClientEvent::EventValue("10:30 AM"));
    events.SetVariableOnServer("clothes_try_Bottoms", ClientEvent::EventValue("Betty Capris Grace"));
    events.SetVariableOnServer("event_started", "Jack_\"Box\"");
    // The quotes go; the backslashes that escaped them stay.
    EXPECT_EQ(events.JsonString(),
              "[{user_open_chat:10:30_AM},{clothes_try_Bottoms:Betty_Capris_Grace},{event_started:Jack_\\Box\\}]");
    EXPECT_TRUE(events.isExistEvent());
    events.CleanEvent();
    EXPECT_EQ(events.JsonString(), "[]");
}

TEST_F(ChatPanelTest, AvatarVariablesTextKeepsAnEmptyLocation) {
    LoadMenu({"http://127.0.0.1:9/"});
    auto* variables = engine->FindObjectOfType<VariableManager>();
    ASSERT_NE(variables, nullptr);
    services->store->IncreaseFunds("coins", 10);
    // Gathered after the coins are stored, so that gemCount reads 10.
    variables->GetValues();
    EXPECT_EQ(variables->ValuesText(),
              "{clothing_top: clothingID_swimtop, clothing_bottom: clothingID_swimbot, location: , gemCount: 10}");
}

}  // namespace

namespace {

// After 0.3 s only some of the eight gems have been launched. The earned total is read straight
// after closing, with no further frame, so closing must settle it on the spot. The last run would
// reveal a flight that still counted afterwards.
TEST_F(ChatRewardTest, ClosingThePanelMidFlightStillCreditsEveryGem) {
    LoadMenu({"http://127.0.0.1:9/"});
    chat->IncreateChatReward(125);
    EXPECT_TRUE(HasLine("[gems] +125 -> 125"));  // reported when awarded
    engine->Run(0.3, 1.0f / 60);
    chat->gameObject()->SetActive(false);
    EXPECT_EQ(services->store->GetFunds("coins"), 125);
    EXPECT_EQ(services->store->GetPlayerDataInt("gems_earned"), 125);
    engine->Run(3.0, 1.0f / 60);
    EXPECT_EQ(services->store->GetFunds("coins"), 125);  // nothing counted twice
}

}  // namespace

namespace {

TEST_F(ChatPanelTest, TestResponseButtonRunsTheConfiguredReply) {
    LoadMenu({"http://127.0.0.1:9/"});
    auto* test = engine::GameObject::Create("ChatTest")->AddComponent<ChatTest>();
    test->testResponse = ":XXX: testing one two :XXX:";
    auto* button = engine::GameObject::Find("Test Response")->GetComponent<engine::Button>();
    ASSERT_TRUE(button->Click());
    // The result needs no check of its own, because the expectation after it fails if the line
    // never came. The reply's closing blank is part of the text.
    StepUntil([&] { return client->RunningReplies() == 0 && HasLine("[chat] Lumi: testing one two "); });
    EXPECT_TRUE(HasLine("[chat] Lumi: testing one two "));
}

}  // namespace

namespace {

// Absent means that the menu is never loaded, Closed that it is loaded and its panel then
// deactivated.
enum class Panel { Absent, Closed, Open };
// One row: the balance before, the awards in order, then the expected balance, earned total and
// reported lines.
struct GemCase {
    // Also the suffix of the generated test name, so it must be unique and hold no blanks or
    // punctuation.
    const char* name;
    Panel panel;
    int startFunds;
    std::vector<int> awards;
    int funds;
    int earned;
    std::vector<std::string> gemLines;
};
// GoogleTest finds this by its name and prints the case's name instead of its raw bytes.
void PrintTo(const GemCase& c, std::ostream* out) { *out << c.name; }
struct GemAwardTest : lumi::testing::ConversationFixture, ::testing::WithParamInterface<GemCase> {};

// Every credited award counts as earned and sends its tag, whether the panel shows the flight
// or not; a negative award spends (never below 0) and is never counted as earned.
TEST_P(GemAwardTest, CountsAndSpendsWhateverThePanelShows) {
    const GemCase& c = GetParam();
    if (c.panel != Panel::Absent) LoadMenu({"http://127.0.0.1:9/"});
    if (c.panel == Panel::Closed) chat->gameObject()->SetActive(false);
    services->store->IncreaseFunds("coins", c.startFunds);
    // Cleared after the set-up, so that the lines compared below come from the awards alone.
    happenings.clear();
    // No frame runs between the awards, so with an open panel a spend arrives while earlier gems
    // are still flying.
    for (int count : c.awards) performer.AwardGems(count);
    engine->Run(3.0, 1.0f / 60);
    EXPECT_EQ(services->store->GetFunds("coins"), c.funds);
    EXPECT_EQ(services->store->GetPlayerDataInt("gems_earned"), c.earned);
    // The cast is unchecked and relies on the fixture using the logging push service.
    const auto& tags = static_cast<platform::LoggingPushService&>(*services->push).Tags();
    if (c.earned > 0)
        EXPECT_EQ(tags.count("gems_earned") ? tags.at("gems_earned") : "", std::to_string(c.earned));
    else
        EXPECT_EQ(tags.count("gems_earned"), 0u);
    std::vector<std::string> gemLines;
    for (const auto& line : happenings)
        if (line.rfind("[gems] ", 0) == 0) gemLines.push_back(line);
    EXPECT_EQ(gemLines, c.gemLines);
}

// In overspendWhileFlying the balance goes 0, 3, 0, 2: the spend of 5 stops at zero and leaves no
// debt for the next award. Earned is 3 + 2 = 5, as spending never lowers it.
INSTANTIATE_TEST_SUITE_P(
    Awards, GemAwardTest,
    ::testing::Values(GemCase{"absent", Panel::Absent, 0, {5, 3}, 8, 8, {"[gems] +5 -> 5", "[gems] +3 -> 8"}},
                      GemCase{"closed", Panel::Closed, 0, {5, 3}, 8, 8, {"[gems] +5 -> 5", "[gems] +3 -> 8"}},
                      GemCase{"closedSpend", Panel::Closed, 3, {-5, 3}, 3, 3, {"[gems] -5 -> 0", "[gems] +3 -> 3"}},
                      GemCase{"absentSpend", Panel::Absent, 9, {-5}, 4, 0, {"[gems] -5 -> 4"}},
                      GemCase{
                          "spendWhileFlying", Panel::Open, 2, {10, -5}, 7, 10, {"[gems] +10 -> 12", "[gems] -5 -> 7"}},
                      GemCase{"overspendWhileFlying",
                              Panel::Open,
                              0,
                              {3, -5, 2},
                              2,
                              5,
                              {"[gems] +3 -> 3", "[gems] -5 -> 0", "[gems] +2 -> 2"}}),
    [](const ::testing::TestParamInfo<GemCase>& info) { return std::string(info.param.name); });

}  // namespace

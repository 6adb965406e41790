/*
 * Runs the conversation client against small local servers and raw socket peers, and checks what
 * it posts, how it treats replies and how it recovers. A text is posted as a form; a failed post
 * leads to probes of the known addresses, and once one answers the same text goes out again.
 * Refusals and unreadable replies are final instead: one notice and no repeat. Server handlers run
 * on other threads, so shared data is locked or atomic, and tests step the engine until a
 * condition holds.
 */
#include "conversation/ChatMessageController.h"
#include "conversation/ConversationFixture.h"
#include "conversation/ServerPoster.h"
#include "conversation/VariableManager.h"
#include "core/ApplicationManager.h"
#include "engine/GameObject.h"
#include "platform/net/RawPeer.h"
#include "platform/store/PlayerDataStore.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

using namespace lumi;
using lumi::platform::testing::LoopbackHttpServer;
using lumi::platform::testing::RawPeer;
using ::testing::ElementsAre;

namespace {

using ConversationClientTest = lumi::testing::ConversationFixture;

TEST_F(ConversationClientTest, GreetingTurnIsPostedTwoSecondsAfterTheFirstFrame) {
    LoopbackHttpServer server;
    Serve(server);
    LoadMenu({server.Url("/")}, false);
    // Just short of the two seconds, so the zero before and the one after it enclose the moment of
    // posting.
    engine->Run(1.9, 1.0f / 60);
    EXPECT_EQ(BodyCount(), 0u);
    ASSERT_TRUE(StepUntil([&] { return BodyCount() == 1; }));
    EXPECT_THAT(bodies[0], ::testing::MatchesRegex("user=U&send=Milo&message=&rid=[0-9a-f]{16}"));
    ASSERT_TRUE(
        StepUntil([&] { return HasLine("[chat] Lumi: Hello there ") || log->Contains("Response From Server - "); }));
    EXPECT_TRUE(log->Contains("Response From Server - Hello there"));
}

// Three forms of one text: the sent log keeps it as typed, the chat line has lost "Ç", the comma
// and the question mark, and the post carries the cleaned text with each blank as %20.
TEST_F(ConversationClientTest, TypedTextIsCleanedLoggedAndPostedWithBlanksEscaped) {
    LoopbackHttpServer server;
    Serve(server);
    LoadMenu({server.Url("/")});
    chat->sendField->TypeText("a");
    chat->ButtonSend();
    EXPECT_TRUE(chat->logQueue.empty());  // one character: nothing happens
    // Empties the field without raising its change event, so the reset itself cannot count as
    // typing.
    chat->sendField->SetTextWithoutNotify("");
    chat->sendField->TypeText("Ça va, how are you?");  // "?" ends the typing: sent at once
    EXPECT_EQ(ChatScriptManager::sendChatLog().back(), "Ça va, how are you?");
    EXPECT_TRUE(HasLine("[chat] You: a va how are you"));
    EXPECT_TRUE(chat->sendField->text().empty());
    ASSERT_TRUE(StepUntil([&] { return BodyCount() >= 1; }));
    // Handlers add to bodies under the same lock. It is taken after the wait, as holding it while
    // stepping would keep a post from being recorded.
    std::lock_guard guard(lock);
    EXPECT_THAT(bodies.back(),
                ::testing::MatchesRegex("user=U&send=Milo&message=a%20va%20how%20are%20you&rid=[0-9a-f]{16}"));
}

TEST_F(ConversationClientTest, SlowReplyIsATimeOutThatStartsReconnecting) {
    LoopbackHttpServer server;
    Serve(server);
    // Longer than the client is willing to wait, so a server that is alive still counts as lost.
    delay = std::chrono::milliseconds(600);
    LoadMenu({server.Url("/")});
    client->SendTextToURL("hello");
    ASSERT_TRUE(StepUntil([&] { return HasLine("[notice] reconnecting"); }));
    EXPECT_TRUE(chat->ReconnectingPanel->activeSelf());
    EXPECT_FALSE(log->Contains("Response From Server - "));
    // The probe answers, so the text is posted again; now the server is quick.
    delay = std::chrono::milliseconds(0);
    ASSERT_TRUE(StepUntil([&] { return HasLine("[notice] reconnected"); }));
    // The timed-out post and its repeat make two; another repeat may have timed out before the
    // delay was lifted.
    EXPECT_GE(BodyCount(), 2u);
    EXPECT_FALSE(chat->ReconnectingPanel->activeSelf());
}

TEST_F(ConversationClientTest, FailsOverToTheSecondServerAndPostsTheSameTextAgain) {
    LoopbackHttpServer down;
    ServeDown(down);
    LoopbackHttpServer up;
    Serve(up);
    // The failing server comes first, so the client has to meet the 500 before it moves on.
    LoadMenu({down.Url("/"), up.Url("/")});
    client->SendTextToURL("are you there");
    // One body is expected because the failing server's posts are not recorded; the working one
    // receives the text once.
    ASSERT_TRUE(StepUntil([&] { return BodyCount() == 1 && client->PendingSends() == 0; }));
    EXPECT_EQ(client->connectedIPAddress, up.Url("/"));
    EXPECT_THAT(bodies[0], ::testing::MatchesRegex("user=U&send=Milo&message=are%20you%20there&rid=[0-9a-f]{16}"));
    EXPECT_TRUE(log->Contains("(500)"));
}

TEST_F(ConversationClientTest, FindAvailableServerTellsWhetherAnyAnswers) {
    LoopbackHttpServer down;
    ServeDown(down);
    LoopbackHttpServer up;
    Serve(up);
    LoadMenu({down.Url("/"), up.Url("/")});
    // FindAvailableServer is a coroutine, so a component is needed to run it. The optional stays
    // empty until the search has finished, which keeps "not yet" apart from "none found".
    struct Finder : engine::Component {
        std::optional<bool> found;
        engine::Routine Find(ChatScriptManager& c) { found = co_await c.FindAvailableServer(); }
    };
    auto* finder = engine::GameObject::Create("finder")->AddComponent<Finder>();
    finder->StartRoutine(finder->Find(*client));
    ASSERT_TRUE(StepUntil([&] { return finder->found.has_value(); }));
    EXPECT_TRUE(*finder->found);
    EXPECT_EQ(client->connectedIPAddress, up.Url("/"));

    client->ipAddressList = {down.Url("/")};
    // Without the reset, the wait below would be satisfied by the first search's answer.
    finder->found.reset();
    finder->StartRoutine(finder->Find(*client));
    ASSERT_TRUE(StepUntil([&] { return finder->found.has_value(); }));
    EXPECT_FALSE(*finder->found);
}

// A server that fails every post and every probe is asked less and less often.
TEST_F(ConversationClientTest, RetriesAndProbesBackOffAgainstAFailingServer) {
    std::atomic<int> posts{0}, probes{0};
    LoopbackHttpServer down;
    down.server.Post("/ui.php", [&](const httplib::Request&, httplib::Response& r) {
        ++posts;
        r.status = 500;
    });
    down.server.Get("/", [&](const httplib::Request&, httplib::Response& r) {
        ++probes;
        r.status = 503;
    });
    // httplib then closes a connection after a single request, so each post and probe opens a new
    // one.
    down.server.set_keep_alive_max_count(1);
    down.Start();
    LoadMenu({down.Url("/")});
    client->SendTextToURL("anyone");
    // 20 s: back-off from 0.5 s doubling (half to all of each wait) allows at most 7 rounds;
    // without it there would be one a frame or two.
    const double end = engine->Time().realtimeSinceStartup + 20.0;
    // A second limit on the system's own clock, so the loop ends even if the engine's clock falls
    // behind.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine->Time().realtimeSinceStartup < end && std::chrono::steady_clock::now() < deadline) {
        engine->Step(1.0f / 60);
        std::this_thread::yield();
    }
    // The text is repeated only after a probe succeeds, and here each probe gets a 503.
    EXPECT_EQ(posts.load(), 1);
    EXPECT_GE(probes.load(), 1);
    // The shortest waits are 0.25 + 0.5 + 1 + 2 + 4 + 8 = 15.75 s, and the next is at least 15 s.
    // So at most six waits fit into 20 s, with a probe before, between and after them.
    EXPECT_LE(probes.load(), 7);
    // Ends the endless retry, so that the send finishes while the server and its counters still
    // exist.
    client->cancelReconnecting = true;
    ASSERT_TRUE(StepUntil([&] { return client->PendingSends() == 0; }));
}

TEST_F(ConversationClientTest, BackOffDoublesWithJitterUpToThirtySecondsAndStartsOverAfterSuccess) {
    LoadMenu({"http://127.0.0.1:9/"});
    ServerPoster poster(*client);
    for (int round = 0; round < 2; ++round) {
        double full = ServerPoster::kFirstBackoffSeconds;
        // The full wait runs 0.5, 1, 2, 4, 8, 16 and then stays at 30, as 32 is above the limit.
        // Ten steps therefore reach the limit and stay there for a while; the second round shows
        // that the reset returns to 0.5.
        for (int i = 0; i < 10; ++i) {
            const double wait = poster.NextBackoff();
            EXPECT_GE(wait, full / 2) << i;
            EXPECT_LE(wait, full) << i;
            full = std::min(full * 2, ServerPoster::kLongestBackoffSeconds);
        }
        poster.ResetBackoff();  // a post went through
    }
}

// A post that fails is posted again with the same request id: a server can tell it is a repeat.
TEST_F(ConversationClientTest, ARepostCarriesTheSameRequestId) {
    std::mutex m;
    std::vector<std::string> seen;
    LoopbackHttpServer flaky;
    flaky.server.Post("/ui.php", [&](const httplib::Request& request, httplib::Response& r) {
        std::lock_guard guard(m);
        seen.push_back(request.get_param_value("rid"));
        // The id is stored first, so a size of one means the very first post: it fails and later
        // ones succeed. The probe below answers 200, which lets the client repeat the text.
        if (seen.size() == 1) {
            r.status = 500;
            return;
        }
        r.set_content("ok :XXX: hello again :XXX:", "text/plain");
    });
    flaky.server.Get("/", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
    flaky.server.set_keep_alive_max_count(1);
    flaky.Start();
    LoadMenu({flaky.Url("/")});
    client->SendTextToURL("first");
    // Waiting for the reply fixes the order of the ids: first, its repeat, then second.
    ASSERT_TRUE(StepUntil([&] { return HasLine("[chat] Lumi: hello again "); }));
    client->SendTextToURL("second");
    ASSERT_TRUE(StepUntil([&] {
        // Locked anew for each check and released between frames, so the handler can add the next
        // id.
        std::lock_guard guard(m);
        return seen.size() == 3;
    }));
    std::lock_guard guard(m);
    EXPECT_EQ(seen[0].size(), 16u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
}

// Cancelling must end the loop in every visible way: no pending send, the panel hidden, and its
// own notice. "reconnected" would be untrue, so its absence is checked too.
TEST_F(ConversationClientTest, CancelEndsReconnectingAndDropsTheUtterance) {
    LoadMenu({"http://127.0.0.1:9/"});  // nothing listens there
    client->SendTextToURL("anyone");
    ASSERT_TRUE(StepUntil([&] { return HasLine("[notice] reconnecting"); }));
    chat->CancelReconnecting();
    ASSERT_TRUE(StepUntil([&] { return client->PendingSends() == 0; }));
    EXPECT_TRUE(HasLine("[notice] reconnecting cancelled"));
    EXPECT_FALSE(HasLine("[notice] reconnected")) << "the server is still down";
    EXPECT_FALSE(chat->ReconnectingPanel->activeSelf());
}

TEST_F(ConversationClientTest, BadRepliesAreDroppedAndTheNextTurnWorks) {
    LoopbackHttpServer server;
    Serve(server);
    LoadMenu({server.Url("/")});
    // An empty tag, a tag holding a lone word, and 1,100,000 bytes, which is over the 1,048,576 of
    // 1 MiB. The first two fail in parsing and log "Reply dropped"; the third is rejected for its
    // size.
    for (std::string bad : {std::string("AAA: :AAA"), std::string("EEE: smile :EEE"), std::string(1100000, 'x')}) {
        reply = bad;
        auto before = BodyCount();
        client->SendTextToURL("x");
        // Waits for the send to be over as well as for the post to arrive, so one bad reply is
        // dealt with before the next is set.
        ASSERT_TRUE(StepUntil([&] { return BodyCount() > before && client->PendingSends() == 0; }));
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "Reply dropped"), 2);
    EXPECT_TRUE(log->Contains("larger than 1 MiB"));
    EXPECT_FALSE(HasLine("[notice] reconnecting"));
    // Each said so, and none was posted again (that would run the turn twice).
    EXPECT_EQ(std::count(happenings.begin(), happenings.end(), "[notice] Lumi's answer could not be read"), 3);
    EXPECT_EQ(BodyCount(), 3u);
    reply = "all good :XXX: fine :XXX:";
    client->SendTextToURL("again");
    ASSERT_TRUE(StepUntil([&] { return HasLine("[chat] Lumi: fine "); }));
}

TEST_F(ConversationClientTest, MenuRepliesRunInSimpleModeTheirGemsStillCount) {
    LoadMenu({"http://127.0.0.1:9/"});
    client->isTestigMode = false;  // the scene alone decides simple mode now
    // Fed straight to the parser, with no server involved. The clip mark is cut out of the shown
    // text but the blanks on both sides of it stay, hence the two after "Bonjour".
    ASSERT_TRUE(client->Parse("Hi AAA: wave 1 :AAA GGG: 7 :GGG :XXX: Bonjour ###:bonjour:### :XXX:"));
    // The flights must be over too, because the earned total is read below.
    ASSERT_TRUE(StepUntil([&] { return client->RunningReplies() == 0 && chat->FlyingGems() == 0; }));
    EXPECT_EQ(services->store->GetFunds("coins"), 7);
    EXPECT_TRUE(HasLine("[chat] Lumi: Bonjour  "));
    EXPECT_TRUE(HasLine("[gems] +7 -> 7"));
    EXPECT_EQ(ChatScriptManager::receiveChatLog().back(), "Bonjour  ");
    EXPECT_EQ(services->store->GetPlayerDataInt("gems_earned"), 7);
    // Nothing was spoken or animated: no avatar controller was ever looked up.
    EXPECT_EQ(engine::GameObject::Find("(singleton) AvatarSpeechController"), nullptr);
    EXPECT_EQ(engine::GameObject::Find("(singleton) AvatarActionController"), nullptr);
}

TEST_F(ConversationClientTest, RawMessageIsUserNulBotNulDataNul) {
    std::string received;
    RawPeer peer([&](int fd) {
        received = RawPeer::ReadMessage(fd);
        // The length is given because the text starts with a NUL; without it the string would be
        // empty.
        RawPeer::SendAll(fd, std::string("\0ok\0", 4));
    });
    LoadMenu({"http://127.0.0.1:9/"});
    client->port = peer.port;
    client->SendDataNoResponse("hi");
    ASSERT_TRUE(StepUntil([&] { return client->ReceiveString == "ok"; }));
    // received is written on the peer's thread, so it is read only after the join.
    peer.Join();
    // 2 bytes for the user, 5 for the bot and 3 for the text, each with its closing NUL: 10.
    EXPECT_EQ(received, std::string("U\0Milo\0hi\0", 10));
    EXPECT_TRUE(log->Contains("About to connect, no response."));
    EXPECT_TRUE(log->Contains("Trying socket connection"));
}

TEST_F(ConversationClientTest, ThumbsOfAReplySendFeedbackNamingTheDevice) {
    LoadMenu({"http://127.0.0.1:9/"});
    chat->BotResponse("How nice");
    auto* entry = chat->logQueue.back()->GetComponent<ChatMessageController>();
    struct Case {
        engine::Button* thumb;
        std::string message;
    };
    // Explicit lengths again, for the NULs inside: 2 + 5 + 13 = 20, and one more for the longer
    // GOODFB.
    const Case cases[] = {{entry->responseNeg.Get(), std::string("U\0Milo\0:log U BADFB\0", 20)},
                          {entry->responsePos.Get(), std::string("U\0Milo\0:log U GOODFB\0", 21)}};
    for (const Case& c : cases) {
        std::string received;
        // Reads the message and sends no answer, which still counts as sent. Each thumb gets its
        // own peer, so the port is set anew each time.
        RawPeer peer([&](int fd) { received = RawPeer::ReadMessage(fd); });
        client->port = peer.port;
        // Otherwise the second thumb's wait would be met by the first one's notice.
        happenings.clear();
        ASSERT_TRUE(c.thumb->Click());
        ASSERT_TRUE(StepUntil([&] { return HasLine("[notice] feedback sent"); }));
        peer.Join();
        EXPECT_EQ(received, c.message);
    }
}

// The raw messages say whether they went, once the exchange is over.
TEST_F(ConversationClientTest, RawMessageToNoListenerSaysWhyItWasNotSent) {
    LoadMenu({"http://127.0.0.1:9/"});
    client->port = 9;  // nothing listens there
    happenings.clear();  // the menu's own start (its chat panel opening is a queued client event)
    engine->FindObjectOfType<VariableManager>()->PostValues();
    EXPECT_TRUE(happenings.empty()) << "nothing is said before the exchange";
    ASSERT_TRUE(StepUntil([&] { return !happenings.empty(); }));
    ASSERT_EQ(happenings.size(), 1u);
    // Compares the beginning only, since the reason that follows depends on the system.
    EXPECT_EQ(happenings[0].rfind("[notice] variables not sent: ", 0), 0u) << happenings[0];
}

// A refusal is the server's answer, not a lost connection: it is said once and the message
// dropped, and the next message is posted as usual.
TEST_F(ConversationClientTest, ARefusedPostIsDroppedWithANoticeNotRetried) {
    struct Case {
        int status;
        const char* notice;
    };
    // 413 has a wording of its own, while 400 is named by its number.
    const Case cases[] = {{413, "[notice] message too long"}, {400, "[notice] the server refused the message (400)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        LoopbackHttpServer server;
        int posts = 0;
        server.server.Post("/ui.php", [&](const httplib::Request&, httplib::Response& r) {
            std::lock_guard guard(lock);
            ++posts;
            r.status = c.status;
        });
        // The probe would succeed, so a client that took the refusal for a lost connection would
        // post again and raise the count to 2.
        server.server.Get("/", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
        server.server.set_keep_alive_max_count(1);
        server.Start();
        // The menu is loaded once. The second round has a new server on another port, so the list
        // and the connected address are both pointed at it.
        if (!client) LoadMenu({server.Url("/")});
        client->ipAddressList = {server.Url("/")};
        client->connectedIPAddress = server.Url("/");
        happenings.clear();
        client->SendTextToURL("x");
        ASSERT_TRUE(StepUntil([&] { return client->PendingSends() == 0; }));
        // Half a second more, in which a repeated post or a second notice would show.
        engine->Run(0.5, 1.0f / 60);
        std::lock_guard guard(lock);
        EXPECT_EQ(posts, 1);
        EXPECT_THAT(happenings, ElementsAre(c.notice));
        EXPECT_TRUE(log->Contains("(" + std::to_string(c.status) + ")"));
    }
}

// The server's form takes 8 KiB; the panel refuses a longer post before it is made, and keeps
// the text. A blank is posted as "%20", three bytes.
TEST_F(ConversationClientTest, ALineLongerThanTheServerTakesIsRefusedBeforePosting) {
    LoopbackHttpServer server;
    Serve(server);
    LoadMenu({server.Url("/")});
    const std::size_t frame = std::string("user=U&send=Milo&message=&rid=0123456789abcdef").size();
    ASSERT_EQ(client->LongestMessage(), ChatScriptManager::kMaxFormBytes - frame);
    // With 8 KiB as 8192 and a frame of 46 bytes, 8146 are left and this text has 8143. Adding
    // "aaaa" makes 8147, and "a " does too because its blank takes three bytes: both are one too
    // many. Adding "aaa" fits exactly.
    const std::string longest(ChatScriptManager::kMaxFormBytes - frame - 3, 'a');
    for (const std::string& tooLong : {longest + "aaaa", longest + "a "}) {
        happenings.clear();
        chat->sendField->SetTextWithoutNotify(tooLong);
        chat->ButtonSend();
        EXPECT_THAT(happenings, ElementsAre("[notice] message too long"));
        EXPECT_EQ(chat->sendField->text(), tooLong) << "nothing typed is lost";
    }
    EXPECT_TRUE(chat->logQueue.empty());
    happenings.clear();
    chat->sendField->SetTextWithoutNotify(longest + "aaa");
    chat->ButtonSend();
    ASSERT_TRUE(StepUntil([&] { return BodyCount() == 1 && client->PendingSends() == 0; }));
    EXPECT_FALSE(HasLine("[notice] message too long"));
    std::lock_guard guard(lock);
    // The longest accepted line fills the form to its last byte, which shows that the limit is not
    // set too low.
    EXPECT_EQ(bodies[0].size(), ChatScriptManager::kMaxFormBytes);
}

TEST_F(ConversationClientTest, NoServerAddressLogsOnceAndStaysIdle) {
    LoadMenu({}, false);
    // Runs past the two seconds after which the greeting would be posted, so that attempt is
    // covered by the single error too.
    engine->Run(3.0, 1.0f / 60);
    EXPECT_EQ(log->Count(engine::LogLevel::Error, "ipAddressList is empty"), 1);
    client->SendTextToURL("hello");
    EXPECT_EQ(client->PendingSends(), 0);
}

TEST_F(ConversationClientTest, EventQueueIsEmptiedEveryCycleAndPostedAsItsWireForm) {
    LoopbackHttpServer server;
    std::string eventBody;
    server.server.Post("/event.php", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        eventBody = request.body;
        response.set_content("stored", "text/plain");
    });
    Serve(server);
    LoadMenu({server.Url("/")});
    // No clean cycle while the post below is waited for, however long the machine takes.
    const int cycle = client->SendClientEventCycle;
    client->SendClientEventCycle = 1000000;
    ASSERT_EQ(client->ClientEventList.EventDic.size(), 1u);  // the panel opened with the menu
    // Drops the event from the menu's start, so the closing and opening below are entries 0 and 1.
    client->ClientEventList.CleanEvent();
    chat->gameObject()->SetActive(false);
    chat->gameObject()->SetActive(true);
    ASSERT_EQ(client->ClientEventList.EventDic.size(), 2u);
    // Each entry is a map with a single pair; the list around them keeps the order in which things
    // happened.
    EXPECT_EQ(client->ClientEventList.EventDic[0].begin()->first, "user_close_chat");
    EXPECT_EQ(client->ClientEventList.EventDic[1].begin()->first, "user_open_chat");
    // Set without EventValue, so the blank stays a blank in the body.
    client->ClientEventList.SetVariableOnServer("event_started", "Jack \"Box\"");
    client->SendEventToURL();
    ASSERT_TRUE(StepUntil([&] { return log->Contains("Response Event From Server - stored"); }));
    {
        std::lock_guard guard(lock);
        EXPECT_NE(eventBody.find("&event=[{user_close_chat:"), std::string::npos) << eventBody;
        // The quotes go; their escape backslashes stay.
        EXPECT_NE(eventBody.find("{event_started:Jack \\Box\\}]"), std::string::npos) << eventBody;
        // Events name the character as "bot", whereas chat posts use "send".
        EXPECT_EQ(eventBody.rfind("user=U&bot=Milo&event=", 0), 0u);
    }
    client->SendClientEventCycle = cycle;
    client->ClientEventList.SetVariableOnServer("event_started", "Yoga");
    // Half-second steps run one second past a full cycle, so the queue must have been emptied at
    // least once.
    engine->Run(cycle + 1.0, 0.5f);
    EXPECT_FALSE(client->ClientEventList.isExistEvent());
}

}  // namespace

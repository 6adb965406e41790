#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "script/ResponseToken.h"
#include "support/RecordingPerformer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumi {
namespace {

using Calls = std::vector<std::string>;

const char* const kReply =
    "AAA: wave 1 :AAA EEE: smile 80 3 :EEE LLL: 255 128 0 200 2 5 :LLL GGG: 5 :GGG "
    ":XXX: Bonjour ###:bonjour:### :XXX: Hi";

struct Runner : engine::Component {};

class PerformTest : public ::testing::Test {
protected:
    // Starts the tree on a component, as the conversation client does.
    void Run(bool simple) {
        tree = ResponseToken::Build(kReply);
        ASSERT_TRUE(tree);
        tree->SetSimpleMode(simple);
        runner = engine::GameObject::Create("runner")->AddComponent<Runner>();
        runner->StartRoutine(tree->DoAction(performer));
    }
    // Steps until the performer has seen `count` calls (at most 10 s of engine time).
    void StepUntilCalls(std::size_t count) {
        for (int frame = 0; frame < 600 && performer.calls.size() < count; ++frame) engine.Step(1.0f / 60);
    }

    engine::Engine engine;
    testing::RecordingPerformer performer;
    std::unique_ptr<ResponseToken> tree;
    Runner* runner = nullptr;
};

TEST_F(PerformTest, TokensPerformInReplyOrderAndSpeechHoldsTheNextPieceUntilItEnds) {
    Run(false);
    StepUntilCalls(6);
    EXPECT_EQ(performer.calls, (Calls{"anim wave 1", "emote smile 80 3", "mood 255 128 0 200 5 2", "gems 5",
                                      "chat Bonjour  ", "speak Bonjour "}));
    // However long she speaks, the clip waits for the end.
    for (int frame = 0; frame < 120; ++frame) engine.Step(1.0f / 60);
    EXPECT_EQ(performer.calls.size(), 6u);
    performer.speaking = false;
    StepUntilCalls(7);
    EXPECT_EQ(performer.calls.back(), "clip bonjour");
    performer.speaking = false;
    StepUntilCalls(8);
    // The plain text keeps the blanks where the elements stood.
    EXPECT_EQ(performer.calls.back(), "speak      Hi");
}

TEST_F(PerformTest, SimpleModeOnlyPostsTheChatTextAndCreditsTheGems) {
    Run(true);
    for (int frame = 0; frame < 120; ++frame) engine.Step(1.0f / 60);
    EXPECT_EQ(performer.calls, (Calls{"gems 5", "chat Bonjour  "}));
}

TEST_F(PerformTest, ATreeEndsWithTheComponentThatRunsIt) {
    Run(false);
    StepUntilCalls(6);
    engine::Object::Destroy(runner->gameObject());
    performer.speaking = false;
    for (int frame = 0; frame < 120; ++frame) engine.Step(1.0f / 60);
    EXPECT_EQ(performer.calls.size(), 6u);
}

}  // namespace
}  // namespace lumi

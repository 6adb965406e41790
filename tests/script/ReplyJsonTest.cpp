/*
 * Sends whole replies through ReplyJson::ParseReplyToJson and checks the exit code together with
 * the JSON line that comes back. A reply that parses gives exit code 0 and a tree in which the
 * plain text follows the marked elements; one that fails gives 1 and an object holding only an
 * error text. The second argument comes back as the simple field.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "script/ReplyJson.h"
#include "script/ResponseToken.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace lumi {
namespace {

TEST(ReplyJsonTest, ExampleAsOneLine) {
    const auto result =
        ReplyJson::ParseReplyToJson("Hello AAA: wave 1 :AAA :XXX: Bonjour ###:bonjour:### :XXX:", false);
    EXPECT_EQ(result.exitCode, 0);
    // nlohmann::json sorts object keys, so the line can be compared as plain text. The two blanks
    // after Hello are the one before AAA and the one between the two elements.
    EXPECT_EQ(result.line, R"({"children":[{"animationLayer":1,"animationName":"wave","kind":"Animation"},)"
                           R"({"children":[{"data":"Bonjour ","kind":"String"},)"
                           R"({"clipName":"bonjour","kind":"Pronounce","text":"###:bonjour:###"}],"kind":"Language"},)"
                           R"({"data":"Hello  ","kind":"String"}],"kind":"Response","simple":false})");
}

TEST(ReplyJsonTest, EveryKindWithItsFields) {
    const auto result =
        ReplyJson::ParseReplyToJson("EEE: smile 80 3 :EEE GGG: 12 :GGG LLL: 1 2 3 4 5 6 :LLL a\nb", true);
    ASSERT_EQ(result.exitCode, 0);
    // The line break in the text must come out escaped, or the result would no longer be one line.
    EXPECT_EQ(result.line.find('\n'), std::string::npos);
    const auto json = nlohmann::json::parse(result.line);
    EXPECT_EQ(json["simple"], true);
    const auto& children = json["children"];
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0],
              nlohmann::json::parse(R"({"kind":"Emotion","emoName":"smile","emoValue":80.0,"emoTime":3.0})"));
    EXPECT_EQ(children[1], nlohmann::json::parse(R"({"kind":"Coin","coinValue":12})"));
    EXPECT_EQ(children[2],
              nlohmann::json::parse(R"({"kind":"Mood","r":1,"g":2,"b":3,"a":4,"windTime":5.0,"windforce":6.0})"));
    // Three blanks lead the text, one left behind by each removed element.
    EXPECT_EQ(children[3]["data"], "   a\nb");
}

TEST(ReplyJsonTest, FailureIsErrorObjectWithExitOne) {
    for (const std::string& reply : {std::string("AAA: :AAA"), std::string(ResponseToken::kMaxReplyBytes + 1, 'x')}) {
        const auto result = ReplyJson::ParseReplyToJson(reply, false);
        EXPECT_EQ(result.exitCode, 1);
        const auto json = nlohmann::json::parse(result.line);
        ASSERT_TRUE(json.contains("error"));
        EXPECT_FALSE(json["error"].get<std::string>().empty());
        EXPECT_EQ(json.size(), 1u);
    }
}

TEST(ReplyJsonTest, InvalidUtf8StillSerialises) {
    const auto result = ReplyJson::ParseReplyToJson("caf\xC3 GGG: 1 :GGG \xFF", false);
    ASSERT_EQ(result.exitCode, 0);
    const auto json = nlohmann::json::parse(result.line);
    EXPECT_EQ(json["children"][0]["coinValue"], 1);
    // Each byte that is not valid UTF-8 becomes U+FFFD, written EF BF BD; the valid text around it
    // stays.
    EXPECT_EQ(json["children"][1]["data"], "caf\xEF\xBF\xBD  \xEF\xBF\xBD");
}

}  // namespace
}  // namespace lumi

/*
 * Feeds marked-up replies to ResponseToken and compares the resulting tree, mostly as the short
 * text ChildrenText makes of it. The constructor throws ReplyParseError on a bad reply, while
 * Build logs one error line and returns null, so the tests use whichever side they need. Tables
 * hold the good and the bad replies; separate tests cover the size limit, simple mode, the data
 * each kind reports and very large inputs. Where log lines matter, a capturing sink is attached to
 * the shared Log for the length of one test.
 */
#include "TreeText.h"

#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "script/AnimationToken.h"
#include "script/CoinToken.h"
#include "script/LanguageToken.h"
#include "script/MoodToken.h"
#include "script/ReplyParseError.h"
#include "script/ResponseToken.h"
#include "script/StringToken.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lumi {
namespace {

using engine::CaptureLogSink;
using engine::Log;
using engine::LogLevel;
using testing::ChildrenText;

const char* const kExample = "Hello AAA: wave 1 :AAA :XXX: Bonjour ###:bonjour:### :XXX:";

// Log is shared by the whole process, so the sink added in SetUp must be removed again in
// TearDown, or later tests would write into it. GoogleTest builds a new fixture for each test, so
// each starts with a fresh sink.
class ResponseTokenTest : public ::testing::Test {
protected:
    void SetUp() override { Log::AddSink(sink); }
    void TearDown() override { Log::RemoveSink(sink); }
    std::shared_ptr<CaptureLogSink> sink = std::make_shared<CaptureLogSink>();
};

TEST_F(ResponseTokenTest, ExampleReplyGivesAnimationLanguageThenPlainText) {
    ResponseToken root(kExample);
    EXPECT_EQ(ChildrenText(root), R"(A(wave,1) X[S"Bonjour " P"bonjour"] S"Hello  ")");
    // The log line ends with the element's start and length: "Hello " takes 0 to 5, so AAA starts
    // at 6, and its 16 characters end before the blank at 22. That puts the language element at
    // 23.
    EXPECT_TRUE(sink->Contains("AAA = AAA: wave 1 :AAA:6:16"));
    EXPECT_TRUE(sink->Contains("XXX = :XXX: Bonjour ###:bonjour:### :XXX::23:35"));
    EXPECT_EQ(sink->Count(LogLevel::Error, ""), 0);
}

// The name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores. The tree is written in the notation of ChildrenText.
struct TreeCase {
    const char* name;
    std::string reply;
    std::string tree;
};

class ReplyTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ReplyTreeTest, BuildsExpectedChildren) {
    const TreeCase& c = GetParam();
    const auto root = ResponseToken::Build(c.reply);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ChildrenText(*root), c.tree);
}

// In "smile 0.5 2" the point joins the name and splits the number, giving name "smile.", value 0
// and time 5; the 2 is not used. Mood prints wind force before wind time, so the markup's "2 5"
// shows as 5,2. Language blocks with no bracket between them join into one; with a bracket there
// are two, yet both hold the whole span from the first opener to the last closer. A pronunciation
// at the start of a block has an empty string before it, but none follows one at the end.
INSTANTIATE_TEST_SUITE_P(
    Markup, ReplyTreeTest,
    ::testing::Values(
        TreeCase{"NoMarkupIsOneStringUnchanged", " Hi, how are you?  ", R"(S" Hi, how are you?  ")"},
        TreeCase{"EmptyReplyHasNoChildren", "", ""}, TreeCase{"BlankReplyHasNoChildren", " \t\n ", ""},
        TreeCase{"TwoAnimationsInOrderThenText", "AAA: wave 1 :AAA AAA: jump_2 :AAA bye",
                 R"(A(wave,1) A(jump,2) S"  bye")"},
        TreeCase{"AnimationHoldingCapitalAIsText", "AAA: Angry 1 :AAA", R"(S"AAA: Angry 1 :AAA")"},
        TreeCase{"UnderscoreOrBlankBeforeLayer", "AAA:wave_2 :AAA AAA: wave 2 :AAA", "A(wave,2) A(wave,2)"},
        TreeCase{"ElementDataMayHoldLineBreaks", "AAA: wave\n3 :AAA", "A(wave,3)"},
        TreeCase{"ClosingMarkerOnlyOnce", "AAA: x 1 :AAA:AAA", R"(A(x,1) S":AAA")"},
        TreeCase{"Emote", "EEE: smile 80 3 :EEE", "E(smile,80,3)"},
        TreeCase{"EmotePointSplitsNumber", "EEE: smile 0.5 2 :EEE", "E(smile.,0,5)"},
        TreeCase{"Gems", "GGG: 5 :GGG", "G(5)"}, TreeCase{"GemsWithSign", "GGG:-3 :GGG GGG: +7 :GGG", "G(-3) G(7)"},
        TreeCase{"Mood", "LLL: 255 128 0 200 2 5 :LLL", "L(255,128,0,200,5,2)"},
        TreeCase{"MoodWithFiveNumbersIsZero", "LLL: 255 128 0 200 2 :LLL", "L(0,0,0,0,0,0)"},
        TreeCase{"MoodWithoutNumbersIsZero", "LLL: red :LLL", "L(0,0,0,0,0,0)"},
        TreeCase{"PlainTextKeepsDoubleBlanks", "Hi GGG: 1 :GGG  there", R"(G(1) S"Hi   there")"},
        TreeCase{"LanguageBlocksWithoutBracketJoin", ":XXX: a :XXX: mid :XXX: b :XXX:", R"(X[S"a :XXX: mid :XXX: b"])"},
        TreeCase{"BracketSplitsLanguageBlocksWithSameData",
                 ":XXX: a :XXX:[:XXX: b :XXX:", R"(X[S"a :XXX:[:XXX: b"] X[S"a :XXX:[:XXX: b"] S"[")"},
        TreeCase{"ElementsInsideLanguageStayText", ":XXX: hi AAA: wave 1 :AAA :XXX:", R"(X[S"hi AAA: wave 1 :AAA"])"},
        TreeCase{"PronunciationPiecesAlternate", ":XXX: ###:a:### x ###:b:### :XXX:", R"(X[S"" P"a" S" x " P"b"])"},
        TreeCase{"PronunciationBrokenByLineBreakIsText", ":XXX: ###:a\nb:### :XXX:", "X[S\"###:a\nb:###\"]"},
        TreeCase{"PronunciationIsShortest", ":XXX: ###:a:### ###:b:### :XXX:", R"(X[S"" P"a" S" " P"b"])"},
        TreeCase{"ClipNameDropsInnerMarkers", ":XXX: ###:a###:b:### :XXX:", R"(X[S"" P"ab"])"},
        TreeCase{"LanguageMarkerNotAtStartWithoutBlank", "Hi :XXX:abc :XXX:", R"(X[S"abc"] S"Hi ")"},
        TreeCase{"OtherCapitalsAreText", "BBB: x :BBB", R"(S"BBB: x :BBB")"}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// The error is only a fragment of the logged message, enough to tell which check refused the
// reply.
struct FailureCase {
    const char* name;
    std::string reply;
    std::string error;
};

// Takes the sink from ResponseTokenTest and adds only the parameter interface; TestWithParam would
// bring in a second ::testing::Test base.
class ReplyFailureTest : public ResponseTokenTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReplyFailureTest, DropsWholeReplyWithErrorLine) {
    const FailureCase& c = GetParam();
    EXPECT_THROW(ResponseToken{c.reply}, ReplyParseError);
    // The counts below are for Build alone, so whatever the throwing constructor logged is cleared
    // first.
    sink->Clear();
    EXPECT_EQ(ResponseToken::Build(c.reply), nullptr);
    EXPECT_EQ(sink->Count(LogLevel::Error, "Reply dropped: "), 1);
    EXPECT_EQ(sink->Count(LogLevel::Error, c.error), 1) << "reply: " << c.reply;
    // The next turn is unaffected.
    const auto next = ResponseToken::Build("GGG: 2 :GGG fine");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ChildrenText(*next), R"(G(2) S" fine")");
}

// The range cases sit just past or far past a limit: 2147483648 is one more than a 32-bit int
// holds, and fifty nines exceed the largest float, about 3.4e38, though a double could hold them.
// A mood with only five numbers is accepted as all zeros, but a letter in the sixth place is an
// error. The last case shows that one bad element loses the good one before it too.
INSTANTIATE_TEST_SUITE_P(
    Markup, ReplyFailureTest,
    ::testing::Values(
        FailureCase{"NoBlankBeforeClosing", "AAA:wave 1:AAA", "no blank before its closing marker \":AAA\""},
        FailureCase{"DataStartsAfterEnd", "AAA: :AAA", "AAA element's data would start after its end"},
        FailureCase{"LanguageNoBlankBeforeClosing", ":XXX: a:XXX:", "XXX element has no blank"},
        FailureCase{"LanguageDataStartsAfterEnd", "Hi :XXX: a:XXX:", "XXX element's data would start after"},
        FailureCase{"LayerBeforeName", "AAA: 2 wave :AAA", "animation layer number is missing"},
        FailureCase{"NoLayer", "AAA: wave :AAA", "animation layer number is missing"},
        FailureCase{"LayerOutOfRange", "AAA: wave 99999999999 :AAA", "animation layer \"99999999999\""},
        FailureCase{"NoEmoteTime", "EEE: smile 80 :EEE", "emote time number is missing"},
        FailureCase{"NoEmoteValue", "EEE: smile :EEE", "emote value number is missing"},
        FailureCase{"EmoteValueOutOfRange", "EEE: s " + std::string(50, '9') + " 1 :EEE", "emote value"},
        FailureCase{"GemsNotANumber", "GGG: many :GGG", "gem count \"many\""},
        FailureCase{"GemsEmpty", "GGG:  :GGG", "gem count number is missing"},
        FailureCase{"GemsDoubleSign", "GGG: +-4 :GGG", "gem count"},
        FailureCase{"GemsOutOfRange", "GGG: 2147483648 :GGG", "gem count"},
        FailureCase{"MoodStartingWithLetter", "LLL: x 1 2 3 4 5 :LLL", "mood red number is missing"},
        FailureCase{"MoodSixthPieceEmpty", "LLL: 1 2 3 4 5 x :LLL", "wind force number is missing"},
        FailureCase{"BadElementAfterGoodOne", "AAA: wave 1 :AAA GGG: x :GGG", "gem count"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The limit itself is still accepted: 1048576 bytes give one string child, and one byte more is
// refused.
TEST_F(ResponseTokenTest, ReplyOverOneMebibyteIsDropped) {
    std::string reply(ResponseToken::kMaxReplyBytes, 'a');
    const auto atLimit = ResponseToken::Build(reply);
    ASSERT_NE(atLimit, nullptr);
    EXPECT_EQ(atLimit->ChildTokenList.size(), 1u);

    reply.push_back('a');
    EXPECT_EQ(ResponseToken::Build(reply), nullptr);
    EXPECT_EQ(sink->Count(LogLevel::Error, "Reply dropped: the reply of 1048577 bytes is larger than 1 MiB"), 1);
}

TEST_F(ResponseTokenTest, SimpleModeReachesEveryDescendant) {
    ResponseToken root(kExample);
    root.SetSimpleMode(true);
    int tokens = 0;
    // A lambda cannot name itself, so it is passed in as self. The written return type is needed
    // because the recursive call comes before one could be deduced.
    auto check = [&](auto&& self, const ResponseToken& token) -> void {
        ++tokens;
        EXPECT_TRUE(token.isSimpleMode);
        for (const auto& child : token.ChildTokenList) self(self, *child);
    };
    check(check, root);
    // The six are the root, the animation, the language element with its string and its
    // pronunciation, and the plain text.
    EXPECT_EQ(tokens, 6);
    root.SetSimpleMode(false);
    // This is the pronunciation, two levels below the root, so switching off must reach as deep as
    // switching on.
    EXPECT_FALSE(root.ChildTokenList[1]->ChildTokenList[1]->isSimpleMode);
}

TEST_F(ResponseTokenTest, TokenDataPerKind) {
    ResponseToken root(
        "AAA: wave 1 :AAA EEE: smile 80 3 :EEE GGG: 4 :GGG LLL: 9 8 7 6 5 4 :LLL "
        ":XXX: Hi ###:hi:### :XXX: rest");
    ASSERT_EQ(root.ChildTokenList.size(), 6u);
    auto text = [](const ResponseToken& t) { return std::get<std::string>(t.GetTokenData()); };
    auto number = [](const ResponseToken& t) { return std::get<int>(t.GetTokenData()); };
    // The variant holds a reference wrapper, and the stated return type keeps it a reference; the
    // address check below relies on getting the token's own list and not a copy.
    auto list = [](const ResponseToken& t) -> const TokenList& {
        return std::get<std::reference_wrapper<const TokenList>>(t.GetTokenData()).get();
    };
    EXPECT_EQ(&list(root), &root.ChildTokenList);
    EXPECT_EQ(text(*root.ChildTokenList[0]), "wave");
    EXPECT_EQ(text(*root.ChildTokenList[1]), "smile");
    EXPECT_EQ(number(*root.ChildTokenList[2]), 4);
    // A mood has six numbers but reports just its red value, the first one.
    EXPECT_EQ(number(*root.ChildTokenList[3]), 9);
    const ResponseToken& language = *root.ChildTokenList[4];
    ASSERT_EQ(list(language).size(), 2u);
    EXPECT_EQ(text(*list(language)[0]), "Hi ");
    EXPECT_EQ(text(*list(language)[1]), "hi");
    // Five elements were cut out and each left the blank behind it, so five blanks stand before
    // the text.
    EXPECT_EQ(text(*root.ChildTokenList[5]), "     rest");
}

TEST_F(ResponseTokenTest, LanguageChatTextEndsEachPieceWithBlank) {
    ResponseToken root(":XXX: ###:a:### x ###:b:### y :XXX:");
    const auto* language = dynamic_cast<const LanguageToken*>(root.ChildTokenList.at(0).get());
    ASSERT_NE(language, nullptr);
    // The string pieces are "", " x " and " y". With a blank added to each they become " ", " x  "
    // and " y ", which join to this text; the pronunciations add nothing.
    EXPECT_EQ(language->ChatText(), "  x   y ");
}

TEST_F(ResponseTokenTest, ExtractDataFromIdentifierAppendsTokenOfKey) {
    ResponseToken token;
    token.ExtractDataFromIdentifier("AAA:  wave 7  :AAA", "AAA:", ":AAA");
    token.ExtractDataFromIdentifier("QQQ: x :QQQ", "QQQ:", ":QQQ");  // unknown key: nothing
    EXPECT_EQ(ChildrenText(token), "A(wave,7)");
    // The throw comes before anything is appended, so the animation from the first call stays the
    // only child.
    EXPECT_THROW(token.ExtractDataFromIdentifier("GGG:5:GGG", "GGG:", ":GGG"), ReplyParseError);
    EXPECT_EQ(token.ChildTokenList.size(), 1u);
}

// Inputs that make a scanner without forward-only lookups quadratic, or that would copy the
// reply once per language element. They must complete with a tree or a clear error.
TEST_F(ResponseTokenTest, AdversarialRepliesComplete) {
    // Appends whole copies only, so the result may be a little shorter than asked but never
    // longer. The piece must not be empty, or the loop would not end.
    auto repeat = [](std::string_view piece, std::size_t bytes) {
        std::string s;
        while (s.size() + piece.size() <= bytes) s.append(piece);
        return s;
    };
    const std::size_t size = ResponseToken::kMaxReplyBytes;

    // Openers that never close.
    for (const char* piece : {"AAA:x", "EEE:EE", "GGG:xG", "LLL:L", ":XXX:[", "###:a"}) {
        const auto root = ResponseToken::Build(repeat(piece, size));
        ASSERT_NE(root, nullptr) << piece;
        // With no closer nothing counts as an element, and the whole reply stays one string.
        EXPECT_EQ(root->ChildTokenList.size(), 1u) << piece;
    }

    // Pronunciation openers whose closer lies past a line break, each time.
    const auto lines = ResponseToken::Build(":XXX: " + repeat("###:a\n", size - 20) + ":### :XXX:");
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->ChildTokenList.size(), 1u);
    // A pronunciation may not cross a line break, so the block keeps a single string child. The 20
    // bytes held back leave room for the 16 of the opening and closing text.
    EXPECT_EQ(lines->ChildTokenList[0]->ChildTokenList.size(), 1u);

    // Many language elements with a small shared span: one token each.
    const std::string many = ":XXX: a :XXX:[" + repeat(":XXX:b:XXX:[", size - 20);
    const auto small = ResponseToken::Build(many);
    ASSERT_NE(small, nullptr);
    // Each repeated piece is 12 bytes, so about 87,000 fit into the limit.
    EXPECT_GT(small->ChildTokenList.size(), 80000u);

    // Many language elements spanning the whole reply: refused, not copied.
    sink->Clear();
    // Some 74,000 elements of 14 bytes would each hold nearly the whole 1 MiB reply, so the total
    // passes 4 MiB after a handful of them.
    EXPECT_EQ(ResponseToken::Build(repeat(":XXX: a :XXX:[", size)), nullptr);
    EXPECT_TRUE(sink->Contains("language elements would hold more than 4 MiB of text"));

    // A long run of elements.
    const auto elements = ResponseToken::Build(repeat("AAA: w 1 :AAA GGG: 1 :GGG ", size));
    ASSERT_NE(elements, nullptr);
    // Each 26-byte piece holds two elements, which makes about 80,000 in all.
    EXPECT_GT(elements->ChildTokenList.size(), 70000u);
}

}  // namespace
}  // namespace lumi

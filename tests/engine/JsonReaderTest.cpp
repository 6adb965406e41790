/*
 * Exercises JSON reading from text and from files: typed access, fallbacks, error messages, size
 * limits and lifetime. Most tests parse one shared document through a helper and walk from its
 * root value by key and index. Each value knows its source name and its key path, and the error
 * tests compare the text built from these two. The file test writes its own small files into a
 * temporary folder and removes them at the end.
 */
#include "engine/JsonReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace lumi::engine {
namespace {

// The values sit on the edges the error table needs: "huge" is 2^64 - 1, which fits an unsigned
// but not a signed 64-bit integer, "big" fits a double but not a float, and the three ids are an
// integer, a string and a fraction.
const char* const kDocument = R"({
  "name": "house", "empty": "", "count": 3, "ratio": 0.5, "on": true,
  "items": [{"id": 1}, {"id": "two"}, {"id": 2.5}],
  "pos": [1, 2], "big": 1e300, "huge": 18446744073709551615,
  "nested": {"inner": {"leaf": 7}}
})";

// Parses afresh on each call. The reader is a temporary that is gone before the caller uses the
// value, so these tests also depend on a value keeping its document alive.
JsonValue Root() { return JsonReader::Parse(kDocument, "doc.json").Root(); }

TEST(JsonReaderTest, ReadsTypedValuesAndFallbacks) {
    const JsonValue root = Root();
    EXPECT_EQ(root.At("name").String(), "house");
    // The value equals the upper bound, so this passes only while bounds are inclusive.
    EXPECT_EQ(root.At("count").Int(0, 3), 3);
    EXPECT_DOUBLE_EQ(root.At("ratio").Number(0.0, 1.0), 0.5);
    EXPECT_TRUE(root.At("on").Bool());
    EXPECT_EQ(root.At("pos").Floats(2), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(root.At("nested").At("inner").At("leaf").Int(), 7);
    EXPECT_EQ(root.At("items").Size(), 3u);
    EXPECT_EQ(root.At("items").Items()[0].At("id").Int(), 1);

    // The fallback stands in for an absent key only. A key that is present with the wrong type
    // still throws, as the IntOr and StringOr rows of the error table show.
    EXPECT_EQ(root.StringOr("absent", "fallback"), "fallback");
    EXPECT_EQ(root.IntOr("count", 9), 3);
    EXPECT_FLOAT_EQ(root.FloatOr("absent", 1.5f), 1.5f);
    EXPECT_FALSE(root.BoolOr("absent", false));
    // Find reports an absent key as an empty optional, where At throws.
    EXPECT_FALSE(root.Find("absent").has_value());
    EXPECT_TRUE(root.Has("nested"));

    std::vector<std::string> keys;
    // Members hands out the bare key, while the value carries the whole path from the root, so the
    // pair reads "inner" and "nested.inner".
    for (const auto& [key, value] : root.At("nested").Members()) keys.push_back(key + "=" + value.Path());
    EXPECT_EQ(keys, (std::vector<std::string>{"inner=nested.inner"}));
}

// Each wrong access names the file, the key path and what was wrong.
TEST(JsonReaderTest, ErrorsNameTheFileAndTheKeyPath) {
    // One access and the start of the error text it must raise; a null message means the access
    // must succeed.
    struct Case {
        std::function<void(const JsonValue&)> read;
        const char* message;
    };
    // The type is checked without conversion: 2.5 is refused as an integer, not cut to 2. Int and
    // Float also apply the limits of their C++ type when the caller gives no bounds.
    const Case cases[] = {
        {[](const JsonValue& r) { r.At("missing").String(); }, "doc.json: missing: is missing"},
        {[](const JsonValue& r) { r.At("nested").At("inner").At("gone"); }, "doc.json: nested.inner.gone: is missing"},
        {[](const JsonValue& r) { r.At("items").Items()[1].At("id").Int(); },
         "doc.json: items[1].id: expected an integer"},
        {[](const JsonValue& r) { r.At("items").Items()[2].At("id").Int(); },
         "doc.json: items[2].id: expected an integer"},
        {[](const JsonValue& r) { r.At("items").Items()[0].At("id").Bool(); },
         "doc.json: items[0].id: expected true or false"},
        {[](const JsonValue& r) { r.At("name").Number(); }, "doc.json: name: expected a number"},
        {[](const JsonValue& r) { r.At("on").String(); }, "doc.json: on: expected a string"},
        {[](const JsonValue& r) { r.At("empty").NonEmptyString(); }, "doc.json: empty: must not be empty"},
        {[](const JsonValue& r) { r.At("name").At("x"); }, "doc.json: name: expected an object"},
        {[](const JsonValue& r) { r.At("name").Items(); }, "doc.json: name: expected an array"},
        {[](const JsonValue& r) { r.At("count").Int(0, 2); }, "doc.json: count: must be between 0 and 2 (is 3)"},
        {[](const JsonValue& r) { r.At("count").Int(4); }, "doc.json: count: must be at least 4 (is 3)"},
        {[](const JsonValue& r) { r.At("ratio").Number(-1.0, 0.25); },
         "doc.json: ratio: must be between -1 and 0.25 (is 0.5)"},
        {[](const JsonValue& r) { r.At("count").Int(); }, nullptr},  // in range: no error
        {[](const JsonValue& r) { r.At("huge").Integer(); },
         "doc.json: huge: must be between -9223372036854775808 and 9223372036854775807 (is 18446744073709551615)"},
        {[](const JsonValue& r) { r.At("huge").Int(); }, "doc.json: huge: must be between -2147483648 and 2147483647"},
        {[](const JsonValue& r) { r.At("big").Float(); }, "doc.json: big: must be between -3.40282"},
        {[](const JsonValue& r) { r.At("pos").Floats(3); }, "doc.json: pos: expected an array of 3 numbers"},
        {[](const JsonValue& r) { r.IntOr("name", 0); }, "doc.json: name: expected an integer"},
        {[](const JsonValue& r) { r.StringOr("count", ""); }, "doc.json: count: expected a string"},
        {[](const JsonValue& r) { r.At("nested").Fail("custom rule broken"); }, "doc.json: nested: custom rule broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "(none)");
        try {
            c.read(Root());
            // Reached only if the access returned, so a row that expects an error fails here.
            EXPECT_EQ(c.message, nullptr) << "no error";
        } catch (const JsonError& error) {
            // Has to stop the test: the next line would otherwise search for a null string.
            ASSERT_NE(c.message, nullptr) << error.what();
            // rfind from position 0 can match only at the start, which makes this a prefix test.
            // Rows may therefore leave off a tail, such as the remaining digits of the float
            // limits.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
            EXPECT_EQ(error.Source(), "doc.json");
        }
    }
}

TEST(JsonReaderTest, WholeDocumentFaultsNameOnlyTheFile) {
    try {
        JsonReader::Parse("{\"a\": [1,", "broken.json");
        ADD_FAILURE() << "parsed";
    } catch (const JsonError& error) {
        // What follows the prefix is the parser's own wording, so it is left out of the
        // comparison.
        EXPECT_EQ(std::string(error.what()).rfind("broken.json: not valid JSON: ", 0), 0u) << error.what();
        EXPECT_TRUE(error.Path().empty());
    }
    try {
        // The root has an empty path, so the message goes straight from the file name to the
        // problem, with no empty key between two colons.
        JsonReader::Parse("[1, 2]", "list.json").Root().At("a");
        ADD_FAILURE() << "read a member of an array";
    } catch (const std::runtime_error& error) {  // JsonError is what the callers already catch
        EXPECT_STREQ(error.what(), "list.json: expected an object");
    }
}

TEST(JsonReaderTest, LoadsFilesWithinTheirBound) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("lumi-json-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "folder.json");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything loads it.
    std::ofstream(dir / "ok.json") << R"({"a": 1})";
    // 7 characters before the run of x, 100 in it and 2 after it give the 109 bytes named in the
    // message below.
    std::ofstream(dir / "big.json") << R"({"a": ")" << std::string(100, 'x') << "\"}";

    EXPECT_EQ(JsonReader::LoadFile(dir / "ok.json").Root().At("a").Int(), 1);
    EXPECT_EQ(JsonReader::LoadFile(dir / "ok.json", "named.json").Source(), "named.json");
    // A folder is reported just like an absent file, even though its name exists.
    const std::pair<std::filesystem::path, std::string> failures[] = {
        {dir / "none.json", (dir / "none.json").string() + ": not found"},
        {dir / "folder.json", (dir / "folder.json").string() + ": not found"},
        {dir / "big.json", (dir / "big.json").string() + ": too large (109 bytes, at most 64)"},
    };
    for (const auto& [file, message] : failures) {
        try {
            // With an empty name the path itself becomes the source, which is why each expected
            // message starts with it.
            JsonReader::LoadFile(file, {}, 64);
            ADD_FAILURE() << "loaded " << file;
        } catch (const JsonError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(JsonReaderTest, ValuesKeepTheirDocumentAlive) {
    // Declared outside the inner block so that it outlives the reader it is taken from.
    std::optional<JsonValue> leaf;
    {
        const JsonReader reader = JsonReader::Parse(kDocument, "doc.json");
        leaf = reader.Root().At("nested").At("inner");
    }
    EXPECT_EQ(leaf->At("leaf").Int(), 7);
    EXPECT_EQ(leaf->Source(), "doc.json");
    EXPECT_EQ(leaf->Raw().dump(), R"({"leaf":7})");
}

}  // namespace
}  // namespace lumi::engine

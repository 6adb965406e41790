/*
 * Parses JSON text and hands out checked views of its nodes. A load goes through Parse, which
 * stores the source name and the parsed tree in one shared Document, and Root gives the first
 * JsonValue. Each step down by At, Find, Members or Items makes a new value with a raw node
 * pointer, a longer path and a share of the Document. A typed read checks kind and range first,
 * and a mismatch ends in Fail, which throws a JsonError built from the source and that path.
 */
#include "engine/JsonReader.h"

#include "engine/Resources.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <type_traits>

namespace lumi::engine {

namespace {

// An empty path marks the whole document or its root, so that part and its separator are dropped.
std::string Compose(const std::string& source, const std::string& path, const std::string& reason) {
    return path.empty() ? source + ": " + reason : source + ": " + path + ": " + reason;
}

// Shortest form that reads back the same, so messages show 2.6 rather than 2.600000.
std::string Shown(double number) {
    // Seventeen significant digits are enough for a double to read back exactly, so the loop ends
    // with a faithful text. The longest such text, with sign and exponent, is 24 characters and
    // fits the buffer.
    char text[32];
    for (int digits = 6; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, number);
        if (std::strtod(text, nullptr) == number) break;
    }
    return text;
}

// Words the allowed range for a message. For an int with min 0 and the type's own max it gives
// "must be at least 0"; with 1 and 10 it gives "must be between 1 and 10".
template <typename T>
std::string RangeReason(T min, T max, T lowest, T highest) {
    const auto show = [](T v) {
        if constexpr (std::is_integral_v<T>)
            return std::to_string(v);
        else
            return Shown(static_cast<double>(v));
    };
    // A bound that is only the type's own is left unsaid, unless both are.
    if (min > lowest && max >= highest) return "must be at least " + show(min);
    if (max < highest && min <= lowest) return "must be at most " + show(max);
    return "must be between " + show(min) + " and " + show(max);
}

}  // namespace

// The base class is initialised first, so Compose reads the three strings before they are moved
// into the members.
JsonError::JsonError(std::string source, std::string path, std::string reason)
    : std::runtime_error(Compose(source, path, reason)),
      source_(std::move(source)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

// Shared by the reader and the values taken from it. JsonValue points straight into `root`, so the
// tree must not change once Parse has returned it; the handles hold it as const for that reason.
struct JsonReader::Document {
    std::string source;
    nlohmann::json root;
};

JsonReader JsonReader::Parse(std::string_view text, std::string source) {
    auto document = std::make_shared<Document>();
    document->source = std::move(source);
    try {
        document->root = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        // Only the source is given, since a text that does not parse has no key path; the parser's
        // own message tells the position.
        throw JsonError(document->source, {}, std::string("not valid JSON: ") + error.what());
    }
    return JsonReader(std::move(document));
}

// Checks run from cheap to costly: file kind, then size, then content, so an oversized file is
// refused before it is read. A file of exactly maxBytes is accepted.
JsonReader JsonReader::LoadFile(const std::filesystem::path& path, std::string source, std::uintmax_t maxBytes) {
    if (source.empty()) source = path.string();
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that cannot be examined
    // is also reported as not found.
    if (!std::filesystem::is_regular_file(path, error)) throw JsonError(source, {}, "not found");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw JsonError(source, {}, "cannot read size: " + error.message());
    if (size > maxBytes)
        throw JsonError(source, {},
                        "too large (" + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + ")");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // The test looks at `in` and not at `text`: copying an empty file sets the fail bit on `text`,
    // and such a file should reach Parse and fail there as invalid JSON.
    if (!in || in.bad()) throw JsonError(source, {}, "cannot be read");
    return Parse(text.str(), std::move(source));
}

JsonReader JsonReader::LoadResource(std::string_view relativePath) {
    return Parse(Resources::LoadText(relativePath), std::string(relativePath));
}

const std::string& JsonReader::Source() const { return document_->source; }

// The root's path is empty, so its children's paths start with the bare key or index.
JsonValue JsonReader::Root() const { return JsonValue(document_, &document_->root, {}); }

const std::string& JsonValue::Source() const { return document_->source; }

void JsonValue::Fail(const std::string& reason) const { throw JsonError(document_->source, path_, reason); }

bool JsonValue::IsNull() const { return node_->is_null(); }
bool JsonValue::IsObject() const { return node_->is_object(); }
bool JsonValue::IsArray() const { return node_->is_array(); }
bool JsonValue::IsString() const { return node_->is_string(); }
bool JsonValue::IsNumber() const { return node_->is_number(); }

const JsonValue& JsonValue::Object() const {
    if (!node_->is_object()) Fail("expected an object");
    return *this;
}

const JsonValue& JsonValue::Array() const {
    if (!node_->is_array()) Fail("expected an array");
    return *this;
}

// Returns nullopt only for an absent key. A key whose value is null is found, and a node that is
// not an object fails instead of looking like a missing member.
std::optional<JsonValue> JsonValue::Find(std::string_view key) const {
    Object();
    const auto found = node_->find(std::string(key));
    if (found == node_->end()) return std::nullopt;
    std::string path = path_.empty() ? std::string(key) : path_ + "." + std::string(key);
    // The address stays valid because the new value shares ownership of the document that holds
    // the node.
    return JsonValue(document_, &*found, std::move(path));
}

JsonValue JsonValue::At(std::string_view key) const {
    if (auto member = Find(key)) return std::move(*member);
    // A temporary value with the child's path is built just to fail, so the error names the
    // missing key: "clip" under "states[3]" reads "states[3].clip: is missing". Fail does not
    // return, hence no return statement here.
    JsonValue(document_, node_, path_.empty() ? std::string(key) : path_ + "." + std::string(key)).Fail("is missing");
}

bool JsonValue::Has(std::string_view key) const { return Find(key).has_value(); }

// Each value carries its key in its path, so a later error still points at the member after the
// list is passed on.
std::vector<std::pair<std::string, JsonValue>> JsonValue::Members() const {
    Object();
    std::vector<std::pair<std::string, JsonValue>> members;
    for (auto it = node_->begin(); it != node_->end(); ++it)
        members.emplace_back(it.key(),
                             JsonValue(document_, &it.value(), path_.empty() ? it.key() : path_ + "." + it.key()));
    return members;
}

// The index is appended without a dot: item 3 of "states" becomes "states[3]", and item 0 of a
// root array becomes "[0]".
std::vector<JsonValue> JsonValue::Items() const {
    Array();
    std::vector<JsonValue> items;
    items.reserve(node_->size());
    for (std::size_t i = 0; i < node_->size(); ++i)
        items.push_back(JsonValue(document_, &(*node_)[i], path_ + "[" + std::to_string(i) + "]"));
    return items;
}

// The array check matters because the library's size() also answers for other kinds, for example 1
// for a plain number.
std::size_t JsonValue::Size() const { return Array().node_->size(); }

std::string JsonValue::String() const {
    if (!node_->is_string()) Fail("expected a string");
    return node_->get<std::string>();
}

std::string JsonValue::NonEmptyString() const {
    std::string text = String();
    if (text.empty()) Fail("must not be empty");
    return text;
}

bool JsonValue::Bool() const {
    if (!node_->is_boolean()) Fail("expected true or false");
    return node_->get<bool>();
}

// Integers are accepted too and converted to double. The finite test precedes the range test
// because NaN compares false with both bounds and would slip through.
double JsonValue::Number(double min, double max) const {
    if (!node_->is_number()) Fail("expected a number");
    const double number = node_->get<double>();
    if (!std::isfinite(number)) Fail("must be finite");
    if (number < min || number > max)
        Fail(RangeReason(min, max, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()) + " (is " +
             Shown(number) + ")");
    return number;
}

// The range is compared in double before narrowing, so 1e39 is refused with a message rather than
// cast to a float that cannot hold it.
float JsonValue::Float(float min, float max) const {
    constexpr float kHighest = std::numeric_limits<float>::max();
    const double number = Number();
    if (number < min || number > max) Fail(RangeReason(min, max, -kHighest, kHighest) + " (is " + Shown(number) + ")");
    return static_cast<float>(number);
}

namespace {

// A whole number within [min, max]; `lowest` and `highest` are the type's own bounds, which
// the message leaves unsaid.
long long CheckedInteger(const JsonValue& value, long long min, long long max, long long lowest, long long highest) {
    const nlohmann::json& node = value.Raw();
    // The library keeps 3.0 as a floating-point number, so it fails here although its value is
    // whole.
    if (!node.is_number_integer()) value.Fail("expected an integer");
    // Integers above the signed range are stored unsigned; they lie past any max given here.
    const bool huge =
        node.is_number_unsigned() && node.get<unsigned long long>() > static_cast<unsigned long long>(highest);
    // `huge` is tested first because reading 9223372036854775808 as a signed long long would wrap
    // to a negative number and could pass the max test.
    if (huge || node.get<long long>() < min || node.get<long long>() > max) {
        // The number is printed from the form it is stored in, so a huge value appears as it was
        // written and not wrapped.
        const std::string shown = node.is_number_unsigned() ? std::to_string(node.get<unsigned long long>())
                                                            : std::to_string(node.get<long long>());
        value.Fail(RangeReason(min, max, lowest, highest) + " (is " + shown + ")");
    }
    return node.get<long long>();
}

}  // namespace

long long JsonValue::Integer(long long min, long long max) const {
    return CheckedInteger(*this, min, max, std::numeric_limits<long long>::min(),
                          std::numeric_limits<long long>::max());
}

int JsonValue::Int(int min, int max) const {
    // The cast cannot lose anything, as the checked value lies between two int bounds.
    return static_cast<int>(
        CheckedInteger(*this, min, max, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A wrong length fails on the array itself, while a wrong item fails with its own index in the
// path.
std::vector<float> JsonValue::Floats(std::size_t count) const {
    if (!node_->is_array() || node_->size() != count)
        Fail("expected an array of " + std::to_string(count) + " numbers");
    std::vector<float> values;
    for (const JsonValue& item : Items()) values.push_back(item.Float());
    return values;
}

namespace {

// The fallback covers absence alone: a member that is present with the wrong type, null included,
// makes `read` fail. The fallback itself is returned unchecked.
template <typename T, typename Read>
T MemberOr(const JsonValue& object, std::string_view key, T fallback, Read read) {
    auto member = object.Find(key);
    return member ? read(*member) : std::move(fallback);
}

}  // namespace

std::string JsonValue::StringOr(std::string_view key, std::string fallback) const {
    return MemberOr(*this, key, std::move(fallback), [](const JsonValue& v) { return v.String(); });
}

bool JsonValue::BoolOr(std::string_view key, bool fallback) const {
    return MemberOr(*this, key, fallback, [](const JsonValue& v) { return v.Bool(); });
}

double JsonValue::NumberOr(std::string_view key, double fallback) const {
    return MemberOr(*this, key, fallback, [](const JsonValue& v) { return v.Number(); });
}

float JsonValue::FloatOr(std::string_view key, float fallback) const {
    return MemberOr(*this, key, fallback, [](const JsonValue& v) { return v.Float(); });
}

int JsonValue::IntOr(std::string_view key, int fallback) const {
    return MemberOr(*this, key, fallback, [](const JsonValue& v) { return v.Int(); });
}

}  // namespace lumi::engine

#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumi::engine {

// A resource file that is not what its reader expects. The message reads
// "<source>: <path>: <reason>", e.g. "avatar/animations.json: states[3].clip: expected a string";
// the path is left out for faults of the whole document.
class JsonError : public std::runtime_error {
public:
    JsonError(std::string source, std::string path, std::string reason);
    const std::string& Source() const { return source_; }
    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string source_;
    std::string path_;
    std::string reason_;
};

class JsonValue;

// Reads a JSON resource with every access checked: required and optional members, typed
// values with ranges, and errors that name the file and the key path.
//   JsonReader reader = JsonReader::LoadResource("avatar/animations.json");
//   for (const JsonValue& state : reader.Root().At("states").Items())
//       std::string clip = state.At("clip").String();
class JsonReader {
public:
    struct Document;

    // Parses `text`; `source` names it in errors.
    static JsonReader Parse(std::string_view text, std::string source);
    // Reads a file no larger than `maxBytes`; `source` (the path by default) names it.
    static JsonReader LoadFile(const std::filesystem::path& path, std::string source = {},
                               std::uintmax_t maxBytes = kDefaultMaxBytes);
    // Reads a file under the resources root (Resources::LoadText), named by its relative path.
    static JsonReader LoadResource(std::string_view relativePath);

    static constexpr std::uintmax_t kDefaultMaxBytes = 16u << 20;

    const std::string& Source() const;
    JsonValue Root() const;

private:
    explicit JsonReader(std::shared_ptr<const Document> document) : document_(std::move(document)) {}
    std::shared_ptr<const Document> document_;
};

// One node of a read document and where it sits. Copies are cheap and keep the document alive.
class JsonValue {
public:
    const std::string& Path() const { return path_; }
    const std::string& Source() const;
    [[noreturn]] void Fail(const std::string& reason) const;

    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;

    // This node checked as an object or an array (so a later member look-up cannot hide a
    // wrong type), returned for chaining.
    const JsonValue& Object() const;
    const JsonValue& Array() const;

    // Members of an object: a required one, an optional one, whether it is there.
    JsonValue At(std::string_view key) const;
    std::optional<JsonValue> Find(std::string_view key) const;
    bool Has(std::string_view key) const;
    // Each member of an object, in the file's order.
    std::vector<std::pair<std::string, JsonValue>> Members() const;

    // Items of an array, each with its index in the path.
    std::vector<JsonValue> Items() const;
    std::size_t Size() const;

    std::string String() const;
    std::string NonEmptyString() const;
    bool Bool() const;
    // Finite numbers within [min, max].
    double Number(double min = -std::numeric_limits<double>::max(),
                  double max = std::numeric_limits<double>::max()) const;
    float Float(float min = -std::numeric_limits<float>::max(), float max = std::numeric_limits<float>::max()) const;
    // Whole numbers written without a fraction, within [min, max].
    long long Integer(long long min = std::numeric_limits<long long>::min(),
                      long long max = std::numeric_limits<long long>::max()) const;
    int Int(int min = std::numeric_limits<int>::min(), int max = std::numeric_limits<int>::max()) const;
    // An array of exactly `count` floats (a vector or a point).
    std::vector<float> Floats(std::size_t count) const;

    // Optional members with the value they take when absent; present ones are checked as above.
    std::string StringOr(std::string_view key, std::string fallback) const;
    bool BoolOr(std::string_view key, bool fallback) const;
    double NumberOr(std::string_view key, double fallback) const;
    float FloatOr(std::string_view key, float fallback) const;
    int IntOr(std::string_view key, int fallback) const;

    // The node itself, for what the checked accessors do not cover.
    const nlohmann::json& Raw() const { return *node_; }

private:
    friend class JsonReader;
    JsonValue(std::shared_ptr<const JsonReader::Document> document, const nlohmann::json* node, std::string path)
        : document_(std::move(document)), node_(node), path_(std::move(path)) {}

    std::shared_ptr<const JsonReader::Document> document_;
    const nlohmann::json* node_;
    std::string path_;
};

}  // namespace lumi::engine

#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace lumi {

// The house objects' values from the data file, "settings.<Class>.<field>": numbers and
// switches. A field the file leaves out reads as the default its reader passes.
class HouseSettings {
public:
    using Value = std::variant<double, bool, std::string>;

    // The kind of value each known field takes; the loader refuses any other field.
    enum class Kind { Number, Whole, Switch, Text };
    static const std::map<std::string, std::map<std::string, Kind>>& Known();

    void Set(const std::string& owner, const std::string& field, Value value) { values_[owner][field] = value; }
    bool Has(std::string_view owner, std::string_view field) const;
    float Float(std::string_view owner, std::string_view field, float fallback) const;
    int Int(std::string_view owner, std::string_view field, int fallback) const;
    bool Bool(std::string_view owner, std::string_view field, bool fallback) const;
    std::string Text(std::string_view owner, std::string_view field, std::string fallback) const;

private:
    const Value* Find(std::string_view owner, std::string_view field) const;
    std::map<std::string, std::map<std::string, Value>, std::less<>> values_;
};

}  // namespace lumi

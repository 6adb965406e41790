#include "script/ReplyJson.h"

#include "script/ReplyParseError.h"
#include "script/ResponseToken.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace lumi {

namespace {

// Replies are outside input and need not be valid UTF-8: bad bytes become U+FFFD.
std::string OneLine(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

ReplyJson::Result ReplyJson::ParseReplyToJson(std::string_view reply, bool simple) {
    try {
        ResponseToken root(reply);
        root.SetSimpleMode(simple);
        return {OneLine(root.ToJson()), 0};
    } catch (const std::exception& error) {
        return {OneLine({{"error", error.what()}}), 1};
    }
}

}  // namespace lumi

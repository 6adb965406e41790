#pragma once

#include <string>
#include <string_view>

namespace lumi {

// The token tree of a reply as one line of JSON, for `lumi --parse-reply`.
class ReplyJson {
public:
    struct Result {
        std::string line;  // the tree, or {"error":"..."} when the reply cannot be built
        int exitCode = 0;  // 0, or 1 on error
    };

    static Result ParseReplyToJson(std::string_view reply, bool simple);
};

}  // namespace lumi

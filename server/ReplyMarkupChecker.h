#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumi::server {

// Reads a reply the way the app's reply parser does and says what would make it fail or
// misbehave there: an element the app cannot build, a name the avatar does not know, a
// marker left in the spoken text. Rules are checked with it when they load.
class ReplyMarkupChecker {
public:
    struct Names {
        std::set<std::string> animations;
        std::set<std::string> emotes;
        std::set<std::string> clips;
        // When not empty, an animation must name a state on the layer it gives.
        std::set<std::pair<std::string, long>> animationLayers = {};
    };
    struct Element {
        std::string key;  // "XXX", "AAA", "EEE", "GGG" or "LLL"
        std::size_t start = 0;
        std::size_t length = 0;
    };

    explicit ReplyMarkupChecker(Names names);

    // Elements in reply order, found with the app's effective grammar.
    static std::vector<Element> FindElements(std::string_view reply);
    // Empty when the reply is sound, otherwise a short description of the first fault.
    std::string Problem(std::string_view reply) const;

    const Names& KnownNames() const { return names; }

private:
    std::string ElementProblem(std::string_view reply, const Element& element) const;
    std::string LanguageProblem(std::string_view data) const;

    Names names;
};

}  // namespace lumi::server

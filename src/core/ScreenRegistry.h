#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lumi {

// The top-level screens the house footer can open, by name ("chat", "settings", "shop",
// "puzzle", "link-puzzle", "share"). Each screen registers itself when it is built (the
// wardrobe, the puzzles, sharing live in their own folders) and unregisters when it goes, so
// the footer needs no link to them. One registry per run.
class ScreenRegistry {
public:
    struct Screen {
        std::function<void()> open;
        std::function<void()> close;  // may be empty for an action such as sharing
    };

    static ScreenRegistry& Current();

    // Replaces a screen of the same name.
    void Register(const std::string& name, std::function<void()> open, std::function<void()> close = {});
    void Unregister(const std::string& name);
    const Screen* Find(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Screen> screens_;
};

}  // namespace lumi

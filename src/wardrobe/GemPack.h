#pragma once

#include <string>

namespace lumi {

// A pack of gems bought with real money through the store.
struct GemPack {
    std::string id;  // "elf.gempack01" …
    std::string title;
    int gems = 0;
    std::string price;  // as the store shows it, e.g. "$0.99"
};

}  // namespace lumi

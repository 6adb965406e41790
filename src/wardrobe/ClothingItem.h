#pragma once

#include <string>
#include <vector>

namespace lumi {

// One wearable store item of the catalogue: its store id ("elf.item." + kind + "." + name),
// what users see (title, group, gem price), where its content lives and the body region the
// wardrobe's camera zooms to. Shoes have two pieces, left then right; every other item one.
struct ClothingItem {
    struct Piece {
        std::string objectName;  // the node in the folder's model
        std::string morphId;     // lowercase UUID text
    };

    std::string id;
    std::string title;
    std::string group;  // "tops", "bottoms", "shoes", "Accessories" or "hair"
    int price = 0;
    std::string folder;
    std::string region;  // "head", "top", "hand", "bottom" or "foot"
    std::vector<Piece> pieces;
};

}  // namespace lumi

#pragma once

#include "engine/GameObject.h"
#include "engine/Ref.h"

#include <string>

namespace lumi {

// One piece of clothing or hair: where its content is and, once it has been worn, the object
// that carries it on Lumi (kept for reuse: a piece is loaded once).
struct MorphPackDesc {
    std::string morph_id;
    std::string assetBundleName;  // the resource folder
    std::string objectName;       // the node in that folder's model
    engine::Ref<engine::GameObject> loadedContentPack;
    bool loadFailed = false;  // tried once and warned; not tried again this run
};

}  // namespace lumi

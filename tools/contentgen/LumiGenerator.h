#pragma once

#include "ContentModel.h"

#include <string>
#include <vector>

namespace lumi::contentgen {

// Lumi, the elf: a named skeleton, one skinned body mesh with her face's morph targets, two
// hair styles as separate skinned meshes (one shown at a time), accessory sockets, and one
// animation per clip of the animation set.
class LumiGenerator {
public:
    struct Clip {
        std::string name;
        float length = 1.0f;
    };
    struct Input {
        std::vector<Clip> clips;
        std::vector<std::string> emoteMorphs;
        std::vector<std::string> earMorphs;
        std::vector<std::string> mouthMorphs;
    };

    // Throws std::runtime_error for a clip or morph it has no motion or shape for.
    static ContentModel Build(const Input& input);

    static constexpr const char* kHairStyles[] = {"Hair_Bob", "Hair_Ponytail"};
    // Each skinned mesh also comes reduced, as a node of its name and this suffix.
    static constexpr const char* kReduced = "_Reduced";
    static constexpr float kReducedDetail = 0.5f;

    // A clothing piece in a file of its own, skinned to a copy of her skeleton (joint names and
    // bind pose as hers), as the wardrobe's pieces are: a striped scarf around her neck.
    static ContentModel TestPiece();
    static constexpr const char* kTestPiece = "TestPiece_Scarf";
};

}  // namespace lumi::contentgen

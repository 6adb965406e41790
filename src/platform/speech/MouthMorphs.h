#pragma once

#include <array>
#include <string_view>

namespace lumi::platform {

// The mouth's viseme weights for one frame, each 0..1. The avatar sets each as the morph of
// the same name.
struct MouthMorphs {
    static constexpr std::array<std::string_view, 5> names = {"mouth_open", "mouth_wide", "mouth_round", "mouth_closed",
                                                              "mouth_fv"};

    float open = 0.0f;    // jaw opening: open vowels ("a", "@"), scaled by loudness
    float wide = 0.0f;    // spread lips: "i", "e", "s"
    float round = 0.0f;   // rounded lips: "oo", "o", "w"
    float closed = 0.0f;  // pressed lips: "m", "b", "p"
    float fv = 0.0f;      // lower lip on teeth: "f", "v"

    // In the order of `names`.
    std::array<float, 5> Values() const { return {open, wide, round, closed, fv}; }
    bool IsRest() const { return open == 0.0f && wide == 0.0f && round == 0.0f && closed == 0.0f && fv == 0.0f; }

    // The target shape for one phoneme mnemonic of espeak-ng (its ASCII phoneme names);
    // pauses and unknown names give the rest shape.
    static MouthMorphs ForPhoneme(std::string_view phoneme);
};

}  // namespace lumi::platform

#include "platform/speech/MouthMorphs.h"

namespace lumi::platform {

namespace {

bool StartsWithAny(std::string_view text, std::string_view firsts) {
    return !text.empty() && firsts.find(text.front()) != std::string_view::npos;
}

}  // namespace

// Classified by the mnemonic's leading letter, which is what decides the lips in espeak-ng's
// names ("aU" opens first, "oU" rounds first); stress marks in front are skipped.
MouthMorphs MouthMorphs::ForPhoneme(std::string_view phoneme) {
    while (!phoneme.empty() &&
           (phoneme.front() == '\'' || phoneme.front() == ',' || phoneme.front() == '%' || phoneme.front() == '='))
        phoneme.remove_prefix(1);
    MouthMorphs m;
    if (phoneme.empty() || phoneme.front() == '_') return m;  // pause
    if (StartsWithAny(phoneme, "pbm")) {
        m.closed = 1.0f;
    } else if (StartsWithAny(phoneme, "fv")) {
        m.fv = 1.0f;
        m.open = 0.1f;
    } else if (StartsWithAny(phoneme, "uUoOw0Wy")) {
        m.round = 0.9f;
        m.open = 0.45f;
    } else if (StartsWithAny(phoneme, "iIeEjszSZ")) {
        m.wide = 0.8f;
        m.open = 0.35f;
    } else if (StartsWithAny(phoneme, "aAV@3&")) {
        m.open = 1.0f;
    } else {
        // Other consonants (t, d, k, g, n, l, r, h, th ...): a slightly open mouth.
        m.open = 0.3f;
    }
    return m;
}

}  // namespace lumi::platform

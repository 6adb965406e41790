/*
 * Turns a token tree into one line of text by testing each token's dynamic type. TreeText writes
 * one token and ChildrenText its children, each calling the other, so nested levels come out in
 * brackets. A token matching none of the listed types is written as R with its children.
 */
#include "TreeText.h"

#include "script/AnimationToken.h"
#include "script/CoinToken.h"
#include "script/EmotionToken.h"
#include "script/LanguageToken.h"
#include "script/MoodToken.h"
#include "script/PronounceToken.h"
#include "script/StringToken.h"

#include <sstream>

namespace lumi::testing {

std::string TreeText(const ResponseToken& token) {
    std::ostringstream out;
    if (auto* t = dynamic_cast<const AnimationToken*>(&token)) {
        out << "A(" << t->animationName << "," << t->animationLayer << ")";
    } else if (auto* t = dynamic_cast<const EmotionToken*>(&token)) {
        out << "E(" << t->emoName << "," << t->emoValue << "," << t->emoTime << ")";
    } else if (auto* t = dynamic_cast<const CoinToken*>(&token)) {
        out << "G(" << t->coinValue << ")";
    } else if (auto* t = dynamic_cast<const MoodToken*>(&token)) {
        // Wind force is written before wind time, the reverse of their order in the markup.
        out << "L(" << t->r << "," << t->g << "," << t->b << "," << t->a << "," << t->windforce << "," << t->windTime
            << ")";
    } else if (auto* t = dynamic_cast<const StringToken*>(&token)) {
        out << "S\"" << t->data << "\"";
    } else if (auto* t = dynamic_cast<const PronounceToken*>(&token)) {
        out << "P\"" << t->clipName << "\"";
    } else if (dynamic_cast<const LanguageToken*>(&token)) {
        out << "X[" << ChildrenText(token) << "]";
    } else {
        out << "R[" << ChildrenText(token) << "]";
    }
    return out.str();
}

std::string ChildrenText(const ResponseToken& token) {
    std::string text;
    for (const auto& child : token.ChildTokenList) {
        // No token gives an empty text, so an empty result means that this is the first child and
        // needs no blank before it.
        if (!text.empty()) text += " ";
        text += TreeText(*child);
    }
    return text;
}

}  // namespace lumi::testing

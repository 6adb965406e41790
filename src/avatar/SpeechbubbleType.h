#pragma once

namespace lumi {

// Kinds of speech bubble the bubble display draws. Speech uses only the two screen-fixed ones.
enum class SpeechbubbleType { NORMAL = 0, SERIOUS = 1, ANGRY = 2, THINKING = 3, TOP_2D = 4, BOTTOM_2D = 5 };

const char* SpeechbubbleTypeName(SpeechbubbleType type);

}  // namespace lumi

#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lumi {

// A puzzle that arrives by push is outside input: before it may become a level, its data
// ("word", "answer", "valid_word", "bonus_gem", all text) must make a level the boards can
// play and pay sensibly. Check names the first rule the data breaks, in a fixed order, so a
// sender sees one clear reason; nullopt means the puzzle is sound.
class PushedPuzzleCheck {
public:
    static constexpr std::size_t kMaxDataBytes = 4096;
    static constexpr std::size_t kMinWheelLetters = 3;
    static constexpr std::size_t kMaxWheelLetters = 8;
    static constexpr std::size_t kMaxAnswers = 12;
    static constexpr std::size_t kMinAnswerLetters = 2;
    static constexpr int kMaxBonusGem = 1000;

    // The notification's data object as it arrived.
    static std::optional<std::string> Check(const nlohmann::json& data);
    // The same for JSON text; text that is not a JSON object is refused.
    static std::optional<std::string> CheckText(std::string_view jsonText);
};

}  // namespace lumi

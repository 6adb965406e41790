#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "InputText.h"

namespace lumi::server {

// Numbers said in words or digits, the small sums children ask, and counting out loud.
class Arithmetic {
public:
    // A number at words[at]: digits ("12") or words ("twenty one", "a hundred"); used = words read.
    static std::optional<long long> ReadNumber(const std::vector<InputText::Word>& words, std::size_t at,
                                               std::size_t& used);
    // The first "NUMBER OP NUMBER [OP NUMBER]..." in the words, worked out with times and divided
    // before plus and minus; empty when there is none, or on a division by zero or a huge result.
    static std::optional<std::string> Evaluate(const std::vector<InputText::Word>& words);
    // "1, 2, 3" up to the first number of the words (or from the first to the second); at most 30 said.
    static std::optional<std::string> Count(const std::vector<InputText::Word>& words);
};

}  // namespace lumi::server

/*
 * Splits arriving bytes at each NUL into three bounded fields and, once they are complete, checks
 * that they can be answered.
 */
#include "RawMessage.h"

#include "InputText.h"

namespace lumi::server {

RawMessage::State RawMessage::Feed(std::string_view bytes) {
    const std::size_t bounds[3] = {limits.maxUserBytes, limits.maxBotBytes, limits.maxDataBytes};
    while (state == State::Incomplete && !bytes.empty()) {
        const std::size_t nul = bytes.find('\0');
        const std::string_view part = bytes.substr(0, nul);
        // The bound counts what earlier calls left in pending: with a bound of 256, 200 bytes held
        // and 57 more end in TooLong. The index stays below 3, because a third field ends the
        // loop.
        if (pending.size() + part.size() > bounds[fields.size()]) {
            state = State::TooLong;
            break;
        }
        pending.append(part);
        if (nul == std::string_view::npos) break;
        fields.push_back(std::move(pending));
        pending.clear();
        bytes.remove_prefix(nul + 1);
        if (fields.size() == 3) state = State::Complete;
    }
    return state;
}

std::string RawMessage::Refusal() const {
    bool valid = state == State::Complete && !fields[0].empty();
    for (const auto& field : fields)
        valid = valid && InputText::IsValidUtf8(field) && !InputText::HasControlCharacters(field);
    return valid ? std::string()
                 : "error: user, bot and data must be UTF-8 text without control characters, and user not empty";
}

}  // namespace lumi::server

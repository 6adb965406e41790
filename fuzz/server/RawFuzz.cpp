// Feeds arbitrary bytes to the raw port's message reader, in arbitrary pieces, and each
// complete message's data to the raw handling's readers: the avatar variables' parser, and the
// whole handling for feedback lines (chat turns are the request fuzzer's). The reader must end in
// one state whatever the pieces and never keep a part past its bound; the handling may refuse
// only with std::invalid_argument, and its reply must be text.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ConversationEngine.h"
#include "ConversationStore.h"
#include "InputText.h"
#include "RawMessage.h"
#include "RuleBook.h"

namespace {

using lumi::server::RawMessage;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

lumi::server::ConversationEngine& Engine() {
    static auto* store = new lumi::server::ConversationStore(":memory:");
    static auto* engine = new lumi::server::ConversationEngine(
        lumi::server::RuleBook::LoadDirectory(LUMI_SOURCE_DIR "/resources/server"), *store, 1,
        [](std::string_view) {});
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Small bounds, so inputs reach them; the first byte says where the bytes are cut.
    const RawMessage::Limits limits{64, 16, 512};
    const std::size_t cut = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    RawMessage whole(limits), pieces(limits);
    whole.Feed(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += cut + 1) pieces.Feed(bytes.substr(at, cut + 1));
    Check(whole.Current() == pieces.Current(), "the state depends on how the bytes arrived");
    if (whole.Current() != RawMessage::State::Complete) return 0;
    Check(whole.Fields() == pieces.Fields(), "the parts depend on how the bytes arrived");
    const auto& fields = whole.Fields();
    Check(fields.size() == 3, "a complete message has three parts");
    Check(fields[0].size() <= limits.maxUserBytes && fields[1].size() <= limits.maxBotBytes &&
              fields[2].size() <= limits.maxDataBytes,
          "a part past its bound");
    if (!whole.Refusal().empty()) return 0;
    const std::string& text = fields[2];
    try {
        if (text.starts_with("{")) {
            for (const auto& [name, value] : lumi::server::ConversationEngine::ParseVariables(text))
                Check(lumi::server::InputText::IsValidUtf8(name + value), "a variable is not text");
        } else if (text.starts_with(":log ")) {
            const std::string reply = Engine().HandleRaw(fields[0], fields[1], text);
            Check(lumi::server::InputText::IsValidUtf8(reply), "reply is not UTF-8");
        }
    } catch (const std::invalid_argument&) {
    }
    return 0;
}

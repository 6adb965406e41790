#pragma once

#include "engine/Resources.h"
#include "platform/speech/AudioBuffer.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumi::platform {

// The recorded phrase clips: resources/para/NAME.wav, looked up by the bare name that a
// reply's pronunciation block carries. Names come from the server, so one that could reach
// outside para/ is refused.
class PhraseClipLibrary {
public:
    explicit PhraseClipLibrary(std::filesystem::path resourcesRoot = engine::Resources::Root());

    // None, with a warning line, for a refused or missing name; none with an error line for
    // a file that cannot be read.
    std::optional<AudioBuffer> Load(std::string_view soundName) const;

    // A plain file name: not empty, no separator, no "..", no NUL or other control character.
    static bool IsSafeName(std::string_view soundName);
    std::filesystem::path PathOf(std::string_view soundName) const;  // for a safe name

private:
    std::filesystem::path clipDirectory_;
};

}  // namespace lumi::platform

/*
 * Labels each recording for the writer, with "say" in place of the utterance clip name.
 */
#include "platform/audio/AudioOutTap.h"

#include <utility>

namespace lumi::platform {

AudioOutTap::AudioOutTap(std::filesystem::path directory) : SpeechOutTap(std::move(directory), std::string()) {}

// Called here because Write's override is no longer reachable once the base destructor runs.
AudioOutTap::~AudioOutTap() { SaveUnfinished(); }

std::optional<std::filesystem::path> AudioOutTap::Write(SpeechOutWriter& writer, const std::string& channel,
                                                        const std::string& clipName, const AudioBuffer& audio) {
    return writer.WriteLabelled(channel, clipName == UtteranceClipName ? "say" : clipName, audio);
}

}  // namespace lumi::platform

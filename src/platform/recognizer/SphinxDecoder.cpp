/*
 * Checks that the model files are there, loads them into a PocketSphinx decoder and turns audio
 * into text one utterance at a time. Audio comes either live through Process, with InSpeech and
 * Partial asked between chunks, or in one piece through Decode. Both paths mix faint noise into
 * noisy_ first and hand that copy to the library. inUtterance_ records whether an utterance is
 * open, which keeps the library's starts and ends paired.
 */
#include "platform/recognizer/SphinxDecoder.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <string>
#include <vector>
#include <stdexcept>

namespace lumi::platform {

namespace {
const char* kDebianAcousticModel = "/usr/share/pocketsphinx/model/en-us/en-us";
}

SphinxDecoder::Model SphinxDecoder::DomainModel(const std::filesystem::path& voiceDir) {
    return {kDebianAcousticModel, voiceDir / "lumi.lm", voiceDir / "lumi.dict", voiceDir / "lumi.mllr"};
}

std::string SphinxDecoder::MissingPart(const Model& model) {
    // With an error_code, a path that cannot be examined counts as missing instead of throwing.
    // The adaptation file is not checked because the decoder works without it.
    std::error_code error;
    if (!std::filesystem::is_directory(model.acoustic, error))
        return "the acoustic model " + model.acoustic.string() + " is missing (Debian's pocketsphinx-en-us)";
    if (!std::filesystem::is_regular_file(model.language, error))
        return "the language model " + model.language.string() + " is missing";
    if (!std::filesystem::is_regular_file(model.dictionary, error))
        return "the dictionary " + model.dictionary.string() + " is missing";
    return {};
}

SphinxDecoder::SphinxDecoder(const Model& model) {
    if (const std::string missing = MissingPart(model); !missing.empty()) throw std::runtime_error(missing);
    // Wider beams than the defaults: a small domain model affords them, and they keep words the
    // narrow beams lose on a synthetic or distant voice. A higher language weight trusts the
    // domain model more.
    std::vector<std::string> args = {"-hmm",  model.acoustic.string(), "-lm",    model.language.string(),
                                     "-dict", model.dictionary.string(), "-beam", "1e-60",
                                     "-wbeam", "1e-50",                 "-lw",   "12",
                                     "-logfn", "/dev/null"};
    std::error_code error;
    if (!model.adaptation.empty() && std::filesystem::is_regular_file(model.adaptation, error)) {
        args.push_back("-mllr");
        args.push_back(model.adaptation.string());
    }
    // argv points into the strings of args, so it is built only after the last push_back; a later
    // one could move them and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    config_ = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int>(argv.size()), argv.data(), TRUE);
    if (!config_) throw std::runtime_error("the recognizer's settings were refused");
    decoder_ = ps_init(config_);
    if (!decoder_) {
        // The destructor does not run for an object whose constructor throws, so the settings are
        // freed here.
        cmd_ln_free_r(config_);
        config_ = nullptr;
        throw std::runtime_error("the recognizer's model could not be loaded from " + model.language.string());
    }
}

SphinxDecoder::~SphinxDecoder() {
    if (decoder_) ps_free(decoder_);
    if (config_) cmd_ln_free_r(config_);
}

void SphinxDecoder::StartUtterance() {
    if (inUtterance_) ps_end_utt(decoder_);
    if (ps_start_utt(decoder_) < 0) throw std::runtime_error("the recognizer could not start listening");
    inUtterance_ = true;
}

void SphinxDecoder::Process(const std::int16_t* samples, std::size_t count) {
    if (!inUtterance_) StartUtterance();
    if (count == 0) return;
    WithNoiseFloor(samples, count);
    // The last argument says whether this is the whole utterance. It is FALSE here because more
    // chunks may follow, and TRUE in Decode, which has the full recording.
    if (ps_process_raw(decoder_, noisy_.data(), count, FALSE, FALSE) < 0)
        throw std::runtime_error("the recognizer could not process the audio");
}

void SphinxDecoder::WithNoiseFloor(const std::int16_t* samples, std::size_t count) {
    // A microphone never records digital silence; the decoder's noise and energy estimates go
    // wrong on it (a file of synthetic speech). A floor about 64 dB down stands for the room.
    noisy_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The unsigned product wraps at 32 bits by design, and noise_ carries over from chunk to
        // chunk. The remainder is 0 to 40, so the floor is -20 to 20. Clamping matters at the
        // edges: 32760 + 20 is stored as 32767 instead of wrapping to a negative sample.
        noise_ = noise_ * 1664525u + 1013904223u;
        const int floor = static_cast<int>((noise_ >> 16) % 41) - 20;
        noisy_[i] = static_cast<std::int16_t>(std::clamp(samples[i] + floor, -32768, 32767));
    }
}

bool SphinxDecoder::InSpeech() const { return inUtterance_ && ps_get_in_speech(decoder_) != 0; }

std::string SphinxDecoder::Partial() const {
    if (!inUtterance_) return {};
    // The library returns null while it has no hypothesis, and a std::string must not be built
    // from null.
    const char* hyp = ps_get_hyp(decoder_, nullptr);
    return hyp ? hyp : "";
}

std::string SphinxDecoder::EndUtterance() {
    if (!inUtterance_) return {};
    ps_end_utt(decoder_);
    inUtterance_ = false;
    // Read after ps_end_utt, which completes the search, so the text can differ from the last
    // Partial.
    const char* hyp = ps_get_hyp(decoder_, nullptr);
    return hyp ? hyp : "";
}

std::string SphinxDecoder::Decode(const std::vector<std::int16_t>& samples) {
    // This also closes an utterance still open, whose words are dropped.
    StartUtterance();
    WithNoiseFloor(samples.data(), samples.size());
    if (!samples.empty() && ps_process_raw(decoder_, noisy_.data(), samples.size(), FALSE, TRUE) < 0)
        throw std::runtime_error("the recognizer could not process the audio");
    return EndUtterance();
}

}  // namespace lumi::platform

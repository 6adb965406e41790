#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ps_decoder_s;
struct cmd_ln_s;

namespace lumi::platform {

// One PocketSphinx decoder (16 kHz mono 16-bit audio) over an acoustic model, a language model
// (ARPA or binary) and a pronunciation dictionary. Used from one thread at a time.
class SphinxDecoder {
public:
    static constexpr int kSampleRate = 16000;

    struct Model {
        std::filesystem::path acoustic;  // folder of the acoustic model
        std::filesystem::path language;  // n-gram model
        std::filesystem::path dictionary;
        // Optional: an MLLR transform of the acoustic model's means to the voice heard.
        std::filesystem::path adaptation;
    };
    // Debian's US English acoustic model with the app's domain model under `voiceDir`, adapted to
    // the app's own synthetic voice when `voiceDir` holds that transform.
    static Model DomainModel(const std::filesystem::path& voiceDir);
    // What is missing of `model`, or empty.
    static std::string MissingPart(const Model& model);

    // Throws std::runtime_error when the model cannot be loaded.
    explicit SphinxDecoder(const Model& model);
    ~SphinxDecoder();
    SphinxDecoder(const SphinxDecoder&) = delete;
    SphinxDecoder& operator=(const SphinxDecoder&) = delete;

    void StartUtterance();
    void Process(const std::int16_t* samples, std::size_t count);
    // Voice is heard in the audio processed so far (the decoder's own voice activity detector).
    bool InSpeech() const;
    // The best hypothesis so far.
    std::string Partial() const;
    // Ends the utterance and returns what was said (empty when nothing was).
    std::string EndUtterance();

    // Decodes a whole recording at once.
    std::string Decode(const std::vector<std::int16_t>& samples);

private:
    void WithNoiseFloor(const std::int16_t* samples, std::size_t count);

    std::vector<std::int16_t> noisy_;
    std::uint32_t noise_ = 12345;
    cmd_ln_s* config_ = nullptr;
    ps_decoder_s* decoder_ = nullptr;
    bool inUtterance_ = false;
};

}  // namespace lumi::platform

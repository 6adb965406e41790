// Voice input with the domain model: real-time factor of decoding one rule phrase (CPU seconds
// per second of audio), and the word error rate over rule phrases spoken by espeak-ng at two
// speaking rates (words 8 units apart, the synthetic voice the figures were set with). The
// decoder is the app's: domain model and, when resources/voice holds it, the transform to the voice.

#include "RuleCorpus.h"
#include "platform/audio/Resampler.h"
#include "platform/recognizer/SphinxDecoder.h"

#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace lumi::platform;
namespace fs = std::filesystem;

const fs::path kSource = LUMI_SOURCE_DIR;

std::vector<std::int16_t>* collecting = nullptr;

int Collect(short* samples, int count, espeak_EVENT*) {
    if (samples && collecting) collecting->insert(collecting->end(), samples, samples + count);
    return 0;
}

// The phrase as espeak-ng says it with `-v en-us -g 8 -s RATE`, at the recognizer's rate.
std::vector<std::int16_t> Speak(const std::string& text, int rate) {
    static const int espeakRate = [] {
        const int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (sampleRate <= 0) throw std::runtime_error("espeak-ng did not start");
        espeak_SetSynthCallback(Collect);
        if (espeak_SetVoiceByName("en-us") != EE_OK) throw std::runtime_error("no en-us voice");
        return sampleRate;
    }();
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakWORDGAP, 8, 0);
    std::vector<std::int16_t> audio;
    collecting = &audio;
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    collecting = nullptr;
    // A little room before and after, as a microphone would record it.
    std::vector<std::int16_t> padded(static_cast<std::size_t>(espeakRate / 4), 0);
    padded.insert(padded.end(), audio.begin(), audio.end());
    padded.insert(padded.end(), static_cast<std::size_t>(espeakRate / 4), 0);
    return Resampler::Convert(padded, espeakRate, SphinxDecoder::kSampleRate);
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Word-level edit distance.
std::size_t Errors(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
    std::vector<std::size_t> row(heard.size() + 1);
    for (std::size_t j = 0; j <= heard.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= said.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= heard.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (said[i - 1] == heard[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[heard.size()];
}

SphinxDecoder& Decoder() {
    static SphinxDecoder decoder(SphinxDecoder::DomainModel(kSource / "resources/voice"));
    return decoder;
}

void BM_RecognizerRealTimeFactor(benchmark::State& state) {
    const auto audio = Speak("hello lumi how are you", 160);
    const double audioSeconds = static_cast<double>(audio.size()) / SphinxDecoder::kSampleRate;
    std::string heard;
    for (auto _ : state) heard = Decoder().Decode(audio);
    // A rate counter divides by CPU time: inverted, CPU seconds per audio second.
    state.counters["realTimeFactor"] = benchmark::Counter(static_cast<double>(state.iterations()) * audioSeconds,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("heard \"" + heard + "\"");
}
BENCHMARK(BM_RecognizerRealTimeFactor)->Unit(benchmark::kMillisecond);

void BM_WordErrorRate(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const RuleCorpus corpus(kSource / "resources/server");
    // One sentence of each of the first rule patterns, drawn apart from the model's own corpus,
    // with the optional wildcards left out, as people mostly say them.
    std::vector<std::string> phrases = corpus.Sentences(1, 2024, true);
    if (phrases.size() > 120) phrases.resize(120);
    std::vector<std::vector<std::int16_t>> spoken;
    for (const auto& phrase : phrases) spoken.push_back(Speak(phrase, rate));
    // LUMI_WER_SHOW=1 lists each phrase heard wrong on stderr: rate, errors | said | heard.
    const bool show = std::getenv("LUMI_WER_SHOW") != nullptr;
    std::size_t errors = 0, words = 0;
    for (auto _ : state) {
        errors = words = 0;
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            const auto said = Words(phrases[i]);
            const std::string heard = Decoder().Decode(spoken[i]);
            const std::size_t wrong = Errors(said, Words(heard));
            if (show && wrong > 0)
                std::fprintf(stderr, "%d %zu | %s | %s\n", rate, wrong, phrases[i].c_str(), heard.c_str());
            errors += wrong;
            words += said.size();
        }
    }
    state.counters["wordErrorRate"] =
        static_cast<double>(errors) / static_cast<double>(std::max<std::size_t>(words, 1));
    state.counters["phrases"] = static_cast<double>(phrases.size());
}
BENCHMARK(BM_WordErrorRate)->Arg(130)->Arg(160)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

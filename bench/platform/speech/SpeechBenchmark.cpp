// Real-time factor of speech: seconds of audio made per second of CPU, for a 20-word
// sentence, lip data (envelope and a 60 fps walk through the mouth shapes) included.

#include "platform/speech/EspeakTextToSpeech.h"
#include "platform/speech/LipSync.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace lumi::platform;

void BM_SynthesiseSentenceWithLipSync(benchmark::State& state) {
    EspeakTextToSpeech tts([](std::function<void()>) {});
    SpeechRequest request;
    request.text =
        "Lumi waters the flowers in her little house every morning and then she sings a happy song for her friends.";
    request.pitch = 1.65f;
    double audioSeconds = 0.0;
    for (auto _ : state) {
        const SpeechAudio speech = tts.Synthesise(request);
        LipSync lips;
        lips.Play(speech);
        while (lips.IsTalking()) lips.Advance(1.0f / 60.0f);
        benchmark::DoNotOptimize(lips.Morphs());
        audioSeconds += speech.audio.DurationSeconds();
    }
    // A rate counter divides by CPU time: audio seconds per CPU second.
    state.counters["realTimeFactor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["audioSeconds"] = audioSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynthesiseSentenceWithLipSync)->Unit(benchmark::kMillisecond);

void BM_LipSyncOnly(benchmark::State& state) {
    EspeakTextToSpeech tts([](std::function<void()>) {});
    SpeechRequest request;
    request.text =
        "Lumi waters the flowers in her little house every morning and then she sings a happy song for her friends.";
    const SpeechAudio speech = tts.Synthesise(request);
    for (auto _ : state) {
        LipSync lips;
        lips.Play(speech);
        while (lips.IsTalking()) lips.Advance(1.0f / 60.0f);
        benchmark::DoNotOptimize(lips.Morphs());
    }
}
BENCHMARK(BM_LipSyncOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

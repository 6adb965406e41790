#include "Dictionary.h"
#include "LevelBuilder.h"
#include "WordFrequency.h"

#include <benchmark/benchmark.h>

namespace {

// The level tool's whole run minus writing files: load the model and the word list, then
// build every level of the sequence.
void BM_LevelToolWholeSequence(benchmark::State& state) {
    std::size_t levels = 0;
    for (auto _ : state) {
        const WordFrequency frequency(WordFrequency::DefaultModel());
        const Dictionary dictionary =
            Dictionary::Load(Dictionary::DefaultWordList(), Dictionary::DefaultBlocklist(), frequency);
        LevelBuilder builder(dictionary, LevelBuilder::DefaultSeed);
        levels = builder.Build().size();
        benchmark::DoNotOptimize(levels);
    }
    state.counters["levels"] = static_cast<double>(levels);
}

BENCHMARK(BM_LevelToolWholeSequence)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

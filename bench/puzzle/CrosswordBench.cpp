/*
 * Times the crossword generator against the reference implementation on the same two word lists.
 * The reference side first checks that both give the same layout and reports an error instead of a
 * time if they differ. Both sides report how many words were placed, so a time can be read against
 * the work done.
 */
#include "ReferenceCrossword.h"

#include "puzzle/CrosswordGenerator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Twelve answers of one seven-letter wheel, and thirty words of the same wheel.
const std::vector<std::u16string> kTwelve = {u"archive", u"chair", u"reach", u"carve", u"crave", u"vicar",
                                             u"chive",   u"care",  u"each",  u"hair",  u"have",  u"hear"};
const std::vector<std::u16string> kThirty = {
    u"archive", u"achier", u"carve", u"chair", u"chive", u"crave", u"reach", u"vicar", u"ache", u"acre",
    u"arch",    u"aver",   u"care",  u"cave",  u"char",  u"each",  u"hair",  u"hare",  u"have", u"hear",
    u"heir",    u"hire",   u"hive",  u"race",  u"rave",  u"rhea",  u"rice",  u"rich",  u"vice", u"ace"};

// The generator is built anew in each iteration, so its construction and SetWords are part of the
// time, and no state carries over.
void BM_Generate(benchmark::State& state, const std::vector<std::u16string>* words) {
    std::size_t placed = 0;
    for (auto _ : state) {
        lumi::CrosswordGenerator generator;
        generator.SetWords(*words);
        placed = generator.Generate().size();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = static_cast<double>(placed);
}

void BM_Reference(benchmark::State& state, const std::vector<std::u16string>* words) {
    // Same layout or the comparison means nothing.
    lumi::CrosswordGenerator generator;
    generator.SetWords(*words);
    // The vectors are compared element by element, so the order of placement must agree too, not
    // just the set of words.
    if (ReferenceCrossword().Generate(*words, false) != generator.Generate()) {
        state.SkipWithError("reference layout differs");
        return;
    }
    std::size_t placed = 0;
    for (auto _ : state) {
        // Generate takes its list by value, so copying the words is part of this time.
        placed = ReferenceCrossword().Generate(*words, false).size();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = static_cast<double>(placed);
}

BENCHMARK_CAPTURE(BM_Generate, words12, &kTwelve)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reference, words12, &kTwelve)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Generate, words30, &kThirty)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reference, words30, &kThirty)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

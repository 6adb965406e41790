// Parse throughput of server replies: the markup scan alone and the whole token tree, against
// std::regex (a backtracking engine) applying the same element rules, in the same run.

#include "engine/Log.h"
#include "script/MarkupScanner.h"
#include "script/ResponseToken.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using lumi::MarkupScanner;

// A reply of about `bytes` bytes: chat text with an element every ~120 bytes, one language
// block with a pronunciation clip at the start.
std::string Reply(std::size_t bytes) {
    static const char* const pieces[] = {
        "I love sunny days in the garden. ",
        "AAA: wave 1 :AAA ",
        "Would you like to play a game with me later? ",
        "EEE: smile 80 3 :EEE ",
        "That sounds like a wonderful idea, friend! ",
        "GGG: 5 :GGG ",
        "LLL: 255 200 100 255 2 5 :LLL ",
        "Here is one more sentence to say. ",
    };
    std::string reply = ":XXX: Bonjour ###:bonjour:### mon ami :XXX:[ ";
    for (std::size_t i = 0; reply.size() < bytes; ++i) reply += pieces[i % std::size(pieces)];
    reply.resize(bytes, ' ');
    return reply;
}

// The element rules for ECMAScript: "[^\[]" is the effective language class, the other
// classes exclude their own letter; alternatives in the same order.
const std::regex& ElementRegex() {
    static const std::regex pattern(
        R"((:XXX:[^\[]*:XXX:)|(AAA:[^A]*:AAA)|(EEE:[^E]*:EEE)|(GGG:[^G]*:GGG)|(LLL:[^L]*:LLL))");
    return pattern;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(10 << 10)->Arg(1 << 20); }

void BM_ScanElements(benchmark::State& state) {
    const std::string reply = Reply(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto matches = MarkupScanner::FindElements(reply);
        benchmark::DoNotOptimize(matches.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScanElements)->Apply(Sizes)->Complexity(benchmark::oN);

void BM_StdRegexElements(benchmark::State& state) {
    const std::string reply = Reply(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<MarkupScanner::Match> matches;
        for (auto it = std::sregex_iterator(reply.begin(), reply.end(), ElementRegex()); it != std::sregex_iterator();
             ++it) {
            matches.push_back({MarkupScanner::Kind::XXX, static_cast<std::size_t>(it->position()),
                               static_cast<std::size_t>(it->length())});
        }
        benchmark::DoNotOptimize(matches.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StdRegexElements)->Apply(Sizes)->Complexity(benchmark::oN);

// The whole tree: scan, log lines (no sink attached), element data, tokens.
void BM_ParseReply(benchmark::State& state) {
    const std::string reply = Reply(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        lumi::ResponseToken root(reply);
        benchmark::DoNotOptimize(root.ChildTokenList.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(reply.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseReply)->Apply(Sizes)->Complexity(benchmark::oN);

// Prints, after the table, MB/s of each family and the ratios to std::regex per size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            if (slash == std::string::npos) continue;
            const double bytes = std::stod(name.substr(slash + 1));
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            rates_[name.substr(0, slash)][static_cast<long>(bytes)] = bytes / seconds / 1e6;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %14s %14s %14s %12s %12s\n", "bytes", "scan MB/s", "parse MB/s", "regex MB/s",
                    "scan/regex", "parse/regex");
        for (const auto& [bytes, regex] : rates_["BM_StdRegexElements"]) {
            const double scan = rates_["BM_ScanElements"][bytes];
            const double parse = rates_["BM_ParseReply"][bytes];
            std::printf("%-10ld %14.1f %14.1f %14.1f %11.0fx %11.0fx\n", bytes, scan, parse, regex, scan / regex,
                        parse / regex);
        }
    }

private:
    std::map<std::string, std::map<long, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    // The parser logs a line per element; with no sink attached the lines cost only their
    // formatting, as they would in a quiet app.
    lumi::engine::Log::RemoveAllSinks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

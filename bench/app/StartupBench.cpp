// Cold start to the first frame of the menu scene (in process, a new data dir each time), and
// the resident memory of a headless `lumi` after 10 seconds.
#include "app/LumiApp.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

using namespace lumi;

namespace {

// Each iteration times only the LumiApp constructor and Start(). The clock stops for the new data
// directory and again inside the app's block, so neither the app's destructor nor the directory's
// removal is counted.
void BM_ColdStartToFirstMenuFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<lumi::testing::TempDir>();
        AppOptions options;
        options.dataDir = dir->path();
        options.headless = true;
        state.ResumeTiming();
        {
            LumiApp app(options);
            app.Start();  // returns after the menu's first frame
            // Paused before the closing brace because the app is destroyed there. The directory is
            // released only after that, once the app has finished with its files.
            state.PauseTiming();
        }
        dir.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColdStartToFirstMenuFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// Returns the VmRSS figure Linux reports for the process, in KiB, or -1 when the status file can't
// be read or has no such line. std::stol skips the padding and stops at the unit.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

void BM_ResidentMemoryAfter10sHeadless(benchmark::State& state) {
    for (auto _ : state) {
        lumi::testing::TempDir dir;
        int input[2];
        if (pipe(input) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        pid_t pid = fork();
        if (pid == 0) {
            dup2(input[0], 0);
            // The child must drop its copy of the write end. While it held one, the parent's close
            // would not bring end of input on stdin.
            close(input[1]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(LUMI_EXECUTABLE, "lumi", "--headless", "--data-dir", dir.path().c_str(), "--quit-after", "30",
                  static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the forked copy without running the
            // benchmark's own exit handlers or flushing its buffers twice.
            _exit(127);
        }
        close(input[0]);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        long kib = ResidentKiB(pid);
        close(input[1]);  // end of input: lumi quits cleanly
        int status = 0;
        waitpid(pid, &status, 0);
        state.counters["RSS_MiB"] = kib / 1024.0;
        state.SetIterationTime(10.0);
    }
}
BENCHMARK(BM_ResidentMemoryAfter10sHeadless)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

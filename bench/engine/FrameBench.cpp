// One engine frame with 1,000 active components (each with an Update) and 1,000 running
// routines, against a plain loop making the same 1,000 virtual calls.
#include "PlainTicker.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Waits.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace lumi::engine;

namespace {

// The smallest useful Update: one increment, so the frame's time is mostly the engine's own
// dispatch.
struct Ticker : Component {
    int ticks = 0;
    void Update() override { ++ticks; }
};

// The routine keeps its reference across every suspension, so the counter must stay in place as
// long as the routine can be resumed. The callers size their vectors once and never grow them.
// Each resume adds one and suspends until the next frame.
Routine Forever(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

void BM_EngineFrame(benchmark::State& state) {
    Engine engine;
    std::vector<int> counters(1000);
    for (int i = 0; i < 1000; ++i) {
        auto* t = GameObject::Create("ticker")->AddComponent<Ticker>();
        t->StartRoutine(Forever(counters[i]));
    }
    // One untimed step lets first-frame work happen before measuring, so the loop sees only steady
    // frames.
    engine.Step(1.0f / 60);
    for (auto _ : state) engine.Step(1.0f / 60);
    state.counters["components"] = 1000;
    // Read from the engine after the loop, unlike the fixed component count, so it shows whether
    // the routines are still running.
    state.counters["routines"] = static_cast<double>(engine.Routines().RunningCount());
}
BENCHMARK(BM_EngineFrame);

// The two halves of the frame above, measured apart.
void BM_EngineFrameUpdatesOnly(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) GameObject::Create("t")->AddComponent<Ticker>();
    engine.Step(1.0f / 60);
    for (auto _ : state) engine.Step(1.0f / 60);
}
BENCHMARK(BM_EngineFrameUpdatesOnly);

// Has no Update of its own. It serves only as an owner for a routine, which leaves the routines as
// the work being measured.
struct Idle : Component {};

void BM_EngineFrameRoutinesOnly(benchmark::State& state) {
    Engine engine;
    std::vector<int> counters(1000);
    for (int i = 0; i < 1000; ++i) GameObject::Create("r")->AddComponent<Idle>()->StartRoutine(Forever(counters[i]));
    engine.Step(1.0f / 60);
    for (auto _ : state) engine.Step(1.0f / 60);
}
BENCHMARK(BM_EngineFrameRoutinesOnly);

// Has the same shape as Plain, but its override is defined in this file, where the optimiser can
// see it.
struct InlinePlain {
    virtual ~InlinePlain() = default;
    virtual void Update() = 0;
};
struct InlinePlainTicker : InlinePlain {
    int ticks = 0;
    void Update() override { ++ticks; }
};

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> items;
    for (int i = 0; i < 1000; ++i) items.push_back(std::make_unique<PlainTicker>());
    for (auto _ : state) {
        for (auto& item : items) item->Update();
        // Makes the compiler treat the ticks as written to memory on each pass. Otherwise it could
        // merge passes or drop increments nobody reads, above all in the inlinable loop.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualLoop);

// The same loop where the compiler sees the one override and may inline it: a lower bound.
void BM_PlainInlinableLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<InlinePlain>> items;
    for (int i = 0; i < 1000; ++i) items.push_back(std::make_unique<InlinePlainTicker>());
    for (auto _ : state) {
        for (auto& item : items) item->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainInlinableLoop);

}  // namespace

BENCHMARK_MAIN();

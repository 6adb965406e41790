/*
 * Runs C++20 coroutines as routines of a component and checks when they resume, how values and
 * exceptions pass between them and what ends them. StartRoutine runs a routine up to its first
 * wait at once; after that, Engine::Step resumes it when its wait is over. Most routines write to
 * a list of strings or a counter owned by the test, so the order of events can be compared after
 * each step. A routine awaited by another holds its parent back, and both end together when their
 * component goes away.
 */
#include "engine/AsyncOperation.h"
#include "engine/CaptureLogSink.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <type_traits>

using namespace lumi::engine;

namespace {

// A coarse step, so that waits span only a few frames: 0.35 s is over at the fourth step after the
// start.
constexpr float kDt = 0.1f;

// Adds nothing to Component; it only gives the routines an owner.
struct Host : Component {};

struct RoutineTest : ::testing::Test {
    Engine engine;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    std::vector<std::string> steps;
};

// Both parameters are references, and the coroutine keeps them as such across its waits, so the
// list and the engine must outlive it.
Routine Waiter(std::vector<std::string>& steps, const EngineTime& time) {
    steps.push_back("begin");
    co_await WaitForSeconds(0.35);
    steps.push_back("after " + std::to_string(time.frameCount));
    co_await NextFrame();
    steps.push_back("next " + std::to_string(time.frameCount));
}

TEST_F(RoutineTest, RunsToFirstWaitAtOnceThenResumesOnEngineTime) {
    engine.Step(kDt);  // frame 1
    host->StartRoutine(Waiter(steps, engine.Time()));
    EXPECT_EQ(steps, (std::vector<std::string>{"begin"}));
    for (int i = 0; i < 5; ++i) engine.Step(kDt);
    // started at t=0.1, due at t>=0.45: frame 5 (t=0.5), then frame 6.
    EXPECT_EQ(steps, (std::vector<std::string>{"begin", "after 5", "next 6"}));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, ZeroSecondWaitNeverResumesInTheSameFrame) {
    bool ran = false;
    // The flag is a parameter, not a capture: parameters live in the coroutine's own frame,
    // whereas captures stay in the lambda object, which a suspended routine may outlive.
    auto routine = [](bool& flag) -> Routine {
        co_await WaitForSeconds(0);
        flag = true;
    };
    host->StartRoutine(routine(ran));
    // Even a wait of zero suspends; the routine goes on in the next step.
    EXPECT_FALSE(ran);
    engine.Step(kDt);
    EXPECT_TRUE(ran);
}

Routine Child(std::vector<std::string>& steps) {
    steps.push_back("child start");
    co_await WaitForSeconds(0.2);
    steps.push_back("child end");
}

Routine Parent(std::vector<std::string>& steps) {
    steps.push_back("parent start");
    co_await Child(steps);
    steps.push_back("parent after child");
}

TEST_F(RoutineTest, NestedRoutineHoldsItsParentUntilItEnds) {
    host->StartRoutine(Parent(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"parent start", "child start"}));
    engine.Step(kDt);
    EXPECT_EQ(steps.size(), 2u);
    engine.Step(kDt);
    // The time is now 0.3 s, clearly past the child's wait of 0.2 s, so the check does not hang on
    // two rounded numbers being equal.
    engine.Step(kDt);
    EXPECT_EQ(steps, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));
}

Routine Failing() {
    co_await NextFrame();
    throw std::runtime_error("routine went wrong");
}

Routine CatchingParent(std::vector<std::string>& steps) {
    try {
        // Failing gets past its own wait first, so the exception is thrown during a later step,
        // not while this routine is being started.
        co_await Failing();
    } catch (const std::runtime_error& e) {
        steps.push_back(std::string("caught ") + e.what());
    }
}

TEST_F(RoutineTest, ExceptionEndsRoutineIsLoggedAndTravelsToAwaitingRoutine) {
    auto sink = std::make_shared<CaptureLogSink>();
    Log::AddSink(sink);
    // The same failure twice: once as a routine of its own, with nobody to catch it, and once
    // awaited by a parent that does.
    host->StartRoutine(Failing());
    host->StartRoutine(CatchingParent(steps));
    engine.Step(kDt);
    engine.Step(kDt);
    Log::RemoveSink(sink);
    // Two routines threw but there is one log line: an exception caught by the awaiting routine is
    // not logged.
    EXPECT_EQ(sink->Count(LogLevel::Error, "routine went wrong"), 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"caught routine went wrong"}));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

// Value routines: the value travels up through each await, moved rather than copied.
RoutineOf<int> Inner(std::vector<std::string>& steps) {
    co_await NextFrame();
    steps.push_back("inner done");
    co_return 21;
}

// A unique_ptr cannot be copied, so this result only compiles and arrives if each await moves it.
RoutineOf<std::unique_ptr<std::string>> Middle(std::vector<std::string>& steps) {
    const int half = co_await Inner(steps);
    co_await WaitForSeconds(0.15);
    co_return std::make_unique<std::string>(std::to_string(half * 2));
}

Routine ValueParent(std::vector<std::string>& steps) {
    auto answer = co_await Middle(steps);
    steps.push_back("got " + *answer);
    // Kept in a variable so that it can be awaited twice; its body runs once, and 21 + 21 gives
    // the 42 in the last step.
    auto named = Inner(steps);
    const int first = co_await named;
    const int again = co_await named;  // a finished named routine gives its value again
    steps.push_back("named " + std::to_string(first + again));
}

TEST_F(RoutineTest, ValueTravelsThroughNestedAwaits) {
    host->StartRoutine(ValueParent(steps));
    EXPECT_TRUE(steps.empty());
    engine.Step(kDt);
    EXPECT_EQ(steps, (std::vector<std::string>{"inner done"}));
    // The 0.15 s wait began at 0.1 s and is over by the third step overall; the named routine then
    // takes one frame more, so six steps in all are enough.
    for (int i = 0; i < 5; ++i) engine.Step(kDt);
    EXPECT_EQ(steps, (std::vector<std::string>{"inner done", "got 42", "inner done", "named 42"}));
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

// A value routine can only be awaited: starting one on a component would drop its value.
static_assert(std::is_invocable_v<decltype(&Component::StartRoutine), Component&, Routine>);
// Holds only as long as RoutineOf<bool> does not convert to Routine; adding such a conversion
// would break the build here.
static_assert(!std::is_invocable_v<decltype(&Component::StartRoutine), Component&, RoutineOf<bool>>);

RoutineOf<bool> FailingProbe() {
    co_await NextFrame();
    throw std::runtime_error("probe failed");
    co_return true;
}

// Has no try block of its own, so the exception must cross this routine on its way to the awaiter.
RoutineOf<bool> PassThrough() { co_return co_await FailingProbe(); }

TEST_F(RoutineTest, ValueRoutineExceptionReachesTheAwaiterOrIsLoggedOnce) {
    auto sink = std::make_shared<CaptureLogSink>();
    Log::AddSink(sink);
    auto catching = [](std::vector<std::string>& s) -> Routine {
        try {
            s.push_back(co_await PassThrough() ? "true" : "false");
        } catch (const std::runtime_error& e) {
            s.push_back(std::string("caught ") + e.what());
        }
    };
    // The outermost routine catches nothing, so the exception ends it and is logged under the name
    // of its object.
    auto uncaught = []() -> Routine { (void)co_await PassThrough(); };
    host->StartRoutine(catching(steps));
    host->StartRoutine(uncaught());
    engine.Step(kDt);
    engine.Step(kDt);
    Log::RemoveSink(sink);
    EXPECT_EQ(steps, (std::vector<std::string>{"caught probe failed"}));
    // Exactly one line, although the exception passed through several routines on its way out.
    EXPECT_EQ(sink->Count(LogLevel::Error, "Routine on 'host' ended by an exception: probe failed"), 1);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

// A local of this type lives in the coroutine's frame, so its destructor runs when the frame is
// destroyed, even if the routine is suspended and never finishes.
struct FrameGuard {
    int& destroyed;
    ~FrameGuard() { ++destroyed; }
};

RoutineOf<int> Endless(int& destroyed) {
    FrameGuard guard{destroyed};
    // Never ends by itself, so a destroyed guard can only mean that the frame was taken down from
    // outside.
    for (;;) co_await NextFrame();
    co_return 0;
}

TEST_F(RoutineTest, DestroyedComponentEndsTheAwaitingChain) {
    int destroyed = 0;
    auto parent = [](int& d, std::vector<std::string>& s) -> Routine {
        FrameGuard guard{d};
        const int v = co_await Endless(d);
        s.push_back("resumed with " + std::to_string(v));
    };
    host->StartRoutine(parent(destroyed, steps));
    engine.Step(kDt);
    // Both routines are suspended, with their frames alive.
    EXPECT_EQ(destroyed, 0);
    Object::Destroy(host->gameObject());
    engine.Step(kDt);
    engine.Step(kDt);
    EXPECT_EQ(destroyed, 2);  // both frames, the awaited one and its parent
    // The parent was destroyed where it waited, not resumed with some value.
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

// Counts once when started and once more for each step it lives through.
Routine Counter(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

TEST_F(RoutineTest, RoutinesEndWithStopAllDeactivationAndDestroy) {
    int a = 0, b = 0, c = 0;
    auto* other = GameObject::Create("other")->AddComponent<Host>();
    auto* third = GameObject::Create("third")->AddComponent<Host>();
    host->StartRoutine(Counter(a));
    other->StartRoutine(Counter(b));
    third->StartRoutine(Counter(c));
    engine.Step(kDt);
    // All three counters stand at 2 here: one from the start, one from the step. Stopping and
    // deactivating take effect before the next step, so a and b stay there.
    host->StopAllRoutines();
    other->gameObject()->SetActive(false);
    Object::Destroy(third->gameObject());
    engine.Step(kDt);
    engine.Step(kDt);
    engine.Step(kDt);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);  // destroyed at the end of the frame after its routine ran once more
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StopOneRoutineByHandle) {
    int a = 0, b = 0;
    auto first = host->StartRoutine(Counter(a));
    host->StartRoutine(Counter(b));
    // Stopped before the first step, so only the count from its start remains. The second routine
    // on the same component must go on undisturbed.
    host->StopRoutine(first);
    engine.Step(kDt);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(engine.Routines().IsRunning(first));
}

TEST_F(RoutineTest, WaitUntilAndWaitWhileCheckOncePerFrame) {
    bool gate = false;
    auto routine = [](bool& g, std::vector<std::string>& s) -> Routine {
        // The condition is looked at during engine steps, so changing the flag has no effect until
        // the next one.
        co_await WaitUntil([&g] { return g; });
        s.push_back("open");
        co_await WaitWhile([&g] { return g; });
        s.push_back("closed");
    };
    host->StartRoutine(routine(gate, steps));
    engine.Step(kDt);
    engine.Step(kDt);
    EXPECT_TRUE(steps.empty());
    gate = true;
    engine.Step(kDt);
    // The same step goes on to the second wait, which holds because the flag is still true.
    EXPECT_EQ(steps, (std::vector<std::string>{"open"}));
    gate = false;
    engine.Step(kDt);
    EXPECT_EQ(steps, (std::vector<std::string>{"open", "closed"}));
}

TEST_F(RoutineTest, AwaitsResultFromWorkerThread) {
    AsyncOperation<int> op(engine.MainThread());
    int got = 0;
    // Takes the operation by value, so the coroutine's frame keeps its own copy while it waits.
    // The copies share one result: the worker completes another copy below.
    auto routine = [](AsyncOperation<int> o, int& out) -> Routine { out = co_await o; };
    host->StartRoutine(routine(op, got));
    // Complete is called off the main thread; the result is handed over to the queue given to the
    // operation's constructor and lands during a Step.
    std::thread worker([op] { op.Complete(42); });
    worker.join();
    EXPECT_FALSE(op.IsDone());  // lands on the main thread only
    // Bounds the loop, so a result that never arrives fails the test after 5 s instead of hanging
    // it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got == 0 && std::chrono::steady_clock::now() < deadline) engine.Step(kDt);
    EXPECT_EQ(got, 42);
}

TEST_F(RoutineTest, FailedAsyncResultRethrowsInTheRoutine) {
    AsyncOperation<int> op(engine.MainThread());
    auto routine = [](AsyncOperation<int> o, std::vector<std::string>& s) -> Routine {
        try {
            (void)co_await o;
        } catch (const std::exception& e) {
            s.push_back(e.what());
        }
    };
    host->StartRoutine(routine(op, steps));
    // The exception is carried as a pointer and thrown again at the co_await, so the routine's
    // ordinary catch sees it.
    op.Fail(std::make_exception_ptr(std::runtime_error("network down")));
    engine.Step(kDt);
    EXPECT_EQ(steps, (std::vector<std::string>{"network down"}));
}

TEST_F(RoutineTest, RealtimeWaitIgnoresTimeScale) {
    // Scaled time stands still from here on, so the plain wait can never be over.
    engine.SetTimeScale(0.0f);
    bool scaled = false, real = false;
    auto s = [](bool& f) -> Routine {
        co_await WaitForSeconds(0.2);
        f = true;
    };
    auto r = [](bool& f) -> Routine {
        co_await WaitForSecondsRealtime(0.2);
        f = true;
    };
    host->StartRoutine(s(scaled));
    host->StartRoutine(r(real));
    // Three steps of 0.1 s exceed the 0.2 s wait. They run in far less real time, so the realtime
    // wait has to count the unscaled time passed to Step.
    for (int i = 0; i < 3; ++i) engine.Step(kDt);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(real);
}

}  // namespace

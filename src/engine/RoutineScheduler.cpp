/*
 * Keeps one record per started routine and drives them all by frame. Start runs a routine at once
 * up to its first wait; the wait calls back into Suspend, which finds the record through
 * currentRecord and notes what to wait for. SetFrame has to advance the frame before ResumeReady,
 * which resumes the routines whose wait is over and then purges. Stopping or ending a routine only
 * marks its record, and Purge frees it later.
 */
#include "engine/RoutineScheduler.h"

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <algorithm>
#include <typeinfo>

namespace lumi::engine {

// The fields a frame reads come first, so checking a waiting routine touches one cache line.
struct RoutineScheduler::Record {
    // The innermost suspended coroutine, the one to resume; root is the outermost. An awaited
    // child that ends passes control to its parent within the same resume.
    std::coroutine_handle<> leaf;
    std::uint64_t waitFrame = 0;
    RoutineWait wait;
    bool stopped = false;
    bool running = false;
    // Points at the scheduler's frame_, because Suspend is static and has no scheduler to ask.
    std::uint64_t* frame = nullptr;
    std::uint64_t id = 0;
    Component* owner = nullptr;
    std::shared_ptr<ObjectLife> ownerLife;
    Routine root;
    std::function<bool()> condition;
};

namespace {
// The record whose routine is executing right now; waits register into it.
thread_local void* currentRecord = nullptr;
}  // namespace

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    // Frames are destroyed innermost-last through their owning Routine objects.
    records_.clear();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    auto record = std::make_unique<Record>();
    // Ids start at 1, leaving 0 for the handle that names nothing.
    record->id = nextId_++;
    record->owner = owner;
    record->ownerLife = owner->Life();
    record->leaf = routine.handle();
    record->root = std::move(routine);
    record->frame = &frame_;
    // The record lives on the heap, so this reference holds when the routine starts others and
    // records_ grows.
    Record& ref = *record;
    records_.push_back(std::move(record));
    Run(ref);
    return RoutineHandle{ref.id};
}

void RoutineScheduler::Suspend(std::coroutine_handle<> leaf, RoutineWait wait) {
    auto* record = static_cast<Record*>(currentRecord);
    if (!record) {
        Log::Error("A routine waited outside the routine scheduler; it will not resume.");
        return;
    }
    record->leaf = leaf;
    record->wait = wait;
    record->waitFrame = *record->frame;
}

void RoutineScheduler::SuspendUntil(std::coroutine_handle<> leaf, std::function<bool()> condition) {
    // Suspend comes first since it sets the wait kind; with no current record it has logged the
    // error and the condition is dropped.
    Suspend(leaf, {RoutineWait::Kind::Condition, 0.0});
    if (auto* record = static_cast<Record*>(currentRecord)) record->condition = std::move(condition);
}

void RoutineScheduler::Run(Record& record) {
    // A routine may start another, which nests Run; restoring the outer record lets the outer
    // routine's next wait register in its own record.
    void* previous = currentRecord;
    currentRecord = &record;
    record.running = true;
    record.leaf.resume();
    record.running = false;
    currentRecord = previous;
    if (record.root.Done()) {
        Finish(record);
    } else if (record.wait.kind != RoutineWait::Kind::Condition) {
        // The routine now waits for something else, so whatever the old condition captured is
        // released.
        record.condition = nullptr;
    }
}

void RoutineScheduler::Finish(Record& record) {
    // No routine awaits the root, so an exception that got this far is logged and goes no further.
    if (auto error = record.root.Exception()) {
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {}
        std::string owner = record.ownerLife && record.ownerLife->alive && record.owner->gameObject()
                                ? record.owner->gameObject()->name
                                : std::string("(destroyed)");
        Log::Error("Routine on '" + owner + "' ended by an exception: " + what);
    }
    // Only marked, not erased, because ResumeReady may be looping over records_.
    record.stopped = true;
    anyStopped_ = true;
}

bool RoutineScheduler::Ready(const Record& record, double time, double realtime) const {
    // A wait made in frame 10 is first looked at in frame 11, even when its time has already come.
    if (record.waitFrame >= frame_) return false;
    switch (record.wait.kind) {
        case RoutineWait::Kind::NextFrame:
            return true;
        case RoutineWait::Kind::ScaledTime:
            return time >= record.wait.until;
        case RoutineWait::Kind::RealTime:
            return realtime >= record.wait.until;
        case RoutineWait::Kind::Condition:
            // An empty function counts as met, since calling it would throw bad_function_call.
            return !record.condition || record.condition();
    }
    return true;
}

void RoutineScheduler::ResumeReady(double time, double realtime) {
    // Routines started during this pass have already run to their first wait.
    const std::size_t count = records_.size();
    // Indexed, because a resumed routine may start others and make the vector reallocate.
    for (std::size_t i = 0; i < count; ++i) {
        Record& record = *records_[i];
        // Deactivation and destruction stop a component's routines when they happen, so the
        // owner needs no check here.
        if (record.stopped) continue;
        if (Ready(record, time, realtime)) Run(record);
    }
    Purge();
}

void RoutineScheduler::Purge() {
    if (!anyStopped_) return;
    anyStopped_ = false;
    // Frames are destroyed here, never while executing.
    records_.erase(std::remove_if(records_.begin(), records_.end(),
                                  [this](const std::unique_ptr<Record>& r) {
                                      // An executing routine cannot have its frame destroyed, so
                                      // its record stays and the flag is set again.
                                      if (r->stopped && r->running) anyStopped_ = true;  // purge later
                                      return r->stopped && !r->running;
                                  }),
                   records_.end());
}

// A routine that stops itself runs on to its next wait and is not resumed after it.
void RoutineScheduler::Stop(Component* owner, const RoutineHandle& handle) {
    for (auto& record : records_)
        if (record->id == handle.id && record->owner == owner) record->stopped = anyStopped_ = true;
}

void RoutineScheduler::StopAll(Component* owner) {
    for (auto& record : records_)
        if (record->owner == owner) record->stopped = anyStopped_ = true;
}

// Counts waiting routines too; ended ones are left out even before Purge frees them.
std::size_t RoutineScheduler::RunningCount() const {
    return std::count_if(records_.begin(), records_.end(), [](const auto& r) { return !r->stopped; });
}

bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
    return std::any_of(records_.begin(), records_.end(),
                       [&](const auto& r) { return r->id == handle.id && !r->stopped; });
}

}  // namespace lumi::engine

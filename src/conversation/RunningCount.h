#pragma once

namespace lumi {

// Keeps a count of running routines true however the routine ends.
class RunningCount {
public:
    explicit RunningCount(int& count) : count_(count) { ++count_; }
    ~RunningCount() { --count_; }
    RunningCount(const RunningCount&) = delete;
    RunningCount& operator=(const RunningCount&) = delete;

private:
    int& count_;
};

}  // namespace lumi

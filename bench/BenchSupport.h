#pragma once
// Timing shared by the benchmarks that report ratios against a reference
// measured in the same run.
#include <algorithm>
#include <chrono>
#include <functional>

namespace pmk::bench {

// How long a batch must last before it counts, the most calls it may hold,
// and how many batches are timed.
struct TimingPlan {
    std::chrono::milliseconds minBatch;
    int maxReps;
    int rounds;
};

// Best of plan.rounds timed batches, in seconds per call; the batch size
// doubles from 1 until a batch outlasts plan.minBatch or passes plan.maxReps.
inline double SecondsPerCall(const std::function<void()>& op, const TimingPlan& plan) {
    using Clock = std::chrono::steady_clock;
    op();
    int reps = 1;
    for (;;) {
        const auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) op();
        if (Clock::now() - t0 > plan.minBatch || reps > plan.maxReps) break;
        reps *= 2;
    }
    double best = 1e30;
    for (int round = 0; round < plan.rounds; ++round) {
        const auto t0 = Clock::now();
        for (int i = 0; i < reps; ++i) op();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / reps);
    }
    return best;
}

}  // namespace pmk::bench

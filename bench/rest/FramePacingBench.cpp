// Frame pacing on the real clock: a 60 fps counter-timed pacer driven two
// ways in one run. The reference spins as the loops once did (sleep the
// pacer's hint, which is 0 through the second half of each frame, so the
// loop yields until the tick); ours sleeps to the frame's deadline. Reported:
// the spread of the frame intervals (standard deviation and worst distance
// from the frame's length, in ms) and the CPU share of a core, for each, and
// their ratios reference / ours (above 1: ours steadier or cheaper).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/FramePacer.h"
#include "platform/core/Clock.h"

namespace {

constexpr int kFrames = 180;  // three seconds a run

struct Spread {
    double stddevMs = 0;
    double worstMs = 0;
    double cpuShare = 0;
};

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename Wait>
Spread Run(Wait wait) {
    pmk::FramePacer pacer(60, true);
    std::vector<int64_t> ticks;
    ticks.reserve(kFrames + 1);
    const double cpu0 = ThreadCpuSeconds();
    const int64_t t0 = platform::QueryPerformanceCounter();
    while (ticks.size() <= static_cast<size_t>(kFrames)) {
        if (pacer.Tick()) {
            ticks.push_back(platform::QueryPerformanceCounter());
            continue;
        }
        wait(pacer);
    }
    const double wall = static_cast<double>(platform::QueryPerformanceCounter() - t0) * 1e-9;
    const double frameMs = static_cast<double>(pacer.TicksPerFrame()) * 1e-6;
    double sum = 0, sum2 = 0, worst = 0;
    for (size_t i = 1; i < ticks.size(); ++i) {
        const double d = static_cast<double>(ticks[i] - ticks[i - 1]) * 1e-6;
        sum += d;
        sum2 += d * d;
        worst = std::max(worst, std::abs(d - frameMs));
    }
    const double n = static_cast<double>(ticks.size() - 1);
    const double mean = sum / n;
    return {std::sqrt(std::max(0.0, sum2 / n - mean * mean)), worst, (ThreadCpuSeconds() - cpu0) / wall};
}

void BM_FrameIntervalSpread(benchmark::State& state) {
    static int turn = 0;
    Spread ours, spinning;
    auto spin = [&] { spinning = Run([](const pmk::FramePacer& p) { platform::Sleep(p.WaitHint()); }); };
    auto sleep = [&] {
        ours = Run([](const pmk::FramePacer& p) { platform::SleepUntilCounter(p.NextFrameCounter()); });
    };
    for (auto _ : state) {
        // Taking turns at going first, so that a change in the machine's load touches both alike.
        if (turn++ % 2 == 0) {
            spin();
            sleep();
        } else {
            sleep();
            spin();
        }
        state.SetIterationTime(kFrames / 60.0);
    }
    state.counters["sd_ms"] = ours.stddevMs;
    state.counters["worst_ms"] = ours.worstMs;
    state.counters["cpu"] = ours.cpuShare;
    state.counters["spin_sd_ms"] = spinning.stddevMs;
    state.counters["spin_worst_ms"] = spinning.worstMs;
    state.counters["spin_cpu"] = spinning.cpuShare;
    state.counters["vs_spin_sd"] = spinning.stddevMs / std::max(ours.stddevMs, 1e-6);
    state.counters["vs_spin_cpu"] = spinning.cpuShare / std::max(ours.cpuShare, 1e-6);
}
BENCHMARK(BM_FrameIntervalSpread)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(pmk::bench::kRepetitions)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

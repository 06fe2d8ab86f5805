#pragma once
// Measuring against references in the same run. Every iteration times one
// batch of ours and one batch of each reference, taking turns at going first,
// so a change in the machine's speed touches them alike. A benchmark runs
// kRepetitions times; read the median rows (*_median). Counters are ratios,
// reference time / our time: above 1 means ours is faster. The time column is
// our time per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pmk::bench {

constexpr int kRepetitions = 9;

// For Apply: fixed iterations (batches), repeated, only the aggregates on the console.
inline void Measured(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(24)->Repetitions(kRepetitions)->DisplayAggregatesOnly(true);
}

// For Apply on a bench of hundreds of cases: fewer batches a repetition, still
// interleaved and as many repetitions for the median, so the whole bench runs
// in minutes.
inline void MeasuredBriefly(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(8)->Repetitions(kRepetitions)->DisplayAggregatesOnly(true);
}

// Whether two buffers copied between sit where memcpy runs at its best, so a
// ratio against it neither flatters nor punishes by where malloc put them:
// the same offset in a 64-byte line (no load splits lines where the store
// does not), and 512 bytes or more apart modulo 4096, or not at all. (A load
// at the page offset of a store still pending waits for it as if they
// overlapped; loads running a little ahead of the stores meet that.)
inline bool PlacedApart(const void* a, const void* b) {
    const uintptr_t d = (reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a)) % 4096;
    return d % 64 == 0 && (d == 0 || (d >= 512 && d <= 4096 - 512));
}

// Makes blocks with make() until PlacedApart(anchor, address(block)),
// holding on to each miss (and a small spacer) so that the next block lands
// elsewhere, then lets the misses go. Gives up, keeping the last block, when
// a try lands at the same page offset as the one before: such blocks are
// mapped whole pages, and where they sit is not the heap's to move.
template <class Make, class Address>
auto MakePlacedApart(const void* anchor, Make make, Address address) {
    using Block = decltype(make());
    std::vector<Block> misses;
    std::vector<std::vector<char>> spacers;
    Block block = make();
    for (int tries = 0; tries < 256 && !PlacedApart(anchor, address(block)); ++tries) {
        const uintptr_t was = reinterpret_cast<uintptr_t>(address(block)) % 4096;
        misses.push_back(std::move(block));
        spacers.emplace_back(static_cast<size_t>(16 + tries % 4 * 16));
        block = make();
        if (reinterpret_cast<uintptr_t>(address(block)) % 4096 == was) break;
    }
    return block;
}

// A target for memcpy from `from` inside `storage` (sized here), half a page
// from it modulo 4096 and at the same place in a cache line, so it meets
// PlacedApart wherever malloc put either.
inline uint8_t* PlacedTarget(std::vector<uint8_t>& storage, const void* from, size_t bytes) {
    storage.assign(bytes + 8192, 0);
    uint8_t* to = storage.data();
    return to + (reinterpret_cast<uintptr_t>(from) + 2048 - reinterpret_cast<uintptr_t>(to)) % 4096;
}

struct Reference {
    std::string counter;  // e.g. "vs_memcpy"
    std::function<void()> run;
};

// With reset, every call starts from what reset leaves, and only the calls are timed.
inline double TimeBatch(const std::function<void()>& op, int calls, const std::function<void()>& reset = nullptr) {
    using Clock = std::chrono::steady_clock;
    if (reset) {
        double seconds = 0;
        for (int i = 0; i < calls; ++i) {
            reset();
            benchmark::ClobberMemory();
            const auto t0 = Clock::now();
            op();
            benchmark::ClobberMemory();
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        return seconds;
    }
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) op();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Calls per batch so that a batch of op lasts at least minBatch.
inline int CallsPerBatch(const std::function<void()>& op, std::chrono::microseconds minBatch,
                         const std::function<void()>& reset = nullptr) {
    if (reset) reset();
    op();  // warm caches and lazy set-up
    const double want = std::chrono::duration<double>(minBatch).count();
    int calls = 1;
    while (calls < (1 << 24) && TimeBatch(op, calls, reset) < want) calls *= 2;
    return calls;
}

// Runs ours against the references, each in batches of its own number of
// calls, enough for the batch to last minBatch: a slow op is not run as many
// times as the fastest needs. Ratios compare the time per call. With reset,
// every call of either starts from the state reset leaves (untimed), for
// operations that change their own input. Returns our seconds per call.
inline double RunAgainst(benchmark::State& state, const std::function<void()>& ours,
                         const std::vector<Reference>& references, std::chrono::microseconds minBatch,
                         double bytesPerCall = 0, const std::function<void()>& reset = nullptr) {
    const int oursCalls = CallsPerBatch(ours, minBatch, reset);
    std::vector<int> calls;
    for (const Reference& r : references) calls.push_back(CallsPerBatch(r.run, minBatch, reset));
    double oursTotal = 0;  // seconds per call, summed over the batches
    std::vector<double> totals(references.size(), 0.0);
    bool oursFirst = true;
    for (auto _ : state) {
        double t = 0;
        if (oursFirst) t = TimeBatch(ours, oursCalls, reset) / oursCalls;
        for (size_t i = 0; i < references.size(); ++i)
            totals[i] += TimeBatch(references[i].run, calls[i], reset) / calls[i];
        if (!oursFirst) t = TimeBatch(ours, oursCalls, reset) / oursCalls;
        oursFirst = !oursFirst;
        oursTotal += t;
        state.SetIterationTime(t);
    }
    for (size_t i = 0; i < references.size(); ++i)
        state.counters[references[i].counter] = oursTotal > 0 ? totals[i] / oursTotal : 0;
    if (bytesPerCall > 0)
        state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * bytesPerCall));
    return state.iterations() > 0 ? oursTotal / static_cast<double>(state.iterations()) : 0;
}

}  // namespace pmk::bench

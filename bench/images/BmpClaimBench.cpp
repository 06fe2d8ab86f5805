// Run-length BMP files that claim pictures far larger than themselves, loaded
// into surfaces, against an honest 1 KB BMP loaded the same way. Counters:
//   vs_honest_1k = honest load time / this load time (1.0: as cheap as an honest file of its size)
//   ms           = this load's time, for the 50 ms a file of at most 4 KB may take
//   peak_mib     = how far resident memory peaks above where it stood (bound: 64)
//   loaded       = 1 when the picture loads, 0 when it is refused
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "graphics/ImageSurface.h"
#include "resources/BmpDecoder.h"
#include "resources/ImageLoaderManager.h"
#include "tests/support/BmpFixtures.h"

namespace pmk {
namespace {

using Bytes = std::vector<uint8_t>;

// The median of five batches, each lasting at least 20 ms.
double SecondsPerCall(const std::function<void()>& op) {
    const int calls = bench::CallsPerBatch(op, std::chrono::milliseconds(20));
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) times.push_back(bench::TimeBatch(op, calls) / calls);
    std::nth_element(times.begin(), times.begin() + 2, times.end());
    return times[2];
}

testsupport::BmpSpec Spec(int bits, int w, int h, uint32_t compression) {
    testsupport::BmpSpec s;
    s.bitCount = bits, s.width = w, s.height = h, s.compression = compression;
    s.clrUsed = bits == 8 ? 4 : 0;
    for (uint32_t i = 0; i < (bits == 8 ? 4u : 16u); ++i) s.table.push_back(i * 0x102030u);
    return s;
}

struct Claim {
    const char* label;
    Bytes file;
    bool eightBit;
};

std::vector<Claim> Claims() {
    Bytes rle4;  // 174 bytes with the headers and table
    for (int i = 0; i < 27; ++i) rle4.insert(rle4.end(), {17, 0x12});
    rle4.insert(rle4.end(), {0, 1});
    Bytes rle8;  // about 1 KB
    for (int i = 0; i < 470; ++i) rle8.insert(rle8.end(), {255, static_cast<uint8_t>(1 + i % 3)});
    rle8.insert(rle8.end(), {0, 1});
    return {
        {"rle4 4194310x256 to 8 bits", testsupport::BuildRleBmp(Spec(4, 4194310, 256, 2), rle4), true},
        {"rle4 4194310x256 to 32 bits", testsupport::BuildRleBmp(Spec(4, 4194310, 256, 2), rle4), false},
        {"rle8 32768x32767 to 8 bits", testsupport::BuildRleBmp(Spec(8, 32768, 32767, 1), rle8), true},
        {"rle8 32768x32767 to 32 bits", testsupport::BuildRleBmp(Spec(8, 32768, 32767, 1), rle8), false},
    };
}

ImageLoaderManager& Manager() {
    static ImageLoaderManager* manager = [] {
        auto* m = new ImageLoaderManager;
        m->RegisterBuiltIn(new BmpDecoder, "BMP\0", "Bitmap format", 1, nullptr, nullptr, nullptr);
        gImageLoaderManager = m;
        return m;
    }();
    return *manager;
}

int Load(const Bytes& file, bool eightBit) {
    ImageSurface s;
    const auto size = static_cast<uint32_t>(file.size());
    return eightBit ? s.LoadImage8(nullptr, file.data(), size, 0) : s.LoadImage(nullptr, file.data(), size, 0);
}

uint64_t StatusKb(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::stoull(line.substr(line.find(':') + 1));
    return 0;
}

double PeakMib(const Bytes& file, bool eightBit) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const uint64_t start = StatusKb("VmRSS");
    Load(file, eightBit);
    const uint64_t peak = StatusKb("VmHWM");
    return peak > start ? static_cast<double>(peak - start) / 1024.0 : 0.0;
}

void BM_BmpClaim(benchmark::State& state) {
    Manager();
    const Claim claim = Claims()[static_cast<size_t>(state.range(0))];
    state.SetLabel(claim.label);
    // The honest reference: a 32x30 8-bit picture, about 1 KB.
    std::vector<uint32_t> values(32 * 30);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint32_t>(i % 4);
    const Bytes honest = testsupport::BuildBmp(Spec(8, 32, 30, 0), values);
    const double peak = PeakMib(claim.file, claim.eightBit);
    int loaded = 0;
    for (auto _ : state) {
        loaded = Load(claim.file, claim.eightBit);
        benchmark::DoNotOptimize(loaded);
    }
    const double ours = SecondsPerCall([&] { Load(claim.file, claim.eightBit); });
    const double reference = SecondsPerCall([&] { Load(honest, claim.eightBit); });
    state.counters["vs_honest_1k"] = reference / ours;
    state.counters["ms"] = ours * 1000.0;
    state.counters["peak_mib"] = peak;
    state.counters["loaded"] = loaded == 0 ? 1 : 0;
    state.counters["file_bytes"] = static_cast<double>(claim.file.size());
}
BENCHMARK(BM_BmpClaim)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pmk

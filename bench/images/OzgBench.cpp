// Decoding a 1024x576 OZG picture (24 and 32 bits) into 32-bit pixels against
// libpng decoding the same picture saved as PNG in the set-up; both must give
// the same pixels before timing. Counter (see BenchSupport.h):
//   vs_libpng  libpng time / our time
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "resources/OzgDecoder.h"
#include "tests/support/OzgWriter.h"

namespace pmk {
namespace {

// Encodes one generated picture as both OZG and PNG in memory, then times the two decoders writing
// into one shared buffer. Fixture does the encoding in its constructor, outside the timing.
// DecodeOzg reaches the buffer through the Target callback and DecodePng writes to it directly, so
// SamePixels has to copy one result before producing the other. A failed decode aborts the
// process, while differing pixels only skip the benchmark.
constexpr int kW = 1024, kH = 576;

struct Fixture {
    std::vector<uint8_t> ozg;
    std::vector<uint8_t> png;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t{kW} * kH * 4);

    explicit Fixture(int depth) {
        const testsupport::OzgPicture p = testsupport::MakeOzgPicture(depth, kW, kH, 77);
        testsupport::OzgLayout layout;
        layout.packing = testsupport::OzgPacking::Packed;
        ozg = testsupport::BuildOzg(p, layout);
        std::vector<uint8_t> raw;
        // Low byte first gives blue, green, red, then alpha: 0x80112233 is stored as 33 22 11 80,
        // matching the BGR and BGRA formats below.
        for (uint32_t px : p.argb) {
            raw.push_back(static_cast<uint8_t>(px));
            raw.push_back(static_cast<uint8_t>(px >> 8));
            raw.push_back(static_cast<uint8_t>(px >> 16));
            if (depth == 32) raw.push_back(static_cast<uint8_t>(px >> 24));
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kW;
        image.height = kH;
        image.format = depth == 32 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
        png_alloc_size_t size = 0;
        // With no buffer this call only reports the size needed; the second call writes the file,
        // and the last resize trims to the length written.
        png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), 0, nullptr);
        png.resize(size);
        png_image_write_to_memory(&image, png.data(), &size, 0, raw.data(), 0, nullptr);
        png.resize(size);
    }

    // Static so that it can be passed as a plain function pointer; context carries the Fixture. It
    // ignores the requested dimensions, so it suits only pictures of kW by kH in 32-bit pixels.
    static uint8_t* Target(int32_t, int32_t, int32_t, bool, int32_t* pitch, uint32_t**, void* context) {
        *pitch = kW * 4;
        return static_cast<Fixture*>(context)->out.data();
    }
    void DecodeOzg() {
        OzgDecoder decoder;
        if (decoder.Load(ozg.data(), static_cast<uint32_t>(ozg.size()), &Target, this, false, nullptr, nullptr) != 0)
            std::abort();
    }
    void DecodePng() {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) std::abort();
        // Must follow the begin call, which fills in the file's own format; setting it here asks
        // for four bytes a pixel at both depths.
        image.format = PNG_FORMAT_BGRA;
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) std::abort();
    }
};

// A 24-bit picture has no alpha to compare: libpng makes it opaque.
bool SamePixels(Fixture& f, int depth) {
    f.DecodePng();
    std::vector<uint8_t> theirs = f.out;
    // Clears libpng's pixels, so that any the OZG decoder failed to write would not pass as equal.
    std::fill(f.out.begin(), f.out.end(), 0);
    f.DecodeOzg();
    for (size_t i = 0; i < theirs.size(); ++i)
        if (f.out[i] != theirs[i] && (depth == 32 || i % 4 != 3)) return false;
    return true;
}

void BM_OzgDecode(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    Fixture f(depth);
    if (!SamePixels(f, depth)) {
        state.SkipWithError("our pixels differ from libpng's");
        return;
    }
    // The byte count is the decoded size, 1024 * 576 * 4 = 2,359,296, whichever depth the file
    // has.
    bench::RunAgainst(
        state, [&] { f.DecodeOzg(); }, {{"vs_libpng", [&] { f.DecodePng(); }}}, std::chrono::microseconds(1000),
        static_cast<double>(f.out.size()));
    state.counters["ozg_bytes"] = static_cast<double>(f.ozg.size());
    state.counters["png_bytes"] = static_cast<double>(f.png.size());
}
BENCHMARK(BM_OzgDecode)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->Apply(bench::Measured);

}  // namespace
}  // namespace pmk

// LZSS unpacking against zlib's inflate of the same data; both must give the
// data back before timing. Counter (see BenchSupport.h):
//   vs_zlib  inflate time / our unpack time
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/core/Lzss.h"
#include "platform/files/GlobalMemory.h"

namespace {

// Script-like text with a sprinkle of binary records, about 4 MB.
const std::vector<uint8_t>& Data() {
    // Built on the first call and kept, so the packers, the checks and the timing all see the same
    // bytes.
    static const std::vector<uint8_t> data = [] {
        static const char* words[] = {"Message ", "window ",    "\x82\xA0\x82\xA2\x82\xA4", "BG\\bg01.ozg ", "voice ",
                                      "\r\n",     "wait 1000 ", "\x81\x75\x81\x76"};
        std::mt19937 gen(12345);
        std::vector<uint8_t> d;
        // The size is tested only before each append, so the data may pass 4194304 bytes by up to
        // 23, the longest append being a 24 byte record.
        while (d.size() < (4u << 20)) {
            // About one append in sixteen is random bytes, which hardly compress. Being longer
            // than the words, these records make up nearly a fifth of the data.
            if (gen() % 16 == 0) {
                for (int i = 0; i < 24; ++i) d.push_back(static_cast<uint8_t>(gen()));
            } else {
                // The modulus must equal the number of entries in words: a larger one would read
                // past the array.
                const char* w = words[gen() % 8];
                d.insert(d.end(), w, w + std::strlen(w));
            }
        }
        return d;
    }();
    return data;
}

struct Packed {
    std::vector<uint8_t> lzss;
    std::vector<uint8_t> zlib;
};

const Packed& PackedData() {
    static const Packed packed = [] {
        Packed p;
        const auto& d = Data();
        static pmk::Lzss codec;
        void* block = nullptr;
        uint32_t size = 0;
        // Compress hands back a block that is copied and then released with GlobalFree. On a
        // nonzero result p.lzss stays empty.
        if (codec.Compress(d.data(), &block, static_cast<uint32_t>(d.size()), &size, true) == 0) {
            p.lzss.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
            platform::GlobalFree(block);
        }
        // zsize goes in as the room available and comes back as the length written. compressBound
        // gives the worst case, so the output always fits, and the second resize trims the rest.
        uLongf zsize = compressBound(d.size());
        p.zlib.resize(zsize);
        compress2(p.zlib.data(), &zsize, d.data(), d.size(), Z_DEFAULT_COMPRESSION);
        p.zlib.resize(zsize);
        return p;
    }();
    return packed;
}

// Unpacks into the caller's buffer, so out must already have the full unpacked size. The result
// reflects the return code only; the bytes are compared in BM_LzssUnpack.
bool UnpackLzss(std::vector<uint8_t>& out) {
    static pmk::Lzss codec;
    const auto& p = PackedData();
    void* block = out.data();
    return codec.Decompress(p.lzss.data(), static_cast<uint32_t>(p.lzss.size()), &block,
                            static_cast<uint32_t>(out.size()), false) == 0;
}

bool Inflate(std::vector<uint8_t>& out) {
    const auto& p = PackedData();
    uLongf size = out.size();
    // uncompress replaces size with the count it wrote, so the second test rejects a stream that
    // ends before the buffer is full.
    return uncompress(out.data(), &size, p.zlib.data(), p.zlib.size()) == Z_OK && size == out.size();
}

void BM_LzssUnpack(benchmark::State& state) {
    PackedData();  // packing happens once, outside the timing
    std::vector<uint8_t> ours(Data().size()), theirs(Data().size());
    // The unpack calls come first because they fill the vectors that the later terms compare. The
    // timed lambdas can then ignore their results.
    if (!UnpackLzss(ours) || !Inflate(theirs) || ours != Data() || theirs != Data()) {
        state.SkipWithError("an unpacked copy differs from the data");
        return;
    }
    pmk::bench::RunAgainst(
        state, [&] { UnpackLzss(ours); }, {{"vs_zlib", [&] { Inflate(theirs); }}}, std::chrono::microseconds(1000),
        static_cast<double>(ours.size()));
    // Packed size over unpacked size, so lower is tighter: 0.25 would mean a quarter of the
    // original.
    state.counters["packed_ratio"] = static_cast<double>(PackedData().lzss.size()) / Data().size();
    state.counters["zlib_packed_ratio"] = static_cast<double>(PackedData().zlib.size()) / Data().size();
}
BENCHMARK(BM_LzssUnpack)->Unit(benchmark::kMillisecond)->Apply(pmk::bench::Measured);

}  // namespace

// LZSS unpacking of arbitrary streams: the first four bytes pick the unpacked
// length, the rest is the stream. Packing what came out must round-trip.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/Lzss.h"
#include "platform/files/GlobalMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t length = (data[0] | data[1] << 8 | static_cast<uint32_t>(data[2]) << 16) % (1u << 16);
    static pmk::Lzss codec;
    // An exact-size copy so that any read past the stream is caught.
    std::vector<uint8_t> packed(data + 4, data + size);
    void* out = nullptr;
    int r = codec.Decompress(packed.data(), static_cast<uint32_t>(packed.size()), &out, length, true);
    if (r == 0) {
        void* again = nullptr;
        uint32_t packedSize = 0;
        if (codec.Compress(out, &again, length, &packedSize, true) == 0) {
            void* back = nullptr;
            if (codec.Decompress(again, packedSize, &back, length, true) != 0 || std::memcmp(back, out, length) != 0)
                __builtin_trap();
            platform::GlobalFree(back);
            platform::GlobalFree(again);
        }
    }
    platform::GlobalFree(out);
    return 0;
}

// Whole BMP files through the decoder, the loader manager and the surfaces.
#include <cstdlib>

#include "fuzz/ImageFuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Run-length files may claim pictures far larger than themselves; keep
    // each run within the fuzzer's memory.
    if (size >= 26) {
        int32_t w, h;
        std::memcpy(&w, data + 18, 4);
        std::memcpy(&h, data + 22, 4);
        if (int64_t{std::abs(int64_t{w})} * std::abs(int64_t{h}) > (int64_t{1} << 18)) return 0;
    }
    pmk::BmpDecoder decoder;
    pmk::fuzz::Exercise(decoder, data, size);
    return 0;
}

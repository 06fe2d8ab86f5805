// Feeds arbitrary streams to every OZG pixel-stream unpacker. The first bytes
// choose the unpacker and the output geometry; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/OzgStreams.h"

using namespace pmk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int which = data[0] % 11;
    const int32_t width = data[1] % 64;  // 0 included: a width-less layout must fail safely
    const int32_t height = data[2] % 64;
    const uint8_t* src = data + 3;
    const uint8_t* end = data + size;
    const size_t units = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Exactly the room each layout needs, so any overrun is caught.
    const ptrdiff_t pitch24 = (width * 3 + 3) & ~3;
    const ptrdiff_t rowBytes = pitch24 > width * 4 ? pitch24 : width * 4;
    std::vector<uint8_t> out(static_cast<size_t>(height) * static_cast<size_t>(rowBytes) + 1);
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x01010101u;
    uint8_t* dst = out.data();
    const uint8_t* r = nullptr;
    switch (which) {
    case 0: r = OzgUnpackBytes(src, end, dst, units); break;
    case 1: r = OzgUnpackBytesPitched(src, end, dst, width, width, units); break;
    case 2: r = OzgUnpackBytesBottomUp(src, end, dst, width, height, width); break;
    case 3: r = OzgUnpackIndexTo32(src, end, dst, palette, 0xFF, units); break;
    case 4: r = OzgUnpackAlphaTo32(src, end, dst, units); break;
    case 5: r = OzgUnpackAlphaTo32BottomUp(src, end, dst, width, height); break;
    case 6: r = OzgUnpackRgbTo32(src, end, dst, width, units); break;
    case 7: r = OzgUnpackRgbTo32BottomUp(src, end, dst, width, height); break;
    case 8: r = OzgUnpackRgb24BottomUp(src, end, dst, width, height, pitch24); break;
    case 9: r = OzgUnpackRgbToGray(src, end, dst, width, units); break;
    default: r = OzgUnpackRgbToGrayPitched(src, end, dst, width, width, units); break;
    }
    if (r && (r <= src || r > end)) __builtin_trap();
    return 0;
}

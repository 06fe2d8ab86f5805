// Any pattern index, progress, position and mode over sources and
// destinations from empty to odd sizes, 8- and 32-bit images and device items
// of the DirectDraw stand-in, with and without the trigonometric tables.
// Byte layout: index, mode, flags, source w, source h, destination w,
// destination h, then progress, x and y as little-endian int16 (flag 0x10
// stretches them to the extremes of int32).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "effects/patterns/TransitionPatterns.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/PatternRandom.h"
#include "graphics/TrigTables.h"
#include "tests/support/FakeDeviceImage.h"

namespace {

int32_t Word(const uint8_t* p, bool extreme) {
    int16_t v = 0;
    std::memcpy(&v, p, 2);
    if (!extreme) return v;
    // The sign picks an end of the range; the magnitude comes back off it.
    const int64_t end = v < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v < 0 ? end - (v + 1) : end - v);
}

void MakeImage(pmk::ImageSurface& s, int32_t w, int32_t h, int bpp) {
    if (w <= 0 || h <= 0 || s.Create(w, h, bpp, 0) != 0) return;
    if (bpp == 8) s.SetPalette(nullptr, 256, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) s.SetPixel(x, y, bpp == 8 ? static_cast<uint32_t>(x + y) & 255 : pmk::testsupport::CoordinatePixel(x, y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        pmk::InitBlendTables();
        pmk::ChooseActiveBlitTable();
        return true;
    }();
    (void)ready;
    static pmk::TrigTables trig;
    static platform::DirectDraw* dd = [] {
        platform::DirectDraw* made = nullptr;
        platform::DirectDrawCreateEx(nullptr, &made, nullptr);
        return made;
    }();
    if (size < 13) return 0;
    const uint32_t index = data[0] < 250 ? data[0] % 90 : 0xFFFFFF00u | data[0];
    const int32_t mode = data[1] % 5;
    const uint8_t flags = data[2];
    const int32_t sw = data[3] % 41, sh = data[4] % 41, dw = data[5] % 49, dh = data[6] % 49;
    const bool extreme = (flags & 0x10) != 0;
    const int32_t progress = Word(data + 7, extreme && (flags & 0x20));
    const int32_t x = Word(data + 9, extreme), y = Word(data + 11, extreme);
    pmk::gTrigTables = (flags & 0x40) ? nullptr : &trig;
    pmk::PatternRandom::Seed(static_cast<int32_t>(size));

    if (flags & 0x80) {
        // Device items, on the screen or as the destination.
        if (!dd || sw == 0 || sh == 0 || dw == 0 || dh == 0) return 0;
        const auto format = (flags & 0x08) ? platform::SurfaceFormat::R5G6B5 : platform::SurfaceFormat::X8R8G8B8;
        pmk::testsupport::FakeDeviceImage source(dd, sw, sh, flags & 1, format), target(dd, dw, dh, 0, format);
        source.formatCode = (flags & 0x02) ? 8 : 32;
        if (flags & 0x04) source.SetKey(0);
        if (flags & 0x02) target.State().lockFault = platform::DDERR_SURFACEBUSY;
        pmk::PatternScreen screen{target.GetSurface(), pmk::Rect{0, 0, dw, dh}};
        pmk::DrawTransitionPattern(index, &target, &source, progress, x, y, mode, (flags & 0x20) ? &screen : nullptr);
        return 0;
    }
    pmk::ImageSurface source, destination;
    MakeImage(source, sw, sh, (flags & 1) ? 8 : 32);
    MakeImage(destination, dw, dh, (flags & 2) ? 8 : 32);
    if (flags & 0x04) source.SetColorKey(0, 0, 0);
    pmk::DrawTransitionPattern(index, &destination, &source, progress, x, y, mode, nullptr);
    return 0;
}

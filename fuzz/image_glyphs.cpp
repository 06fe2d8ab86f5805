// Image glyph sets cut from any bytes as a picture file: eight bytes of cell
// count, cell size, load flags, angle and edge parameters, then the file.
// Every cell, plain and edged, is drawn onto small 32- and 8-bit images
// around their edges.
#include <cstdint>
#include <cstring>

#include "fuzz/ImageFuzzCommon.h"
#include "graphics/BlendTables.h"
#include "graphics/GradientTable.h"
#include "text_ui/fonts/CoverageBlitters.h"
#include "text_ui/fonts/ImageGlyphSet.h"

namespace {

using namespace pmk;

// Passes one glyph through the flat-colour and gradient routines with the same bits, size and
// pitch. The gradient ones run with the strip laid both ways, offset back by its own length.
void Draw(ImageSurface& image, const GlyphBitmap& g, int32_t x, int32_t y, const GradientTable& strip) {
    const uint8_t* bits = g.bits.get();
    BlitCoverageThreshold(image, bits, 0x123456, x, y, g.width, g.height, g.pitch, nullptr);
    BlitCoverageBlend(image, bits, 0x654321, x, y, g.width, g.height, g.pitch, nullptr);
    BlitCoverageOver(image, bits, 0xABCDEF, x, y, g.width, g.height, g.pitch, nullptr);
    for (bool vertical : {false, true}) {
        const StripPlacement placement{vertical, g.xOffset, g.yOffset, -strip.count};
        BlitGradientThreshold(image, bits, strip, placement, x, y, g.width, g.height, g.pitch, nullptr);
        BlitGradientBlend(image, bits, strip, placement, x, y, g.width, g.height, g.pitch, nullptr);
        BlitGradientOver(image, bits, strip, placement, x, y, g.width, g.height, g.pitch, nullptr);
        FillGradientBox(image, strip, placement, x, y, g.width, g.height, nullptr);
    }
    WriteCoverageAlpha(image, bits, x, y, g.width, g.height, g.pitch, nullptr, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs once per process, on the first input, so the blend tables exist before anything is
    // drawn.
    static const bool ready = [] {
        InitBlendTables();
        fuzz::Manager();
        return true;
    }();
    (void)ready;
    if (size < 8) return 0;
    // Shifted down so that zero and negative values reach the loader too: count spans -2 to 253,
    // both cell sizes -1 to 62.
    const int32_t count = static_cast<int32_t>(data[0]) - 2;
    const int32_t cellWidth = static_cast<int32_t>(data[1] & 0x3F) - 1;
    const int32_t cellHeight = static_cast<int32_t>(data[2] & 0x3F) - 1;
    const int flags = data[3] & 3;
    // Little-endian and signed: bytes 0x18, 0xFC give -1000.
    const int32_t angle = static_cast<int16_t>(data[4] | data[5] << 8);
    const int32_t strength = (static_cast<int32_t>(data[6]) - 32) * 16;
    const int32_t radius = static_cast<int32_t>(data[7] & 7) - 2;

    ImageGlyphSet set;
    set.SetAngle(angle);
    if (set.LoadMemory(data + 8, static_cast<uint32_t>(size - 8), count, cellWidth, cellHeight, flags) != 0) return 0;
    // Byte 6 serves twice: 33 gives strength 16 with a last argument of 0, while 32 gives strength
    // 0 with 1872.
    set.SetEdgeParameters(strength, radius, data[6] & 1 ? 0 : 1872);

    ImageSurface wide, indexed;
    GradientTable strip;
    if (wide.Create(12, 9, 32, 0) != 0 || indexed.Create(12, 9, 8, 0) != 0) return 0;
    if (strip.Build(7, 0x112233, 0xFFEEDD, 32) != 0) return 0;
    const int32_t shown = set.GetCount() < 64 ? set.GetCount() : 64;
    // Starts below the first cell and, with 64 cells or fewer, ends one past the last, so GetGlyph
    // also meets indexes outside the set.
    for (int32_t i = -1; i <= shown; ++i)
        for (int mode : {0, 2})
            for (bool edge : {false, true}) {
                const GlyphBitmap* g = set.GetGlyph(i, mode, edge);
                if (!g) continue;
                // Centres the cell from -3 to 12 across and -3 to 9 down, so it can hang over the
                // edges. A cell 10 wide at i = 4 starts at 12 - 5 = 7 and covers columns 7 to 16
                // of 12.
                const int32_t x = (i % 5) * 3 - g->width / 2, y = (i % 4) * 3 - g->height / 2;
                Draw(wide, *g, x, y, strip);
                Draw(indexed, *g, x, y, strip);
            }
    set.SetAngle(2700);
    set.SetAngle(angle + 1);
    return 0;
}

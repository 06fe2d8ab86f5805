/*
 * Checks the three DIB row converters, to opaque 32-bit, plain 32-bit and 8-bit pixels, against
 * small images written as literals. Info packs a header and its table or masks into one block,
 * which the converters read together with the rows and a source and a destination rectangle.
 * Single pixels cover the depths, longer rows cover the order of bits and rows, and preset output
 * bytes reveal writes outside the destination or after a refusal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/DibRowConvert.h"

namespace {

using namespace pmk;
using Bytes = std::vector<uint8_t>;

// An info block: header, then the table or masks.
Bytes Info(int bits, int32_t width, int32_t height, uint32_t compression, std::vector<uint32_t> after) {
    Bytes b(40 + after.size() * 4);
    BitmapInfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = static_cast<uint16_t>(bits);
    h.compression = compression;
    // For deeper images the extra words are channel masks and not colours, so the colour count
    // stays 0.
    h.clrUsed = bits <= 8 ? static_cast<uint32_t>(after.size()) : 0;
    WriteBitmapInfoHeader(b.data(), h);
    // An empty vector may return a null pointer, which memcpy must not be given even for a length
    // of 0.
    if (!after.empty()) std::memcpy(b.data() + 40, after.data(), after.size() * 4);
    return b;
}

struct OnePixel {
    const char* name;
    int bits;
    uint32_t compression;
    std::vector<uint32_t> after;
    Bytes pixel;  // the DIB row (4 bytes, padded)
    // The opaque form forces the top byte to 0xFF except for 32-bit sources, which keep their
    // alpha. The plain form copies a table entry whole, top byte included, and clears that byte
    // for the other depths, 32-bit ones too.
    uint32_t opaque32, plain32;
    // For indexed depths this is the index itself and not the gray value of its colour.
    uint8_t gray8;
};

TEST(DibRowConvert, EachDepthByTheTable) {
    const std::vector<uint32_t> table = {0x11223344, 0xAA102030};
    const std::vector<uint32_t> m565 = {0xF800, 0x07E0, 0x001F};
    const OnePixel cases[] = {
        {"Index1", 1, 0, table, {0x80, 0, 0, 0}, 0xFF102030, 0xAA102030, 1},
        {"Index4", 4, 0, table, {0x10, 0, 0, 0}, 0xFF102030, 0xAA102030, 1},
        {"Index8", 8, 0, table, {1, 0, 0, 0}, 0xFF102030, 0xAA102030, 1},
        // 5-5-5 pure red: (248 * 77) >> 8 = 74.
        {"Rgb555Red", 16, 0, {}, {0x00, 0x7C, 0, 0}, 0xFFF80000, 0x00F80000, 74},
        // With bit-field masks 5-6-5 the same word reads differently.
        {"Fields565", 16, 3, m565, {0x1F, 0xF8, 0, 0}, 0xFFF800F8, 0x00F800F8, 102},
        {"Fields565Green", 16, 3, m565, {0xE0, 0x07, 0, 0}, 0xFF00FC00, 0x0000FC00, 147},
        {"Rgb24", 24, 0, {}, {0x30, 0x20, 0x10, 0}, 0xFF102030, 0x00102030, 29},
        {"Argb32", 32, 0, {}, {0x30, 0x20, 0x10, 0x80}, 0x80102030, 0x00102030, 29},
    };
    for (const OnePixel& c : cases) {
        const Bytes info = Info(c.bits, 1, 1, c.compression, c.after);
        const Rect r{0, 0, 1, 1};
        uint32_t out32 = 0;
        uint8_t out8 = 0;
        ASSERT_TRUE(
            ConvertDibRowsOpaque32(reinterpret_cast<uint8_t*>(&out32), &r, 4, info.data(), c.pixel.data(), 4, &r))
            << c.name;
        EXPECT_EQ(out32, c.opaque32) << c.name;
        // out32 still holds the opaque result, which differs from plain32 in each case, so a pixel
        // left unwritten would fail the check below.
        ASSERT_TRUE(ConvertDibRows32(reinterpret_cast<uint8_t*>(&out32), &r, 4, info.data(), c.pixel.data(), 4, &r));
        EXPECT_EQ(out32, c.plain32) << c.name;
        ASSERT_TRUE(ConvertDibRows8(&out8, &r, 4, info.data(), c.pixel.data(), 4, &r));
        EXPECT_EQ(out8, c.gray8) << c.name;
    }
}

TEST(DibRowConvert, BitAndNibblePositionsMostSignificantFirst) {
    const Bytes info1 = Info(1, 12, 1, 0, {0, 1});
    const Bytes row1 = {0b10100000, 0b00010000, 0, 0};
    const Bytes info4 = Info(4, 5, 1, 0, std::vector<uint32_t>(16, 0));
    const Bytes row4 = {0x12, 0x34, 0x50, 0};
    const Rect r1{0, 0, 12, 1}, r4{0, 0, 5, 1};
    uint8_t out[12] = {};
    // Twelve pixels reach into the second byte: 0b00010000 supplies pixels 8 to 11, so its set bit
    // lands on the last one.
    ASSERT_TRUE(ConvertDibRows8(out, &r1, 12, info1.data(), row1.data(), 4, &r1));
    EXPECT_EQ(Bytes(out, out + 12), (Bytes{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(ConvertDibRows8(out, &r4, 12, info4.data(), row4.data(), 4, &r4));
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{1, 2, 3, 4, 5}));
}

TEST(DibRowConvert, RowOrderFollowsHeightSignAndRectsOffset) {
    // Three rows of 8-bit indices 10, 20, 30 in storage order.
    const Bytes rows = {10, 11, 0, 0, 20, 21, 0, 0, 30, 31, 0, 0};
    // The same bytes are read as a bottom-up and as a top-down image, so just the mapping from
    // image row to stored row changes.
    for (int32_t height : {3, -3}) {
        const Bytes info = Info(8, 2, height, 0, std::vector<uint32_t>(256, 0));
        uint8_t out[3 * 4];
        std::memset(out, 0xEE, sizeof out);
        // Right and bottom edges are exclusive, so this rectangle is one pixel wide and two high,
        // as the destination is.
        const Rect src{1, 1, 2, 3};  // column 1 of image rows 1 and 2
        const Rect dst{2, 0, 3, 2};
        ASSERT_TRUE(ConvertDibRows8(out, &dst, 4, info.data(), rows.data(), 4, &src));
        // Image row 1 is the middle row either way; image row 2 is stored first bottom-up.
        const uint8_t top = 21, bottom = height > 0 ? 11 : 31;
        EXPECT_EQ(out[2], top) << height;
        EXPECT_EQ(out[4 + 2], bottom) << height;
        // These two bytes lie left of and below the destination rectangle and must keep the preset
        // value.
        EXPECT_EQ(out[0], 0xEE);
        EXPECT_EQ(out[8 + 2], 0xEE);
    }
}

TEST(DibRowConvert, RefusesWithoutWriting) {
    const Bytes pixel = {1, 2, 3, 4};
    const Rect one{0, 0, 1, 1};
    struct Case {
        const char* name;
        Bytes info;
        Rect src;
    };
    // Covers run-length data, depths without a converter, a compression value that 24-bit rows
    // cannot have, and a source row 1 in an image whose single row is 0.
    const Case cases[] = {
        {"Rle8", Info(8, 1, 1, 1, std::vector<uint32_t>(256, 0)), one},
        {"Rle4", Info(4, 1, 1, 2, std::vector<uint32_t>(16, 0)), one},
        {"Depth2", Info(2, 1, 1, 0, std::vector<uint32_t>(4, 0)), one},
        {"Depth12", Info(12, 1, 1, 0, {}), one},
        {"Compressed24", Info(24, 1, 1, 4, {}), one},
        {"SourceOutside", Info(24, 1, 1, 0, {}), Rect{0, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        // A recognisable value, so that a partial write before the refusal is visible.
        uint32_t out = 0xDEADBEEF;
        EXPECT_FALSE(
            ConvertDibRows32(reinterpret_cast<uint8_t*>(&out), &one, 4, c.info.data(), pixel.data(), 4, &c.src))
            << c.name;
        EXPECT_EQ(out, 0xDEADBEEFu) << c.name;
    }
}

}  // namespace

/*
 * Pins down the two code sets of OZG streams, one for single bytes and one for three-byte pixels,
 * by unpacking short hand-written streams. In both, the leading byte selects a literal, a run or a
 * copy of earlier output, and 0xFF ends the stream. An unpack function returns the position just
 * after that end code, or null if the stream overruns its input or the unit limit, or copies from
 * an invalid distance. The last test sends a few streams through the variants that pad rows, flip
 * them or convert colours.
 */
#include "resources/OzgStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pmk {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Repeat(uint8_t v, size_t n) { return Bytes(n, v); }

struct ByteCase {
    const char* label;
    Bytes stream;
    Bytes expected;
};

TEST(OzgStreams, ByteSchemeCodes) {
    const Bytes abc{0x02, 'A', 'B', 'C'};
    // Counts have a base added: 0x02 is a literal of 2 + 1 = 3 bytes, 0x20 0x01 one of 33 + 1 =
    // 34, and 0x60 0x02 a run of 35 + 2 = 37. A copy may overlap its own output: after A B, 0x81
    // 0x00 goes back two and takes three, so its last byte is one it has just written.
    const ByteCase cases[] = {
        {"00-1F literal", {0x02, 0x41, 0x42, 0x43, 0xFF}, {0x41, 0x42, 0x43}},
        {"20-3F long literal", Cat({{0x20, 0x01}, Repeat(9, 34), {0xFF}}), Repeat(9, 34)},
        {"40-5F run of three", {0x40, 0x7A, 0xFF}, {0x7A, 0x7A, 0x7A}},
        {"40-5F run of four", {0x41, 0x7A, 0xFF}, {0x7A, 0x7A, 0x7A, 0x7A}},
        {"60-7F long run", {0x60, 0x02, 0x55, 0xFF}, Repeat(0x55, 37)},
        {"80-8F copy repeats a pattern", {0x01, 0x41, 0x42, 0x81, 0x00, 0xFF}, {0x41, 0x42, 0x41, 0x42, 0x41}},
        {"90-9F copy with count", Cat({abc, {0x90, 0x00, 0x01, 0xFF}}), {'A', 'B', 'C', 'A', 'B', 'C', 'A', 'B'}},
        {"A0-AF copy of three", Cat({abc, {0xA0, 0x00, 0xFF}}), {'A', 'B', 'C', 'A', 'B', 'C'}},
        {"B0-BF copy of four", Cat({abc, {0xB0, 0x00, 0xFF}}), {'A', 'B', 'C', 'A', 'B', 'C', 'A'}},
        {"C0-DF copy of one", Cat({abc, {0xC1, 0xC0, 0xFF}}), {'A', 'B', 'C', 'B', 'B'}},
        {"E0-FE copy of two", Cat({abc, {0xE1, 0xFF}}), {'A', 'B', 'C', 'A', 'B'}},
        {"FF alone", {0xFF}, {}},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes out(64, 0xEE);
        const uint8_t* end = OzgUnpackBytes(c.stream.data(), c.stream.data() + c.stream.size(), out.data(), 64);
        ASSERT_EQ(end, c.stream.data() + c.stream.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<ptrdiff_t>(c.expected.size())), c.expected);
        // The byte after the expected output must still hold the fill, which catches a code that
        // produces one unit too many.
        EXPECT_EQ(out[c.expected.size()], 0xEE);
    }
}

// Pixels as the stream holds them: blue, green, red.
const Bytes P1{1, 2, 3}, P2{4, 5, 6}, P3{7, 8, 9}, P4{10, 11, 12};

// Packs a pixel as 0x00RRGGBB, so P1 gives 0x00030201.
uint32_t Word(const Bytes& p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }

struct PixelCase {
    const char* label;
    // Units per row, from which the row codes work out their copy distance.
    int32_t width;
    Bytes stream;
    size_t produced;
    size_t index;  // the unit the code produced last
    Bytes pixel;
};

// Row codes go back rows * width units, one more for left and one less for right. 0xC8 0x00 at
// width 2 goes back 16 * 2 - 1 = 31 units, and 0xF0 at width 3 goes back 3 - 1 = 2, from index 4
// to P3.
TEST(OzgStreams, PixelSchemeCodes) {
    // Runs of P2 push P1 exactly one copy distance away. For 0xA0, a literal and a run of 34 +
    // 0xFDF = 4097 make 4098 units, so the copy at index 4098 reaches unit 0. Short runs start at
    // 2 pixels here, against 3 in the byte scheme, so 0x47 is a run of 9.
    const PixelCase cases[] = {
        {"00-1F literal", 4, Cat({{0x01}, P1, P2, {0xFF}}), 2, 1, P2},
        {"20-3F long literal", 4, Cat({{0x20, 0x00}, Repeat(7, 33 * 3), {0xFF}}), 33, 32, {7, 7, 7}},
        {"40-5F run of two", 4, Cat({{0x40}, P3, {0xFF}}), 2, 1, P3},
        {"60-7F long run", 4, Cat({{0x60, 0x01}, P3, {0xFF}}), 35, 34, P3},
        {"80-8F copy", 4, Cat({{0x01}, P1, P2, {0x80, 0x00, 0xFF}}), 3, 2, P1},
        {"90-9F copy with count", 4, Cat({{0x01}, P1, P2, {0x90, 0x00, 0x02, 0xFF}}), 5, 4, P1},
        {"A0-AF far copy", 4, Cat({{0x00}, P1, {0x6F, 0xDF}, P2, {0xA0, 0x00, 0x00, 0x00, 0xFF}}), 4099, 4098, P1},
        {"B0-B7 near copy", 4, Cat({{0x02}, P1, P2, P3, {0xB1, 0xFF}}), 4, 3, P1},
        {"B8-BF copy", 4, Cat({{0x00}, P1, {0x47}, P2, {0xB8, 0x00, 0xFF}}), 11, 10, P1},
        {"C0-C3 rows above", 1, Cat({{0x00}, P1, {0x4D}, P2, {0xC0, 0x00, 0xFF}}), 17, 16, P1},
        {"C4-C7 rows above, left", 1, Cat({{0x00}, P1, {0x4E}, P2, {0xC4, 0x00, 0xFF}}), 18, 17, P1},
        {"C8-CB rows above, right", 2, Cat({{0x00}, P1, {0x5C}, P2, {0xC8, 0x00, 0xFF}}), 32, 31, P1},
        {"CC-CF far single copy", 4, Cat({{0x00}, P1, {0x67, 0xE7}, P2, {0xCC, 0x00, 0xFF}}), 2059, 2058, P1},
        {"D0-DF straight above", 2, Cat({{0x01}, P1, P2, {0xD0, 0xFF}}), 3, 2, P1},
        {"E0-EF above, left", 2, Cat({{0x02}, P1, P2, P3, {0xE0, 0xFF}}), 4, 3, P1},
        {"F0-FE above, right", 3, Cat({{0x03}, P1, P2, P3, P4, {0xF0, 0xFF}}), 5, 4, P3},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to hold more than the 4099 units of the longest case, because the unit after the
        // output is read as well.
        std::vector<uint32_t> out(4200, 0xEEEEEEEE);
        const uint8_t* end = OzgUnpackRgbTo32(c.stream.data(), c.stream.data() + c.stream.size(),
                                              reinterpret_cast<uint8_t*>(out.data()), c.width, out.size());
        ASSERT_EQ(end, c.stream.data() + c.stream.size());
        EXPECT_EQ(out[c.index], Word(c.pixel));  // alpha 0
        EXPECT_EQ(out[c.produced], 0xEEEEEEEEu);
        EXPECT_NE(out[c.produced - 1], 0xEEEEEEEEu);
    }
}

// Each stream must give null. 0xF0 at width 1 works out to a distance of 1 - 1 = 0, a pixel copied
// onto itself, and width 0 does the same to 0xD0. In the missing operand case 0x90 needs two more
// bytes and finds one.
TEST(OzgStreams, MalformedStreamsFail) {
    struct Case {
        const char* label;
        bool pixel;
        int32_t width;
        size_t units;
        Bytes stream;
    } cases[] = {
        {"byte copy before the first unit", false, 0, 16, {0x00, 1, 0x81, 0x00, 0xFF}},
        {"byte copy of one at the start", false, 0, 16, {0xC0, 0xFF}},
        {"byte run past the output", false, 0, 3, {0x41, 0x7A, 0xFF}},
        {"byte literal past the output", false, 0, 2, {0x02, 1, 2, 3, 0xFF}},
        {"byte copy past the output", false, 0, 4, {0x01, 1, 2, 0x81, 0x00, 0xFF}},
        {"literal past the input", false, 0, 16, {0x05, 1, 2}},
        {"missing end code", false, 0, 16, {0x01, 1, 2}},
        {"missing operand", false, 0, 16, {0x01, 1, 2, 0x90, 0x00}},
        {"empty input", false, 0, 16, {}},
        {"pixel row copy above the first row", true, 4, 16, {0x01, 1, 2, 3, 4, 5, 6, 0xD0, 0xFF}},
        {"pixel row copy without a width", true, 0, 16, {0x00, 1, 2, 3, 0xD0, 0xFF}},
        {"pixel right copy onto itself", true, 1, 16, {0x00, 1, 2, 3, 0xF0, 0xFF}},
        {"pixel literal cut short", true, 4, 16, {0x01, 1, 2, 3, 4, 5}},
        {"pixel far copy before the start", true, 4, 8000, {0x00, 1, 2, 3, 0xA0, 0, 0, 0, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The buffer is larger than the limit passed in, so the unit count has to stop the stream,
        // not the end of the memory.
        std::vector<uint8_t> out(c.units * 4 + 16, 0);
        const uint8_t* s = c.stream.data();
        const uint8_t* e = s + c.stream.size();
        const uint8_t* end =
            c.pixel ? OzgUnpackRgbTo32(s, e, out.data(), c.width, c.units) : OzgUnpackBytes(s, e, out.data(), c.units);
        EXPECT_EQ(end, nullptr);
    }
    // Exactly filling the output is fine.
    const Bytes full{0x41, 0x7A, 0xFF};
    uint8_t four[4];
    // 0x41 is a run of four, which fits a limit of four here and was refused above with a limit of
    // three.
    EXPECT_EQ(OzgUnpackBytes(full.data(), full.data() + full.size(), four, 4), full.data() + 3);
}

TEST(OzgStreams, LayoutsPlaceRowsAndConvert) {
    // Two rows of three units; the copy reaches across the row end.
    const Bytes bytes{0x02, 10, 20, 30, 0xE1, 0xC0, 0xFF};  // 10 20 30 | 10 20 20
    const uint8_t* bs = bytes.data();
    const uint8_t* be = bs + bytes.size();

    // 0xE1 copies two units from three back and 0xC0 one from one back. Distances count picture
    // units, so the two spare bytes per row must be left out of them and keep their fill.
    uint8_t pitched[2][5];
    std::memset(pitched, 0xEE, sizeof pitched);
    ASSERT_EQ(OzgUnpackBytesPitched(bs, be, &pitched[0][0], 3, 5, 6), be);
    EXPECT_EQ(Bytes(&pitched[0][0], &pitched[0][0] + 10), (Bytes{10, 20, 30, 0xEE, 0xEE, 10, 20, 20, 0xEE, 0xEE}));

    uint8_t bottomUp[2][4];
    std::memset(bottomUp, 0xEE, sizeof bottomUp);
    ASSERT_EQ(OzgUnpackBytesBottomUp(bs, be, &bottomUp[0][0], 3, 2, 4), be);
    EXPECT_EQ(Bytes(&bottomUp[0][0], &bottomUp[0][0] + 8), (Bytes{10, 20, 20, 0xEE, 10, 20, 30, 0xEE}));
    EXPECT_EQ(OzgUnpackBytesBottomUp(bs, be, &bottomUp[0][0], 3, 1, 4), nullptr);  // more units than rows

    uint32_t palette[256];
    // The top byte 0xAB must not reach the output, where the alpha argument takes its place: index
    // 10 becomes 0x800A0A0A.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xAB000000 | i * 0x010101;
    uint32_t indexed[6];
    ASSERT_EQ(OzgUnpackIndexTo32(bs, be, reinterpret_cast<uint8_t*>(indexed), palette, 0x80, 6), be);
    EXPECT_EQ(indexed[0], 0x800A0A0Au);
    EXPECT_EQ(indexed[5], 0x80141414u);

    // Alpha goes into words that already hold their colour, 30 becoming 0x1E above 0x123456. The
    // order matters, as OzgUnpackRgbTo32 would clear the top byte again.
    uint32_t alpha[6];
    for (uint32_t& a : alpha) a = 0x00123456;
    ASSERT_EQ(OzgUnpackAlphaTo32(bs, be, reinterpret_cast<uint8_t*>(alpha), 6), be);
    EXPECT_EQ(alpha[2], 0x1E123456u);
    EXPECT_EQ(alpha[5], 0x14123456u);
    uint32_t alphaRows[2][3];
    for (auto& row : alphaRows)
        for (uint32_t& a : row) a = 0x00123456;
    ASSERT_EQ(OzgUnpackAlphaTo32BottomUp(bs, be, reinterpret_cast<uint8_t*>(alphaRows), 3, 2), be);
    // Memory row 0 is the bottom picture row, 10 20 20, so its last alpha is 20, or 0x14.
    EXPECT_EQ(alphaRows[0][2], 0x14123456u);
    EXPECT_EQ(alphaRows[1][2], 0x1E123456u);

    // Pixels: a row of two, then the row above repeated.
    const Bytes px = Cat({{0x01}, P1, P4, {0xD0, 0xD0, 0xFF}});
    const uint8_t* ps = px.data();
    const uint8_t* pe = ps + px.size();
    uint32_t rgbRows[2][2];
    for (auto& row : rgbRows)
        for (uint32_t& v : row) v = 0xEE000000;
    ASSERT_EQ(OzgUnpackRgbTo32BottomUp(ps, pe, reinterpret_cast<uint8_t*>(rgbRows), 2, 2), pe);
    EXPECT_EQ(rgbRows[0][1], 0xEE000000u | Word(P4));  // alpha left for the alpha stream
    EXPECT_EQ(rgbRows[1][0], 0xEE000000u | Word(P1));

    uint8_t rgb24[2][8];
    std::memset(rgb24, 0xEE, sizeof rgb24);
    ASSERT_EQ(OzgUnpackRgb24BottomUp(ps, pe, &rgb24[0][0], 2, 2, 8), pe);
    // Two pixels use 6 of the 8 bytes in a row, so the seventh must keep its fill.
    EXPECT_EQ(Bytes(&rgb24[1][0], &rgb24[1][0] + 7), (Bytes{1, 2, 3, 10, 11, 12, 0xEE}));

    // Three rows of one pixel: white, red (stored blue first as 0, 0, 255), then 0xD1, which goes
    // two rows up and repeats the white.
    const Bytes white = Cat({{0x00, 255, 255, 255, 0x00, 0, 0, 255, 0xD1, 0xFF}});
    uint8_t gray[3];
    ASSERT_EQ(OzgUnpackRgbToGray(white.data(), white.data() + white.size(), gray, 1, 3), white.data() + white.size());
    EXPECT_EQ((Bytes{gray[0], gray[1], gray[2]}), (Bytes{255, 76, 255}));  // red 255 * 77 >> 8
    uint8_t grayRows[3][4];
    std::memset(grayRows, 0xEE, sizeof grayRows);
    ASSERT_EQ(OzgUnpackRgbToGrayPitched(white.data(), white.data() + white.size(), &grayRows[0][0], 1, 4, 3),
              white.data() + white.size());
    EXPECT_EQ((Bytes{grayRows[0][0], grayRows[1][0], grayRows[2][0], grayRows[2][1]}), (Bytes{255, 76, 255, 0xEE}));
}

}  // namespace
}  // namespace pmk

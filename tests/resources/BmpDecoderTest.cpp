/*
 * Exercises BmpDecoder on BMP files built in memory, reading through Decode, Load and
 * MeasureRunLength and writing through Save. Spec, Values and BuildBmp turn a depth, a size and a
 * row order into a file, while Rgb and Gray work out separately what its pixels must become.
 * Decode hands back an info block and a pixel block that the tests free, whereas Load asks
 * Target::Request for memory and fills it top row first. Refused files are checked by return code
 * and by the absence of a target request. Sink collects what Save writes, for comparison with
 * bytes assembled by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/GlobalMemory.h"
#include "resources/BmpDecoder.h"
#include "resources/DibRowConvert.h"
#include "tests/support/BmpFixtures.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

// The weights 77, 150 and 29 add up to 256, so the shift by 8 leaves gray input unchanged: three
// times 255 gives 65280 >> 8 = 255. Fractions are cut off, not rounded.
uint8_t Gray(uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8); }

// Records what Load asks for and lends it the memory to write into. The object owns the pixels and
// the palette, so it must outlive both the Load call and the checks on the result.
struct Target {
    int requests = 0;
    int32_t depth = 0;
    bool hasAlpha = false;
    bool askedPalette = false;
    int32_t width = 0, pitch = 0;
    Bytes pixels;
    // Covers the whole target before decoding, so a pixel the decoder leaves out shows up as 0xEE
    // bytes. The run-length tests set it to 0, because there a skipped pixel is expected to read
    // as 0.
    uint8_t fill = 0xEE;
    uint32_t palette[256] = {};
    // Load calls this through a plain function pointer, so it is static and finds its object
    // through context.
    static uint8_t* Request(int32_t w, int32_t h, int32_t depth, bool alpha, int32_t* pitchOut, uint32_t** paletteOut,
                            void* context) {
        auto* t = static_cast<Target*>(context);
        ++t->requests;
        t->depth = depth, t->hasAlpha = alpha, t->askedPalette = paletteOut != nullptr, t->width = w;
        // An 8-bit row is rounded up to a multiple of four bytes: width 5 gives (5 + 3) & ~3 = 8.
        // The decoder therefore has to step by the returned pitch and not by the width.
        t->pitch = depth == 32 ? w * 4 : (w + 3) & ~3;
        t->pixels.assign(static_cast<size_t>(t->pitch) * static_cast<size_t>(h), t->fill);
        *pitchOut = t->pitch;
        if (paletteOut) *paletteOut = t->palette;
        return t->pixels.data();
    }
    // The bytes are copied into a uint32_t because reading them through a cast pointer would break
    // the aliasing rules.
    uint32_t At32(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, &pixels[static_cast<size_t>(y * pitch + x * 4)], 4);
        return v;
    }
    uint8_t At8(int x, int y) const { return pixels[static_cast<size_t>(y * pitch + x)]; }
};

// One fixture per depth and row order; values are what BuildBmp stores.
struct DepthCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and use
    // characters GoogleTest accepts there.
    const char* name;
    BmpSpec spec;
};

// Describes a file without giving it pixels. A negative h asks for rows stored top first, and the
// sign is kept because the tests check it later.
BmpSpec Spec(int bits, int w, int h, uint32_t compression = 0, uint32_t clrUsed = 0) {
    BmpSpec s;
    s.bitCount = bits;
    s.width = w;
    s.height = h;
    s.compression = compression;
    s.clrUsed = clrUsed;
    if (bits <= 8) {
        // A colour count of 0 stands for the full table of the depth, so 4 bits give 16 entries,
        // while clrUsed 5 gives a table of just five.
        const uint32_t n = clrUsed ? clrUsed : 1u << bits;
        // The 0xA0 top byte shows whether a table entry is carried over whole or cut to its
        // colour. Entry 1 is 0xA0030507. From i = 85 on the product no longer fits in 24 bits, and
        // the mask keeps the excess out of the top byte.
        for (uint32_t i = 0; i < n; ++i) s.table.push_back(0xA0000000u | (i * 0x030507u & 0xFFFFFF));
    }
    // Compression 3 means the header is followed by channel masks; these give red 5 bits, green 6
    // and blue 5.
    if (compression == 3) {
        s.masks[0] = 0xF800;
        s.masks[1] = 0x07E0;
        s.masks[2] = 0x001F;
    }
    return s;
}

// Makes repeatable, scattered pixel values with the top image row first, whatever the sign of the
// height. The tests rely on that order when they look a pixel up as y * width + x.
std::vector<uint32_t> Values(const BmpSpec& s) {
    std::vector<uint32_t> v;
    const int rows = std::abs(s.height);
    const uint32_t colours = s.bitCount <= 8 ? static_cast<uint32_t>(s.table.size()) : 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // The product wraps modulo 2^32, which is well defined for unsigned numbers, so the
            // values are the same on each run. Most branches below shift right first because the
            // low bits of such a product repeat in the shortest cycle.
            const uint32_t seed = static_cast<uint32_t>(y * 131 + x * 29 + 7) * 2654435761u;
            // The remainder keeps an index inside the table, so the five-colour file holds indices
            // 0 to 4 although its 4-bit pixels could hold 15.
            if (colours)
                v.push_back((seed >> 13) % colours);
            else if (s.bitCount == 16)
                v.push_back((seed >> 9) & 0xFFFF);
            else if (s.bitCount == 24)
                v.push_back((seed >> 5) & 0xFFFFFF);
            else
                v.push_back(seed);
        }
    }
    return v;
}

// What a pixel value means, as 0x00RRGGBB (and the 32-bit word's own top byte).
uint32_t Rgb(const BmpSpec& s, uint32_t v) {
    if (s.bitCount <= 8) return s.table[v] & 0xFFFFFF;
    if (s.bitCount == 16) {
        if (s.compression == 3) {
            // One shift both scales a channel and puts it in its byte: red 31 << 19 equals 248 <<
            // 16, and green 63 << 10 equals 252 << 8. The freed low bits stay 0.
            return ((v >> 11) & 0x1F) << 19 | ((v >> 5) & 0x3F) << 10 | (v & 0x1F) << 3;
        }
        // Without masks the word is 5-5-5: bit 15 is ignored and green has five bits, so 0x7C00
        // gives 0xF80000.
        return ((v >> 10) & 0x1F) << 19 | ((v >> 5) & 0x1F) << 11 | (v & 0x1F) << 3;
    }
    return v & 0xFFFFFF;
}

class BmpDepths : public ::testing::TestWithParam<DepthCase> {};

// Decode keeps the file's row order and the sign of its height, so depths it leaves alone can be
// compared with the file in one piece. Bit-field files come back as 24-bit pixels and have to be
// checked one pixel at a time.
TEST_P(BmpDepths, DecodeKeepsRowsAndHeightSign) {
    const BmpSpec& s = GetParam().spec;
    const std::vector<uint32_t> values = Values(s);
    const Bytes file = BuildBmp(s, values);
    BmpDecoder d;
    void* info = nullptr;
    void* pixels = nullptr;
    ASSERT_EQ(d.Decode(file.data(), static_cast<uint32_t>(file.size()), &info, &pixels, nullptr, nullptr), 0);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(info);
    const bool fields = s.compression == 3;
    const int outBits = fields ? 24 : s.bitCount;
    const int rows = std::abs(s.height);
    // Rows are rounded up to whole 32-bit words. Nineteen 1-bit pixels need (19 + 31) / 32 = 1
    // word, or 4 bytes; five 24-bit pixels need (120 + 31) / 32 = 4 words, or 16 bytes.
    const int32_t pitch = ((s.width * outBits + 31) / 32) * 4;
    EXPECT_EQ(h.height, s.height);
    EXPECT_EQ(h.bitCount, outBits);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.sizeImage, static_cast<uint32_t>(pitch * rows));
    EXPECT_EQ(d.Pitch(), pitch);
    if (s.bitCount <= 8) {
        EXPECT_EQ(h.clrUsed, s.table.size());
        EXPECT_EQ(platform::GlobalSize(info), 40 + s.table.size() * 4);
        // The table is compared as raw bytes, so the 0xA0 top bytes have to survive too.
        EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(info) + 40, s.table.data(), s.table.size() * 4), 0);
    } else {
        // Even without a colour table the info block has four bytes beyond its 40-byte header.
        EXPECT_EQ(platform::GlobalSize(info), 44u);
    }
    const auto* block = static_cast<const uint8_t*>(pixels);
    if (!fields) {
        // Rows exactly as the file holds them.
        const uint32_t offset = BmpDataOffset(s);
        EXPECT_EQ(std::memcmp(block, file.data() + offset, static_cast<size_t>(pitch * rows)), 0);
    } else {
        for (int y = 0; y < rows; ++y) {
            // The values start at the top row but a positive height stores the bottom row first,
            // so with three rows image row 0 sits in block row 2. A negative height needs no flip.
            const int fileRow = s.height < 0 ? y : rows - 1 - y;
            for (int x = 0; x < s.width; ++x) {
                const uint32_t want = Rgb(s, values[static_cast<size_t>(y * s.width + x)]);
                const uint8_t* p = block + fileRow * pitch + x * 3;
                ASSERT_EQ(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16, want) << x << "," << y;
            }
        }
    }
    // Decode passes ownership of both blocks to its caller, who releases them with GlobalFree.
    platform::GlobalFree(info);
    platform::GlobalFree(pixels);
}

// Load gives top-down rows for either sign of the height, so the expected pixel is looked up
// without a row flip. Both target depths run over the same file.
TEST_P(BmpDepths, LoadWritesTopDownRows) {
    const BmpSpec& s = GetParam().spec;
    const std::vector<uint32_t> values = Values(s);
    const Bytes file = BuildBmp(s, values);
    const int rows = std::abs(s.height);
    for (bool want8 : {false, true}) {
        BmpDecoder d;
        Target t;
        ASSERT_EQ(
            d.Load(file.data(), static_cast<uint32_t>(file.size()), &Target::Request, &t, want8, nullptr, nullptr), 0);
        EXPECT_EQ(t.depth, want8 ? 8 : 32);
        EXPECT_EQ(t.hasAlpha, s.bitCount == 32 && s.compression == 0);
        // A palette makes sense just where indices are passed through, so it is requested for an
        // 8-bit target of an indexed file and in no other combination.
        EXPECT_EQ(t.askedPalette, want8 && s.bitCount <= 8);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < s.width; ++x) {
                const uint32_t v = values[static_cast<size_t>(y * s.width + x)];
                const uint32_t rgb = Rgb(s, v);
                if (want8) {
                    // An indexed file hands its indices over unchanged and leaves the colours to
                    // the palette; deeper files have no indices and are reduced to gray.
                    const uint8_t want =
                        s.bitCount <= 8 ? static_cast<uint8_t>(v) : Gray(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
                    ASSERT_EQ(t.At8(x, y), want) << x << "," << y;
                } else {
                    uint32_t want = rgb;                     // alpha 0
                    if (s.bitCount <= 8) want = s.table[v];  // the entry as stored
                    if (s.bitCount == 32 && s.compression == 0) want = v;
                    ASSERT_EQ(t.At32(x, y), want) << x << "," << y;
                }
            }
        }
        if (want8 && s.bitCount <= 8) {
            EXPECT_EQ(std::memcmp(t.palette, s.table.data(), s.table.size() * 4), 0);
        }
    }
}

// Most widths end a row in the middle of a word, so padding and leftover bits are exercised:
// nineteen 1-bit pixels fill two bytes and three bits, seven 4-bit pixels three and a half bytes,
// and five 24-bit pixels 15 of 16 bytes.
INSTANTIATE_TEST_SUITE_P(
    All, BmpDepths,
    ::testing::Values(DepthCase{"Bits1", Spec(1, 19, 3)}, DepthCase{"Bits1TopDown", Spec(1, 19, -3)},
                      DepthCase{"Bits4", Spec(4, 7, 4)}, DepthCase{"Bits4TopDown", Spec(4, 7, -4)},
                      DepthCase{"Bits4FiveColours", Spec(4, 7, 2, 0, 5)}, DepthCase{"Bits8", Spec(8, 5, 3)},
                      DepthCase{"Bits8TopDown", Spec(8, 5, -3)}, DepthCase{"Bits16", Spec(16, 5, 3)},
                      DepthCase{"Bits16TopDown", Spec(16, 5, -3)}, DepthCase{"Bits16Fields565", Spec(16, 5, 3, 3)},
                      DepthCase{"Bits16Fields565TopDown", Spec(16, 5, -3, 3)}, DepthCase{"Bits24", Spec(24, 5, 3)},
                      DepthCase{"Bits24TopDown", Spec(24, 5, -3)}, DepthCase{"Bits32", Spec(32, 3, 2)},
                      DepthCase{"Bits32TopDown", Spec(32, 3, -2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpDecoder, UsedColoursZeroMeansFullTable) {
    for (int bits : {1, 4, 8}) {
        const BmpSpec s = Spec(bits, 4, 1);
        const Bytes file = BuildBmp(s, std::vector<uint32_t>(4, 1));
        BmpDecoder d;
        void* info = nullptr;
        void* pixels = nullptr;
        ASSERT_EQ(d.Decode(file.data(), static_cast<uint32_t>(file.size()), &info, &pixels, nullptr, nullptr), 0);
        // The returned header must state the real count, 2, 16 or 256, and not repeat the 0 from
        // the file.
        EXPECT_EQ(ReadBitmapInfoHeader(info).clrUsed, 1u << bits);
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
    }
}

TEST(BmpDecoder, Fields565ScaleByShifting) {
    BmpSpec s = Spec(16, 2, 1, 3);
    // The first word sets all bits of the three channels, the second just the five red ones: 31 <<
    // 3 = 248 = 0xF8.
    const Bytes file = BuildBmp(s, {0xFFFF, 0xF800});
    BmpDecoder d;
    Target t;
    ASSERT_EQ(d.Load(file.data(), static_cast<uint32_t>(file.size()), &Target::Request, &t, false, nullptr, nullptr),
              0);
    EXPECT_EQ(t.At32(0, 0), 0x00F8FCF8u) << "5-bit 31 is 248, 6-bit 63 is 252";
    EXPECT_EQ(t.At32(1, 0), 0x00F80000u);
}

struct RleCase {
    const char* name;
    int bits;
    int width, height;
    Bytes stream;
    // Expected result of Decode: 0 for success, 2 for a stream that breaks the rules or leaves the
    // picture, 3 for a top-down run-length file.
    int code;
    Bytes rows;  // decoded block, bottom row first, when code is 0
};

class BmpRle : public ::testing::TestWithParam<RleCase> {};

TEST_P(BmpRle, Decodes) {
    const RleCase& c = GetParam();
    // The 8-bit files get a table of four colours although their streams use indices up to 9, so
    // lookups past the table's end are covered. The 4-bit files get all 16 entries.
    BmpSpec s = Spec(c.bits, c.width, c.height, c.bits == 8 ? 1 : 2, c.bits == 8 ? 4 : 0);
    const Bytes file = BuildRleBmp(s, c.stream);
    BmpDecoder d;
    void* info = nullptr;
    void* pixels = nullptr;
    EXPECT_EQ(d.Decode(file.data(), static_cast<uint32_t>(file.size()), &info, &pixels, nullptr, nullptr), c.code);
    if (c.code == 0) {
        ASSERT_EQ(platform::GlobalSize(pixels), c.rows.size());
        const auto* p = static_cast<const uint8_t*>(pixels);
        EXPECT_EQ(Bytes(p, p + c.rows.size()), c.rows);
        EXPECT_EQ(ReadBitmapInfoHeader(info).compression, 0u);
    }
    platform::GlobalFree(info);
    platform::GlobalFree(pixels);
    // Loading decodes into the target: the same indices, top row first, and
    // the table's entries (0 past its end) for a 32-bit target. The streams
    // write no index 0, so a 0 in the block is a skipped pixel: it keeps the
    // target's zero.
    const int loadCode = c.code == 0 ? 0 : c.code == 3 ? 3 : 2;
    for (bool want8 : {true, false}) {
        Target t;
        t.fill = 0;
        EXPECT_EQ(
            d.Load(file.data(), static_cast<uint32_t>(file.size()), &Target::Request, &t, want8, nullptr, nullptr),
            loadCode);
        // The stream is judged before a target is requested, so a refused file must leave the
        // count at 0.
        EXPECT_EQ(t.requests, c.code == 0 ? 1 : 0);
        // Refused cases have no rows to compare, and one of them has a negative height that the
        // arithmetic below could not use.
        if (c.code != 0) continue;
        // Recovers the padded row size from the expected block: Rle8EndOfLine has 8 bytes for 2
        // rows, so 4 bytes a row for 3 pixels.
        const size_t blockPitch = c.rows.size() / static_cast<size_t>(c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t byte = c.rows[static_cast<size_t>(c.height - 1 - y) * blockPitch +
                                            static_cast<size_t>(c.bits == 8 ? x : x / 2)];
                // Two 4-bit pixels share a byte, the even column in the high half: 0x31 is index 3
                // followed by index 1.
                const uint32_t index = c.bits == 8 ? byte : (x & 1) ? byte & 0x0F : byte >> 4;
                const uint32_t entry = index == 0 || index >= s.table.size() ? 0 : s.table[index];
                if (want8) {
                    EXPECT_EQ(t.At8(x, y), index) << x << "," << y;
                } else {
                    EXPECT_EQ(t.At32(x, y), entry) << x << "," << y;
                }
            }
        }
    }
}

// A pair is a count and a value; a count of 0 starts an escape, where 0 ends the line, 1 ends the
// picture, 2 is a position jump and 3 or more is a literal run. Rle8EndOfLine reads 2,5 as two
// fives, 0,0 as the line's end, 3,6 as three sixes and 0,1 as the end, which leaves the third
// pixel of the first stored row at 0.
INSTANTIATE_TEST_SUITE_P(
    All, BmpRle,
    ::testing::Values(
        // A literal run of three bytes is followed by one pad byte.
        RleCase{"Rle8LiteralPadded", 8, 4, 2, {0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 4, 7, 0, 1}, 0, {1, 2, 3, 9, 7, 7, 7, 7}},
        RleCase{"Rle8EndOfLine", 8, 3, 2, {2, 5, 0, 0, 3, 6, 0, 1}, 0, {5, 5, 0, 0, 6, 6, 6, 0}},
        // Starting in the low half: 1, 2, 1, 2, 1 whatever the half.
        RleCase{"Rle4RunFromLowHalf", 4, 6, 1, {1, 0x30, 5, 0x12, 0, 1}, 0, {0x31, 0x21, 0x21, 0}},
        RleCase{"Rle4Literal", 4, 5, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, 0, {0x12, 0x34, 0x50, 0}},
        RleCase{"Rle8DeltaRefused", 8, 4, 2, {2, 1, 0, 2, 1, 1, 0, 1}, 2, {}},
        RleCase{"Rle8NoEndOfBitmap", 8, 4, 1, {4, 1}, 2, {}}, RleCase{"Rle8RunPastBlock", 8, 4, 1, {9, 1, 0, 1}, 2, {}},
        RleCase{"Rle8LiteralPastStream", 8, 4, 1, {0, 4, 1, 2}, 2, {}},
        RleCase{"Rle8LinesPastBlock", 8, 4, 1, {0, 0, 0, 0, 1, 1, 0, 1}, 2, {}},
        RleCase{"Rle8TopDownRefused", 8, 4, -1, {4, 1, 0, 1}, 3, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Run-length files claim any size: a target that could never be made is
// refused before anything is decoded or a target is asked for.
TEST(BmpDecoder, RunLengthTargetOverTheImageCapIsRefusedFirst) {
    // The sizes sit at the edges of 32-bit arithmetic. 4194310 * 256 pixels at four bytes are
    // 4294973440 bytes, which would wrap to just 6144, while 32768 * 32767 * 4 = 4294836224 still
    // fits an unsigned value but not a signed one.
    struct Case {
        const char* name;
        int bits, width, height;
        bool want8;
        int code;
    } cases[] = {
        {"Rle4Over8BitCap", 4, 4194310, 256, true, 6},
        {"Rle4Over32BitCap", 4, 4194310, 256, false, 6},
        {"Rle8Over32BitCap", 8, 32768, 32767, false, 6},
        {"Rle8BrokenStreamFirst", 8, 16, 2, true, 2},
    };
    for (const auto& c : cases) {
        const BmpSpec s = Spec(c.bits, c.width, c.height, c.bits == 8 ? 1 : 2, c.bits == 8 ? 4 : 0);
        // The broken stream contains the jump escape 0,2 and yields code 2 at a small size. The
        // other stream is well formed, so code 6 can come from the claimed size alone.
        const Bytes stream = c.code == 2 ? Bytes{4, 1, 0, 2, 0, 0} : Bytes{255, 0x12, 0, 0, 16, 0x34, 0, 1};
        const Bytes file = BuildRleBmp(s, stream);
        BmpDecoder d;
        Target t;
        EXPECT_EQ(
            d.Load(file.data(), static_cast<uint32_t>(file.size()), &Target::Request, &t, c.want8, nullptr, nullptr),
            c.code)
            << c.name;
        EXPECT_EQ(t.requests, 0) << c.name;
    }
}

// Measuring a run-length file says how many rows its stream writes, without
// making anything of the size it claims.
TEST(BmpDecoder, MeasuringRunLengthFilesCountsTheRowsTheStreamWrites) {
    // Claims more than 16 million rows but writes two: a run of two pixels, a line end, a run of
    // one pixel and the end mark.
    const Bytes tallRle4 = BuildRleBmp(Spec(4, 2, 16515074, 2, 0), {2, 0x12, 0, 0, 1, 0x30, 0, 1});
    struct Case {
        const char* name;
        Bytes file;
        int code;
        int64_t rows;
    } cases[] = {
        {"Rle4TallClaimTwoRows", tallRle4, 0, 2},
        {"Rle8NoRows", BuildRleBmp(Spec(8, 16, 4, 1, 4), {0, 1}), 0, 0},
        {"Rle8EmptyLinesThenARun", BuildRleBmp(Spec(8, 16, 4, 1, 4), {0, 0, 0, 0, 3, 1, 0, 1}), 0, 3},
        {"Rle4OverThe32BitCap", BuildRleBmp(Spec(4, 4194310, 256, 2, 0), {255, 0x12, 0, 1}), 2, -1},
        {"Rle8Delta", BuildRleBmp(Spec(8, 16, 2, 1, 4), {4, 1, 0, 2, 0, 0}), 2, -1},
        {"Rle8RunPastTheRows", BuildRleBmp(Spec(8, 4, 1, 1, 4), {0, 0, 4, 1, 0, 1}), 2, -1},
        {"Uncompressed", BuildBmp(Spec(8, 2, 2, 0, 4), {0, 1, 2, 3}), 1, -1},
        {"NotABmp", Bytes{'B', 'X', 0, 0}, 1, -1},
    };
    for (const auto& c : cases) {
        // Starts at -1, the value that must still be there after a refused file, so a failure
        // cannot be mistaken for a count of 0 rows.
        int64_t rows = -1;
        EXPECT_EQ(BmpDecoder::MeasureRunLength(c.file.data(), static_cast<uint32_t>(c.file.size()), &rows), c.code)
            << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

struct BadBmp {
    const char* name;
    Bytes file;
    int code;
};

// Takes the file by value, so the caller's copy stays intact and calls can be nested to patch two
// fields. The four bytes at the offset must lie inside the file.
Bytes WithU32(Bytes b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, 4);
    return b;
}
Bytes WithU16(Bytes b, size_t at, uint16_t v) {
    std::memcpy(&b[at], &v, 2);
    return b;
}

// Damages one valid file at a time through its header offsets: 10 data start, 14 header size, 18
// width, 22 height, 28 bit depth, 30 compression, 46 colour count. A wrong signature or header
// size gives code 1; bad fields and missing bytes give code 3.
std::vector<BadBmp> BadBmps() {
    const BmpSpec s24 = Spec(24, 3, 2);
    const Bytes good = BuildBmp(s24, Values(s24));
    const BmpSpec s8 = Spec(8, 4, 2);
    const Bytes good8 = BuildBmp(s8, Values(s8));
    Bytes core = good;
    return {
        {"OnlySignature", {'B', 'M'}, 1},
        {"NotBm", WithU16(good, 0, 0x4142), 1},
        {"CoreHeader", WithU32(good, 14, 12), 1},
        {"V5Header", WithU32(good, 14, 124), 1},
        {"EndsInsideInfoHeader", Bytes(good.begin(), good.begin() + 40), 3},
        {"PixelsTruncated", Bytes(good.begin(), good.end() - 1), 3},
        {"DataOffsetPastEnd", WithU32(good, 10, 0xFFFFFFF0u), 3},
        {"TableTruncated", Bytes(good8.begin(), good8.begin() + 100), 3},
        {"MoreColoursThanDepth", WithU32(good8, 46, 300), 3},
        {"Jpeg", WithU32(good, 30, 4), 3},
        {"Rle8On24Bits", WithU32(good, 30, 1), 3},
        {"BitCount2", WithU16(good, 28, 2), 3},
        {"ZeroWidth", WithU32(good, 18, 0), 3},
        {"HugeHeight", WithU32(good, 22, 0x7FFFFFFF), 3},
        // Row size times row count passes 63 bits.
        {"HugeWidthAndHeight", WithU32(WithU32(good, 18, 0x7FFFFFFF), 22, 0x80000001u), 3},
    };
}

class BmpBadFiles : public ::testing::TestWithParam<BadBmp> {};

TEST_P(BmpBadFiles, RefusedWithoutTouchingATarget) {
    const BadBmp& c = GetParam();
    Bytes exact(c.file);
    // Asks for the spare capacity to be dropped, so that a read past the file's end leaves the
    // allocation and a memory checker can notice it.
    exact.shrink_to_fit();
    BmpDecoder d;
    void* info = nullptr;
    void* pixels = nullptr;
    EXPECT_EQ(d.Decode(exact.data(), static_cast<uint32_t>(exact.size()), &info, &pixels, nullptr, nullptr), c.code);
    EXPECT_EQ(info, nullptr);
    for (bool want8 : {false, true}) {
        Target t;
        EXPECT_EQ(
            d.Load(exact.data(), static_cast<uint32_t>(exact.size()), &Target::Request, &t, want8, nullptr, nullptr),
            c.code);
        // Load has to finish its header and size checks before it asks for memory, otherwise a
        // caller would be left with a target that is not filled.
        EXPECT_EQ(t.requests, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(All, BmpBadFiles, ::testing::ValuesIn(BadBmps()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- writer ---------------------------------------------------------------

struct Sink {
    Bytes bytes;
    // Appends to what came before, so the result does not depend on how Save divides the file into
    // writes.
    static int Write(const void* p, uint32_t n, void* ctx) {
        auto* s = static_cast<Sink*>(ctx);
        const auto* b = static_cast<const uint8_t*>(p);
        s->bytes.insert(s->bytes.end(), b, b + n);
        return 0;
    }
};

// Writes the low n bytes with the least significant first, whatever the host's byte order: Le(out,
// 24, 2) adds 0x18, 0x00.
void Le(Bytes& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 54 header bytes written out field by field.
Bytes Head(uint32_t fileSize, uint32_t offset, int32_t w, int32_t h, int bits, uint32_t imageSize, uint32_t used) {
    Bytes b = {'B', 'M'};
    Le(b, fileSize, 4);
    Le(b, 0, 4);
    Le(b, offset, 4);
    // The 40-byte info header starts here and counts its own size field. Together with the 14
    // bytes above it makes 54, the offset at which a file without a table starts its pixels.
    Le(b, 40, 4);
    Le(b, static_cast<uint32_t>(w), 4);
    Le(b, static_cast<uint32_t>(h), 4);
    Le(b, 1, 2);
    Le(b, static_cast<uint32_t>(bits), 2);
    Le(b, 0, 4);
    Le(b, imageSize, 4);
    Le(b, 0, 4);
    Le(b, 0, 4);
    Le(b, used, 4);
    Le(b, 0, 4);
    return b;
}

// Entry i has blue, green and red equal to i and a top byte of 0; 256 entries take 1024 bytes.
Bytes GrayRamp() {
    Bytes b;
    for (uint32_t i = 0; i < 256; ++i) Le(b, i * 0x010101u, 4);
    return b;
}

TEST(BmpWriter, SaveModesAreByteExact) {
    // Two rows of two 32-bit pixels, top row first in memory.
    const uint32_t px[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
    BmpDecoder d;
    {
        Sink sink;
        ASSERT_EQ(d.Save(0, px, 2, 2, 32, 8, &Sink::Write, &sink, nullptr, nullptr, nullptr), 0);
        // Two pixels of three bytes make 6, padded to 8, and two rows make the image size of 16.
        Bytes want = Head(54 + 16, 54, 2, 2, 24, 16, 0);
        // Bottom row first, three bytes a pixel, padded to 8.
        for (uint8_t b : {0xCC, 0xBB, 0xAA, 0x00, 0xFF, 0xEE, 0, 0, 0x44, 0x33, 0x22, 0x88, 0x77, 0x66, 0, 0})
            want.push_back(b);
        EXPECT_EQ(sink.bytes, want) << "mode 0: 32-bit pixels as a 24-bit file";
    }
    {
        Sink sink;
        ASSERT_EQ(d.Save(1, px, 2, 2, 32, 8, &Sink::Write, &sink, nullptr, nullptr, nullptr), 0);
        Bytes want = Head(54 + 16, 54, 2, 2, 32, 16, 0);
        // All four bytes of a pixel are kept here; just the row order changes, with pixels 2 and 3
        // of the lower row first.
        for (int i : {2, 3, 0, 1}) Le(want, px[i], 4);
        EXPECT_EQ(sink.bytes, want) << "mode 1: a 32-bit file";
    }
    {
        Sink sink;
        ASSERT_EQ(d.Save(2, px, 2, 2, 32, 8, &Sink::Write, &sink, nullptr, nullptr, nullptr), 0);
        Bytes want = Head(54 + 1024 + 8, 54 + 1024, 2, 2, 8, 8, 256);
        const Bytes ramp = GrayRamp();
        want.insert(want.end(), ramp.begin(), ramp.end());
        // The top bytes of 0x99AABBCC and 0xDDEEFF00 come first, then those of the upper row, each
        // pair padded to four bytes.
        for (uint8_t b : {0x99, 0xDD, 0, 0, 0x11, 0x55, 0, 0}) want.push_back(b);
        EXPECT_EQ(sink.bytes, want) << "mode 2: the alpha bytes as 8-bit gray";
    }
    {
        // 8-bit rows as they are, with the caller's palette; a negative height
        // means the first row in memory is the bottom one.
        const uint8_t idx[8] = {1, 2, 3, 0, 4, 5, 6, 0};
        std::vector<uint32_t> pal(256);
        // Gives each entry its own value and a top byte that is not 0, so a gray ramp or a cleared
        // top byte in the file would be noticed.
        for (uint32_t i = 0; i < 256; ++i) pal[i] = 0xFF000000u - i;
        Sink sink;
        // The file's header still gets height 2: the negative sign describes the order in memory
        // and is not written out.
        ASSERT_EQ(d.Save(0, idx, 3, -2, 8, 4, &Sink::Write, &sink, pal.data(), nullptr, nullptr), 0);
        Bytes want = Head(54 + 1024 + 8, 54 + 1024, 3, 2, 8, 8, 256);
        for (uint32_t c : pal) Le(want, c, 4);
        for (uint8_t b : {1, 2, 3, 0, 4, 5, 6, 0}) want.push_back(b);
        EXPECT_EQ(sink.bytes, want);
    }
    {
        // 8-bit pixels without a palette get the gray ramp; a pitch below the
        // row size is filled with zero bytes.
        const uint8_t idx[6] = {7, 8, 9, 10, 11, 12};
        Sink sink;
        // A pitch of 3 covers the three pixels but not the four-byte file row, so the writer has
        // to add the last byte itself instead of reading the next row's first pixel.
        ASSERT_EQ(d.Save(0, idx, 3, 2, 8, 3, &Sink::Write, &sink, nullptr, nullptr, nullptr), 0);
        Bytes want = Head(54 + 1024 + 8, 54 + 1024, 3, 2, 8, 8, 256);
        const Bytes ramp = GrayRamp();
        want.insert(want.end(), ramp.begin(), ramp.end());
        for (uint8_t b : {10, 11, 12, 0, 7, 8, 9, 0}) want.push_back(b);
        EXPECT_EQ(sink.bytes, want);
    }
}

TEST(BmpWriter, RefusedSaves) {
    BmpDecoder d;
    std::vector<uint8_t> px(400 * 2);
    Sink sink;
    struct Case {
        const char* name;
        int mode, width, height, depth, pitch;
        const void* pixels;
        ImageWriteFunc write;
        int code;
    };
    // Code 2 is a mode that does not exist or does not suit the depth, 3 unusable pixels, depth or
    // pitch, and 4 a missing writer. The pitch is bounded on both sides: 100 bytes cannot hold 100
    // pixels of 24 bits, and 16 exceeds the padded row of 12.
    const Case cases[] = {
        {"NoPixels", 0, 2, 2, 24, 8, nullptr, &Sink::Write, 3},
        {"Depth16", 0, 2, 2, 16, 8, px.data(), &Sink::Write, 3},
        {"Depth4", 0, 2, 2, 4, 8, px.data(), &Sink::Write, 3},
        {"Depth33", 0, 2, 2, 33, 8, px.data(), &Sink::Write, 3},
        {"NoWriter", 0, 2, 2, 24, 8, px.data(), nullptr, 4},
        {"Mode1With24", 1, 2, 2, 24, 8, px.data(), &Sink::Write, 2},
        {"Mode3", 3, 2, 2, 32, 8, px.data(), &Sink::Write, 2},
        {"PitchFarBelowRowSize", 0, 100, 2, 24, 100, px.data(), &Sink::Write, 3},
        {"PitchAboveRowSize", 0, 3, 2, 24, 16, px.data(), &Sink::Write, 3},
        {"Depth12", 0, 2, 2, 12, 8, px.data(), &Sink::Write, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            d.Save(c.mode, c.pixels, c.width, c.height, c.depth, c.pitch, c.write, &sink, nullptr, nullptr, nullptr),
            c.code)
            << c.name;
    }
}

TEST(BmpWriter, SavedFileReadsBack) {
    std::vector<uint32_t> px(5 * 3);
    // The largest product, 14 * 0x0A0B0C, stays below 2^24, so the top byte is 0x40 in each pixel
    // and the comparison also proves that alpha survives.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint32_t>(i * 0x0A0B0C + 0x40000000);
    BmpDecoder d;
    Sink sink;
    ASSERT_EQ(d.Save(1, px.data(), 5, 3, 32, 20, &Sink::Write, &sink, nullptr, nullptr, nullptr), 0);
    Target t;
    ASSERT_EQ(d.Load(sink.bytes.data(), static_cast<uint32_t>(sink.bytes.size()), &Target::Request, &t, false, nullptr,
                     nullptr),
              0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(t.At32(x, y), px[static_cast<size_t>(y * 5 + x)]);
}

}  // namespace

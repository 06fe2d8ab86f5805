/*
 * Checks OzgDecoder against pictures packed in memory by the test writer, so the expected pixels
 * are known beforehand. One parameterised suite combines header form, depth and packing, and runs
 * each case through Decode into a bottom-up DIB and through Load into 32-bit and 8-bit targets. A
 * second suite feeds damaged files and demands the right status with no target requested. Status
 * codes follow the stage that failed: 1 for the signature, 3 for the header or null data, 2 for
 * records and streams, 4 for a missing output. Separate tests cover header byte order, argument
 * errors and progress.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/GlobalMemory.h"
#include "resources/DibRowConvert.h"
#include "resources/OzgDecoder.h"
#include "tests/support/OzgWriter.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

// The weights 77 + 150 + 29 add up to 256, so the shift by 8 keeps white at 255 and the result
// fits a byte. Pure red gives 255 * 77 >> 8 = 76.
uint8_t Gray(uint32_t rgb) {
    return static_cast<uint8_t>((((rgb >> 16) & 0xFF) * 77 + ((rgb >> 8) & 0xFF) * 150 + (rgb & 0xFF) * 29) >> 8);
}

// A caller's target: remembers what was asked and hands out rows at a chosen pitch.
struct Target {
    int32_t extraPitch = 0;  // added to the packed row size (8-bit targets)
    int requests = 0;
    int32_t width = 0, height = 0, depth = 0;
    bool hasAlpha = false;
    bool askedPalette = false;
    int32_t pitch = 0;
    Bytes pixels;
    uint32_t palette[256] = {};

    static uint8_t* Request(int32_t w, int32_t h, int32_t depth, bool alpha, int32_t* pitchOut, uint32_t** paletteOut,
                            void* context) {
        auto* t = static_cast<Target*>(context);
        ++t->requests;
        t->width = w, t->height = h, t->depth = depth, t->hasAlpha = alpha;
        // A null paletteOut means that no palette will be delivered, which lets a test tell
        // indexed output from gray levels.
        t->askedPalette = paletteOut != nullptr;
        // 8-bit rows are not rounded up, so a width of 13 gives a pitch of 13, or 16 with three
        // extra bytes.
        t->pitch = depth == 32 ? w * 4 : w + t->extraPitch;
        // The 0xEE fill marks bytes the decoder has not written, so a test can prove that row
        // padding is left alone.
        t->pixels.assign(static_cast<size_t>(t->pitch) * static_cast<size_t>(h), 0xEE);
        *pitchOut = t->pitch;
        if (paletteOut) *paletteOut = t->palette;
        return t->pixels.data();
    }
    uint32_t Pixel32(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, &pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x) * 4], 4);
        return v;
    }
    uint8_t Pixel8(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
    }
};

struct FormCase {
    const char* name;
    int form;
    int depth;
    OzgPacking packing;
};

class OzgForms : public ::testing::TestWithParam<FormCase> {
protected:
    // An odd width makes padding show in a DIB: rows take 13 bytes padded to 16 at 8 bits, 39
    // padded to 40 at 24 bits, and 52 with no padding at 32 bits.
    static constexpr int kW = 13, kH = 5;
    OzgLayout Layout() const {
        OzgLayout l;
        l.form = GetParam().form;
        l.packing = GetParam().packing;
        // Form 0 stores no offsets, so the decoder must report 0 for both. The other forms get a
        // negative value and one above 255, which would expose a lost sign or a dropped high byte.
        if (l.form != 0) {
            l.offsetX = -5;
            l.offsetY = 300;
        }
        // The second record has no data, so a record of id and size alone must survive too.
        if (l.form == 2) l.records = {{7, {1, 2, 3}}, {9, {}}};
        return l;
    }
    int32_t ExpectedX() const { return GetParam().form == 0 ? 0 : -5; }
    int32_t ExpectedY() const { return GetParam().form == 0 ? 0 : 300; }
    // Resolves 8-bit pictures through their palette, so one expected value serves each depth. The
    // top byte is then whatever the palette entry holds, and callers mask it where it does not
    // count.
    uint32_t Argb(const OzgPicture& p, int x, int y) const {
        const size_t i = static_cast<size_t>(y * p.width + x);
        return p.depth == 8 ? p.palette[p.indices[i]] : p.argb[i];
    }
    // Passing true takes the data over: the caller frees it with delete[], and the decoder then
    // reports size 0 and a null pointer, so the size has to be read first. An ASSERT that fails
    // here leaves this helper alone, and the calling test goes on.
    void ExpectExtra(OzgDecoder& d, const OzgLayout& l) {
        const Bytes block = OzgRecordBlock(l.records);
        ASSERT_EQ(d.GetExtraDataSize(), static_cast<int32_t>(block.size()));
        auto* extra = static_cast<uint8_t*>(d.GetExtraData(true));
        if (block.empty()) {
            EXPECT_EQ(extra, nullptr);
        } else {
            ASSERT_NE(extra, nullptr);
            EXPECT_EQ(Bytes(extra, extra + block.size()), block);
            EXPECT_EQ(d.GetExtraDataSize(), 0) << "taken over";
            EXPECT_EQ(d.GetExtraData(false), nullptr);
        }
        delete[] extra;
    }
};

TEST_P(OzgForms, DecodeGivesBottomUpDibAndPlacement) {
    const FormCase c = GetParam();
    const OzgPicture p = MakeOzgPicture(c.depth, kW, kH, 11);
    const OzgLayout l = Layout();
    const Bytes file = BuildOzg(p, l);
    OzgDecoder d;
    void* info = nullptr;
    void* pixels = nullptr;
    ASSERT_EQ(d.Decode(file.data(), static_cast<uint32_t>(file.size()), &info, &pixels, nullptr, nullptr), 0);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(info);
    const int bytesPer = c.depth / 8;
    const int32_t pitch = (kW * bytesPer + 3) & ~3;
    EXPECT_EQ(h.size, 40u);
    EXPECT_EQ(h.width, kW);
    EXPECT_EQ(h.height, kH);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bitCount, c.depth);
    EXPECT_EQ(h.compression, 0u);
    EXPECT_EQ(h.sizeImage, static_cast<uint32_t>(pitch * kH));
    EXPECT_EQ(h.clrUsed, c.depth == 8 ? 256u : 0u);
    EXPECT_EQ(d.Pitch(), pitch);
    // The info block is 40 bytes plus colour entries: 256 of 4 bytes make 1064, and the other
    // depths still carry one, making 44. At 24 bits the total is 44 + 5 * 40 = 244.
    EXPECT_EQ(d.MemorySize(), (c.depth == 8 ? 1064u : 44u) + static_cast<uint32_t>(pitch * kH));
    EXPECT_EQ(platform::GlobalSize(info), c.depth == 8 ? 1064u : 44u);
    const auto* rows = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < kH; ++y) {
        // Picture row 0 is the last row in memory: at 24 bits it starts at byte (5 - 1 - 0) * 40 =
        // 160.
        const uint8_t* row = rows + (kH - 1 - y) * pitch;
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y * kW + x);
            if (c.depth == 8) {
                ASSERT_EQ(row[x], p.indices[i]) << x << "," << y;
            } else {
                // Cleared first because a 24-bit pixel fills three of the four bytes, and the top
                // one must be 0 to match the masked colour. The comparison counts on a
                // little-endian machine.
                uint32_t got = 0;
                std::memcpy(&got, row + x * bytesPer, static_cast<size_t>(bytesPer));
                ASSERT_EQ(got, c.depth == 24 ? p.argb[i] & 0xFFFFFF : p.argb[i]) << x << "," << y;
            }
        }
    }
    if (c.depth == 8) {
        EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(info) + 40, p.palette.data(), 1024), 0);
    }
    EXPECT_EQ(d.GetOffsetX(), ExpectedX());
    EXPECT_EQ(d.GetOffsetY(), ExpectedY());
    ExpectExtra(d, l);
    // Decode handed both blocks over through the out-pointers, so the test has to free them.
    platform::GlobalFree(info);
    platform::GlobalFree(pixels);
}

TEST_P(OzgForms, LoadInto32BitTarget) {
    const FormCase c = GetParam();
    const OzgPicture p = MakeOzgPicture(c.depth, kW, kH, 12);
    const OzgLayout l = Layout();
    const Bytes file = BuildOzg(p, l);
    OzgDecoder d;
    Target t;
    ASSERT_EQ(d.Load(file.data(), static_cast<uint32_t>(file.size()), &Target::Request, &t, false, nullptr, nullptr),
              0);
    EXPECT_EQ(t.requests, 1);
    EXPECT_EQ(t.depth, 32);
    EXPECT_EQ(t.hasAlpha, c.depth == 32);
    EXPECT_FALSE(t.askedPalette);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Alpha comes through from 32-bit sources alone. For 8 and 24 bits the top byte
            // arrives as 0, whatever the palette entry holds there.
            const uint32_t want = c.depth == 32 ? Argb(p, x, y) : Argb(p, x, y) & 0xFFFFFF;
            ASSERT_EQ(t.Pixel32(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(d.GetOffsetX(), ExpectedX());
    EXPECT_EQ(d.GetOffsetY(), ExpectedY());
    ExpectExtra(d, l);
}

TEST_P(OzgForms, LoadInto8BitTargetContiguousAndPitched) {
    const FormCase c = GetParam();
    const OzgPicture p = MakeOzgPicture(c.depth, kW, kH, 13);
    const Bytes file = BuildOzg(p, Layout());
    // With no extra pitch the rows touch and the picture is one unbroken block. With three extra
    // bytes each row has to be placed separately.
    for (int32_t extra : {0, 3}) {
        OzgDecoder d;
        Target t;
        t.extraPitch = extra;
        ASSERT_EQ(d.Load(file.data(), static_cast<uint32_t>(file.size()), &Target::Request, &t, true, nullptr, nullptr),
                  0);
        EXPECT_EQ(t.depth, 8);
        // Indexed pictures keep their indices and bring their palette. The 24-bit and 32-bit ones
        // become gray levels, and no palette is asked for.
        EXPECT_EQ(t.askedPalette, c.depth == 8);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const size_t i = static_cast<size_t>(y * kW + x);
                const uint8_t want = c.depth == 8 ? p.indices[i] : Gray(p.argb[i]);
                ASSERT_EQ(t.Pixel8(x, y), want) << "pitch+" << extra << " " << x << "," << y;
            }
            for (int x = kW; x < t.pitch; ++x) {
                ASSERT_EQ(t.Pixel8(x, y), 0xEE) << "fill bytes untouched";
            }
        }
        if (c.depth == 8) {
            EXPECT_EQ(std::memcmp(t.palette, p.palette.data(), 1024), 0);
        }
    }
}

std::vector<FormCase> AllForms() {
    std::vector<FormCase> cases;
    static const char* names[] = {"Plain8",   "Plain24",  "Plain32",   "Placed8",  "Placed24",
                                  "Placed32", "Records8", "Records24", "Records32"};
    int n = 0;
    // The loops must run in the order of the name table, form outside and depth inside: form 1
    // with depth 24 is n = 4, Placed24. googletest needs these names to be unique.
    for (int form : {0, 1, 2}) {
        for (int depth : {8, 24, 32}) {
            cases.push_back({names[n], form, depth, OzgPacking::Literal});
            ++n;
        }
    }
    // Packed streams are sampled at one depth per form instead of being combined in full, which
    // gives 9 + 3 = 12 cases.
    cases.push_back({"Plain24Packed", 0, 24, OzgPacking::Packed});
    cases.push_back({"Records32Packed", 2, 32, OzgPacking::Packed});
    cases.push_back({"Placed8Packed", 1, 8, OzgPacking::Packed});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(All, OzgForms, ::testing::ValuesIn(AllForms()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OzgDecoder, PlacedFormsDifferOnlyInFieldOrder) {
    OzgLayout one;
    one.form = 1;
    one.offsetX = 0x1234;
    one.offsetY = -2;
    OzgLayout two = one;
    two.form = 2;
    // Numbers are 16-bit little-endian, so 0x1234 is stored as 34 12 and -2 as FE FF. The closing
    // zero of the record list makes the form 2 header 14 bytes against 13.
    const Bytes h1 = OzgHeaderBytes(one, 24, 0x0102, 0x0304);
    const Bytes h2 = OzgHeaderBytes(two, 24, 0x0102, 0x0304);
    // Offsets before the size in form 1, after it in form 2; form 2 adds the empty record list.
    EXPECT_EQ(h1, (Bytes{'O', 'Z', 'G', 1, 24, 0x34, 0x12, 0xFE, 0xFF, 0x02, 0x01, 0x04, 0x03}));
    EXPECT_EQ(h2, (Bytes{'O', 'Z', 'G', 2, 24, 0x02, 0x01, 0x04, 0x03, 0x34, 0x12, 0xFE, 0xFF, 0}));
    OzgHeader a, b;
    const OzgPicture p = MakeOzgPicture(24, 3, 2, 1);
    one.form = 1;
    const Bytes f1 = BuildOzg(p, one);
    const Bytes f2 = BuildOzg(p, two);
    ASSERT_EQ(ParseOzgHeader(f1.data(), f1.size(), &a), 0);
    ASSERT_EQ(ParseOzgHeader(f2.data(), f2.size(), &b), 0);
    EXPECT_EQ(a.offsetX, 0x1234);
    EXPECT_EQ(a.offsetY, -2);
    EXPECT_EQ(b.offsetX, a.offsetX);
    EXPECT_EQ(b.offsetY, a.offsetY);
    EXPECT_EQ(b.recordsSize, 0u) << "an empty list is no extra data";
}

TEST(OzgDecoder, SupportAndSaving) {
    OzgDecoder d;
    const uint8_t four[] = {'O', 'Z', 'G', 0};
    EXPECT_TRUE(d.IsSupported(four, 4, nullptr));
    // The signature is complete in three bytes, yet fewer than four are refused.
    EXPECT_FALSE(d.IsSupported(four, 3, nullptr));
    EXPECT_FALSE(d.IsSupported(nullptr, 4, nullptr));
    const uint8_t bm[] = {'B', 'M', 0, 0};
    EXPECT_FALSE(d.IsSupported(bm, 4, nullptr));
    EXPECT_FALSE(d.CanSave());
    uint32_t px = 0;
    EXPECT_EQ(d.Save(0, &px, 1, 1, 32, 4, nullptr, nullptr, nullptr, nullptr, nullptr), -2);
}

// Streams and headers written by hand: each case is one way a file can be wrong.
struct BadCase {
    const char* name;
    Bytes file;
    int code;
};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds a form 0 header: signature, depth, then width and height, with no offsets or records.
Bytes Plain(int depth, int w, int h) { return OzgHeaderBytes(OzgLayout{}, depth, w, h); }

std::vector<BadCase> BadFiles() {
    const Bytes px3 = {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF};  // three literal pixels
    const Bytes alpha3 = {0x40, 0x80, 0xFF};                    // run of three bytes
    OzgLayout rec;
    rec.form = 2;
    // A 3 x 1 picture at 24 bits with zero offsets, cut just before the record list so that each
    // case adds its own. A record is an id byte, a 4-byte size that counts its own four bytes,
    // then the data; a zero id ends the list. So size 5 means one data byte, 3 is impossible, and
    // 20 claims 16 data bytes where two follow.
    Bytes recordHead = {'O', 'Z', 'G', 2, 24, 3, 0, 1, 0, 0, 0, 0, 0};
    // The streams fit a 3 x 1 picture, so a header width of 4 or 2 leaves too few or too many
    // units. 65535 x 65535 pixels of 4 bytes come to 17179344900 bytes, more than 32 bits can
    // count. GoodControl joins the same pieces undamaged and must pass, which shows that the
    // pieces themselves are not what the other cases trip over.
    return {
        {"TooShortForSignature", {'O', 'Z'}, 1},
        {"WrongSignature", {'O', 'Z', 'H', 24, 1, 0, 1, 0, 0xFF}, 1},
        {"EndsInsidePlainHeader", {'O', 'Z', 'G', 24, 3, 0, 1}, 3},
        {"EndsInsidePlacedHeader", {'O', 'Z', 'G', 1, 24, 0, 0, 0, 0, 3}, 3},
        {"Depth16", Join({Plain(16, 3, 1), px3}), 3},
        {"ZeroWidth", Join({Plain(24, 0, 1), Bytes{0xFF}}), 3},
        {"BeyondImageSizeCap", Join({Plain(32, 65535, 65535), px3}), 3},
        {"RecordRunsPastInput", Join({recordHead, Bytes{5, 20, 0, 0, 0, 1, 2}}), 2},
        {"RecordSizeBelowItsOwnField", Join({recordHead, Bytes{5, 3, 0, 0, 0, 0}, px3}), 2},
        {"RecordListWithoutEnd", Join({recordHead, Bytes{5, 5, 0, 0, 0, 9}}), 2},
        {"StreamWithoutEndMarker", Join({Plain(24, 3, 1), Bytes{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}}), 2},
        {"StreamEndsInsideLiteral", Join({Plain(24, 3, 1), Bytes{0x02, 1, 2, 3, 4}}), 2},
        {"FewerUnitsThanPicture", Join({Plain(24, 4, 1), px3}), 2},
        {"MoreUnitsThanPicture", Join({Plain(24, 2, 1), px3}), 2},
        {"CopyBeforeFirstUnit", Join({Plain(24, 3, 1), Bytes{0x00, 1, 2, 3, 0x81, 0x05, 0xFF}}), 2},
        {"RowCopyOnFirstRow", Join({Plain(24, 3, 1), Bytes{0x00, 1, 2, 3, 0xD0, 0xD0, 0xFF}}), 2},
        {"MissingAlphaStream", Join({Plain(32, 3, 1), px3}), 2},
        {"ShortAlphaStream", Join({Plain(32, 3, 1), px3, Bytes{0x00, 9, 0xFF}}), 2},
        {"ShortPalette", Join({Plain(8, 1, 1), Bytes{0x00, 1, 0xFF, 0x00, 0, 0xFF}}), 2},
        {"GoodControl", Join({Plain(32, 3, 1), px3, alpha3}), 0},
    };
}

class OzgBadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(OzgBadFiles, RefusedWithTheCodeAndNoTargetRequested) {
    const BadCase& c = GetParam();
    // The file in an exact-size heap block, so ASan sees any read past it.
    std::vector<uint8_t> exact(c.file);
    exact.shrink_to_fit();
    // One decoder serves Decode and both Loads, so an error must not leave state behind that
    // changes the next result.
    OzgDecoder d;
    void* info = nullptr;
    void* pixels = nullptr;
    EXPECT_EQ(d.Decode(exact.data(), static_cast<uint32_t>(exact.size()), &info, &pixels, nullptr, nullptr), c.code);
    if (c.code == 0) {
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
    } else {
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(d.GetExtraDataSize(), 0);
    }
    // The 8-bit pass expects the same codes, so the alpha stream is checked even though a gray
    // target has no place for it: MissingAlphaStream gives 2 both times.
    for (bool want8 : {false, true}) {
        Target t;
        EXPECT_EQ(
            d.Load(exact.data(), static_cast<uint32_t>(exact.size()), &Target::Request, &t, want8, nullptr, nullptr),
            c.code);
        // Every fault here shows before a target is made.
        EXPECT_EQ(t.requests, c.code == 0 ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(All, OzgBadFiles, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OzgDecoder, ArgumentErrors) {
    const Bytes file = BuildOzg(MakeOzgPicture(24, 2, 2, 3));
    OzgDecoder d;
    void* info = nullptr;
    const auto size = static_cast<uint32_t>(file.size());
    EXPECT_EQ(d.Decode(nullptr, size, nullptr, nullptr, nullptr, nullptr), 3);
    // One out-pointer without the other counts as a missing output, while leaving out both is
    // allowed.
    EXPECT_EQ(d.Decode(file.data(), size, &info, nullptr, nullptr, nullptr), 4);
    EXPECT_EQ(d.Load(nullptr, size, &Target::Request, nullptr, false, nullptr, nullptr), 3);
    EXPECT_EQ(d.Load(file.data(), size, nullptr, nullptr, false, nullptr, nullptr), 4);
    // With neither out-pointer the decoder keeps the blocks.
    EXPECT_EQ(d.Decode(file.data(), size, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_GT(d.MemorySize(), 0u);
    // Blocks the decoder kept stay allocated until FreeImage, after which the size reads 0.
    d.FreeImage();
    EXPECT_EQ(d.MemorySize(), 0u);
}

TEST(OzgDecoder, ProgressBracketsAndCancels) {
    const Bytes file = BuildOzg(MakeOzgPicture(24, 2, 6, 3));
    struct Log {
        std::vector<std::pair<int, int>> calls;
        int answer = 0;
        static int Call(int32_t pos, int32_t total, void* ctx) {
            auto* l = static_cast<Log*>(ctx);
            l->calls.push_back({pos, total});
            // The chosen answer is given on the first call alone, and later calls return 0. The
            // decoder has to remember a cancel from the opening call, since the closing one does
            // not repeat it.
            return l->calls.size() == 1 ? l->answer : 0;
        }
    };
    for (int answer : {0, 1}) {
        Log log;
        log.answer = answer;
        OzgDecoder d;
        void* info = nullptr;
        void* pixels = nullptr;
        EXPECT_EQ(d.Decode(file.data(), static_cast<uint32_t>(file.size()), &info, &pixels, &Log::Call, &log),
                  answer ? -1 : 0);
        // The total counts rows, as the picture is 2 wide and 6 high. A cancelled decode returns
        // -1 but still makes the closing call, so the context must stay valid until Decode
        // returns.
        EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{0, 6}, {6, 6}}));
        platform::GlobalFree(info);
        platform::GlobalFree(pixels);
    }
}

}  // namespace

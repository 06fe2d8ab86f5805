// Blit natives: the images a call finds, the 0xFFFF escapes of their slot
// groups (each against the surface operation called as the escape means),
// the handles passed on to the item and rule blits, and the pixel library's
// point lists.
#include "script/natives/BlitNatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "display/DisplayFont.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/EffectFixtures.h"

namespace pmk {
namespace {

using testsupport::CoordinatePixel;
using testsupport::MakeCoordinateImage;
using testsupport::PixelAt;

// In the slots where a native looks for it, this value means that the group starting there is left
// out. Elsewhere it is an ordinary number, as one of the 334 rows shows with a position.
constexpr int32_t kNone = 0xFFFF;
// Slot tokens replaced by handles.
constexpr int32_t D = -101;
// The tokens are negative, and no table row has a negative value of its own, so With cannot
// mistake a coordinate, an opacity or kNone for one of them.
constexpr int32_t S = -102;

// Calls the blit natives on small images in memory and judges them by their answer and by the
// pixels. Tables write their rows with tokens in place of images, and With swaps in the handles
// just before the call, so one row can serve several images. The expected picture mostly comes
// from calling the surface operation directly on an equal target.
class BlitNatives : public testsupport::NativeCall {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        NativeCall::SetUp();
        // Points at a member, so TearDown has to clear it before this object goes away.
        gTrigTables = &trig_;
    }
    void TearDown() override {
        gTrigTables = nullptr;
        NativeCall::TearDown();
    }
    // Makes a 32-bit image filled with one colour, opaque black unless told otherwise. The check
    // is an EXPECT because the fatal ASSERT form cannot be used in a function that returns a
    // value.
    std::unique_ptr<ImageSurface> Blank(int32_t w, int32_t h, uint32_t fill = 0xFF000000u) {
        auto image = std::make_unique<ImageSurface>();
        EXPECT_EQ(image->Create(w, h, 32, 0), 0);
        image->FillArgb(0, 0, w, h, fill);
        return image;
    }
    static int32_t H(ImageBase* image) { return ScriptHandles().HandleOf<ImageBase>(image); }
    // Takes the slots by value, so the table row keeps its tokens and can be filled in again for
    // the next object. Each occurrence of a token is replaced, which lets one source fill several
    // image slots.
    static std::vector<int32_t> With(std::vector<int32_t> slots, int32_t dst, int32_t src) {
        for (int32_t& s : slots) s = s == D ? dst : s == S ? src : s;
        return slots;
    }
    // Walks the size of the first image and reads the second at the same places, so both must have
    // equal dimensions.
    static bool Same(const ImageSurface* a, const ImageSurface* b) {
        for (int y = 0; y < a->GetHeight(); ++y)
            for (int x = 0; x < a->GetWidth(); ++x)
                if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
        return true;
    }

    TrigTables trig_;
};

// Each native is called with an unusable handle first as its destination and then as its source,
// the other image being valid, so that a refusal can be put down to that one handle.
TEST_F(BlitNatives, AMissingImageAnswersMinusOneAndDrawsNothing) {
    struct Row {
        uint32_t number;
        std::vector<int32_t> slots;
        int32_t none;
    };
    // Slot groups are closed early with kNone and the other values are plausible, which leaves the
    // image as the only reason to refuse. Natives 397 to 399 answer 0 here instead of -1, because
    // they report success as 1.
    const Row rows[] = {
        {333, {D, S, 0, 0, kNone}, -1},
        {334, {D, S, kNone}, -1},
        {335, {D, S, 0, 0, 0, kNone}, -1},
        {336, {D, S, 0, kNone}, -1},
        {337, {D, S, 0, 0, kNone}, -1},
        {338, {D, S, kNone}, -1},
        {339, {D, S, 0, 0, 0, kNone}, -1},
        {340, {D, S, 0, kNone}, -1},
        {341, {D, S, 0, 0, kNone}, -1},
        {342, {D, S, kNone}, -1},
        {343, {D, S, 0, 0, 0, kNone}, -1},
        {344, {D, S, 0, kNone}, -1},
        {345, {D, S, 0, 0, kNone}, -1},
        {346, {D, S, kNone}, -1},
        {347, {D, S, 0, 0, kNone}, -1},
        {348, {D, S, kNone}, -1},
        {349, {D, S, 0, 0, kNone}, -1},
        {350, {D, S, kNone}, -1},
        {356, {0, D, S, 128, 1, 2, 3, 0, 0, kNone}, -1},
        {357, {D, S, 128, 0, 0, kNone}, -1},
        {358, {D, S, 128, kNone}, -1},
        {359, {D, S, 1, 1, 1, 1, 1, 1, 0, 0, kNone}, -1},
        {360, {D, S, 1, 1, 1, 1, 1, 1, kNone}, -1},
        {361, {0, D, S, 0, 0, kNone}, -1},
        {362, {0, D, S, kNone}, -1},
        {363, {D, S, 128, 0, 0, kNone}, -1},
        {364, {D, S, 128, 0, 0, kNone}, -1},
        {365, {0, D, S, 128, 0, 0, kNone}, -1},
        {366, {0, D, S, 128, kNone}, -1},
        {367, {D, S, 128, 0, 0, kNone}, -1},
        {368, {D, S, 128, kNone}, -1},
        {369, {D, S, 0, 128, 256, 1, 0, 0, kNone}, -1},
        {370, {D, S, 0, 128, 256, 1, 0, 0, kNone}, -1},
        {371, {D, S, 2, 128, 0, 0, kNone}, -1},
        {372, {D, S, 2, 128, 0, 0, kNone}, -1},
        {373, {D, S, kNone}, -1},
        {374, {D, S, 0, 0, 4, 0, 0, 4, 4, 4, kNone}, -1},
        {375, {D, S, 0, 0, 4, 0, 0, 4, 4, 4, kNone}, -1},
        {376, {D, S, 0, 0, 0, 0, 65536, kNone}, -1},
        {377, {D, S, 0, 0, 0, 0, 65536, 128, kNone}, -1},
        {390, {D, S, 0, 128, 0, 0, 0, kNone}, -1},
        {391, {D, S, 0, 0, 255, 0, kNone}, -1},
        {392, {D, S, 1, 0, 0, 1, 0, 0, 0, 0, 255, 0, 0, 0, kNone}, -1},
        {393, {D, S, 1, 0, 0, 1, 0, 0, 0, 0, 255, 0, 0, 0, kNone}, -1},
        {394, {D, 1, 1, 0, kNone}, -1},
        {395, {D, kNone}, -1},
        {396, {D, kNone}, -1},
        {397, {D, 0}, 0},
        {398, {D, 0}, 0},
        {399, {D, 0}, 0},
        {400, {D, S, S, 128, 0, kNone}, -1},
        {401, {D, S, S, S, 128, 0, 0, kNone}, -1},
    };
    auto dst = Blank(4, 4, 0xFF123456u);
    auto src = Blank(4, 4, 0xFFFFFFFFu);
    auto gone = std::make_unique<ImageSurface>();
    // Taken while the image is alive; destroying the image on the next line is what makes the
    // handle stale.
    const int32_t stale = H(gone.get());
    gone.reset();
    DisplayFont font;
    Sprite sprite;
    // Five kinds of unusable handle: none, one whose image is gone, two live objects that are not
    // images, and a number that was never handed out.
    const int32_t none[] = {0, stale, ScriptHandles().HandleOf<DisplayFont>(&font),
                            ScriptHandles().HandleOf<Drawable>(&sprite), 0x4ABCDEF0};
    for (const Row& row : rows) {
        for (int32_t object : none) {
            EXPECT_EQ(Call(row.number, With(row.slots, object, H(src.get()))), row.none)
                << row.number << " destination " << object;
            // Rows that name no source, such as 394 to 399, are tried with a bad destination only.
            if (std::find(row.slots.begin(), row.slots.end(), S) != row.slots.end()) {
                EXPECT_EQ(Call(row.number, With(row.slots, H(dst.get()), object)), row.none)
                    << row.number << " source " << object;
            }
            // A missing image is an ordinary answer to the script and must not raise a fault.
            EXPECT_FALSE(faulted);
        }
    }
    // The destination was valid in each of the source calls, so two opposite corners still in the
    // fill colour show that those calls painted nothing there.
    EXPECT_EQ(PixelAt(dst.get(), 0, 0), 0xFF123456u);
    EXPECT_EQ(PixelAt(dst.get(), 3, 3), 0xFF123456u);
}

// Each row pairs a native call with the surface call it should amount to, run on two equal blank
// targets. The slots behind an escape hold values that would change the call if they were read.
TEST_F(BlitNatives, EscapesPassWhatTheyStandFor) {
    auto src = MakeCoordinateImage(4, 4);
    const Rect part{1, 1, 3, 3};
    const Rect clip{0, 0, 5, 5};
    // The corners run top left, top right, bottom left, bottom right, in the order of the slots 1,
    // 1, 6, 0, 0, 7, 7, 7 of the 374 rows.
    const Point quad[4] = {{1, 1}, {6, 0}, {0, 7}, {7, 7}};
    using Direct = std::function<int(ImageSurface&, ImageSurface*)>;
    struct Row {
        const char* name;
        uint32_t number;
        std::vector<int32_t> slots;
        Direct direct;
    };
    const Row rows[] = {
        {"333 x 0xFFFF: (0, 0) and the whole source, later slots unread",
         333,
         {D, S, kNone, 5, 1, 1, 2, 2},
         [](ImageSurface& d, ImageSurface* s) { return d.Blt(s, 0, 0, nullptr, 0); }},
        {"333 rect 0xFFFF: the whole source at the position",
         333,
         {D, S, 3, 2, kNone, 1, 1, 1},
         [](ImageSurface& d, ImageSurface* s) { return d.Blt(s, 3, 2, nullptr, 0); }},
        {"333 all given",
         333,
         {D, S, 3, 2, 1, 1, 3, 3},
         [&](ImageSurface& d, ImageSurface* s) { return d.Blt(s, 3, 2, &part, 0); }},
        {"334 w 0xFFFF: no size, (0, 0), the whole source",
         334,
         {D, S, kNone, 2, 5, 5, 1, 1, 3, 3},
         [](ImageSurface& d, ImageSurface* s) { return d.BltStretch(s, nullptr, 0, 0, nullptr, 0); }},
        {"334 size with rect 0xFFFF",
         334,
         {D, S, 6, 3, 1, 2, kNone, 9, 9, 9},
         [](ImageSurface& d, ImageSurface* s) {
             const Size size{6, 3};
             return d.BltStretch(s, &size, 1, 2, nullptr, 0);
         }},
        {"334 size, position 0xFFFF is a position",
         334,
         {D, S, 6, 3, kNone, 1, 1, 1, 3, 3},
         [&](ImageSurface& d, ImageSurface* s) {
             const Size size{6, 3};
             // Native 334 looks for the escape in the width and in the rect but not in the
             // position, so 0xFFFF goes through as x = 65535, far right of the 8 by 8 target. Read
             // as an escape it would draw the source at the left edge instead.
             return d.BltStretch(s, &size, kNone, 1, &part, 0);
         }},
        {"374 rect 0xFFFF: neither rect nor clip",
         374,
         {D, S, 1, 1, 6, 0, 0, 7, 7, 7, kNone, 0, 0, 1, 1, 1, 1, 1},
         [&](ImageSurface& d, ImageSurface* s) { return d.BltToQuad(s, quad, nullptr, nullptr); }},
        {"374 clip 0xFFFF: the rect without a clip",
         374,
         {D, S, 1, 1, 6, 0, 0, 7, 7, 7, 1, 1, 3, 3, kNone, 0, 1, 1},
         [&](ImageSurface& d, ImageSurface* s) { return d.BltToQuad(s, quad, &part, nullptr); }},
        {"374 rect and clip",
         374,
         {D, S, 1, 1, 6, 0, 0, 7, 7, 7, 1, 1, 3, 3, 0, 0, 5, 5},
         [&](ImageSurface& d, ImageSurface* s) { return d.BltToQuad(s, quad, &part, &clip); }},
        {"375 rect and clip",
         375,
         {D, S, 0, 0, 3, 0, 0, 3, 3, 3, 1, 1, 7, 7, 0, 0, 5, 5},
         [&](ImageSurface& d, ImageSurface* s) {
             // These are the slots 0, 0, 3, 0, 0, 3, 3, 3. Native 375 uses the four points as
             // corners in the source, and the rect 1, 1, 7, 7 is where the result goes.
             const Point corners[4] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
             const Rect to{1, 1, 7, 7};
             return d.BltFromQuad(s, corners, &to, &clip);
         }},
        {"377 rect 0xFFFF: neither rect nor clip",
         377,
         {D, S, 4, 4, 4, 64, 98304, 200, kNone, 9, 9, 9, 9, 9, 9, 9},
         [](ImageSurface& d, ImageSurface* s) {
             return d.BltRotateAlpha(s, 4, 4, 4, 64, 98304, 200, nullptr, nullptr);
         }},
    };
    for (const Row& row : rows) {
        // A fresh pair for each row, so nothing drawn by an earlier row can hide a difference. The
        // answers are compared as well, since a call that is refused on both sides leaves equal
        // pictures.
        auto byNative = Blank(8, 8);
        auto byHand = Blank(8, 8);
        const int32_t result = Call(row.number, With(row.slots, H(byNative.get()), H(src.get())));
        EXPECT_FALSE(faulted) << row.name;
        EXPECT_EQ(result, row.direct(*byHand, src.get())) << row.name;
        EXPECT_TRUE(Same(byNative.get(), byHand.get())) << row.name;
    }
}

// Each native against its operation called with the slots' meaning: a slot
// read from the wrong place or a byte not cut shows as other pixels.
TEST_F(BlitNatives, EachBlitPassesItsSlotsInOrder) {
    auto src = MakeCoordinateImage(6, 5);
    // Gives each source pixel an alpha of its own: y * 9 reaches at most 36 and stays below the
    // step of 40 for x, and the largest value, 5 * 40 + 4 * 9 = 236, still fits in a byte. A
    // source rect that is off by one pixel therefore shows in the alpha blits too.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            src->SetPixel(x, y, (PixelAt(src.get(), x, y) & 0xFFFFFF) | uint32_t(x * 40 + y * 9) << 24);
    auto plane = std::make_unique<ImageSurface>();
    ASSERT_EQ(plane->Create(6, 5, 8, 0), 0);
    uint32_t grey[256];
    // A grey ramp: index i stands for a colour with i in each channel, so the index and the
    // brightness agree.
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
    plane->SetPalette(grey, 256, 0);
    // The same idea for the 8-bit plane: x * 45 + y * 7 differs for each pixel and ends at 5 * 45
    // + 4 * 7 = 253, inside the palette.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) plane->SetPixel(x, y, uint32_t(x * 45 + y * 7));
    // A token of its own, because some natives take a 32-bit source and an 8-bit image in one
    // call, as 369 and 370 do with S and P.
    constexpr int32_t P = -103;  // the 8-bit plane
    // Left, top, right and bottom, so the part is 3 by 2 pixels; the slots 1, 1, 4, 3 in the rows
    // name the same rect.
    const Rect r{1, 1, 4, 3};
    // Width and height differ, so a native that swapped the two slots would draw another shape.
    const Size z{7, 5};
    using Op = std::function<int(ImageSurface&, ImageSurface*, ImageSurface*)>;
    struct Row {
        uint32_t number;
        std::vector<int32_t> slots;
        Op direct;
    };
    // Neighbouring slots mostly hold different values so that a swap shows. Values above 0xFF in
    // byte slots check the cut: in the 356 row 0x1C0 arrives as 0xC0 and 0x110 as 0x10, and 0x100
    // in the 335 row becomes 0. The 300 in the 369 row must arrive whole. For 359 and 360 three
    // slots are packed into one colour: 10, 20, 30 become 0x0A141E, and 200, 150, 0x164 become
    // 0xC89664.
    const Row rows[] = {
        {333, {D, S, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.Blt(s, 2, 1, &r, 0); }},
        {334, {D, S, 7, 5, 1, 2, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltStretch(s, &z, 1, 2, &r, 0); }},
        {335, {D, S, 0x100, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltMirror(s, 0, 2, 1, &r); }},
        {335, {D, S, 2, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltMirror(s, 2, 2, 1, &r); }},
        {336, {D, S, 1, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltMirrorStretch(s, 1, &z, 1, 2, &r); }},
        {337, {D, S, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltAlpha(s, 2, 1, &r, 0); }},
        {338, {D, S, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltAlphaStretch(s, &z, 1, 2, &r, 0); }},
        {339, {D, S, 0, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltAlphaMirror(s, 0, 2, 1, &r); }},
        {340, {D, S, 2, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltAlphaMirrorStretch(s, 2, &z, 1, 2, &r); }},
        {341, {D, P, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto*, auto* p) { return d.BltAlphaChannel(p, 2, 1, &r, 0); }},
        {342, {D, P, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto*, auto* p) { return d.BltAlphaChannelStretch(p, &z, 1, 2, &r, 0); }},
        {343, {D, P, 0, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto*, auto* p) { return d.BltAlphaChannelMirror(p, 0, 2, 1, &r); }},
        {344, {D, P, 1, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto*, auto* p) { return d.BltAlphaChannelMirrorStretch(p, 1, &z, 1, 2, &r); }},
        {345, {D, S, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltRgbOnly(s, 2, 1, &r); }},
        {346, {D, S, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltRgbOnlyStretch(s, &z, 1, 2, &r); }},
        {347, {D, S, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltAlphaOnly(s, 2, 1, &r); }},
        {348, {D, S, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltAlphaOnlyStretch(s, &z, 1, 2, &r); }},
        {349, {D, S, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltFromItem(s, 2, 1, &r); }},
        {350, {D, S, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.StretchBltFromItem(s, &z, 1, 2, &r); }},
        {356, {0x101, D, P, 0x1C0, 0x110, 0x120, 0x130, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto*, auto* p) { return d.BltColorMask(1, p, 0xC0, 0x10, 0x20, 0x30, 2, 1, &r); }},
        {357, {D, S, 0x1A0, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltOpacity(s, 0xA0, 2, 1, &r); }},
        {358, {D, S, 0xA0, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltOpacityStretch(s, 0xA0, &z, 1, 2, &r); }},
        {359, {D, S, 10, 20, 30, 200, 150, 100, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltWeighted(s, 0x0A141E, 0xC89664, 2, 1, &r); }},
        {360, {D, S, 10, 20, 30, 200, 150, 0x164, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltWeightedStretch(s, 0x0A141E, 0xC89664, &z, 1, 2, &r); }},
        {361, {2, D, S, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltOp(2, s, 2, 1, &r); }},
        {362, {0x101, D, S, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltOpStretch(1, s, &z, 1, 2, &r); }},
        {363, {D, S, 0xA0, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltAddOpacity(s, 0xA0, 2, 1, &r); }},
        {364, {D, S, 0xA0, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltSubOpacity(s, 0xA0, 2, 1, &r); }},
        {365, {1, D, S, 0xA0, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltAlphaOpacity(1, s, 0xA0, 2, 1, &r); }},
        {366, {2, D, S, 0xA0, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltAlphaOpacityStretch(2, s, 0xA0, &z, 1, 2, &r); }},
        {367, {D, S, 0xA0, 2, 1, 1, 1, 4, 3}, [&](auto& d, auto* s, auto*) { return d.BltAlphaOver(s, 0xA0, 2, 1, &r); }},
        {368, {D, S, 0xA0, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltAlphaOverStretch(s, 0xA0, &z, 1, 2, &r); }},
        {369, {D, S, P, 0x1C0, 300, 40, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto* p) { return d.BltRuleAlpha(s, p, 0xC0, 300, 40, 2, 1, &r); }},
        {370, {D, S, P, 0xC0, 200, 40, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto* p) { return d.BltRule(s, p, 0xC0, 200, 40, 2, 1, &r); }},
        {371, {D, S, 0x103, 0xC0, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltHBlur(s, 3, 0xC0, 2, 1, &r); }},
        {372, {D, S, 2, 0xC0, 2, 1, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltHBlurAlpha(s, 2, 0xC0, 2, 1, &r); }},
        {373, {D, S, 7, 5, 1, 2, 1, 1, 4, 3},
         [&](auto& d, auto* s, auto*) { return d.BltStretchSmooth(s, &z, 1, 2, &r); }},
        {376, {D, S, 0x104, 5, 4, 40, 80000, 1, 1, 4, 3, 0, 0, 9, 9},
         [&](auto& d, auto* s, auto*) {
             // Ends one short of the 10 by 10 target, so the last column and row must stay
             // untouched.
             const Rect clip{0, 0, 9, 9};
             // The 0x104 in the third slot is cut to 4, then come the position 5, 4, the angle 40
             // and the scale 80000, which is too large for sixteen bits and so must be passed
             // whole.
             return d.BltRotate(s, 4, 5, 4, 40, 80000, &r, &clip);
         }},
        {377, {D, S, 2, 5, 4, 40, 80000, 0x1C0, 1, 1, 4, 3, 0, 0, 9, 9},
         [&](auto& d, auto* s, auto*) {
             const Rect clip{0, 0, 9, 9};
             // The opacity slot 0x1C0 sits between the scale and the rect and arrives as 0xC0.
             return d.BltRotateAlpha(s, 2, 5, 4, 40, 80000, 0xC0, &r, &clip);
         }},
    };
    // Builds an identical target on each call. It is a DIB section because the item blits draw
    // through a DC, and its colours change from pixel to pixel at an alpha of about one half, so
    // that a blend with the wrong pixel or weight gives a different result.
    auto make = [&] {
        auto d = std::make_unique<ImageSurface>();
        EXPECT_EQ(d->Create(10, 10, 32, ImageSurface::kDibSection), 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) d->SetPixel(x, y, 0x80000000u | uint32_t(x * 0x1F0D03 + y * 0x030B17));
        return d;
    };
    for (const Row& row : rows) {
        auto byNative = make();
        auto byHand = make();
        std::vector<int32_t> slots = With(row.slots, H(byNative.get()), H(src.get()));
        // With knows only D and S, so the plane token is replaced in a second pass.
        for (int32_t& v : slots) v = v == P ? H(plane.get()) : v;
        const int32_t result = Call(row.number, slots);
        EXPECT_FALSE(faulted) << row.number;
        EXPECT_EQ(result, row.direct(*byHand, src.get(), plane.get())) << row.number;
        EXPECT_TRUE(Same(byNative.get(), byHand.get())) << row.number;
        // Two equal pictures prove nothing if neither call drew, so a call that reports 0 must
        // also have changed its target.
        EXPECT_FALSE(Same(byNative.get(), make().get()) && result == 0) << row.number << " drew nothing";
    }
}

// A scale of 65536 is one to one and the third slot is 0, so the pivot is the top left corner. The
// 3 by 2 source set at (2, 3) covers x 2 to 4 and y 3 to 4; the target pixel (4, 4), for example,
// shows source pixel (2, 1).
TEST_F(BlitNatives, RotateAtUnitScaleAndNoAngleCopiesAtThePivot) {
    auto src = MakeCoordinateImage(3, 2);
    auto dst = Blank(8, 8);
    EXPECT_EQ(Call(376, {H(dst.get()), H(src.get()), 0, 2, 3, 0, 65536, kNone}), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(PixelAt(dst.get(), x, y), inside ? CoordinatePixel(x - 2, y - 3) : 0xFF000000u) << x << "," << y;
        }
}

TEST_F(BlitNatives, ItemAndRuleBlitsResolveTheHandlesTheyPassOn) {
    auto src = MakeCoordinateImage(4, 4);
    auto dst = Blank(4, 4);
    // Creating the surface again replaces the bitmap that Blank made, so the black fill has to be
    // repeated before the checks below can rely on it.
    ASSERT_EQ(dst->Create(4, 4, 32, ImageSurface::kDibSection), 0);  // the item blits draw through a DC
    dst->FillArgb(0, 0, 4, 4, 0xFF000000u);
    // A stale item handle no longer reaches its image.
    auto gone = MakeCoordinateImage(4, 4);
    // The handle is taken before the image is destroyed and serves twice: as an item here and as a
    // rule further down.
    const int32_t stale = H(gone.get());
    gone.reset();
    EXPECT_EQ(Call(349, {H(dst.get()), stale, 0, 0, kNone}), -1);
    EXPECT_EQ(Call(350, {H(dst.get()), 0x4ABCDEF0, kNone}), -1);
    // Neither refused call may have touched the target.
    EXPECT_EQ(PixelAt(dst.get(), 1, 1), 0xFF000000u);
    EXPECT_EQ(Call(349, {H(dst.get()), H(src.get()), 1, 0, kNone}), 0);
    EXPECT_EQ(PixelAt(dst.get(), 1, 0), CoordinatePixel(0, 0));
    // The 4 by 4 source is stretched to 8 by 8 at the origin and only its first quarter fits. Each
    // source pixel covers two by two target pixels, so (3, 3) shows source pixel (1, 1).
    EXPECT_EQ(Call(350, {H(dst.get()), H(src.get()), 8, 8, 0, 0, kNone}), 0);
    EXPECT_EQ(PixelAt(dst.get(), 3, 3), CoordinatePixel(1, 1));

    // The rule: 0 is none for the alpha form; anything else must be a live image.
    auto rule = std::make_unique<ImageSurface>();
    ASSERT_EQ(rule->Create(4, 4, 8, 0), 0);
    const int32_t ruleHandle = H(rule.get());
    // A rule handle that is nonzero but dead or unknown is refused with -1 by both natives and is
    // not treated as no rule.
    for (uint32_t number : {369u, 370u}) {
        EXPECT_EQ(Call(number, {H(dst.get()), H(src.get()), stale, 255, 256, 1, 0, 0, kNone}), -1) << number;
        EXPECT_EQ(Call(number, {H(dst.get()), H(src.get()), 0x4ABCDEF0, 255, 256, 1, 0, 0, kNone}), -1) << number;
        // Only the answers are compared here; the direct call draws on the same target, so its
        // pixels could not be told from the native's.
        EXPECT_EQ(Call(number, {H(dst.get()), H(src.get()), ruleHandle, 255, 256, 1, 0, 0, kNone}),
                  number == 369 ? dst->BltRuleAlpha(src.get(), rule.get(), 255, 256, 1, 0, 0, nullptr)
                                : dst->BltRule(src.get(), rule.get(), 255, 256, 1, 0, 0, nullptr))
            << number;
    }
    // A rule slot of 0 reaches the alpha form as a null rule, and the native passes on whatever
    // that operation answers.
    EXPECT_EQ(Call(369, {H(dst.get()), H(src.get()), 0, 255, 256, 1, 0, 0, kNone}),
              dst->BltRuleAlpha(src.get(), nullptr, 255, 256, 1, 0, 0, nullptr));
    EXPECT_EQ(Call(370, {H(dst.get()), H(src.get()), 0, 255, 256, 1, 0, 0, kNone}), 2);  // the rule blit needs one
}

// A stand-in for the pixel-operation library, installed for the scope: each
// routine records what reaches it (a null rect or size as one -1) and answers done.
class RecordingLibrary {
public:
    // Keeps the library pointer and the whole hook table for the destructor, then starts from an
    // empty table, so that no routine installed earlier can run while the recorder is in place.
    RecordingLibrary() : savedLibrary_(gTvpglLibrary), savedHooks_(gTvpglHooks) {
        gTvpglHooks = TvpglHooks{};
        // Points at a member of this object, which is why the table must not outlive it.
        gTvpglHooks.lastRect = &changed_;
        // The hook gets the rect before its last word, and the record keeps the order of the
        // hook's parameters, not that of the script slots.
        gTvpglHooks.op5 = [](ImageSurface*, int a, int opacity, const Rect* p, TvpglWord c) {
            Record({a, opacity}, p, {int32_t(c)});
            return true;
        };
        gTvpglHooks.op7 = [](ImageSurface*, int a, const Rect* p) {
            Record({a}, p, {});
            return true;
        };
        gTvpglHooks.blend = [](ImageSurface*, const ImageBase*, int32_t x, int32_t y, const Rect* rect, int type,
                               int opacity, TvpglWord extra) {
            Record({x, y}, rect, {type, opacity, int32_t(extra)});
            return 0;
        };
        gTvpglHooks.stretch = [](ImageSurface*, const ImageBase*, const Size* size, int32_t x, int32_t y,
                                 const Rect* rect, int type, int filter, int opacity, TvpglWord extra) {
            // The optional size comes first and has its own -1 when it is null, so this routine
            // starts the record itself and goes on with Append, since Record would clear it.
            calls = size ? std::vector<int32_t>{size->width, size->height} : std::vector<int32_t>{-1};
            Append({x, y}, rect, {type, filter, opacity, int32_t(extra)});
            return 0;
        };
        // Both hooks share one recorder, so a record does not tell which of the two was reached.
        gTvpglHooks.map = &Matrix;
        gTvpglHooks.affine = &Matrix;
        gTvpglHooks.blur = [](ImageSurface*, int a, int b, const Rect* p, TvpglWord c) {
            Record({a, b}, p, {int32_t(c)});
            return true;
        };
        // The number 14 at the front is written by the recorder itself. The flip and the mirror
        // get the same arguments, so without 14 and 16 their records could not be told apart. The
        // 21 to 24 in the routines below do the same work.
        gTvpglHooks.flip32 = [](ImageSurface*, const Rect* p) {
            Record({14}, p, {});
            return true;
        };
        gTvpglHooks.mirror32 = [](ImageSurface*, const Rect* p) {
            Record({16}, p, {});
            return true;
        };
        gTvpglHooks.op21 = [](ImageSurface*) {
            calls = {21};
            return true;
        };
        gTvpglHooks.op22 = [](ImageSurface*) {
            calls = {22};
            return true;
        };
        gTvpglHooks.op23 = [](ImageSurface*, TvpglWord a) {
            calls = {23, int32_t(a)};
            return true;
        };
        gTvpglHooks.op24 = [](ImageSurface*, TvpglWord a) {
            calls = {24, int32_t(a)};
            return true;
        };
        // No rect is passed here: position, size and the two source positions arrive as single
        // numbers, and a left-out pair shows as zeros instead of a -1.
        gTvpglHooks.mix = [](ImageSurface*, const ImageBase*, const ImageBase*, int opacity, TvpglWord reserved,
                             int32_t x, int32_t y, int32_t w, int32_t h, int32_t fx, int32_t fy, int32_t tx,
                             int32_t ty) {
            calls = {opacity, int32_t(reserved), x, y, w, h, fx, fy, tx, ty};
            return 0;
        };
        gTvpglHooks.rule = [](ImageSurface*, const ImageBase*, const ImageBase*, const ImageBase*, int threshold,
                              int soft, TvpglWord reserved, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fx,
                              int32_t fy, int32_t tx, int32_t ty, int32_t rx, int32_t ry) {
            calls = {threshold, soft, int32_t(reserved), x, y, w, h, fx, fy, tx, ty, rx, ry};
            return 0;
        };
        // Only tested against null by the surface operations.
        gTvpglLibrary = reinterpret_cast<TvpglLibrary*>(&changed_);
    }
    // Runs before the members are destroyed, so the hooks no longer point at changed_ by the time
    // it goes.
    ~RecordingLibrary() {
        gTvpglLibrary = savedLibrary_;
        gTvpglHooks = savedHooks_;
    }
    // Copying is ruled out because each copy would put the saved globals back when it dies,
    // possibly in the middle of a recording.
    RecordingLibrary(const RecordingLibrary&) = delete;
    RecordingLibrary& operator=(const RecordingLibrary&) = delete;

    // Static because the hooks are plain function pointers: their lambdas capture nothing and
    // cannot reach an instance. The list outlives each recorder, so a test empties it before each
    // call.
    static inline std::vector<int32_t> calls;

private:
    // Adds to the record without clearing it. A rect gives four numbers and a null rect a single
    // -1, so the two have different lengths and cannot be confused: opcode 7 on a whole image
    // reads 7, -1.
    static void Append(std::vector<int32_t> before, const Rect* rect, std::vector<int32_t> after) {
        calls.insert(calls.end(), before.begin(), before.end());
        if (rect) {
            calls.insert(calls.end(), {rect->left, rect->top, rect->right, rect->bottom});
        } else {
            calls.push_back(-1);
        }
        calls.insert(calls.end(), after.begin(), after.end());
    }
    // Starts a new record, so only the last hook reached by a native is kept when this is used.
    static void Record(std::vector<int32_t> before, const Rect* rect, std::vector<int32_t> after) {
        calls.clear();
        Append(std::move(before), rect, std::move(after));
    }
    // Writes the six matrix values, the rect, the settings and finally the clearing rect, each
    // rect in the form Append gives it.
    static int Matrix(ImageSurface*, const ImageBase*, const double* m, const Rect* rect, int type, int filter,
                      int opacity, int clear, uint32_t clearColour, TvpglWord reserved, const Rect* clearRect) {
        calls.clear();
        // Cutting the doubles to integers loses nothing here, because the rows pass whole numbers
        // only.
        for (int i = 0; i < 6; ++i) calls.push_back(static_cast<int32_t>(m[i]));
        Append({}, rect, {type, filter, opacity, clear, int32_t(clearColour), int32_t(reserved)});
        Append({}, clearRect, {});
        return 0;
    }

    TvpglLibrary* savedLibrary_;
    TvpglHooks savedHooks_;
    Rect changed_;
};

// The operations are replaced by recorders, so what counts is the list of arguments that reaches
// them and not any pixels.
TEST_F(BlitNatives, PixelLibraryNativesPassTheirSlotsInOrder) {
    auto dst = Blank(4, 4);
    auto src = Blank(4, 4);
    RecordingLibrary library;
    const int32_t d = H(dst.get()), s = H(src.get());
    struct Row {
        const char* name;
        uint32_t number;
        std::vector<int32_t> slots;
        // What the hook must receive, in the order in which its recorder writes it down, with -1
        // for a null rect or size.
        std::vector<int32_t> passed;
    };
    // The slots are often in another order than the hook's parameters. In the 355 row the slots 5,
    // 0x180, 9 and a rect arrive as 5, 0x80, the rect and then 9. Flags arrive as 0 or 1: the 5 in
    // the 391 row, the 7 in the 394 row and the 9 in the 392 and 393 rows all become 1. In the 392
    // row without a rect the clip is dropped too, although its slots hold 1, 1, 2, 2. Native 397
    // picks its routine by the low byte, so 0x100 counts as 0.
    const Row rows[] = {
        {"325", 325, {d, 0x107, 1, 2, 3, 4}, {7, 1, 2, 3, 4}},
        {"325 whole image", 325, {d, 7, kNone, 9, 9, 9}, {7, -1}},
        {"355", 355, {d, 5, 0x180, 9, 1, 2, 3, 4}, {5, 0x80, 1, 2, 3, 4, 9}},
        {"390", 390, {d, s, 3, 0x1C0, 6, 1, 2, 0, 0, 2, 2}, {1, 2, 0, 0, 2, 2, 3, 0xC0, 6}},
        {"390 x 0xFFFF", 390, {d, s, 3, 0xC0, 6, kNone, 2, 0, 0, 2, 2}, {0, 0, -1, 3, 0xC0, 6}},
        {"391", 391, {d, s, 1, 2, 0x1FF, 5, 8, 6, 1, 2, 0, 0, 2, 2}, {8, 6, 1, 2, 0, 0, 2, 2, 1, 2, 0xFF, 1}},
        {"391 pair 0xFFFF", 391, {d, s, 1, 2, 0xFF, 0, kNone, 6, 1, 2, 0, 0, 2, 2}, {-1, 0, 0, -1, 1, 2, 0xFF, 0}},
        {"392", 392, {d, s, 1, 2, 3, 4, 5, 6, 7, 8, 0x1C0, 9, 0, 11, 0, 0, 3, 3, 1, 1, 2, 2}, {1, 2,  3, 4, 5, 6,    0,
                                                                                               0, 3,  3, 7, 8, 0xC0, 1,
                                                                                               0, 11, 1, 1, 2, 2}},
        {"393 clip 0xFFFF",
         393,
         {d, s, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0, 0, 9, 11, 0, 0, 3, 3, kNone},
         {1, 2, 3, 4, 5, 6, 0, 0, 3, 3, 7, 8, 0xC0, 0, 1, 11, -1}},
        {"392 rect 0xFFFF",
         392,
         {d, s, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0, 0, 0, 11, kNone, 0, 3, 3, 1, 1, 2, 2},
         {1, 2, 3, 4, 5, 6, -1, 7, 8, 0xC0, 0, 0, 11, -1}},
        {"394", 394, {d, 5, 6, 7, 1, 2, 3, 4}, {5, 6, 1, 2, 3, 4, 1}},
        {"395", 395, {d, 1, 2, 3, 4}, {14, 1, 2, 3, 4}},
        {"396", 396, {d, kNone}, {16, -1}},
        {"397 flag 0", 397, {d, 0x100}, {21}},
        {"397 flag 1", 397, {d, 1}, {22}},
        {"398", 398, {d, 77}, {23, 77}},
        {"399", 399, {d, 78}, {24, 78}},
    };
    for (const Row& row : rows) {
        // Without this a native that reached no hook would be compared with the record of the row
        // before it.
        RecordingLibrary::calls.clear();
        const int32_t result = Call(row.number, row.slots);
        // Natives 397 to 399 pass on the hook's true as 1. The others answer 0 for success, even
        // where their hook returns true as well.
        EXPECT_EQ(result, row.number >= 397 && row.number <= 399 ? 1 : 0) << row.name;
        EXPECT_FALSE(faulted) << row.name;
        EXPECT_EQ(RecordingLibrary::calls, row.passed) << row.name;
    }
}

// Natives 400 and 401 take coordinate pairs at the end of their slots, four for the first and five
// for the second. From the first 0xFFFF on, the remaining coordinates are passed as 0 and the
// slots are not read.
TEST_F(BlitNatives, PointListsEndAtTheFirst0xFFFF) {
    auto dst = Blank(4, 4);
    auto from = Blank(4, 4);
    auto to = Blank(4, 4);
    auto rule = std::make_unique<ImageSurface>();
    // The rule has to be an 8-bit image; the last check passes a 32-bit one to see it refused.
    ASSERT_EQ(rule->Create(4, 4, 8, 0), 0);
    RecordingLibrary library;
    struct Row {
        const char* name;
        uint32_t number;
        std::vector<int32_t> slots;
        std::vector<int32_t> passed;
    };
    const int32_t d = H(dst.get()), f = H(from.get()), t = H(to.get()), r = H(rule.get());
    // The numbers before the pairs are cut to a byte: 0x180 arrives as 0x80 and 0x107 as 7 in the
    // first row, 0x140 as 0x40 and 0x102 as 2 in the five-pair row. An end right at the first pair
    // still makes a valid call, with zeros throughout the list.
    const Row rows[] = {
        {"four pairs", 400, {d, f, t, 0x180, 0x107, 1, 2, 3, 4, 5, 6, 7, 8}, {0x80, 7, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"ended after two", 400, {d, f, t, 128, 0, 1, 2, 3, 4, kNone, 9, 9, 9}, {128, 0, 1, 2, 3, 4, 0, 0, 0, 0}},
        {"ended at once", 400, {d, f, t, 128, 0, kNone}, {128, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"five pairs",
         401,
         {d, f, t, r, 0x140, 9, 0x102, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {0x40, 9, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"ended after three",
         401,
         {d, f, t, r, 64, 9, 0, 1, 2, 3, 4, 5, 6, kNone, 7},
         {64, 9, 0, 1, 2, 3, 4, 5, 6, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        RecordingLibrary::calls.clear();
        EXPECT_EQ(Call(row.number, row.slots), 0) << row.name;
        EXPECT_FALSE(faulted) << row.name;
        EXPECT_EQ(RecordingLibrary::calls, row.passed) << row.name;
    }
    // The destination itself is passed as the rule: its handle resolves, so the answer is 2 from
    // the operation and not the -1 of a missing image.
    EXPECT_EQ(Call(401, {d, f, t, d, 64, 9, 0, kNone}), 2);  // a 32-bit rule is refused by the operation
}

}  // namespace
}  // namespace pmk

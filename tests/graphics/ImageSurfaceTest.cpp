/*
 * Checks the surface classes and the pixel buffer from creation through palettes, clipping,
 * drawing, copying and resizing to destruction. Tests build their own objects with Create, which
 * must succeed before pixels, palettes or row tables can be used, so setup steps use ASSERT and
 * the checks that follow mostly use EXPECT. Create, Resize, SetPalette and SetColorKey report 0
 * for success and a non-zero code for refusal, while the fill, pixel and clip calls return true
 * when they took effect. The state shared between tests is the MMX flag with the blit table chosen
 * from it, and the fill test puts both back.
 */
#include "graphics/ImageSurface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CpuInfo.h"
#include "graphics/BlitTable.h"
#include "graphics/PixelBuffer.h"

namespace pmk {
namespace {

uint32_t Pixel(const ImageSurface& s, int x, int y) { return s.GetPixel(x, y); }

TEST(ImageSurface, CreateRefusesBadArgumentsAndOversizedImages) {
    struct Case {
        const char* label;
        int32_t w, h;
        int bpp;
        // 0 is success, 1 an unsupported depth, and 2 a size that cannot be created. Only the low
        // byte of the depth counts: 0x120 has low byte 0x20, which is 32, so it is accepted.
        int result;
    } cases[] = {
        {"ok 8-bit", 3, 2, 8, 0},
        {"ok 32-bit", 3, 2, 32, 0},
        {"24 bits", 3, 2, 24, 1},
        {"bpp low byte 32", 3, 2, 0x120, 0},
        {"zero width", 0, 2, 32, 2},
        {"negative height", 3, -1, 32, 2},
        // pitch * height wraps in 32 bits; refused as a creation failure.
        {"pitch times height past the cap", 65536, 65536, 32, 2},
        {"row past the cap", 0x7FFFFFFF, 1, 32, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageSurface s;
        // Starting from a valid 4x4 image shows that a refused Create also drops the old one: the
        // bits become null and the width 0 instead of keeping the earlier picture.
        ASSERT_EQ(s.Create(4, 4, 32, 0), 0);
        EXPECT_EQ(s.Create(c.w, c.h, c.bpp, 0), c.result);
        EXPECT_EQ(s.GetBits() != nullptr, c.result == 0);
        if (c.result != 0) {
            EXPECT_EQ(s.GetWidth(), 0);
        }
    }
    ImageSurface s;
    ASSERT_EQ(s.Create(3, 2, 32, 0), 0);
    // Rows are padded to a multiple of four bytes. Three 32-bit pixels take exactly 12, while
    // three 8-bit pixels take 3 and are rounded up to 4.
    EXPECT_EQ(s.GetPitch(), 12);
    ASSERT_EQ(s.Create(3, 2, 8, 0), 0);
    EXPECT_EQ(s.GetPitch(), 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.GetBits()) % 8, 0u);
    // The heap block is 7 bytes larger than the pixels, enough to move the first row up to an
    // 8-byte boundary wherever the allocation starts. The pixel pointer may therefore differ from
    // the start of the block.
    EXPECT_EQ(s.GetHeapBlockSize(), 4u * 2 + 7);
    EXPECT_EQ(s.GetRowPointer(1), s.GetBits() + 4);
    EXPECT_EQ(s.GetRowPointer(2), nullptr);
    EXPECT_EQ(s.GetRowPointer(-1), nullptr);
}

// The DC's colour table and the surface's palette are separate. The table holds a gray ramp from
// the start, but entries cannot be set until SetPalette has created the palette.
TEST(DibSurface, DcBackedEightBitStartsWithGrayTableAndNoPalette) {
    DibSurface s;
    ASSERT_EQ(s.Create(4, 4, 8, 1), 0);
    ASSERT_TRUE(s.HasDC());
    EXPECT_EQ(s.GetPalette(), nullptr);
    EXPECT_EQ(s.GetDibColorTable()[7], 0x070707u);
    EXPECT_FALSE(s.SetPaletteEntry(3, 0x123456, 1));
    ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
    EXPECT_TRUE(s.SetPaletteEntry(3, 0x123456, 1));
    EXPECT_EQ(s.GetDibColorTable()[3], 0x123456u);
    // With a last argument of 0 the call still succeeds, but the change stays in the palette and
    // the DC's table keeps gray for entry 4.
    EXPECT_TRUE(s.SetPaletteEntry(4, 0x654321, 0));
    EXPECT_EQ(s.GetDibColorTable()[4], 0x040404u);  // not pushed
}

TEST(DibSurface, DcDrawsThePixelsThroughTheTableAsPushed) {
    DibSurface indexed, out;
    ASSERT_EQ(indexed.Create(2, 1, 8, 1), 0);
    ASSERT_EQ(out.Create(2, 1, 32, 1), 0);
    ASSERT_NE(indexed.GetDC(), nullptr);
    indexed.GetRowPointer(0)[0] = 3;
    indexed.GetRowPointer(0)[1] = 4;
    ASSERT_EQ(indexed.SetPalette(nullptr, 256, 0), 0);
    indexed.SetPaletteEntry(3, 0x123456, 1);
    indexed.SetPaletteEntry(4, 0x654321, 0);
    // The blit reads colours from the DC's table, not from the palette, so index 3 arrives as the
    // pushed 0x123456 and index 4 still as gray.
    ASSERT_TRUE(platform::BitBlt(out.GetDC(), 0, 0, 2, 1, indexed.GetDC(), 0, 0, platform::SRCCOPY));
    EXPECT_EQ(out.GetPixel(0, 0), 0x123456u);
    EXPECT_EQ(out.GetPixel(1, 0), 0x040404u);  // the entry not pushed yet

    // Back into the 8-bit image: colours map to the nearest entry.
    ASSERT_TRUE(out.FillRect(0x10, 0xF0, 0x10, nullptr, nullptr));
    // Entry 9 becomes pure green, which lies only about 16 per channel from the fill colour
    // 0x10F010. Any gray is much further off in at least one channel, so the blit must choose 9.
    indexed.SetPaletteEntry(9, 0x00FF00, 1);
    ASSERT_TRUE(platform::BitBlt(indexed.GetDC(), 0, 0, 1, 1, out.GetDC(), 0, 0, platform::SRCCOPY));
    EXPECT_EQ(indexed.GetPixel(0, 0), 9u);
    DibSurface heap;
    ASSERT_EQ(heap.Create(2, 1, 32, 0), 0);
    EXPECT_EQ(heap.GetDC(), nullptr);
}

TEST(DibSurface, SetPaletteCopiesOnlyInsideTheTable) {
    uint32_t source[256];
    // The middle byte is zero and the high one 0xAA, so no source entry can equal the gray i *
    // 0x010101 that it would replace.
    for (uint32_t i = 0; i < 256; ++i) source[i] = 0x00AA0000 | i;
    struct Case {
        int32_t count, start;
        int result;
        // An empty range is written as 0 to -1. With count 10 and start 250 only entries 250 to
        // 255 fit, so six are copied and the call still succeeds; start 256 copies nothing and
        // also returns 0.
        int first, last;  // entries expected from the source
    } cases[] = {
        {10, 250, 0, 250, 255},
        {3, 0, 0, 0, 2},
        {10, -5, 1, 0, -1},  // a negative start would write before the palette
        {1, 256, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        DibSurface s;
        ASSERT_EQ(s.Create(2, 2, 8, 0), 0);
        ASSERT_EQ(s.SetPalette(nullptr, 0, 0), 0);  // gray ramp
        EXPECT_EQ(s.SetPalette(source, c.count, c.start), c.result);
        for (int i = 0; i < 256; ++i) {
            const bool copied = i >= c.first && i <= c.last;
            // The source is indexed by palette position, not from its own beginning: entry 250
            // must receive source[250], not source[0].
            EXPECT_EQ(s.GetPalette()[i], copied ? source[i] : static_cast<uint32_t>(i) * 0x010101u) << i;
        }
    }
    DibSurface deep;
    ASSERT_EQ(deep.Create(2, 2, 32, 0), 0);
    EXPECT_EQ(deep.SetPalette(source, 1, 0), 1);
}

TEST(ImageSurface, ClipRectIsCutToTheImage) {
    ImageSurface s;
    ASSERT_EQ(s.Create(640, 480, 32, 0), 0);
    const Rect outside{700, 10, 900, 20};
    EXPECT_TRUE(s.SetClipRect(&outside));
    // Only the right edge is cut, from 900 to 640, while left stays 700. The result is an empty
    // clip that is accepted and stored, and the Fill below returns false because nothing is
    // visible.
    EXPECT_EQ(*s.GetClipRectPtr(), (Rect{700, 10, 640, 20}));
    EXPECT_FALSE(s.Fill(1, 2, 3, nullptr));
    const Rect inverted{10, 10, 5, 20};
    EXPECT_FALSE(s.SetClipRect(&inverted));
    // A refused rectangle leaves the previous clip in place.
    EXPECT_EQ(*s.GetClipRectPtr(), (Rect{700, 10, 640, 20}));
    const Rect part{-5, 100, 50, 600};
    EXPECT_TRUE(s.SetClipRect(&part));
    EXPECT_EQ(*s.GetClipRectPtr(), (Rect{0, 100, 50, 480}));

    Rect r{60, 0, 70, 5};  // no horizontal overlap: top and bottom untouched
    EXPECT_FALSE(s.ClipToClipRect(&r));
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 5);
    Rect in{10, 0, 20, 200};
    EXPECT_TRUE(s.ClipToClipRect(&in));
    EXPECT_EQ(in, (Rect{10, 100, 20, 200}));
    EXPECT_TRUE(s.SetClipRect(nullptr));
    EXPECT_EQ(*s.GetClipRectPtr(), (Rect{0, 0, 640, 480}));
}

TEST(DibSurface, ResizeKeepsAHeapBlockThatFitsAndRecreatesDcPixels) {
    DibSurface heap;
    ASSERT_EQ(heap.Create(8, 8, 32, 0), 0);
    uint8_t* bits = heap.GetBits();
    // 16 bytes cover the first row at the new width of 4 pixels. Shrinking needs 64 of the 256
    // bytes, so the block stays and its bytes are not moved; pixel (3, 0) now reads bytes 12 to
    // 15.
    std::memset(bits, 0x5A, 16);
    EXPECT_EQ(heap.Resize(4, 4), 0);
    EXPECT_EQ(heap.GetBits(), bits);
    EXPECT_EQ(heap.GetPitch(), 16);
    EXPECT_EQ(heap.GetPixel(3, 0), 0x5A5A5A5Au);
    EXPECT_EQ(*heap.GetClipRectPtr(), (Rect{0, 0, 4, 4}));
    EXPECT_EQ(heap.Resize(16, 16), 0);
    EXPECT_EQ(heap.GetWidth(), 16);
    EXPECT_EQ(heap.Resize(0, 16), 1);

    DibSurface dc;
    ASSERT_EQ(dc.Create(8, 8, 8, 1), 0);
    ASSERT_EQ(dc.SetPalette(nullptr, 256, 0), 0);
    EXPECT_EQ(dc.Resize(4, 4), 0);
    EXPECT_TRUE(dc.HasDC());
    // Re-creating the DC-backed pixels discards the palette, so a caller has to set it again after
    // a resize.
    EXPECT_EQ(dc.GetPalette(), nullptr);
    DibSurface empty;
    EXPECT_EQ(empty.Resize(4, 4), 1);
}

TEST(ImageSurface, CreateCopyFollowsItsFlags) {
    ImageSurface src;
    ASSERT_EQ(src.Create(3, 3, 8, ImageSurface::kDibSection | ImageSurface::kDirtyList), 0);
    ASSERT_EQ(src.SetPalette(nullptr, 256, 0), 0);
    src.SetPixel(1, 1, 9);
    src.SetColorKey(5, 5, 5);
    src.SetOffsetX(-7);
    src.SetOffsetY(12);

    // With 3 the copy has a DC but no dirty list, although the source records into one. Pixels,
    // colour key, offsets and palette come across, and the copy starts out unmodified.
    ImageSurface copy3;
    ASSERT_EQ(copy3.CreateCopy(&src, 3), 0);
    EXPECT_TRUE(copy3.HasDC());
    EXPECT_EQ(copy3.GetOwnedDirtyList(), nullptr);
    EXPECT_EQ(copy3.GetPixel(1, 1), 9u);
    EXPECT_EQ(copy3.GetColorKey(), 5u);
    EXPECT_EQ(copy3.GetOffsetX(), -7);
    EXPECT_EQ(copy3.GetOffsetY(), 12);
    EXPECT_EQ(copy3.GetPalette()[200], 0xC8C8C8u);
    EXPECT_FALSE(copy3.IsModified());

    // With 2 the copy takes after the source: it has a DC and a dirty list of its own, which
    // starts empty.
    ImageSurface copy2;
    ASSERT_EQ(copy2.CreateCopy(&src, 2), 0);
    EXPECT_TRUE(copy2.HasDC());
    ASSERT_NE(copy2.GetOwnedDirtyList(), nullptr);
    EXPECT_EQ(copy2.GetOwnedDirtyList()->Count(), 0);
    EXPECT_FALSE(copy2.IsModified());

    // What counts is the source's active list. Once that is null, the same flag yields a copy
    // without a list.
    src.SetActiveDirtyList(nullptr);
    ImageSurface copy2b;
    ASSERT_EQ(copy2b.CreateCopy(&src, 2), 0);
    EXPECT_EQ(copy2b.GetOwnedDirtyList(), nullptr);

    ImageSurface empty, copy;
    EXPECT_EQ(copy.CreateCopy(&empty, 0), 1);
    EXPECT_EQ(copy.CreateCopy(nullptr, 0), 1);
}

TEST(ImageSurface, DrawingMarksDirtyAndModified) {
    ImageSurface s;
    ASSERT_EQ(s.Create(16, 16, 8, ImageSurface::kDirtyList), 0);
    // This reference outlives the later SetActiveDirtyList(nullptr), which detaches the list from
    // drawing but does not destroy it.
    DirtyRectList& dirty = *s.GetActiveDirtyList();
    EXPECT_FALSE(s.IsModified());

    ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
    // Replacing the palette can change the look of any pixel, so the whole image is marked.
    EXPECT_EQ(dirty.Rects(), (std::vector<Rect>{{0, 0, 16, 16}}));
    dirty.Clear();
    s.SetModified(false);

    // A palette entry without the push flag changes the palette but marks nothing.
    EXPECT_TRUE(s.SetPaletteEntry(3, 0x112233, 0));
    EXPECT_EQ(s.GetPalette()[3], 0x112233u);
    EXPECT_EQ(dirty.Count(), 0);
    EXPECT_FALSE(s.IsModified());
    EXPECT_TRUE(s.SetPaletteEntry(3, 0x112244, 1));
    EXPECT_EQ(dirty.Count(), 1);
    dirty.Clear();

    // An 8-bit pixel keeps the low byte of the value, so 0x1FF is stored as 0xFF. Rectangles
    // exclude their right and bottom edges, which makes one pixel {2, 3, 3, 4}.
    EXPECT_TRUE(s.SetPixel(2, 3, 0x1FF));
    EXPECT_EQ(s.GetPixel(2, 3), 0xFFu);
    EXPECT_EQ(dirty.Rects(), (std::vector<Rect>{{2, 3, 3, 4}}));
    EXPECT_FALSE(s.SetPixel(16, 0, 1));
    dirty.Clear();

    // Columns -4 to 3 and rows 10 to 29 are cut to columns 0 to 3 and rows 10 to 15. The dirty
    // rectangle records the cut area, and the 8-bit image stores the first colour argument, 7, as
    // the index.
    EXPECT_TRUE(s.FillAt(-4, 10, 8, 20, 7, 0, 0));
    EXPECT_EQ(dirty.Rects(), (std::vector<Rect>{{0, 10, 4, 16}}));
    EXPECT_EQ(s.GetPixel(3, 15), 7u);
    EXPECT_EQ(s.GetPixel(4, 15), 0u);
    EXPECT_TRUE(s.IsModified());

    // Suspended recording: pixels change, nothing is added.
    dirty.Clear();
    s.SetActiveDirtyList(nullptr);
    EXPECT_TRUE(s.FillAt(0, 0, 2, 2, 1, 0, 0));
    EXPECT_EQ(dirty.Count(), 0);
}

TEST(ImageSurface, FillsWriteColourAndKeepAlphaWhereAsked) {
    // Both blit paths must give the same pixels. The table has to be chosen again after each
    // change of the flag, including the restore.
    for (uint8_t mmx : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(mmx));
        const uint8_t saved = gHasMmx;
        gHasMmx = mmx;
        ChooseActiveBlitTable();
        ImageSurface s;
        // The odd width leaves one pixel over when a row is handled two 32-bit pixels at a time,
        // and (10, 2) checks exactly that last one.
        ASSERT_EQ(s.Create(11, 3, 32, 0), 0);
        EXPECT_TRUE(s.FillArgb(0, 0, 11, 3, 0x80102030));
        // Channel values are cut to a byte, so 0x1CD is written as 0xCD.
        EXPECT_TRUE(s.FillRgbRect(0xAB, 0x1CD, 0xEF, nullptr));
        EXPECT_EQ(Pixel(s, 10, 2), 0x80ABCDEFu);  // alpha 128 stays 128
        EXPECT_TRUE(s.FillAt(1, 1, 1, 1, 1, 2, 3));
        EXPECT_EQ(Pixel(s, 1, 1), 0x00010203u);  // Fill packs with alpha 0
        const Rect none{20, 0, 30, 3};
        EXPECT_FALSE(s.FillRgbRect(1, 2, 3, &none));
        gHasMmx = saved;
        ChooseActiveBlitTable();
    }
    ImageSurface eight;
    ASSERT_EQ(eight.Create(4, 4, 8, 0), 0);
    EXPECT_FALSE(eight.FillArgbRect(1, nullptr));
    EXPECT_FALSE(eight.FillRgbRect(1, 2, 3, nullptr));
    ImageSurface empty;
    EXPECT_FALSE(empty.Fill(1, 2, 3, nullptr));
}

TEST(ImageSurface, ColourKeys) {
    ImageSurface deep;
    ASSERT_EQ(deep.Create(2, 1, 32, 0), 0);
    EXPECT_EQ(deep.SetColorKey(255, 0, 255), 0);
    EXPECT_EQ(deep.GetColorKey(), 0x00FF00FFu);
    deep.SetPixel(1, 0, 0xFF123456);
    EXPECT_EQ(deep.SetColorKeyFromPixel(1, 0), 0);
    // A key taken from a pixel keeps all 32 bits, including alpha 0xFF, whereas a key built from
    // three channels has alpha 0.
    EXPECT_EQ(deep.GetColorKey(), 0xFF123456u);
    EXPECT_EQ(deep.SetColorKeyFromPixel(5, 0), 1);
    EXPECT_EQ(deep.ClearColorKey(), 0);
    EXPECT_EQ(deep.GetColorKey(), kNoColorKey);

    ImageSurface indexed;
    ASSERT_EQ(indexed.Create(2, 1, 8, 0), 0);
    // On an 8-bit surface the key is a palette index, found by exact colour match. That needs a
    // palette first, and a near miss such as (9, 9, 8) finds nothing.
    EXPECT_EQ(indexed.SetColorKey(1, 1, 1), 1);  // no palette yet
    ASSERT_EQ(indexed.SetPalette(nullptr, 256, 0), 0);
    EXPECT_EQ(indexed.SetColorKey(9, 9, 9), 0);
    EXPECT_EQ(indexed.GetColorKey(), 9u);
    EXPECT_EQ(indexed.FindPaletteIndex(9, 9, 8), -1);
}

TEST(ImageSurface, RowTableAndExtraData) {
    ImageSurface s;
    EXPECT_EQ(s.BuildRowTable(), 1);
    ASSERT_EQ(s.Create(5, 3, 32, 0), 0);
    ASSERT_EQ(s.BuildRowTable(), 0);
    EXPECT_EQ(s.GetRowTable()[2], s.GetBits() + 2 * 20);
    s.SetExtraData(std::make_unique<uint8_t[]>(12), 12);
    EXPECT_EQ(s.GetExtraDataSize(), 12u);
    // Destroy releases the row table and the extra data along with the pixels, so pointers
    // obtained earlier must not be used afterwards.
    s.Destroy();
    EXPECT_EQ(s.GetExtraData(), nullptr);
    EXPECT_EQ(s.GetRowTable(), nullptr);
    EXPECT_EQ(s.GetWidth(), 0);
}

TEST(ImageSurface, ResizeLeavesNoRowTableOfTheOldGeometry) {
    // A row table that outlives a resize points into freed or re-laid rows.
    struct Case {
        const char* label;
        int flags;
        int32_t width, height;
    } cases[] = {
        {"heap, grown: new block", 0, 16, 16},
        {"heap, shrunk: block kept, new pitch", 0, 3, 2},
        {"DC-backed: re-created", ImageSurface::kDibSection, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageSurface s;
        ASSERT_EQ(s.Create(8, 8, 32, c.flags), 0);
        ASSERT_EQ(s.BuildRowTable(), 0);
        ASSERT_EQ(s.Resize(c.width, c.height), 0);
        // Having no table after a resize is acceptable, but one that exists must match the new
        // rows. In the shrunk case the pitch falls from 32 to 12 bytes, so an old entry for row 1
        // would be wrong even though the block is the same.
        if (uint8_t* const* rows = s.GetRowTable()) {
            for (int32_t y = 0; y < s.GetHeight(); ++y) EXPECT_EQ(rows[y], s.GetRowPointer(y)) << y;
        }
    }
}

TEST(PixelBuffer, CreateResizeAndKeys) {
    PixelBuffer p;
    EXPECT_EQ(p.GetKind(), 5);
    ASSERT_EQ(p.Create(3, 2, 16), 0);
    EXPECT_EQ(p.GetPitch(), 8);
    // Rows of 6 bytes are padded to 8, and two of them make 16. Unlike the surface's heap block,
    // this one has no spare alignment bytes.
    EXPECT_EQ(p.GetBlockSize(), 16u);
    EXPECT_EQ(p.SetColorKey(255, 255, 255), 0);
    EXPECT_EQ(p.GetColorKey(), 0xFFFFu);
    EXPECT_EQ(p.Create(3, 2, 7), 1);
    EXPECT_EQ(p.Create(65536, 65536, 32), 2);

    ASSERT_EQ(p.Create(100, 100, 32), 0);
    uint8_t* block = p.GetBits();
    EXPECT_EQ(p.Resize(50, 50), 0);
    EXPECT_EQ(p.GetBits(), block);
    // The block size reports what is allocated, not what is in use: 50x50 needs 10000 bytes but
    // the 40000 are kept. Growing to 200x100 needs 80000 and forces a larger block.
    EXPECT_EQ(p.GetBlockSize(), 40000u);
    EXPECT_EQ(p.Resize(200, 100), 0);
    EXPECT_EQ(p.GetBlockSize(), 80000u);
    EXPECT_EQ(p.GetWidth(), 200);
    EXPECT_EQ(p.SetColorKey(1, 2, 3), 0);
    EXPECT_EQ(p.GetColorKey(), 0x010203u);
    // Reading outside the buffer returns the same value that means no colour key, so callers
    // cannot treat it as a pixel.
    EXPECT_EQ(p.GetPixel(-1, 0), kNoColorKey);
    EXPECT_EQ(p.GetRowPointer(100), nullptr);
    {
        LockGuard guard(p.Lock());
        EXPECT_TRUE(p.Lock().IsOwnedByCurrentThread());
    }
}

}  // namespace
}  // namespace pmk

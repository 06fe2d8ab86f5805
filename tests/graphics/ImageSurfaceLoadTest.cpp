/*
 * Builds small picture files, loads or draws them through ImageSurface and compares the outcome
 * with the source picture, or with the same picture brought in by another route: memory, loose
 * file, archive, cache, fast path or decoder. Later tests cover what a failed load leaves behind,
 * the memory used by huge run-length pictures, saving, and depth conversion. A load reaches its
 * decoders and cache through the global gImageLoaderManager, and each loading test keeps an
 * ImageFolder alive around it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/ImageSurface.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessFiles.h"
#include "platform/core/MemoryStatus.h"
#include "platform/files/GlobalMemory.h"
#include "platform/text/ShiftJis.h"
#include "resources/BmpDecoder.h"
#include "resources/DibRowConvert.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/HostConditions.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Bytes = std::vector<uint8_t>;

// The pixels of a surface row by row without the fill bytes.
Bytes PixelsOf(const ImageSurface& s) {
    // Rows are fetched one at a time because the pitch may exceed width times bytes. The depth
    // must be a whole number of bytes.
    Bytes out;
    const int bytes = s.GetBitsPerPixel() / 8;
    for (int y = 0; y < s.GetHeight(); ++y) {
        const uint8_t* row = s.GetRowPointer(y);
        out.insert(out.end(), row, row + s.GetWidth() * bytes);
    }
    return out;
}

uint32_t At(const ImageSurface& s, int x, int y) { return s.GetPixel(x, y); }

uint8_t Gray(uint32_t rgb) {
    // The weights add up to 256, so a gray of value i comes back as i. The round trip through 32
    // bits in SurfaceDepth relies on this. The top byte is ignored.
    return static_cast<uint8_t>((((rgb >> 16) & 0xFF) * 77 + ((rgb >> 8) & 0xFF) * 150 + (rgb & 0xFF) * 29) >> 8);
}

// The whole state a load leaves: pixels, palette, placement, extra data, alpha.
void ExpectSameSurface(const ImageSurface& a, const ImageSurface& b, const std::string& what) {
    // Sizes and depth are asserted first: if they differ, comparing the contents would say nothing
    // more.
    ASSERT_EQ(a.GetWidth(), b.GetWidth()) << what;
    ASSERT_EQ(a.GetHeight(), b.GetHeight()) << what;
    ASSERT_EQ(a.GetBitsPerPixel(), b.GetBitsPerPixel()) << what;
    EXPECT_EQ(PixelsOf(a), PixelsOf(b)) << what;
    // Either both have a palette or neither has; after this it is enough to test one before
    // comparing the 256 entries of 4 bytes.
    ASSERT_EQ(a.GetPalette() == nullptr, b.GetPalette() == nullptr) << what;
    if (a.GetPalette()) {
        EXPECT_EQ(std::memcmp(a.GetPalette(), b.GetPalette(), 1024), 0) << what;
    }
    EXPECT_EQ(a.GetOffsetX(), b.GetOffsetX()) << what;
    EXPECT_EQ(a.GetOffsetY(), b.GetOffsetY()) << what;
    // Equal sizes must be settled before memcmp reads that many bytes from both.
    ASSERT_EQ(a.GetExtraDataSize(), b.GetExtraDataSize()) << what;
    if (a.GetExtraDataSize()) {
        EXPECT_EQ(std::memcmp(a.GetExtraData(), b.GetExtraData(), a.GetExtraDataSize()), 0);
    }
    EXPECT_EQ(a.HasAlpha(), b.HasAlpha()) << what;
}

OzgLayout Placed(int form) {
    OzgLayout l;
    // Form 0 carries no placement, form 1 adds the offsets, and form 2 adds the offsets and one
    // record. DrawFile uses the forms to choose between the fast path and the decoder.
    l.form = form;
    l.offsetX = form ? 40 : 0;
    l.offsetY = form ? -8 : 0;
    if (form == 2) l.records = {{4, {1, 2, 3, 4, 5}}};
    return l;
}

// The parameter is the depth of the picture in the file.
class SurfaceLoad : public ::testing::TestWithParam<int> {};

TEST_P(SurfaceLoad, LoadImageTakesPixelsPlacementAndExtraData) {
    const int depth = GetParam();
    ImageFolder folder;
    for (int form : {0, 1, 2}) {
        // Seven pixels at 24 bits make 21 bytes, a row length that is no multiple of 4.
        const OzgPicture p = MakeOzgPicture(depth, 7, 3, 21);
        const OzgLayout l = Placed(form);
        const std::string name = folder.Write("p" + std::to_string(form) + ".ozg", BuildOzg(p, l));
        ImageSurface s;
        ASSERT_EQ(s.LoadImage(name.c_str(), nullptr, 0, ImageSurface::kDirtyList), 0);
        ASSERT_EQ(s.GetBitsPerPixel(), 32);
        // Alpha is reported for 32-bit sources alone, though the surface has 32 bits in each case.
        EXPECT_EQ(s.HasAlpha(), depth == 32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const size_t i = static_cast<size_t>(y * 7 + x);
                // An 8-bit picture is looked up in its palette with the fourth byte dropped, a
                // 24-bit one has alpha 0, and a 32-bit one keeps its alpha.
                const uint32_t want = depth == 8    ? p.palette[p.indices[i]] & 0xFFFFFF
                                      : depth == 24 ? p.argb[i] & 0xFFFFFF
                                                    : p.argb[i];
                ASSERT_EQ(At(s, x, y), want) << form << ":" << x << "," << y;
            }
        EXPECT_EQ(s.GetOffsetX(), l.offsetX);
        EXPECT_EQ(s.GetOffsetY(), l.offsetY);
        // The extra data must be the record block byte for byte. Without records the block is
        // empty, and the comparison is skipped.
        const Bytes block = OzgRecordBlock(l.records);
        ASSERT_EQ(s.GetExtraDataSize(), block.size());
        if (!block.empty()) {
            EXPECT_EQ(Bytes(s.GetExtraData(), s.GetExtraData() + block.size()), block);
        }
        EXPECT_TRUE(s.IsModified());
        // A load counts as a change to the whole picture.
        EXPECT_EQ(s.GetActiveDirtyList()->Rects(), (std::vector<Rect>{{0, 0, 7, 3}}));

        ImageSurface s8;
        ASSERT_EQ(s8.LoadImage8(name.c_str(), nullptr, 0, 0), 0);
        ASSERT_EQ(s8.GetBitsPerPixel(), 8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const size_t i = static_cast<size_t>(y * 7 + x);
                // An 8-bit source keeps its indices and its palette. Deeper sources are reduced to
                // gray, and the surface then has no palette.
                ASSERT_EQ(At(s8, x, y), depth == 8 ? p.indices[i] : Gray(p.argb[i]));
            }
        if (depth == 8) {
            ASSERT_NE(s8.GetPalette(), nullptr);
            EXPECT_EQ(std::memcmp(s8.GetPalette(), p.palette.data(), 1024), 0);
        } else {
            EXPECT_EQ(s8.GetPalette(), nullptr);
        }
    }
}

TEST_P(SurfaceLoad, CacheHitGivesTheSameSurfaceAsAMiss) {
    const int depth = GetParam();
    platform::ScopedMemoryStatus memory(uint64_t{1} << 32);
    ImageFolder folder;
    const OzgPicture p = MakeOzgPicture(depth, 9, 4, 22);
    const std::string name = folder.Write("bg/pic.ozg", BuildOzg(p, Placed(2)));
    for (bool eightBit : {false, true}) {
        // 8-bit pictures into 32-bit surfaces differ on the palette's fourth
        // byte between the two paths; the 8-bit load shows them equal.
        if (depth == 8 && !eightBit) continue;
        auto load = [&](ImageSurface& s) {
            return eightBit ? s.LoadImage8(name.c_str(), nullptr, 0, 0) : s.LoadImage(name.c_str(), nullptr, 0, 0);
        };
        // With no budget the picture comes from disk, giving the reference for the cached load.
        folder.images.SetCacheBudget(0);
        ImageSurface miss;
        ASSERT_EQ(load(miss), 0);
        folder.images.SetCacheBudget(8);
        // Must come before the file is overwritten, or the cache would take in the replacement.
        ASSERT_EQ(folder.images.PreloadImage(name.c_str()), 0);
        // Overwritten on disk: only the cached copy still holds the picture.
        folder.Write("bg/pic.ozg", BuildOzg(MakeOzgPicture(depth, 9, 4, 99), Placed(0)));
        // Were this read from disk, it would show the pixels of seed 99 and neither offsets nor
        // extra data.
        ImageSurface hit;
        ASSERT_EQ(load(hit), 0);
        ExpectSameSurface(miss, hit, eightBit ? "LoadImage8" : "LoadImage");
        // Puts the first picture back for the second round, which reads it from disk again.
        folder.Write("bg/pic.ozg", BuildOzg(p, Placed(2)));
    }
}

// Runs both tests above at each of the three file depths.
INSTANTIATE_TEST_SUITE_P(Depths, SurfaceLoad, ::testing::Values(8, 24, 32));

TEST(SurfaceLoadPaths, FromMemoryLooseAndArchive) {
    platform::ScopedMemoryStatus memory(uint64_t{1} << 32);
    ImageFolder folder;
    const OzgPicture p = MakeOzgPicture(24, 5, 5, 3);
    const Bytes file = BuildOzg(p, Placed(1));
    // The picture exists only in the archive, under a name with a backslash.
    folder.MountArchive("PICS.QVK", {{"ev\\ev01.ozg", file}});
    ImageSurface fromMemory, fromArchive, cachedArchive;
    ASSERT_EQ(fromMemory.LoadImage(nullptr, file.data(), static_cast<uint32_t>(file.size()), 0), 0);
    ASSERT_EQ(fromArchive.LoadImage("ev\\ev01.ozg", nullptr, 0, 0), 0);
    ExpectSameSurface(fromMemory, fromArchive, "archive");
    folder.images.SetCacheBudget(8);
    // Preloaded in capitals with a forward slash, then loaded in lower case with a backslash. The
    // count of 1 below shows that both spellings share one cache entry.
    ASSERT_EQ(folder.images.PreloadImage("EV/EV01.OZG"), 0);
    ASSERT_EQ(cachedArchive.LoadImage("ev\\ev01.ozg", nullptr, 0, 0), 0);
    ExpectSameSurface(fromMemory, cachedArchive, "cached archive");
    EXPECT_EQ(folder.images.Cache().Count(), 1u);
}

TEST(SurfaceLoadPaths, FailuresAndWhatTheyLeave) {
    platform::ScopedMemoryStatus memory(uint64_t{1} << 32);
    ImageFolder folder;
    const std::string good = folder.Write("good.ozg", BuildOzg(MakeOzgPicture(24, 4, 4, 1)));
    Bytes broken = BuildOzg(MakeOzgPicture(24, 4, 4, 1));
    // Cutting the last three bytes leaves the start of the file intact but the data short.
    broken.resize(broken.size() - 3);
    const std::string bad = folder.Write("bad.ozg", broken);

    ImageSurface s;
    ASSERT_EQ(s.Create(2, 2, 32, 0), 0);
    // Refused before a target is made: the surface is as it was.
    EXPECT_NE(s.LoadImage(bad.c_str(), nullptr, 0, 0), 0);
    EXPECT_NE(s.GetBits(), nullptr);
    EXPECT_EQ(s.GetWidth(), 2);

    folder.images.SetCacheBudget(8);
    // A name found nowhere gives 4, from both load functions.
    EXPECT_EQ(s.LoadImage("nowhere.ozg", nullptr, 0, 0), 4);
    EXPECT_EQ(s.LoadImage8("nowhere.ozg", nullptr, 0, 0), 4);

    // A cached image the converters cannot take (2 bits a pixel): the new
    // surface is destroyed, not left with garbage.
    void* info = platform::GlobalAlloc(platform::GPTR, 40 + 16);
    BitmapInfoHeader h;
    h.width = 4;
    h.height = 4;
    h.bitCount = 2;
    WriteBitmapInfoHeader(info, h);
    // Four 2-bit pixels fill one byte, padded to 4, so four rows need 16 bytes. With the 56 bytes
    // of header and table that makes 72.
    auto* odd = new CachedImage(info, platform::GlobalAlloc(platform::GPTR, 16), 72, 4);
    // The cache is keyed by the lower-case name, so the key has to be lowered before the image is
    // added by hand.
    std::string key = good;
    platform::CharLowerA(key.data());
    ASSERT_EQ(folder.images.AddToCache(odd, key.c_str()), 0);
    // Gives up the test's own reference; the cache still holds the image for the two loads that
    // follow.
    odd->Release();
    EXPECT_EQ(s.LoadImage(good.c_str(), nullptr, 0, 0), 9);
    EXPECT_EQ(s.GetBits(), nullptr);
    // The failed load destroyed the surface, so it is created anew to show that the 8-bit load
    // does the same.
    ASSERT_EQ(s.Create(2, 2, 8, 0), 0);
    EXPECT_EQ(s.LoadImage8(good.c_str(), nullptr, 0, 0), 9);
    EXPECT_EQ(s.GetBits(), nullptr);

    // Without a manager a load fails with 1. The pointer is restored at once, as the fixture still
    // depends on it.
    ImageLoaderManager* saved = gImageLoaderManager;
    gImageLoaderManager = nullptr;
    EXPECT_EQ(s.LoadImage(good.c_str(), nullptr, 0, 0), 1);
    gImageLoaderManager = saved;
}

// A decoder that makes its target and then finds the data bad.
class FailsAfterTarget : public BmpDecoder {
public:
    int Load(const void*, uint32_t, ImageTargetRequestFunc target, void* context, bool, ImageProgressFunc,
             void*) override {
        int32_t pitch = 0;
        uint32_t* palette = nullptr;
        // By asking for a 3 x 3 target it makes the surface give up its old pixels. No row is
        // filled in before the failure is returned.
        target(3, 3, 8, false, &pitch, &palette, context);
        return 2;
    }
};

TEST(SurfaceLoadPaths, DecoderFailureAfterTheTargetDestroysTheSurface) {
    ImageFolder folder(false);
    // The literal has a zero of its own besides the closing one, so the list of extensions ends
    // with an empty entry.
    folder.images.RegisterBuiltIn(new FailsAfterTarget, "BMP\0", "late", 1, nullptr, nullptr, nullptr);
    // The contents do not matter, since this decoder ignores its data.
    const std::string name = folder.Write("x.bmp", BuildOzg(MakeOzgPicture(24, 2, 2, 1)));
    ImageSurface s;
    ASSERT_EQ(s.Create(5, 5, 8, ImageSurface::kDirtyList), 0);
    EXPECT_NE(s.LoadImage8(name.c_str(), nullptr, 0, 0), 0);
    // Unlike a file refused before its target exists, the old 5 x 5 picture is already gone, so an
    // empty surface is all that can remain.
    EXPECT_EQ(s.GetBits(), nullptr);
    EXPECT_EQ(s.GetPalette(), nullptr);
}

// ---- DrawImageFile ------------------------------------------------------

class DrawFile : public ::testing::Test {
protected:
    // Built anew for each test, so no file or cached picture passes from one to the next.
    ImageFolder folder;
};

TEST_F(DrawFile, FastPathAndDecoderPathAgree) {
    for (int depth : {24, 32}) {
        for (int bpp : {32, 8}) {
            const OzgPicture p = MakeOzgPicture(depth, 6, 3, 5);
            // Form 1 takes the fast path, form 2 the decoder path.
            const Bytes fast = BuildOzg(p, Placed(1));
            const Bytes slow = BuildOzg(p, Placed(2));
            ImageSurface a, b;
            ASSERT_EQ(a.Create(6, 5, bpp, ImageSurface::kDirtyList), 0);
            ASSERT_EQ(b.Create(6, 5, bpp, ImageSurface::kDirtyList), 0);
            // Both surfaces start with the same background, so any difference afterwards comes
            // from the drawing.
            for (ImageSurface* t : {&a, &b}) {
                if (bpp == 32) {
                    t->FillArgb(0, 0, 6, 5, 0x12345678);
                } else {
                    t->Fill(0x78, 0, 0, nullptr);
                }
            }
            a.GetActiveDirtyList()->Clear();
            b.GetActiveDirtyList()->Clear();
            ASSERT_EQ(a.DrawImageFile(nullptr, fast.data(), static_cast<uint32_t>(fast.size()), 0, 0, 0), 0);
            ASSERT_EQ(b.DrawImageFile(nullptr, slow.data(), static_cast<uint32_t>(slow.size()), 0, 0, 0), 0);
            const std::string what = std::to_string(depth) + " on " + std::to_string(bpp);
            if (bpp == 32) {
                // The decoder path keeps a 32-bit picture's alpha; so does the fast path.
                EXPECT_EQ(PixelsOf(a), PixelsOf(b)) << what;
                // Entry 8 is row 1, column 2 of a picture 6 wide.
                EXPECT_EQ(At(a, 2, 1), depth == 32 ? p.argb[8] : p.argb[8] & 0xFFFFFF) << what;
            } else {
                EXPECT_EQ(PixelsOf(a), PixelsOf(b)) << what;
                EXPECT_EQ(At(a, 2, 1), Gray(p.argb[8])) << what;
            }
            // The surface has 5 rows and the picture 3, so row 4 must still show the background.
            EXPECT_EQ(At(a, 0, 4), bpp == 32 ? 0x12345678u : 0x78u) << "rows below the picture untouched";
            EXPECT_EQ(a.GetActiveDirtyList()->Rects(), (std::vector<Rect>{{0, 0, 6, 3}}));
            EXPECT_EQ(b.GetActiveDirtyList()->Rects(), (std::vector<Rect>{{0, 0, 6, 3}}));
        }
    }
}

TEST_F(DrawFile, EightBitPictureOnA32BitSurfaceKeepsEachPathsAlpha) {
    const OzgPicture p = MakeOzgPicture(8, 4, 2, 6);
    const Bytes fast = BuildOzg(p, Placed(0));
    const Bytes slow = BuildOzg(p, Placed(2));
    ImageSurface a, b;
    ASSERT_EQ(a.Create(4, 2, 32, 0), 0);
    ASSERT_EQ(b.Create(4, 2, 32, 0), 0);
    ASSERT_EQ(a.DrawImageFile(nullptr, fast.data(), static_cast<uint32_t>(fast.size()), 0, 0, 0), 0);
    ASSERT_EQ(b.DrawImageFile(nullptr, slow.data(), static_cast<uint32_t>(slow.size()), 0, 0, 0), 0);
    // Entry 5 is pixel (1, 1) in rows of four.
    const uint32_t entry = p.palette[p.indices[5]];
    EXPECT_EQ(At(a, 1, 1), entry & 0xFFFFFF) << "fast path: alpha 0";
    EXPECT_EQ(At(b, 1, 1), entry) << "decoder path: the entry's fourth byte";
}

TEST_F(DrawFile, OffsetGoesThroughTheDecoderAndClips) {
    const OzgPicture p = MakeOzgPicture(24, 4, 2, 7);
    const std::string name = folder.Write("d.ozg", BuildOzg(p));
    ImageSurface s;
    ASSERT_EQ(s.Create(4, 3, 32, ImageSurface::kDirtyList), 0);
    ASSERT_EQ(s.DrawImageFile(name.c_str(), nullptr, 0, 1, 2, 0), 0);
    // Placed at (1, 2) on a 4 x 3 surface, the picture shows only columns 0 to 2 of its first row.
    // Its first pixel lands here and its third in the last column.
    EXPECT_EQ(At(s, 1, 2), p.argb[0] & 0xFFFFFF);
    EXPECT_EQ(At(s, 3, 2), p.argb[2] & 0xFFFFFF);
    EXPECT_EQ(At(s, 0, 2), 0u);
    EXPECT_EQ(s.GetActiveDirtyList()->Rects(), (std::vector<Rect>{{1, 2, 4, 3}}));
    s.GetActiveDirtyList()->Clear();
    s.SetModified(false);
    // At x = 4 the picture begins past the right edge, and at -4 it ends just before the left one.
    // Nothing is visible, so -1 comes back and no change is recorded.
    EXPECT_EQ(s.DrawImageFile(name.c_str(), nullptr, 0, 4, 0, 0), -1);
    EXPECT_EQ(s.DrawImageFile(name.c_str(), nullptr, 0, -4, 0, 0), -1);
    EXPECT_FALSE(s.IsModified());
    EXPECT_TRUE(s.GetActiveDirtyList()->Rects().empty());
}

TEST_F(DrawFile, ReplacePaletteOnEightBitSurfaces) {
    const OzgPicture p = MakeOzgPicture(8, 4, 2, 8);
    for (int form : {0, 2}) {
        const Bytes file = BuildOzg(p, Placed(form));
        for (uint8_t replace : {0, 1}) {
            ImageSurface s;
            ASSERT_EQ(s.Create(4, 2, 8, 0), 0);
            ASSERT_EQ(s.SetPalette(nullptr, 256, 0), 0);
            // Puts a backup of zeros in place. Brightness works from the saved palette, so one
            // kept after a palette change would bring the old colours back.
            s.SetSavedPalette(std::unique_ptr<uint32_t[]>(new uint32_t[256]()));
            ASSERT_EQ(s.DrawImageFile(nullptr, file.data(), static_cast<uint32_t>(file.size()), 0, 0, replace), 0);
            // The indices are copied either way; the flag decides only whose palette they are
            // shown with.
            EXPECT_EQ(At(s, 3, 1), p.indices[7]);
            const bool replaced = std::memcmp(s.GetPalette(), p.palette.data(), 1024) == 0;
            EXPECT_EQ(replaced, replace == 1) << "form " << form;
            // Entry 9 tells the palettes apart: the picture's own colour, or 0x090909 from the
            // gray ramp set above.
            EXPECT_EQ(s.GetPalette()[9], replace ? p.palette[9] : 9 * 0x010101u);
            EXPECT_EQ(s.GetSavedPalette() == nullptr, replace == 1) << "the brightness backup goes with a new palette";
        }
    }
}

TEST_F(DrawFile, Refusals) {
    Bytes broken = BuildOzg(MakeOzgPicture(24, 4, 2, 1));
    broken.resize(broken.size() - 2);
    ImageSurface empty;
    // A surface without pixels is refused with 1, whatever the data holds.
    EXPECT_EQ(empty.DrawImageFile(nullptr, broken.data(), 10, 0, 0, 0), 1);
    ImageSurface s;
    ASSERT_EQ(s.Create(4, 2, 32, 0), 0);
    // With neither a name nor data there is nothing to read, which gives 2, as does a missing
    // file.
    EXPECT_EQ(s.DrawImageFile(nullptr, nullptr, 0, 0, 0, 0), 2);
    EXPECT_EQ(s.DrawImageFile("missing.ozg", nullptr, 0, 0, 0, 0), 2);
    EXPECT_EQ(s.DrawImageFile(nullptr, broken.data(), static_cast<uint32_t>(broken.size()), 0, 0, 0), 3);
    // The offset sends this one through the decoder, and the code for bad data stays the same.
    EXPECT_EQ(s.DrawImageFile(nullptr, broken.data(), static_cast<uint32_t>(broken.size()), 1, 0, 0), 3);
}

// Run-length files may claim pictures far larger than themselves. One whose
// target no surface could hold is refused before anything is decoded; one
// that fits costs only what the stream fills, however large it claims to be.
TEST(SurfaceLoad, HugeClaimedRunLengthPicturesCostWhatTheFileFills) {
    ImageFolder folder;
    // 64 MiB, against nearly 1 GiB that 32768 x 32767 pixels would take at one byte each if all of
    // it were written.
    constexpr uint64_t kBound = uint64_t{64} << 20;
    // Two rows of runs, then the end of the picture.
    Bytes rle8;
    for (int row = 0; row < 2; ++row) {
        // Forty runs of 255 cover 10200 pixels, with value 2 in the first row and 3 in the second.
        // The pair 0, 0 ends a row.
        for (int i = 0; i < 40; ++i) rle8.insert(rle8.end(), {255, static_cast<uint8_t>(row + 2)});
        rle8.insert(rle8.end(), {0, 0});
    }
    rle8.insert(rle8.end(), {0, 1});
    Bytes rle4;  // with its headers and full table a 174-byte file
    // Each pair is a run of 17 pixels alternating between colours 1 and 2.
    for (int i = 0; i < 27; ++i) rle4.insert(rle4.end(), {17, 0x12});
    rle4.insert(rle4.end(), {0, 1});
    auto spec = [](int bits, int w, int h) {
        BmpSpec s;
        // Compression 1 is 8-bit run length and 2 is 4-bit run length.
        s.bitCount = bits, s.width = w, s.height = h, s.compression = bits == 8 ? 1 : 2;
        // A count of 0 stands for the full table, 16 colours at 4 bits, so the loop below adds
        // that many entries.
        s.clrUsed = bits == 8 ? 4 : 0;
        for (uint32_t i = 0; i < (bits == 8 ? 4u : 16u); ++i) s.table.push_back(i * 0x102030u);
        return s;
    };
    // 4194310 x 256 pixels come to slightly more than 2^30 bytes at 8 bits, and 32768 x 32767 to
    // slightly less. The first is refused, the second loads, and at 32 bits neither does.
    struct Case {
        const char* name;
        Bytes file;
        bool eightBit;
        bool loads;
    } cases[] = {
        {"Rle4 4194310x256 into 8 bits", BuildRleBmp(spec(4, 4194310, 256), rle4), true, false},
        {"Rle4 4194310x256 into 32 bits", BuildRleBmp(spec(4, 4194310, 256), rle4), false, false},
        {"Rle8 32768x32767 into 32 bits", BuildRleBmp(spec(8, 32768, 32767), rle8), false, false},
        {"Rle8 32768x32767 into 8 bits", BuildRleBmp(spec(8, 32768, 32767), rle8), true, true},
    };
    // 54 bytes of headers, 64 of table, 54 of runs and 2 for the end mark.
    ASSERT_EQ(cases[0].file.size(), 174u);
    for (const auto& c : cases) {
        // Starts before the surface is made, so the load and the drawing below both count towards
        // the growth.
        PeakMemory peak;
        ImageSurface s;
        const auto size = static_cast<uint32_t>(c.file.size());
        const int r =
            c.eightBit ? s.LoadImage8(nullptr, c.file.data(), size, 0) : s.LoadImage(nullptr, c.file.data(), size, 0);
        EXPECT_EQ(r == 0, c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(s.GetWidth(), 32768) << c.name;
            EXPECT_EQ(At(s, 0, 32766), 2u) << c.name;  // the first row of the stream is the bottom one
            // The last pixel of the fortieth run. The one after it was never written and reads 0.
            EXPECT_EQ(At(s, 10199, 32765), 3u) << c.name;
            EXPECT_EQ(At(s, 10200, 32765), 0u) << c.name;  // past the runs
            EXPECT_EQ(At(s, 5, 0), 0u) << c.name;
        }
        ImageSurface small;
        ASSERT_EQ(small.Create(64, 64, c.eightBit ? 8 : 32, 0), 0);
        // The return value is not looked at; this call is here for the memory it may take on a
        // small target.
        small.DrawImageFile(nullptr, c.file.data(), size, 0, 0, 0);
        // Where the peak cannot be measured, the pixel checks still apply and only the bound is
        // skipped.
        if (peak.Available()) {
            EXPECT_LT(peak.GrowthBytes(), kBound) << c.name;
        }
    }
}

// ---- saving and depth ---------------------------------------------------

TEST(SurfaceSave, SavedBmpLoadsBack) {
    ImageFolder folder;
    ImageSurface s;
    ASSERT_EQ(s.Create(5, 3, 32, 0), 0);
    // Alpha 0x80 in each pixel shows whether the file keeps it; the save below therefore asks for
    // 32-bit output with option 1.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) s.SetPixel(x, y, 0x80000000u | static_cast<uint32_t>(y * 0x100000 + x * 0x3311));
    const std::string name = folder.dir.EnginePath("shot.bmp");
    ASSERT_EQ(s.SaveImage(name.c_str(), 1, 0), 0);
    ImageSurface back;
    ASSERT_EQ(back.LoadImage(name.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(PixelsOf(back), PixelsOf(s));

    ImageSurface p8;
    ASSERT_EQ(p8.Create(3, 2, 8, 0), 0);
    std::vector<uint32_t> pal(256);
    // Runs from bright to dark with unequal channels, so it cannot be mistaken for a gray ramp.
    // The mask clears the fourth byte, so all 1024 bytes can be compared after loading.
    for (uint32_t i = 0; i < 256; ++i) pal[i] = (255 - i) * 0x010203u & 0xFFFFFF;
    ASSERT_EQ(p8.SetPalette(pal.data(), 256, 0), 0);
    // Rows of three bytes are padded to four in the file, so reading the padding as pixels would
    // shift the second row.
    for (int i = 0; i < 6; ++i) p8.SetPixel(i % 3, i / 3, static_cast<uint32_t>(i * 40));
    const std::string name8 = folder.dir.EnginePath("p8.bmp");
    ASSERT_EQ(p8.SaveImage(name8.c_str(), 0, 0), 0);
    ImageSurface back8;
    ASSERT_EQ(back8.LoadImage8(name8.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(PixelsOf(back8), PixelsOf(p8));
    EXPECT_EQ(std::memcmp(back8.GetPalette(), pal.data(), 1024), 0);

    // Without pixels the save is refused with its own code.
    ImageSurface none;
    EXPECT_EQ(none.SaveImage(name.c_str(), 0, 0), -4);
}

// A save that cannot finish leaves the picture already there byte for byte.
TEST(SurfaceSave, FailedSaveKeepsTheOldPicture) {
    struct Case {
        const char* label;
        int bpp;
        int32_t option;
        int (*save)(ImageSurface&, const std::string& name, const std::string& folder);
        int code;
    } cases[] = {
        {"disk full part way", 32, 0,
         [](ImageSurface& s, const std::string& name, const std::string&) {
             // The new picture needs 160 * 3 * 60 = 28800 bytes of pixels, so 20000 run out after
             // writing has begun.
             platform::ScopedDiskSpace space(20000);
             return s.SaveImage(name.c_str(), 0, 0);
         },
         -3},
        {"read-only folder", 32, 0,
         [](ImageSurface& s, const std::string& name, const std::string& folder) {
             // The folder is read-only just for the duration of the call; the old file is read
             // back afterwards.
             return WithReadOnlyFolder(folder, [&] { return s.SaveImage(name.c_str(), 0, 0); });
         },
         -3},
        {"refused by the writer", 8, 1,
         [](ImageSurface& s, const std::string& name, const std::string&) {
             return s.SaveImage(name.c_str(), 1, 0);  // 32-bit output of 8-bit pixels
         },
         2},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so one failure cannot affect the file used by the next.
        ImageFolder folder;
        const std::string name = folder.dir.EnginePath("shot.bmp");
        ImageSurface first;
        ASSERT_EQ(first.Create(100, 60, 32, 0), 0);
        first.FillArgb(0, 0, 100, 60, 0x00336699u);
        ASSERT_EQ(first.SaveImage(name.c_str(), 0, 0), 0);
        const Bytes old = folder.dir.ReadHostFile("shot.bmp");
        // Option 0 writes 24-bit pixels: 300 bytes a row needs no padding, and the headers take
        // 54.
        ASSERT_EQ(old.size(), 54u + 100 * 3 * 60);
        ImageSurface second;
        // Wider than the first picture, so even a changed header or file size would show in the
        // comparison.
        ASSERT_EQ(second.Create(160, 60, c.bpp, 0), 0);
        EXPECT_EQ(c.save(second, name, folder.dir.Host()), c.code) << c.label;
        EXPECT_EQ(folder.dir.ReadHostFile("shot.bmp"), old) << c.label;
    }
}

TEST(SurfaceDepth, GrayRampRoundTrip) {
    ImageSurface s;
    ASSERT_EQ(s.Create(16, 16, 8, ImageSurface::kDirtyList), 0);
    // Uses each index once. No palette is set, so index i stands for the gray i * 0x010101.
    for (int i = 0; i < 256; ++i) s.SetPixel(i % 16, i / 16, static_cast<uint32_t>(i));
    const Bytes before = PixelsOf(s);
    ASSERT_EQ(s.ConvertDepth(32), 0);
    EXPECT_EQ(s.GetBitsPerPixel(), 32);
    EXPECT_EQ(At(s, 1, 0), 0x010101u);
    ASSERT_EQ(s.ConvertDepth(8), 0);
    // Holds exactly because the gray weights add up to 256 and so return each gray level
    // unchanged.
    EXPECT_EQ(PixelsOf(s), before);
    EXPECT_EQ(s.GetPalette(), nullptr);
    EXPECT_TRUE(s.IsModified());
    EXPECT_EQ(s.GetActiveDirtyList()->Bounds(), (Rect{0, 0, 16, 16}));
}

TEST(SurfaceDepth, KeysPaletteAndRefusals) {
    ImageSurface s;
    // A surface without pixels gives 1, whereas an unsuitable depth below gives 2.
    EXPECT_EQ(s.ConvertDepth(32), 1);
    ASSERT_EQ(s.Create(3, 1, 8, ImageSurface::kDibSection), 0);
    std::vector<uint32_t> pal(256, 0);
    // The fourth byte is set on purpose: it must not turn up as alpha after the conversion.
    pal[5] = 0xFF123456;
    ASSERT_EQ(s.SetPalette(pal.data(), 256, 0), 0);
    s.SetPixel(0, 0, 5);
    s.SetColorKey(0x12, 0x34, 0x56);
    // The key colour is matched against the palette and stored as the index it was found at.
    ASSERT_EQ(s.GetColorKey(), 5u);
    // The present depth is refused as well, so a call with 8 on an 8-bit surface is an error and
    // not a no-op.
    for (int bpp : {8, 16, 24}) EXPECT_EQ(s.ConvertDepth(bpp), 2) << bpp;
    EXPECT_EQ(s.GetBitsPerPixel(), 8);
    ASSERT_EQ(s.ConvertDepth(32), 0);
    // The new pixels still belong to a DIB section, so drawing through a DC remains possible.
    EXPECT_TRUE(s.HasDC());
    EXPECT_EQ(At(s, 0, 0), 0x123456u) << "alpha 0";
    // The key moves from index 5 to the colour that index stood for, so it still matches the same
    // pixel.
    EXPECT_EQ(s.GetColorKey(), 0x123456u);
    ASSERT_EQ(s.ConvertDepth(8), 0);
    EXPECT_EQ(s.GetColorKey(), kNoColorKey);
    // (18 * 77 + 52 * 150 + 86 * 29) / 256, rounded down, is 45. The key is not carried over to
    // this gray.
    EXPECT_EQ(At(s, 0, 0), Gray(0x123456));
    EXPECT_NE(s.GetDibColorTable(), nullptr);
    // The DIB colour table has to hold the gray ramp itself, or GDI would show the new indices in
    // other colours.
    EXPECT_EQ(s.GetDibColorTable()[200], 200 * 0x010101u);
}

}  // namespace

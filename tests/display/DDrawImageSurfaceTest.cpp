/*
 * Checks the image surface that decodes OZG and BMP pictures into a DirectDraw surface at 16, 24
 * and 32 bits. The fixture opens a display of the wanted depth and makes it the resource display,
 * which default-constructed surfaces then use. One set of eight colours goes through the picture
 * builders, is loaded, and is compared pixel by pixel in the raw form of the display format.
 * Further tests cover run-length pictures, colour keys, padding of odd widths, restoring after
 * loss, and the result code of each kind of failure.
 */
#include "display/device/DDrawImageSurface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/device/Display.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/OzgWriter.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::BmpSpec;
using testsupport::BuildBmp;
using testsupport::BuildOzg;
using testsupport::DesktopScope;
using testsupport::ImageFolder;
using testsupport::Monitor;
using testsupport::OzgLayout;
using testsupport::OzgPacking;
using testsupport::OzgPicture;

// Four colours that every display format holds exactly.
const std::vector<uint32_t> kColours = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
                                        0xFF000000u, 0xFF808080u, 0xFFFF00FFu, 0xFF00FFFFu};

// Builds the 4 x 2 test picture with colour i at column i % 4 and row i / 4. At depth 8, index i
// points to palette entry i and the unused entries stay 0; other depths store the colours
// directly.
OzgPicture Picture(int depth) {
    OzgPicture p;
    p.depth = depth;
    p.width = 4;
    p.height = 2;
    if (depth == 8) {
        p.palette.assign(256, 0);
        for (size_t i = 0; i < kColours.size(); ++i) {
            p.palette[i] = kColours[i] & 0xFFFFFF;
            p.indices.push_back(static_cast<uint8_t>(i));
        }
    } else {
        p.argb = kColours;
        // Pixel 1 gets alpha 0x40 here but is still compared with the opaque green of kColours[1].
        if (depth == 32) p.argb[1] = 0x4000FF00u;  // alpha never reaches a display surface
    }
    return p;
}

std::vector<uint8_t> Bmp() {
    BmpSpec spec;
    spec.bitCount = 24;
    spec.width = 4;
    spec.height = 2;
    std::vector<uint32_t> values;
    for (uint32_t c : kColours) values.push_back(c & 0xFFFFFF);
    return BuildBmp(spec, values);
}

class DeviceImageTest : public ::testing::Test {
protected:
    // The creation fault is global state, so it is cleared here even when a test stops at a failed
    // assertion.
    void TearDown() override { SetCreateSurfaceFault(0); }
    // A windowed display on a desktop of that depth, the resource display.
    void Open(int depth) {
        // The desktop depth has to be set before the display opens, because a windowed display
        // takes its format from the desktop.
        MonitorDesc m = Monitor(0, 640, 480);
        m.bitsPerPixel = depth;
        desktop_.SetMonitors({m});
        display_ = std::make_unique<Display>();
        display_->SetScreenSize(640, 480);
        ASSERT_EQ(display_->Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        // Set last, once the display is open. The depth loops declare their surfaces inside the
        // loop body, so these are gone before the next Open replaces the display they came from.
        gResourceDisplay = display_.get();
    }
    static SurfaceFormat FormatOf(int depth) {
        return depth == 16 ? SurfaceFormat::R5G6B5 : depth == 24 ? SurfaceFormat::R8G8B8 : SurfaceFormat::X8R8G8B8;
    }
    static void ExpectPicture(const DDrawImageSurface& s, int depth, const std::string& what) {
        // Raw values are masked to the bits the format uses, so red is 0xF800 at depth 16 and
        // 0xFF0000 otherwise. White becomes 0xFFFF or 0xFFFFFF, which keeps it apart from the -1
        // that GetPixel returns on failure.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(s.GetPixel(i % 4, i / 4), static_cast<int32_t>(ArgbToRaw(FormatOf(depth), kColours[i]) &
                                                                     (depth == 16 ? 0xFFFFu : 0xFFFFFFu)))
                << what << " pixel " << i;
        }
    }

    DesktopScope desktop_;
    ImageFolder folder_;
    std::unique_ptr<Display> display_;
};

TEST_F(DeviceImageTest, LoadsOzgAndBmpOnEveryDisplayFormat) {
    OzgLayout placed;
    placed.form = 1;
    // A negative offset shows that the placement is read as a signed value.
    placed.offsetX = -3;
    placed.offsetY = 7;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t offsetX, offsetY;
    };
    const Case cases[] = {
        {"ozg 8", BuildOzg(Picture(8)), 0, 0},
        {"ozg 24", BuildOzg(Picture(24)), 0, 0},
        {"ozg 32", BuildOzg(Picture(32)), 0, 0},
        {"ozg placed", BuildOzg(Picture(24), placed), -3, 7},
        {"bmp", Bmp(), 0, 0},
    };
    for (int depth : {32, 16, 24}) {
        Open(depth);
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + " at " + std::to_string(depth);
            DDrawImageSurface s;
            ASSERT_EQ(s.Load(nullptr, c.bytes.data(), uint32_t(c.bytes.size()), false), 0) << what;
            EXPECT_EQ(s.GetWidth(), 4);
            EXPECT_EQ(s.GetHeight(), 2);
            EXPECT_EQ(s.GetOffsetX(), c.offsetX) << what;
            EXPECT_EQ(s.GetOffsetY(), c.offsetY) << what;
            ExpectPicture(s, depth, what);
            // Loading from a file gives the same and remembers the name.
            const std::string file = folder_.Write(std::string("pic") + std::to_string(depth) + ".bin", c.bytes);
            DDrawImageSurface named;
            ASSERT_EQ(named.Load(file.c_str(), nullptr, 0, false), 0) << what;
            ExpectPicture(named, depth, what + " from a file");
            EXPECT_STREQ(named.FileName(), file.c_str());
        }
    }
}

// A run-length stream that writes only its first rows leaves the rest of the
// picture at colour 0, however tall the picture claims to be.
TEST_F(DeviceImageTest, RunLengthPicturesShowColourZeroWhereTheStreamWroteNothing) {
    BmpSpec spec;
    spec.bitCount = 8, spec.width = 3, spec.height = 7, spec.compression = 1, spec.clrUsed = 3;
    // Entry 0 is magenta, not black, so a pixel left at raw zero would differ from one properly
    // filled with colour 0. Entries 1 and 2 are red and green.
    spec.table = {kColours[6] & 0xFFFFFF, kColours[0] & 0xFFFFFF, kColours[1] & 0xFFFFFF};
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        int written;  // bottom rows the stream wrote
    } cases[] = {
        {"two rows", {3, 1, 0, 0, 2, 2, 0, 1}, 2},
        {"no rows", {0, 1}, 0},
        {"every row", {3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1, 0, 0, 3, 2, 0, 1}, 7},
    };
    // What pixel (x, y) shows, as an index into the table.
    const auto index = [](const Case& c, int x, int y) {
        // Run-length rows are stored from the bottom up, so y = 6 is the first row written and y =
        // 0 the last.
        const int fromBottom = 6 - y;
        if (fromBottom >= c.written) return 0;
        // The full stream writes six rows of index 1 and then a top row of index 2.
        if (c.written == 7) return fromBottom == 6 ? 2 : 1;
        // The second row of the short stream covers only x = 0 and 1, so x = 2 falls back to index
        // 0.
        return fromBottom == 0 ? 1 : (x < 2 ? 2 : 0);
    };
    for (int depth : {32, 16, 24}) {
        Open(depth);
        for (const Case& c : cases) {
            const std::vector<uint8_t> file = testsupport::BuildRleBmp(spec, c.stream);
            DDrawImageSurface s;
            ASSERT_EQ(s.Load(nullptr, file.data(), uint32_t(file.size()), false), 0) << c.name << " at " << depth;
            ASSERT_EQ(s.GetHeight(), 7);
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 3; ++x) {
                    const uint32_t colour = spec.table[static_cast<size_t>(index(c, x, y))] | 0xFF000000u;
                    EXPECT_EQ(s.GetPixel(x, y), static_cast<int32_t>(ArgbToRaw(FormatOf(depth), colour) &
                                                                    (depth == 16 ? 0xFFFFu : 0xFFFFFFu)))
                        << c.name << " at " << depth << ": " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(DeviceImageTest, KeysPackIntoTheSurfaceFormat) {
    struct Case {
        int depth;
        uint32_t key;
    };
    // Magenta at 16 bits packs to 31 << 11 | 31 = 0xF81F, with no green bits; both wider formats
    // keep it as 0xFF00FF.
    for (const Case c : {Case{16, 0xF81Fu}, Case{24, 0xFF00FFu}, Case{32, 0xFF00FFu}}) {
        Open(c.depth);
        DDrawImageSurface s;
        ASSERT_EQ(s.Create(8, 8, false, false, nullptr), 0);
        ASSERT_EQ(s.SetColorKey(255, 0, 255), 0);
        EXPECT_EQ(s.GetColorKey(), c.key) << c.depth;
        DDCOLORKEY key;
        // The key is read from the DirectDraw surface as well, since blits use that one and not
        // the value the object remembers.
        ASSERT_EQ(s.GetDirectDrawSurface()->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        EXPECT_EQ(key.dwColorSpaceLowValue, c.key);
        ASSERT_EQ(s.ClearColorKey(), 0);
        EXPECT_EQ(s.GetColorKey(), kNoColorKey);
        EXPECT_NE(s.GetDirectDrawSurface()->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    }
}

TEST_F(DeviceImageTest, OddWidthOn24BitsAllocatesOneMoreColumn) {
    for (int depth : {24, 32}) {
        Open(depth);
        DDrawImageSurface s;
        ASSERT_EQ(s.Create(101, 3, false, false, nullptr), 0);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(s.GetDirectDrawSurface()->GetSurfaceDesc(&desc), DD_OK);
        // Only the allocation grows: 101 becomes 102 at 24 bits and stays 101 at 32. The width,
        // the clip rectangle and the pixel bounds keep the requested size.
        EXPECT_EQ(desc.dwWidth, depth == 24 ? 102u : 101u);
        EXPECT_EQ(s.GetWidth(), 101);
        Rect clip;
        s.GetClipRect(&clip);
        EXPECT_EQ(clip, (Rect{0, 0, 101, 3}));
        // At 24 bits column 101 exists in memory but is padding, so it reads as outside the
        // picture.
        EXPECT_EQ(s.GetPixel(101, 0), -1);
        EXPECT_EQ(s.GetPixel(-1, 0), -1);
        EXPECT_EQ(s.GetPixel(0, 3), -1);
        EXPECT_NE(s.GetPixel(100, 2), -1);
    }
}

TEST_F(DeviceImageTest, RestoreAfterLossBringsBackWhatTheSurfaceShowed) {
    Open(32);
    const std::vector<uint8_t> ozg = BuildOzg(Picture(24));
    const std::string file = folder_.Write("restore.ozg", ozg);
    struct Case {
        const char* name;
        bool fromFile;
        bool clear;
        bool keyFromPixel;
    };
    // The cases cover the sources a picture can come back from, a file, bytes in memory or a clear
    // colour, and keys set both from components and from a pixel.
    for (const Case c : {Case{"file", true, false, false}, Case{"memory", false, false, true},
                         Case{"cleared", true, true, false}, Case{"cleared, key pixel", false, true, true}}) {
        DDrawImageSurface s;
        ASSERT_EQ(s.Load(c.fromFile ? file.c_str() : nullptr, ozg.data(), uint32_t(ozg.size()), false), 0);
        if (c.clear) {
            // Clearing replaces the loaded picture, so the file name is dropped and Restore has to
            // repaint the colour and not reload the file.
            ASSERT_EQ(s.Clear(10, 20, 30), 0);
            EXPECT_EQ(s.FileName(), nullptr);
        }
        if (c.keyFromPixel) {
            // Pixel (1, 0) is green in the loaded picture and the clear colour after Clear, so the
            // key differs between the two cases that come here.
            ASSERT_EQ(s.SetColorKeyFromPixel(1, 0), 0);
        } else {
            ASSERT_EQ(s.SetColorKey(0, 0, 255), 0);
        }
        // Remembered before the loss, to prove that the key returns together with the picture.
        const uint32_t key = s.GetColorKey();
        // Nothing lost: nothing done.
        EXPECT_EQ(s.Restore(1), 0) << c.name;
        DirectDrawSurface* before = s.GetDirectDrawSurface();
        SetSurfaceLost(before, true);
        // A lost surface cannot be read, so GetPixel gives its failure value until Restore has
        // run.
        EXPECT_EQ(s.GetPixel(0, 0), -1);
        ASSERT_EQ(s.Restore(1), 0) << c.name;
        EXPECT_NE(s.GetDirectDrawSurface()->IsLost(), DDERR_SURFACELOST);
        if (c.clear) {
            // 10, 20, 30 is 0x0A141E. The loaded picture was cyan at (3, 1), so a reload in place
            // of a clear would show up here.
            EXPECT_EQ(s.GetPixel(3, 1), 0x0A141E) << c.name;
            EXPECT_EQ(s.ClearColour(), 0x0A141E);
        } else {
            ExpectPicture(s, 32, c.name);
        }
        EXPECT_EQ(s.GetColorKey(), key) << c.name;
    }
}

TEST_F(DeviceImageTest, LoadFailuresReleaseTheSurface) {
    Open(32);
    std::vector<uint8_t> good = BuildOzg(Picture(24));
    // Six bytes end inside the header, before a complete description of the picture could be read.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 6);
    std::vector<uint8_t> noWidth = good;
    noWidth[4] = noWidth[5] = 0;
    // Here the header is intact but the pixel stream loses its last three bytes.
    std::vector<uint8_t> shortStream(good.begin(), good.end() - 3);
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // A few pixels under a header claiming a 16000-square picture: refused before any surface is asked for.
    std::vector<uint8_t> hugeClaim = testsupport::OzgHeaderBytes({}, 24, 16000, 16000);
    const std::vector<uint8_t> few = testsupport::OzgPixelStream({1, 2, 3, 4, 5, 6}, 16000, OzgPacking::Literal);
    hugeClaim.insert(hugeClaim.end(), few.begin(), few.end());
    // A run-length picture no surface could hold, in a 174-byte file: refused before it is decoded.
    BmpSpec wide;
    // 4194310 x 256 is 2^30 + 1536 pixels. At four bytes each that is 2^32 + 6144 bytes, which
    // would wrap to just 6144 in 32 bits.
    wide.bitCount = 4, wide.width = 4194310, wide.height = 256, wide.compression = 2;
    wide.table.assign(16, 0x102030u);
    const std::vector<uint8_t> hugeRunLength = testsupport::BuildRleBmp(wide, {255, 0x12, 0, 0, 16, 0x34, 0, 1});
    struct Case {
        const char* name;
        const char* file;
        const std::vector<uint8_t>* bytes;
        uint32_t createFault;
        int result;
    };
    // Result 1 means there was nothing to read, 2 that the data could not be turned into a
    // picture, and 3 that the surface could not be made. Both huge claims run with the creation
    // fault armed, so getting 2 and not 3 shows that they were refused before a surface was
    // requested.
    const Case cases[] = {
        {"nothing", nullptr, nullptr, 0, 1},
        {"missing file", "absent.ozg", nullptr, 0, 1},
        {"header cut short", nullptr, &cut, 0, 2},
        {"width 0", nullptr, &noWidth, 0, 2},
        {"stream past the data", nullptr, &shortStream, 0, 2},
        {"not an image", nullptr, &garbage, 0, 2},
        {"huge claim, few bytes", nullptr, &hugeClaim, DDSCAPS_OFFSCREENPLAIN, 2},
        {"huge run-length claim", nullptr, &hugeRunLength, DDSCAPS_OFFSCREENPLAIN, 2},
        {"no surface", nullptr, &good, DDSCAPS_OFFSCREENPLAIN, 3},
    };
    for (const Case& c : cases) {
        DDrawImageSurface s;
        // Starting with a live surface shows that a failed load also gives up the one held before.
        ASSERT_EQ(s.Create(4, 4, false, false, nullptr), 0);
        // Armed only after Create, which would otherwise fail itself.
        SetCreateSurfaceFault(c.createFault);
        EXPECT_EQ(s.Load(c.file, c.bytes ? c.bytes->data() : nullptr, c.bytes ? uint32_t(c.bytes->size()) : 0, false),
                  c.result)
            << c.name;
        SetCreateSurfaceFault(0);
        EXPECT_EQ(s.GetDirectDrawSurface(), nullptr) << c.name;
        // With no surface left there is nothing to bring back, and Restore counts that as success.
        EXPECT_EQ(s.Restore(0), 0);
    }
    ImageLoaderManager* saved = gImageLoaderManager;
    // Without a loader manager even valid data cannot be decoded. The checks up to the line that
    // puts it back are non-fatal, so it is put back even if one of them fails.
    gImageLoaderManager = nullptr;
    DDrawImageSurface s;
    EXPECT_EQ(s.Load(nullptr, good.data(), uint32_t(good.size()), false), 2);
    gImageLoaderManager = saved;
}

TEST_F(DeviceImageTest, CreateNeedsDirectDraw) {
    DDrawImageSurface none;
    // With no resource display Create answers 1; a display that exists but was never opened gives
    // 2.
    gResourceDisplay = nullptr;
    DDrawImageSurface unbound;
    EXPECT_EQ(unbound.Create(4, 4, false, false, nullptr), 1);
    Display closed;
    DDrawImageSurface onClosed(&closed);
    EXPECT_EQ(onClosed.Create(4, 4, false, false, nullptr), 2);
    // Constructing a surface with an explicit display also makes that display the resource
    // display. Open below then points it to the fixture's own display.
    EXPECT_EQ(gResourceDisplay, &closed);
    Open(32);
    DDrawImageSurface s;
    EXPECT_EQ(s.Create(0, 4, false, false, nullptr), 1);
    EXPECT_EQ(s.Create(4, 4, false, true, nullptr), 1);  // a texture needs its format
    // The third argument asks for system memory, which SystemMemory then reports.
    EXPECT_EQ(s.Create(4, 4, true, false, nullptr), 0);
    EXPECT_TRUE(s.SystemMemory());
    EXPECT_EQ(s.FormatCode(), kPixelFormatX8R8G8B8);
    EXPECT_EQ(s.GetKind(), 0);
    EXPECT_EQ(s.Clear(1, 2, 3), 0);
    EXPECT_EQ(s.GetPixel(3, 3), 0x010203);
    // This object never had a surface, so each operation on its pixels or key is refused with 1.
    EXPECT_EQ(none.Clear(1, 2, 3), 1);
    EXPECT_EQ(none.SetColorKey(1, 2, 3), 1);
    EXPECT_EQ(none.SetColorKeyFromPixel(0, 0), 1);
    EXPECT_EQ(none.ClearColorKey(), 1);
}

}  // namespace
}  // namespace pmk

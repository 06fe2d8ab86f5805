/*
 * Checks the functions that carry colours and pictures into device surfaces of several pixel
 * formats. The plain tests work on ordinary arrays: format codes from masks, packing of ARGB,
 * palette and DIB rows, alpha planes, inversion and mosaic. Those on DeviceSurfaceTest use real
 * surfaces of the headless DirectDraw, made by Make and read back through a lock by Pixel. Many
 * buffers are larger than the area to be written, so that a write past it shows. The functions
 * that report an int give 0 for success, 1 mostly for missing input and 2 for a format or surface
 * that cannot be used.
 */
#include "graphics/DevicePixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/DibSurface.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "resources/DibRowConvert.h"
#include "resources/ImageBase.h"

namespace pmk {
namespace {

using platform::DDPIXELFORMAT;
using platform::DirectDrawSurface;
using platform::SurfaceFormat;

// Argument order is bit count, red, green, blue, alpha. No other field is set, so the tests can
// tell formats apart by count and masks alone.
DDPIXELFORMAT Masks(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    DDPIXELFORMAT pf;
    pf.dwRGBBitCount = bits;
    pf.dwRBitMask = r;
    pf.dwGBitMask = g;
    pf.dwBBitMask = b;
    pf.dwRGBAlphaBitMask = a;
    return pf;
}

// A code is given only when the count and the masks fit together. Red and blue swapped, or 5-6-5
// with an extra alpha bit, is unsupported even though each mask looks plausible alone.
TEST(DevicePixelFormatTest, MasksGiveTheCode) {
    struct Case {
        DDPIXELFORMAT pf;
        uint32_t code;
    } cases[] = {
        {Masks(8, 0, 0, 0, 0), kPixelFormatPal8},
        {Masks(16, 0x7C00, 0x03E0, 0x001F, 0), kPixelFormatX1R5G5B5},
        {Masks(16, 0x7C00, 0x03E0, 0x001F, 0x8000), kPixelFormatA1R5G5B5},
        {Masks(16, 0x001F, 0x03E0, 0x7C00, 0), kPixelFormatUnsupported},
        {Masks(16, 0xF800, 0x07E0, 0x001F, 0), kPixelFormatR5G6B5},
        {Masks(16, 0xF800, 0x07E0, 0x001F, 0x8000), kPixelFormatUnsupported},
        {Masks(16, 0x0F00, 0x00F0, 0x000F, 0xF000), kPixelFormatA4R4G4B4},
        // Alpha 0xF000 alone is not 4-4-4-4: every mask must match.
        {Masks(16, 0x7C00, 0x03E0, 0x001F, 0xF000), kPixelFormatUnsupported},
        {Masks(16, 0x0F00, 0x00F0, 0x0F0F, 0xF000), kPixelFormatUnsupported},
        {Masks(24, 0xFF0000, 0xFF00, 0xFF, 0), kPixelFormatR8G8B8},
        {Masks(32, 0xFF0000, 0xFF00, 0xFF, 0), kPixelFormatX8R8G8B8},
        {Masks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u), kPixelFormatA8R8G8B8},
        {Masks(32, 0xFF, 0xFF00, 0xFF0000, 0), kPixelFormatUnsupported},
        {Masks(12, 0xF00, 0xF0, 0xF, 0), kPixelFormatUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pf.dwRGBBitCount << " " << std::hex << c.pf.dwRBitMask << " "
                                        << c.pf.dwRGBAlphaBitMask);
        PixelFormatInfo info;
        EXPECT_EQ(GetPixelFormatCode(nullptr, &info, &c.pf), c.code);
        // The bit count is filled in for the unsupported formats too, so a caller can read it
        // whatever the code says.
        EXPECT_EQ(info.bitsPerPixel, c.pf.dwRGBBitCount);
    }
    // With neither a surface nor a format there is nothing to ask, and a null info must be
    // accepted.
    EXPECT_EQ(GetPixelFormatCode(nullptr, nullptr, nullptr), kPixelFormatQueryFailed);

    PixelFormatInfo info;
    DDPIXELFORMAT pf = Masks(16, 0xF800, 0x07E0, 0x001F, 0);
    GetPixelFormatCode(nullptr, &info, &pf);
    // In the order red, green, blue, alpha. The mask 0x07E0 has 6 set bits starting at bit 5,
    // hence 6 and 5. An empty mask gives 0 bits and a shift of 32, so a 32-bit value must not be
    // shifted by it unchecked.
    const uint8_t bits[4] = {5, 6, 5, 0}, shifts[4] = {11, 5, 0, 32};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.bits[i], bits[i]);
        EXPECT_EQ(info.shift[i], shifts[i]);
    }
}

// Holds one DirectDraw object per test together with the surfaces made from it. Tests use the
// pointers from Make without releasing them; TearDown releases the surfaces first and the object
// that made them last.
class DeviceSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(platform::DirectDrawCreateEx(nullptr, &dd_, nullptr), platform::DD_OK); }
    void TearDown() override {
        for (DirectDrawSurface* s : surfaces_) s->Release();
        dd_->Release();
    }

    DirectDrawSurface* Make(int w, int h, SurfaceFormat format) {
        platform::DDSURFACEDESC2 desc;
        // In DirectDraw the flags name the fields that count; a field filled in without its flag
        // is ignored.
        desc.dwFlags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT | platform::DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
        desc.ddpfPixelFormat = platform::PixelFormatOf(format);
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), platform::DD_OK);
        // Recorded here so that TearDown gives up the reference. A test that released the surface
        // itself would release it twice.
        surfaces_.push_back(s);
        return s;
    }

    // Returns the pixel as stored, 2, 3 or 4 bytes in the low end of the result. The value starts
    // at 0, so the bytes a narrower format lacks read as 0. Rows are found by the pitch the lock
    // reports, which may exceed width times bytes.
    static uint32_t Pixel(DirectDrawSurface* s, int x, int y) {
        platform::DDSURFACEDESC2 desc;
        EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), platform::DD_OK);
        const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes);
        // Unlocked before returning, because DirectDraw does not blit to or from a surface that is
        // still locked and the tests go on drawing.
        s->Unlock(nullptr);
        return v;
    }

    platform::DirectDraw* dd_ = nullptr;
    std::vector<DirectDrawSurface*> surfaces_;
};

TEST_F(DeviceSurfaceTest, FillPacksTheColourByBltAndByLock) {
    DirectDrawSurface* s = Make(4, 4, SurfaceFormat::R5G6B5);
    // Each channel keeps its top bits: 255 >> 3 is 31 for red and 128 >> 2 is 32 for green, which
    // has 6 bits.
    const uint32_t want = 31u << 11 | 32u << 5;
    ASSERT_EQ(FillDDrawSurface(s, nullptr, 255, 128, 0, nullptr, 0), 0);
    EXPECT_EQ(Pixel(s, 3, 3), want);

    // A rect partly outside: the device refuses it, the lock path fills only what lies inside.
    ASSERT_EQ(FillDDrawSurface(s, nullptr, 0, 0, 0, nullptr, 0), 0);
    const Rect past{2, 2, 9, 9};
    ASSERT_EQ(FillDDrawSurface(s, nullptr, 255, 128, 0, &past, 0), 0);
    EXPECT_EQ(Pixel(s, 3, 3), want);
    EXPECT_EQ(Pixel(s, 2, 2), want);
    EXPECT_EQ(Pixel(s, 1, 3), 0u);
    const Rect away{10, 10, 20, 20};
    // A rect wholly outside leaves nothing to fill and still counts as success.
    EXPECT_EQ(FillDDrawSurface(s, nullptr, 1, 1, 1, &away, 0), 0);

    // Alpha lands in the alpha bits only; a format without them ignores it.
    DirectDrawSurface* a = Make(2, 2, SurfaceFormat::A4R4G4B4);
    // Four bits per channel: alpha 128 gives 8, red 255 gives F, green 128 gives 8 and blue 64
    // gives 4, together 0x8F84.
    ASSERT_EQ(FillDDrawSurface(a, nullptr, 255, 128, 64, nullptr, 128), 0);
    EXPECT_EQ(Pixel(a, 1, 1), 0x8F84u);
    DirectDrawSurface* x = Make(2, 2, SurfaceFormat::X8R8G8B8);
    ASSERT_EQ(FillDDrawSurface(x, nullptr, 1, 2, 3, nullptr, 0xFF), 0);
    EXPECT_EQ(Pixel(x, 0, 0), 0x010203u);

    EXPECT_EQ(FillDDrawSurface(nullptr, nullptr, 0, 0, 0, nullptr, 0), 1);
    // A lost surface gives 2, unlike the 1 for a null pointer. The state is put back at once so
    // that the surface is usable again when TearDown releases it.
    platform::SetSurfaceLost(s, true);
    EXPECT_EQ(FillDDrawSurface(s, nullptr, 0, 0, 0, nullptr, 0), 2);
    platform::SetSurfaceLost(s, false);
}

// One colour is packed into each format by dropping low bits. For A1R5G5B5 alpha 128 >> 7 is 1,
// red 255 >> 3 is 31, green 128 >> 3 is 16 and blue 64 >> 3 is 8.
TEST(DevicePixelFormatTest, ArgbRowsPackPerFormat) {
    const uint32_t argb = 0x80FF8040u;  // a 128, r 255, g 128, b 64
    struct Case {
        uint32_t code;
        int bytes;
        uint32_t want;
    } cases[] = {
        {kPixelFormatA4R4G4B4, 2, 8u << 12 | 15u << 8 | 8u << 4 | 4u},
        {kPixelFormatA1R5G5B5, 2, 1u << 15 | 31u << 10 | 16u << 5 | 8u},
        {kPixelFormatX1R5G5B5, 2, 31u << 10 | 16u << 5 | 8u},
        {kPixelFormatR5G6B5, 2, 31u << 11 | 32u << 5 | 8u},
        {kPixelFormatR8G8B8, 3, 0xFF8040u},
        {kPixelFormatX8R8G8B8, 4, 0x00FF8040u},
        {kPixelFormatA8R8G8B8, 4, argb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Two rows of two; the second destination row is written at (1, 1) and must stay inside.
        const uint32_t src[4] = {argb, argb, argb, argb};
        // Room for four rows of three pixels, of which the 2 x 2 block at (1, 1) covers the last
        // two columns of rows 1 and 2. The rest must keep 0xEE.
        std::vector<uint8_t> dst(4 * 3 * c.bytes, 0xEE);
        const int pitch = 3 * c.bytes;
        ASSERT_TRUE(
            ConvertArgbToFormat(c.code, dst.data(), 1, 1, pitch, reinterpret_cast<const uint8_t*>(src), 8, 2, 2));
        // Starts at 0 because only the format's own bytes are copied in; the upper ones would
        // otherwise be garbage in the comparison.
        uint32_t got = 0;
        std::memcpy(&got, &dst[pitch + c.bytes], c.bytes);
        EXPECT_EQ(got, c.want);
        // The far corner of the block, pixel (2, 2). The two checks after it look at the last byte
        // of row 0 and the first byte of row 3.
        std::memcpy(&got, &dst[2 * pitch + 2 * c.bytes], c.bytes);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(dst[pitch - 1], 0xEE);
        EXPECT_EQ(dst[3 * pitch], 0xEE);
    }
    // A row long enough for the wide loop and a tail: every alpha cleared, nothing past the row.
    std::vector<uint32_t> wide(11), out(12, 0xEEEEEEEEu);
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
    ASSERT_TRUE(ConvertArgbToFormat(kPixelFormatX8R8G8B8, reinterpret_cast<uint8_t*>(out.data()), 0, 0, 48,
                                    reinterpret_cast<const uint8_t*>(wide.data()), 44, 11, 1));
    for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(out[i], wide[i] & 0xFFFFFF) << i;
    EXPECT_EQ(out[11], 0xEEEEEEEEu);

    uint8_t dst[4] = {};
    // A palette index cannot be packed from a colour, so an indexed target is refused just like an
    // unknown format.
    EXPECT_FALSE(ConvertArgbToFormat(kPixelFormatPal8, dst, 0, 0, 4, dst, 4, 1, 1));
    EXPECT_FALSE(ConvertArgbToFormat(kPixelFormatUnsupported, dst, 0, 0, 4, dst, 4, 1, 1));
}

TEST(DevicePixelFormatTest, PaletteRowsComeOutOpaque) {
    uint32_t palette[256] = {};
    // The entry has alpha 0, as palette entries here do. Formats with an alpha channel must still
    // come out opaque, so A4R4G4B4 gives 0xFF84 and not 0x0F84.
    palette[3] = 0x00FF8040u;
    const uint8_t src[2] = {3, 0};
    struct Case {
        uint32_t code;
        int bytes;
        uint32_t want;
    } cases[] = {
        {kPixelFormatA1R5G5B5, 2, 1u << 15 | 31u << 10 | 16u << 5 | 8u},
        {kPixelFormatA4R4G4B4, 2, 0xFF84u},
        {kPixelFormatR8G8B8, 3, 0xFF8040u},
        {kPixelFormatX8R8G8B8, 4, 0x00FF8040u},  // the entry as stored
        {kPixelFormatA8R8G8B8, 4, 0xFFFF8040u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        uint8_t dst[8] = {};
        // The width passed is 1 although two source bytes are there, so the second one must not be
        // converted.
        ASSERT_TRUE(ConvertPal8ToFormat(c.code, dst, 0, 0, 8, src, 2, 1, 1, palette));
        uint32_t got = 0;
        std::memcpy(&got, dst, c.bytes);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(dst[c.bytes], 0);  // exactly width pixels
    }
}

// Alpha is cut to the bits the format has and the colour bits stay: 0xA0 gives 1 in A1R5G5B5,
// turning 0x1234 into 0x9234, and A in A4R4G4B4, giving 0xA234. R5G6B5 has no alpha bits and stays
// unchanged.
TEST(DevicePixelFormatTest, AlphaPlaneWritesOnlyAlphaBits) {
    const uint8_t plane[1] = {0xA0};
    struct Case {
        uint32_t code;
        uint32_t before, after;
    } cases[] = {
        {kPixelFormatA1R5G5B5, 0x1234, 0x9234},
        {kPixelFormatA4R4G4B4, 0x1234, 0xA234},
        {kPixelFormatA8R8G8B8, 0x11223344, 0xA0223344},
        {kPixelFormatR5G6B5, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        uint32_t px = c.before;
        SetAlpha16FromPlane(c.code, reinterpret_cast<uint8_t*>(&px), 0, 0, 1, 1, 4, plane, 0, 0, 1);
        EXPECT_EQ(px, c.after) << c.code;
    }
    // The 32-bit block at source (1, 0) keeps its alpha in the texture formats.
    const uint32_t src[2] = {0, 0x80FF8040u};
    uint16_t out = 0;
    ConvertTo16Bit(kPixelFormatA4R4G4B4, reinterpret_cast<uint8_t*>(&out), 0, 0, 1, 1, 2,
                   reinterpret_cast<const uint8_t*>(src), 1, 0, 8);
    EXPECT_EQ(out, 0x8F84);
    // Reset, so that the 0 below is not a leftover. Red 255 would pack to a nonzero word, so the 0
    // shows that this function does not convert into R5G6B5.
    out = 0;
    ConvertTo16Bit(kPixelFormatR5G6B5, reinterpret_cast<uint8_t*>(&out), 0, 0, 1, 1, 2,
                   reinterpret_cast<const uint8_t*>(src), 1, 0, 8);
    EXPECT_EQ(out, 0);
}

// A bottom-up DIB of w x 1 at the given depth, colour table after the header.
std::vector<uint8_t> DibInfo(int bits, uint32_t clrUsed, std::vector<uint32_t> table) {
    // The size is fixed at 2 x 1 to fit the rects in DibRowsIntoDeviceFormats; only depth, colour
    // count and table vary.
    BitmapInfoHeader h;
    h.width = 2;
    h.height = 1;
    h.bitCount = static_cast<uint16_t>(bits);
    h.clrUsed = clrUsed;
    // The header takes 40 bytes and the table follows directly, 4 bytes per entry. clrUsed is
    // passed separately so that a header can count fewer colours than the table holds.
    std::vector<uint8_t> info(40 + table.size() * 4);
    WriteBitmapInfoHeader(info.data(), h);
    if (!table.empty()) std::memcpy(info.data() + 40, table.data(), table.size() * 4);
    return info;
}

TEST(DevicePixelFormatTest, DibRowsIntoDeviceFormats) {
    const Rect dst{0, 0, 2, 1}, src{0, 0, 2, 1};
    // 8-bit source with one counted colour: index 1 lies past the count and gives 0.
    std::vector<uint8_t> info8 = DibInfo(8, 1, {0x00FF0000u, 0x0000FF00u});
    const uint8_t pixels8[4] = {0, 1, 0, 0};
    uint16_t out[2] = {0xEEEE, 0xEEEE};
    ASSERT_TRUE(ConvertDibRowsToA4R4G4B4(reinterpret_cast<uint8_t*>(out), &dst, 4, info8.data(), pixels8, 4, &src));
    EXPECT_EQ(out[0], 0xFF00);
    EXPECT_EQ(out[1], 0);

    // A 16-bit (5-5-5) DIB into A4R4G4B4 is opaque; into R5G6B5 green moves up a bit.
    std::vector<uint8_t> info16 = DibInfo(16, 0, {});
    // Red 31, green 17, blue 3. Going to 4 bits each drops the lowest bit: 15, 8 and 1. Going to
    // 5-6-5 doubles green to 34 and leaves red and blue as they are.
    const uint16_t pixels16[2] = {static_cast<uint16_t>(31u << 10 | 17u << 5 | 3u), 0};
    ASSERT_TRUE(ConvertDibRowsToA4R4G4B4(reinterpret_cast<uint8_t*>(out), &dst, 4, info16.data(),
                                         reinterpret_cast<const uint8_t*>(pixels16), 4, &src));
    EXPECT_EQ(out[0], 0xF000 | 15u << 8 | 8u << 4 | 1u);
    EXPECT_EQ(out[1], 0xF000);
    ASSERT_TRUE(ConvertDibRowsToR5G6B5(reinterpret_cast<uint8_t*>(out), &dst, 4, info16.data(),
                                       reinterpret_cast<const uint8_t*>(pixels16), 4, &src));
    EXPECT_EQ(out[0], 31u << 11 | 34u << 5 | 3u);

    // 24-bit into R8G8B8 copies; 32-bit into A1R5G5B5 keeps the source's alpha bit.
    std::vector<uint8_t> info24 = DibInfo(24, 0, {});
    // DIB rows are padded to a multiple of 4 bytes, so two 3-byte pixels take 8. The output pitch
    // is 6 and has no padding.
    const uint8_t pixels24[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    uint8_t out24[6] = {};
    ASSERT_TRUE(ConvertDibRowsToR8G8B8(out24, &dst, 6, info24.data(), pixels24, 8, &src));
    EXPECT_EQ(std::memcmp(out24, pixels24, 6), 0);
    std::vector<uint8_t> info32 = DibInfo(32, 0, {});
    // Chosen to separate alpha from colour: the first has white with the top alpha bit clear,
    // giving 0x7FFF, the second black with it set, giving 0x8000. X1R5G5B5 drops that bit, so
    // there the second becomes 0.
    const uint32_t pixels32[2] = {0x7FFFFFFFu, 0x80000000u};
    ASSERT_TRUE(ConvertDibRowsToA1R5G5B5(reinterpret_cast<uint8_t*>(out), &dst, 4, info32.data(),
                                         reinterpret_cast<const uint8_t*>(pixels32), 8, &src));
    EXPECT_EQ(out[0], 0x7FFF);
    EXPECT_EQ(out[1], 0x8000);
    ASSERT_TRUE(ConvertDibRowsToX1R5G5B5(reinterpret_cast<uint8_t*>(out), &dst, 4, info32.data(),
                                         reinterpret_cast<const uint8_t*>(pixels32), 8, &src));
    EXPECT_EQ(out[1], 0);

    // Compressed and odd depths are refused untouched.
    BitmapInfoHeader h = ReadBitmapInfoHeader(info8.data());
    h.compression = kBiRle8;
    WriteBitmapInfoHeader(info8.data(), h);
    out[0] = 0x1234;
    EXPECT_FALSE(ConvertDibRowsToX1R5G5B5(reinterpret_cast<uint8_t*>(out), &dst, 4, info8.data(), pixels8, 4, &src));
    EXPECT_EQ(out[0], 0x1234);
}

// Mode 0 inverts the colour bits, mode 1 the whole pixel and mode 2 the alpha alone. Mode 2 on a
// format without alpha returns 1 and changes nothing. The calls build on each other: px[0] goes
// from 0x11223344 to 0xEE223344 and then, with its top byte kept, to 0xEEDDCCBB.
TEST(DevicePixelFormatTest, InvertByModeAndFormat) {
    uint32_t px[4] = {0x11223344u, 0x11223344u, 0x11223344u, 0x11223344u};
    auto* bits = reinterpret_cast<uint8_t*>(px);
    const Size extent{2, 2};
    const Rect one{0, 0, 1, 1};
    EXPECT_EQ(InvertPixels(2, kPixelFormatX8R8G8B8, bits, 8, extent, &one, nullptr), 1);
    EXPECT_EQ(px[0], 0x11223344u);
    EXPECT_EQ(InvertPixels(2, kPixelFormatA8R8G8B8, bits, 8, extent, &one, nullptr), 0);
    EXPECT_EQ(px[0], 0xEE223344u);
    EXPECT_EQ(px[1], 0x11223344u);
    EXPECT_EQ(InvertPixels(0, kPixelFormatX8R8G8B8, bits, 8, extent, &one, nullptr), 0);
    EXPECT_EQ(px[0], 0xEEDDCCBBu);
    EXPECT_EQ(InvertPixels(0, kPixelFormatPal8, bits, 8, extent, &one, nullptr), 2);
    EXPECT_EQ(InvertPixels(0, kPixelFormatX8R8G8B8, nullptr, 8, extent, &one, nullptr), 1);

    // A rect past the locked memory is cut to it; a clip rect apart from it leaves nothing.
    const Rect past{1, 1, 50, 50}, apart{5, 5, 6, 6};
    // Cut to the 2 x 2 extent, the rect from (1, 1) leaves the last pixel alone; its left
    // neighbour px[2] must stay.
    EXPECT_EQ(InvertPixels(1, kPixelFormatA8R8G8B8, bits, 8, extent, &past, nullptr), 0);
    EXPECT_EQ(px[3], ~0x11223344u);
    EXPECT_EQ(px[2], 0x11223344u);
    // An empty intersection returns -1, which sets it apart from both success and the error codes.
    EXPECT_EQ(InvertPixels(0, kPixelFormatA8R8G8B8, bits, 8, extent, &past, &apart), -1);

    uint16_t w[2] = {0x8001, 0x8001};
    const Rect both{0, 0, 2, 1};
    EXPECT_EQ(InvertPixels(2, kPixelFormatA1R5G5B5, reinterpret_cast<uint8_t*>(w), 4, Size{2, 1}, &both, nullptr), 0);
    EXPECT_EQ(w[1], 0x0001);
    // Works on what the call before left: 0x0001 has its lower 12 bits inverted to 0x0FFE while
    // the alpha bits stay 0.
    EXPECT_EQ(InvertPixels(0, kPixelFormatA4R4G4B4, reinterpret_cast<uint8_t*>(w), 4, Size{2, 1}, &both, nullptr), 0);
    EXPECT_EQ(w[0], 0x0FFE);
}

TEST(DevicePixelFormatTest, MosaicAnchorsItsGrid) {
    // 10 x 10 of distinct values, block 4 anchored right: the first column of blocks is 2 wide.
    std::vector<uint32_t> px(100);
    for (int i = 0; i < 100; ++i) px[i] = static_cast<uint32_t>(i);
    auto* bits = reinterpret_cast<uint8_t*>(px.data());
    const Rect whole{0, 0, 10, 10};
    const Size extent{10, 10};
    std::vector<uint32_t> before = px;
    // A block size of 1 succeeds and leaves the picture as it was.
    EXPECT_EQ(MosaicPixels(kPixelFormatX8R8G8B8, bits, 40, extent, &whole, nullptr, 1, 2), 0);
    EXPECT_EQ(px, before);
    // Anchored right, 10 columns split into 0..1, 2..5 and 6..9, and a block takes the value of
    // its top left pixel. Rows still count from the top, so row 3 belongs to the first blocks
    // (pixel 39 shows 6) and row 4 starts new ones.
    ASSERT_EQ(MosaicPixels(kPixelFormatX8R8G8B8, bits, 40, extent, &whole, nullptr, 4, 2), 0);
    EXPECT_EQ(px[1], 0u);
    EXPECT_EQ(px[2], 2u);
    EXPECT_EQ(px[5], 2u);
    EXPECT_EQ(px[6], 6u);
    EXPECT_EQ(px[3 * 10 + 9], 6u);
    EXPECT_EQ(px[4 * 10 + 0], 40u);

    // Bottom anchor on 16-bit words: the first row of blocks is 10 mod 4 = 2 high.
    std::vector<uint16_t> w(100);
    for (int i = 0; i < 100; ++i) w[i] = static_cast<uint16_t>(i);
    ASSERT_EQ(MosaicPixels(kPixelFormatR5G6B5, reinterpret_cast<uint8_t*>(w.data()), 20, extent, &whole, nullptr, 4, 3),
              0);
    // Rows split into 0..1, 2..5 and 6..9: pixel 10 in row 1 takes the 0 of row 0, and pixel 50 in
    // row 5 takes the 20 of row 2.
    EXPECT_EQ(w[10], 0);
    EXPECT_EQ(w[20], 20);
    EXPECT_EQ(w[50], 20);
    EXPECT_EQ(w[60], 60);

    // Past the memory: cut, not written beyond it.
    std::vector<uint32_t> small(4 + 1, 7);
    small[4] = 0xDEAD;
    const Rect past{0, 0, 100, 100};
    EXPECT_EQ(MosaicPixels(kPixelFormatX8R8G8B8, reinterpret_cast<uint8_t*>(small.data()), 8, Size{2, 2}, &past,
                           nullptr, 4, 1),
              0);
    EXPECT_EQ(small[4], 0xDEADu);
    EXPECT_EQ(MosaicPixels(kPixelFormatPal8, bits, 40, extent, &whole, nullptr, 4, 1), 2);
    EXPECT_EQ(MosaicPixels(kPixelFormatX8R8G8B8, nullptr, 40, extent, &whole, nullptr, 4, 1), 1);
}

TEST_F(DeviceSurfaceTest, BltsViaTargetClipAndKey) {
    DirectDrawSurface* src = Make(4, 4, SurfaceFormat::X8R8G8B8);
    DirectDrawSurface* dst = Make(8, 8, SurfaceFormat::X8R8G8B8);
    const Rect left{0, 0, 2, 4};
    // The whole source is made blue, then its left two columns red; the order matters, as the
    // second fill covers part of the first.
    ASSERT_EQ(FillDDrawSurface(src, nullptr, 0, 0, 255, nullptr, 0), 0);
    ASSERT_EQ(FillDDrawSurface(src, nullptr, 255, 0, 0, &left, 0), 0);
    platform::DDCOLORKEY key{0xFF0000, 0xFF0000};
    src->SetColorKey(platform::DDCKEY_SRCBLT, &key);

    // Placed at (-1, 6) inside the clip (0, 0, 8, 8): columns 1..3 and rows 0..1 land.
    const Rect all{0, 0, 4, 4}, clip{0, 0, 8, 8};
    // The red key is set on the source surface, yet kNoColorKey makes the blit draw red as well.
    // Source columns 1 to 3 land at 0 to 2, so column 3 stays black.
    ASSERT_EQ(BltViaTarget(dst, src, -1, 6, &all, &clip, kNoColorKey), 0);
    EXPECT_EQ(Pixel(dst, 0, 6), 0xFF0000u);
    EXPECT_EQ(Pixel(dst, 2, 7), 0x0000FFu);
    EXPECT_EQ(Pixel(dst, 3, 7), 0u);
    ASSERT_EQ(FillDDrawSurface(dst, nullptr, 0, 0, 0, nullptr, 0), 0);
    // Now red is passed as the key: the left half is skipped and shows the black of the fill
    // before, while blue is drawn.
    ASSERT_EQ(BltViaTarget(dst, src, 0, 0, &all, &clip, 0xFF0000), 0);
    EXPECT_EQ(Pixel(dst, 0, 0), 0u);
    EXPECT_EQ(Pixel(dst, 2, 0), 0x0000FFu);
    // Placed past the clip rect, the blit has nothing left to draw and succeeds.
    EXPECT_EQ(BltViaTarget(dst, src, 20, 0, &all, &clip, kNoColorKey), 0);
    EXPECT_EQ(BltViaTarget(dst, nullptr, 0, 0, &all, &clip, kNoColorKey), 1);
    // A clip rect past the surface: the device refuses.
    const Rect wide{0, 0, 20, 20};
    // At x = 6 the picture reaches column 10 of a surface 8 wide. The clip rect of 20 does not cut
    // it, so the call fails with 2.
    EXPECT_EQ(BltViaTarget(dst, src, 6, 0, &all, &wide, kNoColorKey), 2);

    // Doubling both sides shows each source column twice: destination column 3 is source column 1,
    // red, and column 4 is source column 2, blue. A null size is an error here.
    const Size twice{8, 8};
    ASSERT_EQ(StretchBltViaTarget(dst, src, &twice, 0, 0, &all, &clip, kNoColorKey), 0);
    EXPECT_EQ(Pixel(dst, 3, 7), 0xFF0000u);
    EXPECT_EQ(Pixel(dst, 4, 0), 0x0000FFu);
    EXPECT_EQ(StretchBltViaTarget(dst, src, nullptr, 0, 0, &all, &clip, kNoColorKey), 1);
}

TEST_F(DeviceSurfaceTest, ImageCopiesClipToTheSurfaceAndConvert) {
    DirectDrawSurface* s = Make(4, 2, SurfaceFormat::R5G6B5);
    DibSurface image;
    ASSERT_EQ(image.Create(12, 2, 32, 0), 0);
    for (int x = 0; x < 12; ++x) {
        const Rect column{x, 0, x + 1, 2};
        // Red tells the column, 16 per step up to 176, so a pixel on the surface shows which image
        // column it came from.
        image.FillRect(x * 16, 0, 0, &column, nullptr);
    }
    // At x = -10 the image's columns 10 and 11 land at 0 and 1.
    const Rect clip{0, 0, 4, 2};
    ASSERT_EQ(CopyImageToDDrawSurface(s, kPixelFormatR5G6B5, &clip, &image, -10, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Pixel(s, 0, 1), (160u >> 3) << 11);
    EXPECT_EQ(Pixel(s, 1, 0), (176u >> 3) << 11);
    EXPECT_EQ(Pixel(s, 2, 0), 0u);
    // Into memory the caller has locked: the copy neither locks nor unlocks.
    platform::DDSURFACEDESC2 locked;
    ASSERT_EQ(s->Lock(nullptr, &locked, 0, nullptr), platform::DD_OK);
    ASSERT_EQ(CopyImageToDDrawSurface(s, kPixelFormatR5G6B5, &clip, &image, 2, 0, nullptr, &locked), 0);
    // The first Unlock succeeds, so the copy has not given up the caller's lock. The second fails,
    // so it has not taken another one either.
    ASSERT_EQ(s->Unlock(nullptr), platform::DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), platform::DDERR_NOTLOCKED);
    EXPECT_EQ(Pixel(s, 3, 1), (16u >> 3) << 11);

    // A clip rect larger than the surface still writes only inside it.
    DirectDrawSurface* small = Make(1, 1, SurfaceFormat::X8R8G8B8);
    const Rect huge{0, 0, 100, 100};
    ASSERT_EQ(CopyImageToDDrawSurface(small, kPixelFormatX8R8G8B8, &huge, &image, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Pixel(small, 0, 0), 0u);
    // Image column 0 is black and proves little, so a second copy takes column 5 alone, whose red
    // is 80.
    const Rect from{5, 0, 6, 1};
    ASSERT_EQ(CopyImageToDDrawSurface(small, kPixelFormatX8R8G8B8, &huge, &image, 0, 0, &from, nullptr), 0);
    EXPECT_EQ(Pixel(small, 0, 0), 80u << 16);

    // An 8-bit image without a palette is drawn through the gray ramp it is given.
    DibSurface indexed;
    ASSERT_EQ(indexed.Create(1, 1, 8, 0), 0);
    indexed.GetRowPointer(0)[0] = 0x40;
    ASSERT_EQ(CopyImageToDDrawSurface(small, kPixelFormatX8R8G8B8, &huge, &indexed, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Pixel(small, 0, 0), 0x404040u);
    // The copy leaves a palette behind in the source image, so a caller must expect its image to
    // be changed.
    EXPECT_NE(indexed.GetPalette(), nullptr);

    DibSurface empty;
    EXPECT_EQ(CopyImageToDDrawSurface(small, kPixelFormatX8R8G8B8, &huge, &empty, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(CopyImageToDDrawSurface(nullptr, kPixelFormatX8R8G8B8, &huge, &image, 0, 0, nullptr, nullptr), 1);
    // Missing input gives 1, while a lost surface gives 2 although the arguments themselves are
    // valid.
    platform::SetSurfaceLost(small, true);
    EXPECT_EQ(CopyImageToDDrawSurface(small, kPixelFormatX8R8G8B8, &huge, &image, 0, 0, nullptr, nullptr), 2);
    platform::SetSurfaceLost(small, false);
}

}  // namespace
}  // namespace pmk

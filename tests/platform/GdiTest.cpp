#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "platform/backend/headless/HeadlessMonitors.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/Screen.h"
#include "platform/win/Monitor.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/PageFaults.h"
#include "tests/support/PlainWindow.h"

namespace platform {
namespace {

// A memory DC with a DIB section of the given depth selected; 8-bit ones get a colour table.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    int pitch = 0;
    int height = 0;
    bool topDown = true;

    Dib(int w, int h, int bpp, bool topDownRows = true, std::vector<uint32_t> table = {}) {
        struct {
            BITMAPINFOHEADER header;
            uint32_t colors[256];
        } info{};
        info.header.biWidth = w;
        info.header.biHeight = topDownRows ? -h : h;
        info.header.biBitCount = static_cast<uint16_t>(bpp);
        info.header.biClrUsed = static_cast<uint32_t>(table.size());
        std::copy(table.begin(), table.end(), info.colors);
        dc = CreateCompatibleDC(nullptr);
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
        EXPECT_NE(bitmap, nullptr);
        old = SelectObject(dc, bitmap);
        EXPECT_NE(old, nullptr);
        bits = static_cast<uint8_t*>(p);
        pitch = (w * (bpp / 8) + 3) & ~3;
        height = h;
        topDown = topDownRows;
    }
    ~Dib() {
        SelectObject(dc, old);
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_TRUE(DeleteDC(dc));
    }
    uint8_t* Row(int y) const { return bits + (topDown ? y : height - 1 - y) * pitch; }
    uint32_t Word(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, Row(y) + x * 4, 4);
        return v;
    }
    void SetWord(int x, int y, uint32_t v) { std::memcpy(Row(y) + x * 4, &v, 4); }
    uint16_t Half(int x, int y) const {
        uint16_t v;
        std::memcpy(&v, Row(y) + x * 2, 2);
        return v;
    }
};

TEST(GdiTest, BitBltConvertsBetweenDepthsBothWays) {
    Dib rgb32(2, 1, 32), rgb16(2, 1, 16, false), rgb24(2, 1, 24), back(2, 1, 32);
    rgb32.SetWord(0, 0, 0x00FF8000u);
    rgb32.SetWord(1, 0, 0x00084210u);
    ASSERT_TRUE(BitBlt(rgb16.dc, 0, 0, 2, 1, rgb32.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(rgb16.Half(0, 0), 31u << 10 | 16u << 5);
    EXPECT_EQ(rgb16.Half(1, 0), 1u << 10 | 8u << 5 | 2u);
    ASSERT_TRUE(BitBlt(rgb24.dc, 0, 0, 2, 1, rgb16.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(rgb24.Row(0)[2], 0xFF);  // red, widened back to full
    EXPECT_EQ(rgb24.Row(0)[1], 0x84);
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 2, 1, rgb24.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(back.Word(0, 0), 0x00FF8400u);

    // 8-bit both ways: through the colour table out, to the nearest entry in.
    Dib indexed(2, 1, 8, true, {0x000000, 0xFF0000, 0x00FF00});
    indexed.Row(0)[0] = 2;
    indexed.Row(0)[1] = 1;
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 2, 1, indexed.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(back.Word(0, 0), 0x00FF00u);
    EXPECT_EQ(back.Word(1, 0), 0xFF0000u);
    back.SetWord(0, 0, 0xF01010);
    ASSERT_TRUE(BitBlt(indexed.dc, 0, 0, 1, 1, back.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(indexed.Row(0)[0], 1);

    // A new colour table is drawn through at once.
    const RGBQUAD blue{0xFF, 0, 0, 0};
    EXPECT_EQ(SetDIBColorTable(indexed.dc, 1, 1, &blue), 1u);
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 1, 1, indexed.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(back.Word(0, 0), 0x0000FFu);
    EXPECT_FALSE(BitBlt(back.dc, 0, 0, 1, 1, indexed.dc, 0, 0, 0x00EE0086));  // only SRCCOPY
}

TEST(GdiTest, BltsStayInsideSourceAndTarget) {
    Dib src(2, 2, 32), dst(4, 4, 32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) src.SetWord(x, y, 0x10 * (y * 2 + x + 1));
    }
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) dst.SetWord(x, y, 0xEE);
    }
    // Source rect (-1, -1, 3 x 3): only the 2 x 2 inside lands, at (2, 2); the rest stays.
    ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 3, 3, src.dc, -1, -1, SRCCOPY));
    EXPECT_EQ(dst.Word(1, 1), 0xEEu);
    EXPECT_EQ(dst.Word(3, 1), 0xEEu);
    EXPECT_EQ(dst.Word(2, 2), 0x10u);
    EXPECT_EQ(dst.Word(3, 3), 0x40u);
    // A target rect running off the target writes only what lies inside.
    ASSERT_TRUE(BitBlt(dst.dc, -1, 3, 2, 2, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Word(0, 3), 0x20u);

    // Nearest stretch 2 x 2 -> 4 x 4, and a stretch from a source rect half outside.
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    const uint32_t want[4][4] = {
        {0x10, 0x10, 0x20, 0x20}, {0x10, 0x10, 0x20, 0x20}, {0x30, 0x30, 0x40, 0x40}, {0x30, 0x30, 0x40, 0x40}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Word(x, y), want[y][x]) << x << "," << y;
    }
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 1, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(dst.Word(1, 1), 0x20u);
    EXPECT_EQ(dst.Word(2, 0), 0x20u);  // source column 2 lies outside: left as it was

    // Overlapping copy within one DIB reads the picture as it was.
    ASSERT_TRUE(BitBlt(dst.dc, 1, 0, 3, 1, dst.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.Word(1, 0), 0x20u);
    EXPECT_EQ(dst.Word(2, 0), 0x20u);
    EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, 0, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
}

TEST(GdiTest, SetDIBitsToDeviceTakesScanLinesAsStored) {
    Dib dst(2, 3, 32);
    // A bottom-up 24-bit DIB of 2 x 3: stored rows are picture rows 2, 1, 0.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biBitCount = 24;
    const uint8_t rows[3][8] = {{3, 0, 0, 3, 0, 0}, {2, 0, 0, 2, 0, 0}, {1, 0, 0, 1, 0, 0}};  // blue = 3 - stored row
    EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 2, 3, 0, 0, 0, 3, rows, &info, DIB_RGB_COLORS), 3);
    EXPECT_EQ(dst.Word(0, 0), 1u);
    EXPECT_EQ(dst.Word(1, 2), 3u);

    // Only stored lines 1..2 given: picture row 2 (stored line 0) is left alone.
    for (int y = 0; y < 3; ++y) dst.SetWord(0, y, 0xEE);
    EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 1, 3, 0, 0, 1, 2, rows[0], &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(dst.Word(0, 0), 2u);
    EXPECT_EQ(dst.Word(0, 1), 3u);
    EXPECT_EQ(dst.Word(0, 2), 0xEEu);

    // A source rect reaching past the DIB reads nothing outside it: 5 rows up from the bottom
    // put picture row 0 at row 2, and rows 0 and 1 have no source.
    for (int y = 0; y < 3; ++y) dst.SetWord(1, y, 0xEE);
    EXPECT_EQ(SetDIBitsToDevice(dst.dc, 1, 0, 5, 5, 1, 0, 0, 3, rows, &info, DIB_RGB_COLORS), 3);
    EXPECT_EQ(dst.Word(1, 0), 0xEEu);
    EXPECT_EQ(dst.Word(1, 1), 0xEEu);
    EXPECT_EQ(dst.Word(1, 2), 1u);
    info.bmiHeader.biCompression = 1;
    EXPECT_EQ(SetDIBitsToDevice(dst.dc, 0, 0, 2, 3, 0, 0, 0, 3, rows, &info, DIB_RGB_COLORS), 0);
}

TEST(GdiTest, SectionsAndDcsRefuseWhatTheyCannotBe) {
    struct Case {
        int w, h, bpp;
        uint32_t compression;
    } cases[] = {{0, 4, 32, 0}, {4, 0, 32, 0}, {4, 4, 12, 0}, {4, 4, 8, 1}, {70000, 70000, 32, 0}};
    HDC dc = CreateCompatibleDC(nullptr);
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = c.w;
        info.bmiHeader.biHeight = c.h;
        info.bmiHeader.biBitCount = static_cast<uint16_t>(c.bpp);
        info.bmiHeader.biCompression = c.compression;
        void* bits = &info;
        EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.w << "x" << c.bpp;
        EXPECT_EQ(bits, nullptr);
    }
    // A section selected in one DC is refused by another and cannot be deleted.
    Dib a(1, 1, 32);
    EXPECT_EQ(SelectObject(dc, a.bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(a.bitmap));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, a.dc, 0, 0, SRCCOPY));
}

// A section of a screen's size made again, as a scene's canvas is, gets memory already written:
// no fresh pages as it is drawn over whole, and it reads as a fresh one, zero throughout.
TEST(GdiTest, ASectionMadeAgainAtItsSizeWritesNoFreshPagesAndReadsZero) {
    constexpr int kWidth = 1920, kHeight = 1080;
    const size_t bytes = size_t{kWidth} * kHeight * 4;
    const std::vector<uint8_t> zero(bytes, 0);
    { std::memset(Dib(kWidth, kHeight, 32).bits, 0x5A, bytes); }
    const long faults = pmk::testsupport::MinorFaultsOfThisThread();
    Dib again(kWidth, kHeight, 32);
    ASSERT_NE(again.bits, nullptr);
    EXPECT_EQ(std::memcmp(again.bits, zero.data(), bytes), 0) << "the last section's pixels show";
    std::memset(again.bits, 0x33, bytes);
    EXPECT_LT(pmk::testsupport::MinorFaultsOfThisThread() - faults, 64) << "fresh pages for a section of a size freed";
}

TEST(GdiTest, DeviceCapsAndDisplaysByName) {
    DesktopConfig saved = GetDesktopConfig();
    DesktopConfig desktop = saved;
    desktop.monitors = 2;
    desktop.bitsPerPixel = 16;
    SetDesktopConfig(desktop);
    struct Case {
        const char* driver;
        const char* device;
        bool made;
    } cases[] = {{"DISPLAY", nullptr, true},          {"display", nullptr, true},
                 {nullptr, "\\\\.\\DISPLAY1", true},  {nullptr, "\\\\.\\DISPLAY2", true},
                 {nullptr, "\\\\.\\DISPLAY3", false}, {nullptr, "\\\\.\\DISPLAY0", false},
                 {"PRINTER", nullptr, false},         {nullptr, nullptr, false}};
    for (const Case& c : cases) {
        HDC dc = CreateDCA(c.driver, c.device, nullptr, nullptr);
        EXPECT_EQ(dc != nullptr, c.made) << (c.driver ? c.driver : "") << (c.device ? c.device : "");
        if (dc == nullptr) continue;
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
        EXPECT_EQ(GetDeviceCaps(dc, VREFRESH), 60);
        EXPECT_EQ(GetDeviceCaps(dc, 8), 0);
        EXPECT_TRUE(DeleteDC(dc));
    }
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    // A display's DC answers its settings as they stand after a change.
    DEVMODEA mode;
    mode.dmFields = DM_BITSPERPEL;
    mode.dmBitsPerPel = 32;
    ASSERT_EQ(ChangeDisplaySettingsExA("\\\\.\\DISPLAY2", &mode, nullptr, CDS_FULLSCREEN, nullptr),
              DISP_CHANGE_SUCCESSFUL);
    HDC second = CreateDCA(nullptr, "\\\\.\\DISPLAY2", nullptr, nullptr);
    HDC first = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetDeviceCaps(second, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(first, BITSPIXEL), 16);
    DeleteDC(second);
    DeleteDC(first);
    ResetDisplaySettings();
    SetDesktopConfig(saved);
}

class GdiSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd_, nullptr), DD_OK); }
    void TearDown() override {
        for (DirectDrawSurface* s : surfaces_) s->Release();
        dd_->Release();
    }
    DirectDrawSurface* Make(int w, int h, SurfaceFormat format) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.ddpfPixelFormat = PixelFormatOf(format);
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), DD_OK);
        surfaces_.push_back(s);
        return s;
    }
    static uint32_t Pixel(DirectDrawSurface* s, int x, int y) {
        DDSURFACEDESC2 desc;
        EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes);
        s->Unlock(nullptr);
        return v;
    }
    DirectDraw* dd_ = nullptr;
    std::vector<DirectDrawSurface*> surfaces_;
};

TEST_F(GdiSurfaceTest, SurfaceDcDrawsInTheSurfaceFormat) {
    DirectDrawSurface* s = Make(4, 2, SurfaceFormat::R5G6B5);
    Dib src(2, 1, 32);
    src.SetWord(0, 0, 0x00FF8000u);
    src.SetWord(1, 0, 0x000000FFu);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
    // Busy while the DC is out.
    DDSURFACEDESC2 desc;
    HDC second = nullptr;
    EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->GetDC(&second), DDERR_SURFACEBUSY);
    DDBLTFX fx;
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->ReleaseDC(second), DDERR_INVALIDPARAMS);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(Pixel(s, 1, 1), 31u << 11 | 32u << 5);
    EXPECT_EQ(Pixel(s, 3, 0), 31u);

    // And back out to a DIB, widened.
    Dib back(4, 2, 32);
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 4, 2, dc, 0, 0, SRCCOPY));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(back.Word(0, 0), 0x00FF8200u);
    EXPECT_EQ(back.Word(3, 1), 0x000000FFu);
}

TEST_F(GdiSurfaceTest, GetDcFailsAsInjected) {
    DirectDrawSurface* s = Make(2, 2, SurfaceFormat::X8R8G8B8);
    struct Case {
        HRESULT fault;
        bool lost;
        HRESULT want;
    } cases[] = {{DDERR_SURFACELOST, false, DDERR_SURFACELOST},
                 {DDERR_SURFACEBUSY, false, DDERR_SURFACEBUSY},
                 {DD_OK, true, DDERR_SURFACELOST}};
    for (const Case& c : cases) {
        SetSurfaceGetDcFault(s, c.fault);
        SetSurfaceLost(s, c.lost);
        HDC dc = reinterpret_cast<HDC>(1);
        EXPECT_EQ(s->GetDC(&dc), c.want);
        EXPECT_EQ(dc, nullptr);
    }
    SetSurfaceGetDcFault(s, DD_OK);
    SetSurfaceLost(s, false);
    DDSURFACEDESC2 desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    HDC dc = nullptr;
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
    s->Unlock(nullptr);
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    // The DC keeps the surface alive until it comes back.
    s->AddRef();
    EXPECT_EQ(s->Release(), 2u);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
}

class ScreenTest : public GdiSurfaceTest {
protected:
    void SetUp() override {
        GdiSurfaceTest::SetUp();
        window_ = pmk::testsupport::OpenPlainWindow("Screen Test", "", WS_POPUP | WS_VISIBLE, 100, 50, 8, 6);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        pmk::testsupport::ClosePlainWindow(window_, "Screen Test");
        GdiSurfaceTest::TearDown();
    }
    uint32_t At(int x, int y) {
        ScreenFrame frame;
        EXPECT_TRUE(ReadScreen(window_, &frame));
        EXPECT_EQ(frame.width, 8);
        EXPECT_EQ(frame.height, 6);
        return frame.pixels.at(static_cast<size_t>(y) * frame.width + x) & 0xFFFFFF;
    }
    // The primary surface of a windowed game, clipped to the window.
    void OpenWindowedPrimary(DirectDrawSurface** primary) {
        ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(dd_->CreateSurface(&desc, primary, nullptr), DD_OK);
        surfaces_.push_back(*primary);
        DirectDrawClipper* clipper = nullptr;
        ASSERT_EQ(dd_->CreateClipper(0, &clipper, nullptr), DD_OK);
        clipper->SetHWnd(0, window_);
        (*primary)->SetClipper(clipper);
        clipper->Release();
    }
    HWND window_ = nullptr;
};

TEST_F(ScreenTest, WindowDcAndPrimaryShareTheWindowsFrame) {
    Dib src(2, 2, 32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) src.SetWord(x, y, 0x0000FF);
    }
    HDC dc = GetDC(window_);
    ASSERT_NE(dc, nullptr);
    // Past the client area's right edge only the inside lands.
    ASSERT_TRUE(BitBlt(dc, 7, 0, 2, 2, src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(ReleaseDC(window_, dc), 1);
    EXPECT_EQ(At(7, 1), 0x0000FFu);
    EXPECT_EQ(At(6, 1), 0u);
    HeadlessFrame shown;
    ASSERT_TRUE(GetPresentedFrame(window_, &shown));
    EXPECT_EQ(shown.pixels[7] & 0xFFFFFF, 0x0000FFu);

    // A windowed primary Blt in desktop pixels lands on the same frame at the client origin.
    DirectDrawSurface* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindowedPrimary(&primary));
    DirectDrawSurface* red = Make(2, 2, SurfaceFormat::R5G6B5);
    DDBLTFX fx;
    fx.dwFillColor = 0xF800;
    ASSERT_EQ(red->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    RECT at{100, 50, 102, 52};
    ASSERT_EQ(primary->Blt(&at, red, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(At(0, 0), 0xFF0000u);
    EXPECT_EQ(At(1, 1), 0xFF0000u);
    EXPECT_EQ(At(2, 1), 0u);

    // Reading the window back through its DC.
    Dib back(8, 6, 32);
    dc = GetDC(window_);
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 8, 6, dc, 0, 0, SRCCOPY));
    ReleaseDC(window_, dc);
    EXPECT_EQ(back.Word(0, 0) & 0xFFFFFF, 0xFF0000u);
}

// Bands drawn through a window DC go to the host as one picture when the last DC of the window
// open on the thread goes back: band by band, the screen could show the top of one picture over
// the bottom of the last.
TEST_F(ScreenTest, BandsThroughOpenDcsReachTheHostWhole) {
    auto shown = [&](int x, int y) {
        HeadlessFrame frame;
        if (!GetPresentedFrame(window_, &frame)) return 0u;
        return frame.pixels.at(static_cast<size_t>(y) * frame.width + x) & 0xFFFFFF;
    };
    Dib blue(8, 3, 32), red(8, 3, 32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 8; ++x) {
            blue.SetWord(x, y, 0x0000FF);
            red.SetWord(x, y, 0xFF0000);
        }
    }
    HDC outer = GetDC(window_);
    HDC dc = GetDC(window_);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 8, 3, blue.dc, 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(dc, 0, 3, 8, 3, red.dc, 0, 0, SRCCOPY));
    // Read back at once through the DC, kept from the host.
    EXPECT_EQ(At(0, 0), 0x0000FFu);
    EXPECT_EQ(shown(0, 0), 0u);
    EXPECT_EQ(ReleaseDC(window_, dc), 1);
    EXPECT_EQ(shown(0, 0), 0u);
    EXPECT_EQ(ReleaseDC(window_, outer), 1);
    EXPECT_EQ(shown(0, 0), 0x0000FFu);
    EXPECT_EQ(shown(7, 5), 0xFF0000u);

    // With no DC open, a draw goes to the host at once.
    dc = GetDC(window_);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 8, 3, red.dc, 0, 0, SRCCOPY));
    ReleaseDC(window_, dc);
    EXPECT_EQ(shown(0, 0), 0xFF0000u);
    DirectDrawSurface* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindowedPrimary(&primary));
    DDBLTFX fx;
    fx.dwFillColor = 0x0000FF;
    RECT at{100, 50, 108, 56};
    ASSERT_EQ(primary->Blt(&at, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    EXPECT_EQ(shown(0, 0), 0x0000FFu);
}

// A primary picture over the whole window goes to the host from the primary's own pixels; the
// window's frame takes those rows back from the host before anything reads or draws on it.
TEST_F(ScreenTest, PrimaryShownStraightIsTakenBackBeforeUse) {
    auto shown = [&](int x, int y) {
        HeadlessFrame frame;
        if (!GetPresentedFrame(window_, &frame)) return 0u;
        return frame.pixels.at(static_cast<size_t>(y) * frame.width + x) & 0xFFFFFF;
    };
    DirectDrawSurface* primary = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWindowedPrimary(&primary));
    RECT whole{100, 50, 108, 56};
    auto fill = [&](const RECT& at, uint32_t colour) {
        DDBLTFX fx;
        fx.dwFillColor = colour;
        ASSERT_EQ(primary->Blt(&at, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    };
    ASSERT_NO_FATAL_FAILURE(fill(whole, 0x0000FF));
    ASSERT_NO_FATAL_FAILURE(fill(whole, 0xFF0000));
    EXPECT_EQ(shown(5, 5), 0xFF0000u);

    // A draw through the window's DC keeps the primary's newer rows around it.
    Dib green(2, 2, 32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) green.SetWord(x, y, 0x00FF00);
    }
    ASSERT_NO_FATAL_FAILURE(fill(whole, 0xFFFF00));
    HDC dc = GetDC(window_);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 2, 2, green.dc, 0, 0, SRCCOPY));
    ReleaseDC(window_, dc);
    EXPECT_EQ(shown(0, 0), 0x00FF00u);
    EXPECT_EQ(shown(7, 1), 0xFFFF00u);
    EXPECT_EQ(shown(5, 5), 0xFFFF00u);
    EXPECT_EQ(At(5, 5), 0xFFFF00u);

    // Part of a row, and a whole picture while the window's DC is open, go through the frame.
    ASSERT_NO_FATAL_FAILURE(fill(whole, 0x0000FF));
    ASSERT_NO_FATAL_FAILURE(fill(RECT{104, 54, 106, 56}, 0xFFFFFF));
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(At(3, 4), 0x0000FFu);
    EXPECT_EQ(shown(4, 4), 0xFFFFFFu);
    dc = GetDC(window_);
    ASSERT_NO_FATAL_FAILURE(fill(whole, 0xFF00FF));
    EXPECT_EQ(shown(0, 5), 0x0000FFu);
    EXPECT_EQ(At(0, 5), 0xFF00FFu);
    ReleaseDC(window_, dc);
    EXPECT_EQ(shown(0, 5), 0xFF00FFu);
}

// The headless host checks a lender's promise: a lent picture's pixels stay as they were lent
// until taken back, or until the next picture when the lender never takes them back.
TEST_F(ScreenTest, TheHostCountsLentPicturesChangedBeforeTheyAreTakenBack) {
    struct Case {
        const char* what;
        bool takeBackFirst;
        bool presentAgain;  // another picture, from other pixels, before the take-back
        int counted;
    } cases[] = {
        {"taken back, then drawn over", true, false, 0},
        {"drawn over, then taken back", false, false, 1},
        {"drawn over, then another picture", false, true, 1},
        {"another picture, then taken back and drawn over", true, true, 0},
    };
    std::vector<uint32_t> lent(8 * 6, 0x102030), other(8 * 6, 0x405060);
    ASSERT_TRUE(ShowOnScreen(window_, other.data(), 8 * 4, 8, 6));  // a window's first picture is copied
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = LentPicturesChanged();
        lent.assign(lent.size(), lent[0] + 1);
        ASSERT_TRUE(ShowOnScreen(window_, lent.data(), 8 * 4, 8, 6, nullptr, true));
        if (c.takeBackFirst && c.presentAgain) ASSERT_TRUE(ShowOnScreen(window_, other.data(), 8 * 4, 8, 6));
        if (c.takeBackFirst) TakeBackScreen(window_);
        lent[9] ^= 0xFF;
        if (!c.takeBackFirst && c.presentAgain) ASSERT_TRUE(ShowOnScreen(window_, other.data(), 8 * 4, 8, 6));
        TakeBackScreen(window_);
        EXPECT_EQ(LentPicturesChanged() - before, c.counted);
    }
}

TEST_F(ScreenTest, FlipChainFrontLandsOnTheScreen) {
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(8, 6, 32, 60, 0), DD_OK);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    DirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&desc, &front, nullptr), DD_OK);
    surfaces_.push_back(front);
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0};
    DirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    surfaces_.push_back(back);

    // Drawn on the back through its DC, shown by the flip.
    Dib green(8, 6, 32);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) green.SetWord(x, y, 0x00FF00);
    }
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    ASSERT_TRUE(BitBlt(dc, 0, 0, 8, 6, green.dc, 0, 0, SRCCOPY));
    ASSERT_EQ(back->ReleaseDC(dc), DD_OK);
    ScreenFrame before;
    bool had = ReadScreen(window_, &before);
    EXPECT_TRUE(!had || (before.pixels[0] & 0xFFFFFF) != 0x00FF00u);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(At(7, 5), 0x00FF00u);
}

}  // namespace
}  // namespace platform

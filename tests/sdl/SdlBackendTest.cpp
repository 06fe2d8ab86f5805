#include "platform/backend/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/Gdi.h"
#include "platform/dsound/DirectSound.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/win/Cursor.h"
#include "platform/win/Ime.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"
#include "platform/win/Monitor.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/XScreen.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<MSG> gReceived;

LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    gReceived.push_back(m);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The X server answers in its own time: pump until the condition holds or a few seconds pass.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        if (done()) return true;
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

bool Received(UINT message) {
    for (const MSG& m : gReceived) {
        if (m.message == message) return true;
    }
    return false;
}

// A picture where every pixel differs from its neighbours in each channel.
std::vector<uint32_t> Pattern(int width, int height, uint32_t seed) {
    std::vector<uint32_t> p(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t r = (uint32_t(x) * 7 + seed) & 0xFF, g = (uint32_t(y) * 11 + seed * 3) & 0xFF,
                     b = (uint32_t(x + y) * 13 + seed * 5) & 0xFF;
            p[size_t(y) * size_t(width) + size_t(x)] = (r << 16) | (g << 8) | b;
        }
    }
    return p;
}

class SdlBackendTest : public ::testing::Test {
protected:
    static constexpr int kX = 40, kY = 50, kWidth = 160, kHeight = 120;

    void SetUp() override {
        std::string why;
        backend_ = xtest::StartSdl(&why);
        ASSERT_NE(backend_, nullptr) << why;
        SetBackend(backend_.get());
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &Record;
        wc.lpszClassName = "Sdl Test";
        RegisterClassExA(&wc);
        gReceived.clear();
        window_ = CreateWindowExA(0, "Sdl Test", title_, WS_POPUP | WS_VISIBLE, kX, kY, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(PumpUntil([] { return Received(WM_PAINT); })) << "the window never showed";
    }

    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
        UnregisterClassA("Sdl Test", nullptr);
        PumpFor(20);
        SetBackend(nullptr);
        backend_.reset();
    }

    void Present(const std::vector<uint32_t>& picture) {
        GetBackend().PresentFrame(window_, {picture.data(), kWidth, kHeight, kWidth * 4});
    }

    bool ScreenShows(const std::vector<uint32_t>& picture) {
        return PumpUntil([&] { return xtest::Grab(kX, kY, kWidth, kHeight) == picture; }, 3000);
    }

    // Puts the pointer over the window and gives it the keyboard.
    void Focus() {
        ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 5) + " " + std::to_string(kY + 5)));
        ASSERT_TRUE(xtest::Xdotool(std::string("search --sync --name '^") + title_ + "$' windowfocus --sync", 10));
        ASSERT_TRUE(PumpUntil([] { return Received(WM_SETFOCUS); }));
    }

    const char* title_ = "pellmark sdl test";
    std::unique_ptr<Backend> backend_;
    HWND window_ = nullptr;
};

TEST_F(SdlBackendTest, PresentedFrameReadsBackFromTheServerPixelForPixel) {
    std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 1);
    Present(picture);
    EXPECT_TRUE(ScreenShows(picture));

    // A few changed rows go up on their own; the rest must stay as they were.
    for (int y = 30; y < 34; ++y) {
        for (int x = 0; x < kWidth; ++x) picture[size_t(y) * kWidth + size_t(x)] = 0x00FF8000u ^ uint32_t(x);
    }
    Present(picture);
    EXPECT_TRUE(ScreenShows(picture));

    // In worker-thread mode the game thread hands frames over; the window thread shows them.
    std::vector<uint32_t> fromWorker = Pattern(kWidth, kHeight, 77);
    std::thread worker([&] { Present(fromWorker); });
    worker.join();
    EXPECT_TRUE(ScreenShows(fromWorker));
}

TEST_F(SdlBackendTest, WindowDcAndPrimaryDrawOnTheShownScreen) {
    // A DIB drawn onto the window's DC from a worker thread shows on the window thread.
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biBitCount = 32;
    HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    HGDIOBJ old = SelectObject(memory, section);
    std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 5);
    std::memcpy(bits, picture.data(), picture.size() * 4);
    std::thread worker([&] {
        HDC dc = GetDC(window_);
        BitBlt(dc, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
        ReleaseDC(window_, dc);
    });
    worker.join();
    EXPECT_TRUE(ScreenShows(picture));

    // A windowed primary's Blt in desktop pixels lands at the client origin of the same screen.
    DirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, nullptr), DD_OK);
    dd->SetCooperativeLevel(window_, DDSCL_NORMAL);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    DirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    clipper->SetHWnd(0, window_);
    primary->SetClipper(clipper);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 16;
    desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    DirectDrawSurface* patch = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &patch, nullptr), DD_OK);
    DDBLTFX fx;
    fx.dwFillColor = 0x00FF00;
    ASSERT_EQ(patch->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    RECT at{origin.x + 4, origin.y + 2, origin.x + 20, origin.y + 10};
    ASSERT_EQ(primary->Blt(&at, patch, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Only the Blt's rect changes; the rest still shows what the DC drew.
    std::vector<uint32_t> expected = picture;
    for (int y = 2; y < 10; ++y) {
        for (int x = 4; x < 20; ++x) expected[size_t(y) * kWidth + size_t(x)] = 0x00FF00;
    }
    EXPECT_TRUE(ScreenShows(expected));
    patch->Release();
    clipper->Release();
    primary->Release();
    dd->Release();
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
}

TEST_F(SdlBackendTest, ShownWindowTakesEngineTitleAndHides) {
    // "ゲーム" in Shift-JIS becomes the host's UTF-8 title.
    SetWindowTextA(window_, "\x83Q\x81[\x83\x80");
    xtest::Geometry g;
    EXPECT_TRUE(PumpUntil([&] { return xtest::FindWindow("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", &g); }));
    EXPECT_EQ(g.width, kWidth);
    EXPECT_EQ(g.height, kHeight);
    ShowWindow(window_, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return !xtest::FindWindow("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", &g); }));
}

TEST_F(SdlBackendTest, FullScreenRoundTripRestoresPlaceAndSize) {
    constexpr uint32_t kFramed = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    SetWindowLongPtrA(window_, GWL_STYLE, kFramed);
    RECT frame{200, 150, 200 + 320, 150 + 240};
    AdjustWindowRectEx(&frame, kFramed, false, 0);
    MoveWindow(window_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, true);
    xtest::Geometry windowed;
    ASSERT_TRUE(PumpUntil([&] { return xtest::FindWindow(title_, &windowed) && windowed.width == 320; }));
    EXPECT_EQ(windowed.x, 200);
    EXPECT_EQ(windowed.y, 150);
    EXPECT_EQ(windowed.height, 240);

    // The exclusive full-screen path: a borderless window over the whole monitor. Filling the
    // screen is the window manager's part, and Xvfb runs none; the way back is ours.
    SetWindowLongPtrA(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    MoveWindow(window_, 0, 0, 1280, 1024, true);
    PumpFor(300);

    SetWindowLongPtrA(window_, GWL_STYLE, kFramed);
    MoveWindow(window_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, true);
    xtest::Geometry back;
    EXPECT_TRUE(PumpUntil([&] {
        return xtest::FindWindow(title_, &back) && back.x == windowed.x && back.y == windowed.y &&
               back.width == windowed.width && back.height == windowed.height;
    })) << back.x
        << "," << back.y << " " << back.width << "x" << back.height;
}

// One expected message: its number, wParam unless any is taken, and lParam when not -1.
struct Expect {
    UINT message;
    WPARAM wParam;
    bool anyWParam = false;
    LPARAM lParam = -1;
};

std::string Dump() {
    std::string out;
    char line[80];
    for (const MSG& m : gReceived) {
        std::snprintf(line, sizeof line, "%04x %llx %llx\n", m.message, (unsigned long long)m.wParam,
                      (unsigned long long)m.lParam);
        out += line;
    }
    return out;
}

// True when the expected messages arrived in this order (others may come between).
bool ArrivedInOrder(const std::vector<Expect>& expected) {
    size_t next = 0;
    for (const MSG& m : gReceived) {
        if (next < expected.size() && m.message == expected[next].message &&
            (expected[next].anyWParam || m.wParam == expected[next].wParam) &&
            (expected[next].lParam == -1 || m.lParam == expected[next].lParam)) {
            ++next;
        }
    }
    return next == expected.size();
}

TEST_F(SdlBackendTest, SentInputArrivesAsWindowMessages) {
    ASSERT_TRUE(xtest::BindSpareKey(0x1003042));  // U+3042
    Focus();
    constexpr WPARAM kWheelUp = WPARAM(120) << 16, kWheelDown = WPARAM(uint16_t(-120)) << 16;
    constexpr LPARAM kClientPoint = (20 << 16) | 10;
    const std::string clickAt = "mousemove " + std::to_string(kX + 10) + " " + std::to_string(kY + 20);
    struct Case {
        const char* name;
        bool imeOpen;
        std::string command;
        std::vector<Expect> expected;
    } cases[] = {
        // xdotool lets keys go in the order it pressed them; F4 coming up after Alt is a plain key.
        {"Shift+A",
         false,
         "key shift+a",
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A', false, 0x001E0001}, {WM_KEYUP, VK_SHIFT}, {WM_KEYUP, 'A'}}},
        {"Alt+F4",
         false,
         "key alt+F4",
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 0x73}, {WM_SYSKEYUP, VK_MENU}, {WM_KEYUP, 0x73}}},
        {"Enter", false, "key Return", {{WM_KEYDOWN, VK_RETURN, false, 0x001C0001}, {WM_KEYUP, VK_RETURN}}},
        // "あ" committed through text input: Shift-JIS 0x82 0xA0, lead byte first.
        {"Japanese text", true, "key U3042", {{WM_CHAR, 0x82}, {WM_CHAR, 0xA0}}},
        {"left click",
         false,
         clickAt + " click 1",
         {{WM_MOUSEMOVE, 0, true, kClientPoint},
          {WM_LBUTTONDOWN, 0, true, kClientPoint},
          {WM_LBUTTONUP, 0, true, kClientPoint}}},
        {"wheel up", false, "click 4", {{WM_MOUSEWHEEL, kWheelUp}}},
        {"wheel down", false, "click 5", {{WM_MOUSEWHEEL, kWheelDown}}},
    };
    HIMC himc = ImmGetContext(window_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImmSetOpenStatus(himc, c.imeOpen);
        PumpFor(30);
        gReceived.clear();
        ASSERT_TRUE(xtest::Xdotool(c.command));
        EXPECT_TRUE(PumpUntil([&] { return ArrivedInOrder(c.expected); }, 3000)) << Dump();
    }
    ImmSetOpenStatus(himc, false);
    ImmReleaseContext(window_, himc);

    // Device state follows: keys are up again, the pointer is where the click was.
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    int x = 0, y = 0;
    GetCursorPos(&x, &y);
    EXPECT_EQ(x, kX + 10);
    EXPECT_EQ(y, kY + 20);
}

TEST_F(SdlBackendTest, MonitorsComeFromTheServersScreen) {
    MONITORINFOEXA info;
    RECT screen{0, 0, 1280, 1024};
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromRect(&screen, MONITOR_DEFAULTTONEAREST), &info));
    EXPECT_EQ(info.rcMonitor.right, 1280);
    EXPECT_EQ(info.rcMonitor.bottom, 1024);
    DISPLAY_DEVICEA device;
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, 0));
    EXPECT_STRNE(device.DeviceString, "");
    DEVMODEA mode;
    ASSERT_TRUE(EnumDisplaySettingsExA(info.szDevice, ENUM_CURRENT_SETTINGS, &mode, 0));
    EXPECT_EQ(mode.dmBitsPerPel, 32u);  // 24-bit pixels are kept in 32
    bool ownSize = false;
    for (uint32_t n = 0; EnumDisplaySettingsExA(info.szDevice, n, &mode, 0); ++n) {
        ownSize |= mode.dmPelsWidth == 1280 && mode.dmPelsHeight == 1024;
    }
    EXPECT_TRUE(ownSize);
}

TEST_F(SdlBackendTest, ClipboardCarriesShiftJisTextThroughTheHost) {
    // "あいう" and ASCII: Shift-JIS in, the host holds UTF-8, Shift-JIS out again.
    const std::string text = "\x82\xA0\x82\xA2\x82\xA4 abc";
    ASSERT_TRUE(GetBackend().SetClipboardText(text));
    EXPECT_EQ(GetBackend().GetClipboardText(), text);
    // Bytes that are no Shift-JIS never reach the host.
    EXPECT_FALSE(GetBackend().SetClipboardText("\x82"));
    EXPECT_EQ(GetBackend().GetClipboardText(), text);
}

}  // namespace
}  // namespace platform

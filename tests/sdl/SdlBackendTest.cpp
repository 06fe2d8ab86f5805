#include "platform/backend/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/backend/HostEvents.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/sdl/RendererChoice.h"
#include "platform/core/Clock.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/gdi/Gdi.h"
#include "platform/dsound/DirectSound.h"
#include "platform/dsound/SoftwareMixer.h"
#include "platform/input/InputSource.h"
#include "platform/win/CommonDialog.h"
#include "platform/win/Cursor.h"
#include "platform/win/DropFiles.h"
#include "platform/win/Icon.h"
#include "platform/win/Ime.h"
#include "platform/win/KeyState.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/Monitor.h"
#include "platform/win/MouseCapture.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/MessageDump.h"
#include "platform/core/SharedPixels.h"
#include "tests/sdl/PresentCounter.h"
#include "tests/sdl/PumpUntil.h"
#include "tests/sdl/SdlWindowTest.h"
#include "tests/sdl/XScreen.h"
#include "tests/support/TempFolder.h"

// Allocations made on the counting thread, through the replaced global operator new.
namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
}  // namespace

// ThreadSanitizer's runtime defines the global allocation functions itself: there nothing is counted.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PMK_NO_ALLOCATION_COUNT 1
#endif
#endif
// The whole family is replaced: under AddressSanitizer one left out stays the runtime's, and a
// block it hands out (the engine's handles use the nothrow form) would come back through free().
#ifndef PMK_NO_ALLOCATION_COUNT
void* operator new(size_t size) {
    if (tCounting) ++tAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    if (tCounting) ++tAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace platform {
namespace {


std::vector<MSG> gReceived;
// The shape the window sets when asked over its client area (null: it leaves the default handling).
HCURSOR gShape = nullptr;

LRESULT Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    gReceived.push_back(m);
    if (msg == WM_SETCURSOR && gShape && (lParam & 0xFFFF) == 1) {
        SetCursor(gShape);
        return 1;
    }
    // The maximise box's command is the game's: here it does nothing.
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MAXIMIZE) return 0;
    // The window stays for the next case: Alt+F4 reaches a close, which it refuses.
    if (msg == WM_CLOSE) return 0;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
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

class SdlBackendTest : public SdlWindowTest {
protected:
    static constexpr int kX = 40, kY = 50, kWidth = 160, kHeight = 120;

    void SetUp() override {
        gReceived.clear();
        OpenWindow({"Sdl Test", title_, &Record, {kX, kY, kX + kWidth, kY + kHeight}}, [] { return Received(WM_PAINT); });
    }

    void Present(const std::vector<uint32_t>& picture) {
        GetBackend().PresentFrame(window_, {picture.data(), kWidth, kHeight, kWidth * 4});
    }

    // A top-down 32-bit DIB of the window's size, selected into a memory DC.
    struct WindowSizedDib {
        WindowSizedDib() {
            BITMAPINFO info{};
            info.bmiHeader.biWidth = kWidth;
            info.bmiHeader.biHeight = -kHeight;
            info.bmiHeader.biBitCount = 32;
            section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            old = SelectObject(memory, section);
        }
        ~WindowSizedDib() {
            SelectObject(memory, old);
            DeleteObject(section);
            DeleteDC(memory);
        }
        HDC memory = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP section = nullptr;
        HGDIOBJ old = nullptr;
    };

    bool ScreenShows(const std::vector<uint32_t>& picture) {
        return PumpUntil([&] { return xtest::Grab(kX, kY, kWidth, kHeight) == picture; }, 3000);
    }

    // Shows older, handed over by another thread, then latest, presented on the window thread: into
    // the window's surface alone. True once the screen shows each in turn.
    bool ShowThenWriteStraight(const std::vector<uint32_t>& older, const std::vector<uint32_t>& latest) {
        std::thread first([&] { Present(older); });
        first.join();
        if (!ScreenShows(older)) return false;
        Present(latest);
        return ScreenShows(latest);
    }

    // Blits the picture through the DIB to the window's DC as one draw; true once the screen shows it.
    bool ShowThroughDc(const WindowSizedDib& dib, const std::vector<uint32_t>& picture) {
        std::memcpy(dib.bits, picture.data(), picture.size() * 4);
        HDC dc = GetDC(window_);
        BitBlt(dc, 0, 0, kWidth, kHeight, dib.memory, 0, 0, SRCCOPY);
        ReleaseDC(window_, dc);
        return ScreenShows(picture);
    }

    // Puts the pointer over the window and gives it the keyboard.
    void Focus() {
        ASSERT_NO_FATAL_FAILURE(FocusWindow(5, 5));
        ASSERT_TRUE(PumpUntil([] { return Received(WM_SETFOCUS); }));
    }

    // Our window as SDL knows it.
    SDL_Window* SdlWindow() {
        for (Uint32 id = 1; id < 64; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == title_) return w;
        }
        return nullptr;
    }

    const char* title_ = "pellmark sdl test";
};

// With no renderer named, a desktop whose GL draws on the processor gets SDL's software renderer
// at once: no GL renderer is made only to be dropped, which cost the start up to a second. The
// answers GL gives go to a cache folder of the test's own.
class SdlRendererChoiceTest : public SdlWindowTest {
protected:
    void SetUp() override {
        for (Saved& v : saved_) {
            const char* value = std::getenv(v.name);
            v.set = value != nullptr;
            if (value) v.value = value;
        }
        unsetenv("SDL_RENDER_DRIVER");
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("XDG_CACHE_HOME", cache_.Host().c_str(), 1);
    }
    void TearDown() override {
        SdlWindowTest::TearDown();
        sdl::SetRendererFactsHook(nullptr);
        for (const Saved& v : saved_) v.set ? setenv(v.name, v.value.c_str(), 1) : unsetenv(v.name);
    }

    // Opens the window; the test fails unless it came with one renderer, SDL's software one.
    void OpenWithOneSoftwareRenderer() {
        gReceived.clear();
        const long before = xtest::RenderersMade();
        ASSERT_NO_FATAL_FAILURE(
            OpenWindow({"Sdl Renderer Test", kTitle, &Record, {30, 30, 130, 110}}, [] { return Received(WM_PAINT); }));
        EXPECT_EQ(xtest::RenderersMade() - before, 1);
        SDL_Window* shown = nullptr;
        for (Uint32 id = 1; id < 64 && !shown; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == kTitle) shown = w;
        }
        ASSERT_NE(shown, nullptr);
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(shown), &info), 0);
        EXPECT_STREQ(info.name, "software");
    }

    // The answer kept for the next start ("" while none is).
    std::string KeptAnswer() const {
        std::ifstream in(cache_.Host() + "/pellmark/gl-renderer");
        std::string desktop, answer;
        return std::getline(in, desktop) && std::getline(in, answer) ? answer : "";
    }

    static constexpr const char* kTitle = "pellmark renderer test";
    struct Saved {
        const char* name;
        bool set = false;
        std::string value;
    } saved_[3] = {{"SDL_RENDER_DRIVER"}, {"LIBGL_ALWAYS_SOFTWARE"}, {"XDG_CACHE_HOME"}};
    pmk::testsupport::TempFolder cache_;
};

TEST_F(SdlRendererChoiceTest, SoftwareGlDesktopMakesOnlyTheSoftwareRenderer) {
    ASSERT_NO_FATAL_FAILURE(OpenWithOneSoftwareRenderer());
}

// A desktop with a device node GL may reach, which GL has not answered for yet (Xvfb has neither
// node nor DRI: the facts are put in): the pictures go up through SDL's software renderer, no GL
// renderer is made for them, and GL is asked neither before the first nor while pictures follow
// each other, only once the game rests. Its answer, the processor's here, is kept for the next start.
TEST_F(SdlRendererChoiceTest, AnUnansweredDesktopAsksGlOnlyOnceTheGameRestsAfterAPicture) {
    sdl::SetRendererFactsHook([](sdl::RendererFacts* f) {
        f->deviceNode = true;
        f->displayOnly = false;
        f->serverDirect = true;
        f->glToldSoftware = false;
    });
    ASSERT_NO_FATAL_FAILURE(OpenWithOneSoftwareRenderer());
    const auto rest = [](uint32_t ms) { MsgWaitForMultipleObjects(0, nullptr, false, ms, QS_ALLINPUT); };
    rest(400);
    EXPECT_EQ(KeptAnswer(), "") << "GL was asked before any picture went up";
    // A fade's pictures, each a refresh after the one before, for twice the rest GL waits for.
    const long before = xtest::RenderersMade();
    std::vector<uint32_t> picture;
    for (int i = 0; i < 40; ++i) {
        picture = Pattern(100, 80, uint32_t(i));
        GetBackend().PresentFrame(window_, {picture.data(), 100, 80, 100 * 4});
        rest(16);
        ASSERT_EQ(KeptAnswer(), "") << "GL was asked while pictures came, at picture " << i;
    }
    EXPECT_TRUE(PumpUntil([&] { return xtest::Grab(30, 30, 100, 80) == picture; }, 3000));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (KeptAnswer().empty() && std::chrono::steady_clock::now() < until) rest(50);
    EXPECT_EQ(KeptAnswer(), "software");
    EXPECT_EQ(xtest::RenderersMade(), before) << "GL was asked through a renderer";
}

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

// A picture handed over again with no row changed leaves the screen alone;
// a changed row shows it, and a picture handed over in bands before the
// window's thread pumps is shown once.
TEST_F(SdlBackendTest, OnlyAChangedPictureIsPresentedAndOnceForItsBands) {
    std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 3);
    Present(picture);
    ASSERT_TRUE(ScreenShows(picture));
    PumpFor(50);
    const long before = xtest::PresentCount();
    for (int i = 0; i < 5; ++i) {
        Present(picture);
        PumpFor(10);
    }
    EXPECT_EQ(xtest::PresentCount(), before);
    picture[size_t(kWidth) * 60 + 5] ^= 0x00FFFFFFu;
    Present(picture);
    EXPECT_TRUE(ScreenShows(picture));
    EXPECT_EQ(xtest::PresentCount(), before + 1);

    const long beforeBands = xtest::PresentCount();
    const std::vector<uint32_t> shownBefore = picture;
    for (int band = 0; band < 3; ++band) {
        for (int y = band * 40; y < band * 40 + 40; ++y) picture[size_t(y) * kWidth] ^= 0x00FF00FFu;
        Present(picture);
        // Taken on the window thread, each band waits for the pump: the server has none of them.
        EXPECT_EQ(xtest::Grab(kX, kY, kWidth, kHeight), shownBefore) << "band " << band;
    }
    EXPECT_TRUE(ScreenShows(picture));
    EXPECT_EQ(xtest::PresentCount(), beforeBands + 1);
}

// A present sends only the rectangle that changed: at the picture's own scale its pixels go
// straight into the window's surface, with no texture upload on the way, and that rectangle alone
// to the server; and handing over and showing allocate nothing.
TEST_F(SdlBackendTest, APresentSendsOnlyTheChangedRectangleAndAllocatesNothing) {
    struct Spot {
        int x, y;
    };
    struct Case {
        const char* name;
        std::vector<Spot> spots;  // pixels changed
        int width, height;        // of the rectangle around them
    } cases[] = {
        {"one pixel", {{70, 60}}, 1, 1},
        {"a cursor's cel", {{100, 90}, {123, 90}, {100, 113}, {123, 113}}, 24, 24},
        {"a whole row", {{0, 33}, {kWidth - 1, 33}}, kWidth, 1},
        {"two spots apart", {{10, 5}, {150, 100}}, 141, 96},
    };
    std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 9);
    Present(picture);
    ASSERT_TRUE(ScreenShows(picture));
    PumpFor(50);
    for (const Case& c : cases) {
        for (const Spot& p : c.spots) picture[size_t(p.y) * kWidth + size_t(p.x)] ^= 0x00FFFFFFu;
        GetBackend().PumpEvents();  // what the server sent meanwhile is handled before counting
        const long uploaded = xtest::UploadedBytes();
        const long presents = xtest::PresentCount();
        tAllocations = 0;
        tCounting = true;
        Present(picture);
        GetBackend().PumpEvents();
        tCounting = false;
#ifndef PMK_NO_ALLOCATION_COUNT
        EXPECT_EQ(tAllocations, 0) << c.name;
#endif
        EXPECT_EQ(xtest::PresentCount(), presents + 1) << c.name;
        EXPECT_EQ(xtest::UploadedBytes() - uploaded, 0) << c.name;
        EXPECT_EQ(xtest::LastPresentArea(), long(c.width) * c.height) << c.name;
        EXPECT_TRUE(ScreenShows(picture)) << c.name;
    }
}

// Pictures written straight into the window's surface leave the texture behind: whatever
// redraws the window whole afterwards (here a new title) shows the latest picture, not an older
// one. The window thread writes a picture presented on it as it takes it, and one handed over by
// another thread at its next pump.
TEST_F(SdlBackendTest, AWholeRedrawAfterPicturesWrittenStraightShowsTheLatest) {
    struct Case {
        const char* name;
        bool fromAnotherThread;
        uint32_t seed;
    } cases[] = {
        {"presented on the window thread", false, 31},
        {"handed over by another thread", true, 41},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> picture = Pattern(kWidth, kHeight, c.seed);
        Present(picture);
        ASSERT_TRUE(ScreenShows(picture)) << c.name;
        for (uint32_t seed : {c.seed + 1, c.seed + 2}) {
            picture = Pattern(kWidth, kHeight, seed);
            const long uploaded = xtest::UploadedBytes();
            if (c.fromAnotherThread) {
                std::thread worker([&] { Present(picture); });
                worker.join();
            } else {
                Present(picture);
            }
            ASSERT_TRUE(ScreenShows(picture)) << c.name;
            EXPECT_EQ(xtest::UploadedBytes(), uploaded) << c.name;  // straight to the surface
        }
        SetWindowTextA(window_, c.name);
        const long presents = xtest::PresentCount();
        EXPECT_TRUE(PumpUntil([&] { return xtest::PresentCount() > presents; })) << c.name;
        EXPECT_EQ(xtest::LastPresentArea(), -1) << c.name;  // drawn whole by the renderer
        EXPECT_TRUE(ScreenShows(picture)) << c.name;
    }
}

// A picture the window thread wrote straight into the surface is what the next one is compared
// with and what reads back, though the backend's own copy took it later: another thread handing
// over the picture before it changes the screen back, and the presented picture reads as the latest.
TEST_F(SdlBackendTest, APictureWrittenStraightIsWhatTheNextIsComparedWithAndWhatReadsBack) {
    const std::vector<uint32_t> older = Pattern(kWidth, kHeight, 51), latest = Pattern(kWidth, kHeight, 52);
    ASSERT_TRUE(ShowThenWriteStraight(older, latest));
    std::thread back([&] { Present(older); });
    back.join();
    EXPECT_TRUE(ScreenShows(older)) << "the older picture handed over again";

    Present(latest);
    ASSERT_TRUE(ScreenShows(latest));
    std::vector<uint32_t> read(size_t(kWidth) * kHeight);
    ASSERT_TRUE(GetBackend().ReadPresentedRows(window_, kWidth, kHeight, 0, kHeight, read.data(), kWidth * 4));
    EXPECT_TRUE(read == latest) << "the presented picture read back";
}

// SDL makes the window's surface anew, freeing the old, at its first use after a size change it
// has read, of the same size too (the desktop sizes the window away and back before the engine
// handles either). The rows a picture presented on the window thread left in that surface alone
// are not lost: the next picture, changing its top rows only, is presented once SDL has read the
// sizes in (as a wait does before it hands out the first event) and before they are handled; the
// whole redraw that follows and the picture read back hold the latest rows below, not older ones.
TEST_F(SdlBackendTest, ASurfaceMadeAnewAtTheSameSizeKeepsTheRowsOnlyItHeld) {
    const std::vector<uint32_t> older = Pattern(kWidth, kHeight, 61), latest = Pattern(kWidth, kHeight, 62);
    ASSERT_TRUE(ShowThenWriteStraight(older, latest));

    const unsigned long id = xtest::WaitForWindow(title_, 3000);
    ASSERT_NE(id, 0u);
    const std::string window = std::to_string(id) + " ";
    ASSERT_TRUE(xtest::Xdotool("windowsize " + window + std::to_string(kWidth + 16) + " " + std::to_string(kHeight)));
    ASSERT_TRUE(xtest::Xdotool("windowsize " + window + std::to_string(kWidth) + " " + std::to_string(kHeight)));
    // Read in, not handled: until SDL has queued the size back (it keeps only the latest size).
    const auto sizeBackRead = [] {
        SDL_PumpEvents();
        SDL_Event queued[64];
        const int n = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        for (int i = 0; i < n; ++i) {
            if (queued[i].window.event == SDL_WINDOWEVENT_SIZE_CHANGED && queued[i].window.data1 == kWidth) {
                return true;
            }
        }
        return false;
    };
    bool read = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(read = sizeBackRead()) && std::chrono::steady_clock::now() < until) SDL_Delay(1);
    ASSERT_TRUE(read);

    constexpr int kTopRows = 30;
    std::vector<uint32_t> next = latest;
    const std::vector<uint32_t> top = Pattern(kWidth, kHeight, 63);
    std::copy_n(top.begin(), size_t(kWidth) * kTopRows, next.begin());
    GetBackend().PresentFrame(window_, {next.data(), kWidth, kHeight, kWidth * 4, 0, kTopRows});
    EXPECT_TRUE(ScreenShows(next)) << "the latest rows below the changed ones on the screen";
    std::vector<uint32_t> back(size_t(kWidth) * kHeight);
    ASSERT_TRUE(GetBackend().ReadPresentedRows(window_, kWidth, kHeight, 0, kHeight, back.data(), kWidth * 4));
    EXPECT_TRUE(back == next) << "the presented picture read back";
}

TEST_F(SdlBackendTest, WindowDcAndPrimaryDrawOnTheShownScreen) {
    // A DIB drawn onto the window's DC from a worker thread shows on the window thread.
    const WindowSizedDib dib;
    ASSERT_NE(dib.section, nullptr);
    std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 5);
    std::memcpy(dib.bits, picture.data(), picture.size() * 4);
    std::thread worker([&] {
        HDC dc = GetDC(window_);
        BitBlt(dc, 0, 0, kWidth, kHeight, dib.memory, 0, 0, SRCCOPY);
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
}

// A picture blitted to the window's DC band by band (as a transition hands it
// over), bands cut at either edge included: each band shows in place once the
// DC goes back, and the rows between them keep what was there.
TEST_F(SdlBackendTest, BandsBlittedToTheWindowDcShowInPlace) {
    const WindowSizedDib dib;
    ASSERT_NE(dib.section, nullptr);
    std::vector<uint32_t> expected = Pattern(kWidth, kHeight, 11);
    ASSERT_TRUE(ShowThroughDc(dib, expected));
    const std::vector<uint32_t> next = Pattern(kWidth, kHeight, 12);
    std::memcpy(dib.bits, next.data(), next.size() * 4);
    struct Band {
        int top, height;
    } bands[] = {{0, 8}, {40, 1}, {70, 20}, {-4, 6}, {kHeight - 3, 8}};
    HDC dc = GetDC(window_);
    for (const Band& b : bands) {
        BitBlt(dc, 0, b.top, kWidth, b.height, dib.memory, 0, b.top, SRCCOPY);
        for (int y = std::max(b.top, 0); y < std::min(b.top + b.height, kHeight); ++y)
            std::copy_n(next.begin() + ptrdiff_t(y) * kWidth, kWidth, expected.begin() + ptrdiff_t(y) * kWidth);
    }
    ReleaseDC(window_, dc);
    EXPECT_TRUE(ScreenShows(expected));
}

// A worker draws each picture in bands through the window's DC while the window thread pumps
// between the bands: every picture goes to the screen once, whole, never a band at a time.
TEST_F(SdlBackendTest, PicturesBandedOnAWorkerReachTheScreenWhole) {
    const WindowSizedDib dib;
    ASSERT_NE(dib.section, nullptr);
    std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 21);
    ASSERT_TRUE(ShowThroughDc(dib, picture));
    PumpFor(50);
    constexpr int kPictures = 3, kBand = 8;
    std::atomic<long> pumps{0};
    std::atomic<bool> done{false};
    const long before = xtest::PresentCount();
    std::thread worker([&] {
        for (int i = 0; i < kPictures; ++i) {
            picture = Pattern(kWidth, kHeight, 22 + uint32_t(i));
            std::memcpy(dib.bits, picture.data(), picture.size() * 4);
            HDC band = GetDC(window_);
            for (int top = 0; top < kHeight; top += kBand) {
                BitBlt(band, 0, top, kWidth, kBand, dib.memory, 0, top, SRCCOPY);
                // The window thread pumps (and would show what it has) before the next band.
                const long seen = pumps.load();
                while (pumps.load() < seen + 2) std::this_thread::yield();
            }
            ReleaseDC(window_, band);
            // It goes up (a refresh after the one before) before the next is drawn.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (xtest::PresentCount() < before + i + 1 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        done = true;
    });
    while (!done) {
        GetBackend().PumpEvents();
        ++pumps;
    }
    worker.join();
    EXPECT_TRUE(ScreenShows(picture));
    EXPECT_EQ(xtest::PresentCount() - before, kPictures);
}

// With the game on a thread of its own, each picture it hands over stays on the screen for a
// refresh (60 Hz on this server) or never goes up: one handed over sooner waits for that refresh to
// end, one handed over meanwhile takes its place, and one whose time came before the window thread
// put it up still goes up, before the picture handed over after it. The clock moves only here.
TEST_F(SdlBackendTest, PicturesHandedOverByAnotherThreadStayUpForARefresh) {
    ManualClock clock;
    ScopedClock scoped(&clock);
    constexpr int kRefreshMs = 17;  // a refresh, rounded up
    auto handOver = [&](const std::vector<uint32_t>& picture) {
        std::thread game([&] { Present(picture); });
        game.join();
    };
    auto pump = [] {
        for (int i = 0; i < 5; ++i) GetBackend().PumpEvents();
    };
    std::vector<std::vector<uint32_t>> pictures;
    for (uint32_t seed = 61; seed < 67; ++seed) pictures.push_back(Pattern(kWidth, kHeight, seed));
    handOver(pictures[0]);
    ASSERT_TRUE(ScreenShows(pictures[0]));
    const long start = xtest::PresentCount();

    // Handed over at once, and again half a refresh on: the later one goes up as the refresh ends.
    handOver(pictures[1]);
    pump();
    EXPECT_EQ(xtest::PresentCount(), start) << "a picture went up within a refresh of the last";
    clock.AdvanceMs(kRefreshMs / 2);
    handOver(pictures[2]);
    pump();
    EXPECT_EQ(xtest::PresentCount(), start);
    EXPECT_TRUE(xtest::Grab(kX, kY, kWidth, kHeight) == pictures[0]) << "the held picture showed early";
    clock.AdvanceMs(kRefreshMs - kRefreshMs / 2);
    EXPECT_TRUE(ScreenShows(pictures[2]));
    EXPECT_EQ(xtest::PresentCount(), start + 1) << "the picture replaced went up as well";

    // Held, then its time comes before the window thread looks again, and a newer one is handed
    // over: the held one still goes up, for its refresh, and the newer one after it. Queued
    // behind it, the newer one takes no memory the window did not have (a fade would start late).
    handOver(pictures[3]);
    pump();
    EXPECT_EQ(xtest::PresentCount(), start + 1);
    clock.AdvanceMs(kRefreshMs);
    long queuedAllocations = 0;
    std::thread game([&] {
        tAllocations = 0;
        tCounting = true;
        Present(pictures[4]);
        tCounting = false;
        queuedAllocations = tAllocations;
    });
    game.join();
#ifndef PMK_NO_ALLOCATION_COUNT
    EXPECT_EQ(queuedAllocations, 0);
#endif
    EXPECT_TRUE(ScreenShows(pictures[3])) << "a picture due was dropped for a newer one";
    pump();
    EXPECT_EQ(xtest::PresentCount(), start + 2);
    clock.AdvanceMs(kRefreshMs);
    EXPECT_TRUE(ScreenShows(pictures[4]));
    EXPECT_EQ(xtest::PresentCount(), start + 3);

    // The same again behind a held one (a resting game presents its last picture once more): a
    // picture after it still goes up.
    handOver(pictures[3]);
    pump();
    clock.AdvanceMs(kRefreshMs);
    handOver(pictures[3]);
    EXPECT_TRUE(ScreenShows(pictures[3]));
    clock.AdvanceMs(kRefreshMs);
    handOver(pictures[4]);
    EXPECT_TRUE(ScreenShows(pictures[4])) << "a picture stayed behind one presented twice";
    EXPECT_EQ(xtest::PresentCount(), start + 5);

    // A refresh after the last, a picture goes up at the first pump.
    clock.AdvanceMs(kRefreshMs);
    handOver(pictures[5]);
    GetBackend().PumpEvents();
    EXPECT_EQ(xtest::PresentCount(), start + 6);
    EXPECT_TRUE(ScreenShows(pictures[5]));
}

// A picture another thread lends goes into the window's surface from the lender's pixels at the
// window thread's pump. What shows, reads back and is compared with next is the picture as lent,
// whatever the lender draws once it has taken it back, before that pump or after it.
TEST_F(SdlBackendTest, APictureLentByAnotherThreadShowsAsLentWhateverItsLenderDrawsAfterTakingItBack) {
    ManualClock clock;
    ScopedClock scoped(&clock);
    constexpr int kRefreshMs = 17;  // a refresh, rounded up
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    auto draw = [&](uint32_t seed) {
        const std::vector<uint32_t> picture = Pattern(kWidth, kHeight, seed);
        std::copy(picture.begin(), picture.end(), pixels.begin());
        return picture;
    };
    auto onGameThread = [](const std::function<void()>& act) {
        std::thread game(act);
        game.join();
    };
    auto lend = [&] {
        onGameThread([&] {
            FrameView view{pixels.data(), kWidth, kHeight, kWidth * 4};
            view.lent = true;
            GetBackend().PresentFrame(window_, view);
        });
    };
    auto takeBackAndDraw = [&](uint32_t seed) {
        onGameThread([&] {
            GetBackend().TakeBackFrame(window_);
            draw(seed);
        });
    };
    auto readBack = [&] {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        EXPECT_TRUE(GetBackend().ReadPresentedRows(window_, kWidth, kHeight, 0, kHeight, out.data(), kWidth * 4));
        return out;
    };
    Present(Pattern(kWidth, kHeight, 81));
    ASSERT_TRUE(ScreenShows(Pattern(kWidth, kHeight, 81)));

    // Up at the next pump, then taken back and drawn over.
    clock.AdvanceMs(kRefreshMs);
    const std::vector<uint32_t> lent = draw(82);
    lend();
    EXPECT_TRUE(ScreenShows(lent));
    takeBackAndDraw(83);
    EXPECT_EQ(readBack(), lent);
    PumpFor(30);
    EXPECT_TRUE(xtest::Grab(kX, kY, kWidth, kHeight) == lent);

    // Held for the last one's refresh, and taken back and drawn over meanwhile.
    const std::vector<uint32_t> held = draw(84);
    lend();
    GetBackend().PumpEvents();
    EXPECT_TRUE(xtest::Grab(kX, kY, kWidth, kHeight) == lent) << "the held picture showed early";
    takeBackAndDraw(85);
    clock.AdvanceMs(kRefreshMs);
    EXPECT_TRUE(ScreenShows(held)) << "what the lender drew after taking the picture back showed";
    EXPECT_EQ(readBack(), held);

    // The next picture, a few rows changed, is compared with the lent one: those rows go up.
    std::vector<uint32_t> next = held;
    for (size_t i = 40 * size_t(kWidth); i < 44 * size_t(kWidth); ++i) next[i] ^= 0x00FFFFFFu;
    clock.AdvanceMs(kRefreshMs);
    onGameThread([&] { Present(next); });
    EXPECT_TRUE(ScreenShows(next));
}

// Pictures lent from memory the server reads in place go to the screen from there, past the
// window's surface and texture (where the server lacks MIT-SHM, the usual way). Whatever comes
// after finds the latest of them: a newer lend over an older one, which its lender then draws
// over; a screen read; a picture copied as usual whose rows match what the surface held before
// the lends; an expose from another window coming and going.
TEST_F(SdlBackendTest, PicturesLentFromSharedMemoryShowAndWhatFollowsFindsTheLatest) {
    const bool direct = xtest::ServerHasSharedMemory();
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    for (const bool fromAnotherThread : {false, true}) {
        const char* name = fromAnotherThread ? "lent by another thread" : "lent on the window thread";
        uint8_t* blocks[2] = {AllocateSharedPixels(bytes), AllocateSharedPixels(bytes)};
        if (blocks[0] == nullptr || blocks[1] == nullptr) {
            FreeSharedPixels(blocks[0]);
            FreeSharedPixels(blocks[1]);
            GTEST_SKIP() << "no shared memory on this system";
        }
        const uint32_t seed = fromAnotherThread ? 110 : 100;
        const std::vector<uint32_t> before = Pattern(kWidth, kHeight, seed);
        Present(before);
        ASSERT_TRUE(ScreenShows(before)) << name;
        auto lend = [&](uint8_t* block, const std::vector<uint32_t>& picture) {
            std::memcpy(block, picture.data(), bytes);
            auto act = [&] {
                FrameView view{reinterpret_cast<const uint32_t*>(block), kWidth, kHeight, kWidth * 4};
                view.lent = true;
                GetBackend().PresentFrame(window_, view);
            };
            if (fromAnotherThread) {
                std::thread game(act);
                game.join();
            } else {
                act();
            }
        };
        const std::vector<uint32_t> older = Pattern(kWidth, kHeight, seed + 1), latest = Pattern(kWidth, kHeight, seed + 2);
        const long presents = xtest::PresentCount(), uploaded = xtest::UploadedBytes();
        lend(blocks[0], older);
        EXPECT_TRUE(ScreenShows(older)) << name;
        lend(blocks[1], latest);
        EXPECT_TRUE(ScreenShows(latest)) << name;
        if (direct) {
            EXPECT_EQ(xtest::PresentCount(), presents) << name << ": went through SDL";
            EXPECT_EQ(xtest::UploadedBytes(), uploaded) << name;
        }
        // The older lend ended with the newer one: its lender draws the next frame there.
        std::memset(blocks[0], 0x5A, bytes);
        std::vector<uint32_t> read(size_t(kWidth) * kHeight);
        ASSERT_TRUE(GetBackend().ReadPresentedRows(window_, kWidth, kHeight, 0, kHeight, read.data(), kWidth * 4));
        EXPECT_TRUE(read == latest) << name << ": the picture read back";

        // Top rows as the window's surface held them before the lends go up like any other change.
        std::vector<uint32_t> copied = latest;
        std::copy(before.begin(), before.begin() + 30 * kWidth, copied.begin());
        Present(copied);
        EXPECT_TRUE(ScreenShows(copied)) << name << ": a picture copied after the lends";

        const std::vector<uint32_t> last = Pattern(kWidth, kHeight, seed + 3);
        lend(blocks[0], last);
        EXPECT_TRUE(ScreenShows(last)) << name;
        ASSERT_TRUE(xtest::CoverAndUncover(kX, kY, kWidth, kHeight));
        EXPECT_TRUE(ScreenShows(last)) << name << ": after an expose";
        GetBackend().TakeBackFrame(window_);
        std::memset(blocks[0], 0xA5, bytes);
        ASSERT_TRUE(GetBackend().ReadPresentedRows(window_, kWidth, kHeight, 0, kHeight, read.data(), kWidth * 4));
        EXPECT_TRUE(read == last) << name << ": the picture read back after it was taken back";
        FreeSharedPixels(blocks[0]);
        FreeSharedPixels(blocks[1]);
    }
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

    // The exclusive full-screen path: a borderless window over the whole monitor fills the screen
    // with its picture, even with no window manager (Xvfb runs none).
    SetWindowLongPtrA(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    MoveWindow(window_, 0, 0, 1280, 1024, true);
    std::vector<uint32_t> full = Pattern(1280, 1024, 5);
    GetBackend().PresentFrame(window_, {full.data(), 1280, 1024, 1280 * 4});
    EXPECT_TRUE(PumpUntil([&] { return xtest::Grab(0, 0, 1280, 1024) == full; }, 5000));
    SDL_Window* w = SdlWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP);

    SetWindowLongPtrA(window_, GWL_STYLE, kFramed);
    MoveWindow(window_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, true);
    xtest::Geometry back;
    EXPECT_TRUE(PumpUntil([&] {
        return xtest::FindWindow(title_, &back) && back.x == windowed.x && back.y == windowed.y &&
               back.width == windowed.width && back.height == windowed.height;
    })) << back.x
        << "," << back.y << " " << back.width << "x" << back.height;
}

// A window manager framing the window puts its client lower than asked: the engine then finds
// its client, and the pointer over it, where the desktop put it, and its next placement keeps it.
TEST_F(SdlBackendTest, AMoveTheDesktopMakesIsWhereTheEngineFindsItsClient) {
    SDL_Window* w = SdlWindow();
    ASSERT_NE(w, nullptr);
    const unsigned long id = xtest::WaitForWindow(title_, 3000);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(xtest::Xdotool("windowmove " + std::to_string(id) + " " + std::to_string(kX + 30) + " " +
                               std::to_string(kY + 20)));
    POINT origin{};
    EXPECT_TRUE(PumpUntil([&] {
        origin = {};
        ClientToScreen(window_, &origin);
        return origin.x == kX + 30 && origin.y == kY + 20;
    })) << origin.x
        << "," << origin.y;
    EXPECT_TRUE(Received(WM_MOVE));
    ShowWindow(window_, SW_SHOW);
    PumpFor(200);
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_EQ(x, kX + 30);
    EXPECT_EQ(y, kY + 20) << "the window jumped back to where the engine had put it";
}

// One expected message: its number, wParam unless any is taken, and lParam when not -1.
struct Expect {
    UINT message;
    WPARAM wParam;
    bool anyWParam = false;
    LPARAM lParam = -1;
};

std::string Dump() { return xtest::DumpMessages(gReceived); }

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
        int chars = -1;  // WM_CHARs in all, when counted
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
        {"Japanese text", true, "key U3042", {{WM_CHAR, 0x82}, {WM_CHAR, 0xA0}}, 2},
        // A letter makes one character: translated from the key, or, with the input method open,
        // its text alone while the key goes to the input method.
        {"letter", false, "key a", {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}}, 1},
        {"letter to the input method", true, "key a", {{WM_KEYDOWN, VK_PROCESSKEY}, {WM_CHAR, 'a'}}, 1},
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
        if (c.chars >= 0) {
            PumpFor(100);
            EXPECT_EQ(
                std::count_if(gReceived.begin(), gReceived.end(), [](const MSG& m) { return m.message == WM_CHAR; }),
                c.chars)
                << Dump();
        }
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

// A rest of the frame loop ends for what reaches the engine only: host events that are not input
// (the keymap, the clipboard, an audio device, the renderer) are handled and the wait runs to its
// end; a key, or a message posted from another thread, ends a long wait at once.
TEST_F(SdlBackendTest, EventWaitEndsAtInputAndMessagesNotAtOtherHostEvents) {
    Focus();
    PumpFor(50);
    for (const Uint32 type : {Uint32(SDL_KEYMAPCHANGED), Uint32(SDL_CLIPBOARDUPDATE), Uint32(SDL_AUDIODEVICEADDED),
                              Uint32(SDL_RENDER_TARGETS_RESET)}) {
        SCOPED_TRACE(type);
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 150, QS_ALLINPUT), WAIT_TIMEOUT);
    }
    using std::chrono::steady_clock;
    const auto waitFor = [](const std::function<void()>& act) {
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            act();
        });
        const auto start = steady_clock::now();
        const uint32_t r = MsgWaitForMultipleObjects(0, nullptr, false, 10000, QS_ALLINPUT);
        const auto took = steady_clock::now() - start;
        other.join();
        EXPECT_EQ(r, WAIT_OBJECT_0);
        return took;
    };
    EXPECT_LT(waitFor([w = window_] { PostMessageA(w, WM_USER, 0, 0); }), std::chrono::seconds(5)) << "post";
    PumpFor(30);
    gReceived.clear();
    EXPECT_LT(waitFor([] { xtest::Xdotool("key Return"); }), std::chrono::seconds(5)) << "key";
    EXPECT_TRUE(PumpUntil([] { return Received(WM_KEYUP); }, 3000));
}

// In worker-thread mode the window's thread sits in its message wait: a picture the game's thread
// hands over reaches the screen, and its posts arrive, without anything else waking it.
TEST_F(SdlBackendTest, AWindowThreadBlockedInGetMessageServesOtherThreads) {
    const std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 21);
    bool shown = false;
    std::thread game([&] {
        Present(picture);
        for (int i = 0; i < 150 && !shown; ++i) {
            shown = xtest::Grab(kX, kY, kWidth, kHeight) == picture;
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        PostMessageA(window_, WM_USER + 1, 0, 0);
    });
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != WM_USER + 1) DispatchMessageA(&msg);
    game.join();
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_TRUE(shown) << "the picture never reached the screen while the window's thread waited";
}

// Pictures the game's thread hands over a refresh apart go up each at its time while the window's
// thread sits in one long event wait: the game's thread leaves that wait alone only while it ends by
// itself at the next picture's time. One handed over after the stream stopped still reaches the screen.
TEST_F(SdlBackendTest, PicturesARefreshApartAndOneAfterAPauseReachTheScreenThroughALongEventWait) {
    Present(Pattern(kWidth, kHeight, 90));
    ASSERT_TRUE(ScreenShows(Pattern(kWidth, kHeight, 90)));
    const long before = xtest::PresentCount();
    constexpr int kPictures = 20;
    const std::vector<uint32_t> last = Pattern(kWidth, kHeight, 91 + kPictures);
    std::atomic<bool> done{false};
    bool shown = false;
    std::thread game([&] {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < kPictures; ++i) {
            Present(Pattern(kWidth, kHeight, 91 + uint32_t(i)));
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        // The stream stops for several refreshes; a wait of the window's thread that missed this
        // picture would end only after 10 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Present(last);
        for (int i = 0; i < 150 && !shown; ++i) {
            shown = xtest::Grab(kX, kY, kWidth, kHeight) == last;
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        done = true;
        PostMessageA(window_, WM_USER + 2, 0, 0);
    });
    while (!done) {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        GetBackend().WaitEvents(10000, HostInputCount());
    }
    game.join();
    EXPECT_TRUE(shown) << "the picture after the pause never reached the screen while the window's thread waited";
    // Several went up on the way (a picture may take the place of one not up yet on a loaded machine).
    EXPECT_GT(xtest::PresentCount() - before, 2);
}

// While pictures come a refresh apart the window's thread sleeps on the connection between them:
// a key and another thread's post still end that sleep, not only the stream's end. The game's
// thread goes on presenting until both have arrived, so one held back until then never comes.
TEST_F(SdlBackendTest, InputAndPostsArriveWhilePicturesStreamARefreshApart) {
    Focus();
    PumpFor(50);
    gReceived.clear();
    std::atomic<bool> keyed{false}, posted{false}, done{false};
    bool inTime = false;
    std::thread game([&] {
        auto next = std::chrono::steady_clock::now();
        std::thread typist;
        for (uint32_t i = 0; !(keyed && posted) && i < 60 * 30; ++i) {
            Present(Pattern(kWidth, kHeight, 300 + i % 8));
            if (i == 10) {
                PostMessageA(window_, WM_USER + 3, 0, 0);
                typist = std::thread([] { xtest::Xdotool("key Return"); });
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        inTime = keyed && posted;
        if (typist.joinable()) typist.join();
        done = true;
        PostMessageA(window_, WM_USER + 4, 0, 0);
    });
    while (!done) {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        keyed = keyed || Received(WM_KEYDOWN);
        posted = posted || Received(WM_USER + 3);
        GetBackend().WaitEvents(1000, HostInputCount());
    }
    game.join();
    EXPECT_TRUE(inTime) << "key " << keyed << ", post " << posted << ": not both while 30 s of pictures streamed";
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

TEST_F(SdlBackendTest, MessageBoxAnswersWithTheButtonTheKeyChooses) {
    struct Case {
        const char* name;
        UINT type;
        const char* key;
        int answer;
    } cases[] = {
        {"first default", MB_YESNO | MB_ICONQUESTION, "Return", IDYES},
        {"second default", MB_YESNO | MB_DEFBUTTON2, "Return", IDNO},
        {"escape cancels", MB_OKCANCEL | MB_ICONHAND, "Escape", IDCANCEL},
        {"escape on a lone button", MB_OK | MB_ICONEXCLAMATION, "Escape", IDOK},
        {"three buttons", MB_ABORTRETRYIGNORE, "Return", IDABORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string caption = std::string("pellmark box ") + c.name;
        bool pressed = false;
        std::thread user([&] {
            // SDL shows the box from a forked child; an X call of ours under way at the fork would
            // leave Xlib's lock taken in that child. The box is up well after this wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            unsigned long box = xtest::WaitForWindow(caption, 20000);
            pressed = box && xtest::Xdotool("windowfocus --sync " + std::to_string(box) + " key " + c.key, 20);
        });
        // "あ" in the text: the box shows UTF-8.
        int answer = MessageBoxA(window_, "\x82\xA0 ?", caption.c_str(), c.type);
        user.join();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(answer, c.answer);
    }
}

bool ReceivedWith(UINT message, WPARAM wParam) {
    return std::any_of(gReceived.begin(), gReceived.end(),
                       [&](const MSG& m) { return m.message == message && m.wParam == wParam; });
}

// The program is active while a window of it has the keyboard: the desktop's focus brings
// WM_ACTIVATEAPP, before the window's WM_ACTIVATE, and the keyboard going to another program ends
// it. The keyboard going on to a message box of ours is no deactivation.
TEST_F(SdlBackendTest, TheKeyboardComingAndGoingActivatesAndDeactivatesTheProgram) {
    xtest::OtherClient other("pellmark other program", 700, 600);
    Focus();
    EXPECT_TRUE(PumpUntil([] { return ArrivedInOrder({{WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, 1}, {WM_SETFOCUS, 0, true}}); }))
        << Dump();

    gReceived.clear();
    ASSERT_TRUE(other.Focus());
    EXPECT_TRUE(PumpUntil([] { return ArrivedInOrder({{WM_ACTIVATE, 0}, {WM_ACTIVATEAPP, 0}}); })) << Dump();

    gReceived.clear();
    Focus();
    EXPECT_TRUE(PumpUntil([] { return ReceivedWith(WM_ACTIVATEAPP, 1); })) << Dump();

    gReceived.clear();
    bool pressed = false;
    std::thread user([&] {
        unsigned long box = xtest::WaitForWindow("pellmark focus box", 20000);
        // Answered well after a deactivation would have been told.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        pressed = box && xtest::Xdotool("windowfocus --sync " + std::to_string(box) + " key Return", 20);
    });
    EXPECT_EQ(MessageBoxA(window_, "?", "pellmark focus box", MB_OK), IDOK);
    user.join();
    EXPECT_TRUE(pressed);
    PumpFor(1000);
    EXPECT_FALSE(ReceivedWith(WM_ACTIVATEAPP, 0)) << Dump();
}

TEST_F(SdlBackendTest, DroppedFilesArriveAsOneMessage) {
    SDL_Window* w = SdlWindow();
    ASSERT_NE(w, nullptr);
    // SDL makes no drops of its own under Xvfb; what its X11 code posts for one is posted here.
    auto drop = [&](std::vector<const char*> files) {
        SDL_Event e{};
        e.drop.windowID = SDL_GetWindowID(w);
        e.type = SDL_DROPBEGIN;
        SDL_PushEvent(&e);
        for (const char* f : files) {
            e.type = SDL_DROPFILE;
            e.drop.file = SDL_strdup(f);
            SDL_PushEvent(&e);
        }
        e.type = SDL_DROPCOMPLETE;
        e.drop.file = nullptr;
        SDL_PushEvent(&e);
    };
    auto drops = [] {
        return std::count_if(gReceived.begin(), gReceived.end(),
                             [](const MSG& m) { return m.message == WM_DROPFILES; });
    };
    drop({"/tmp/not/accepted"});
    PumpFor(100);
    EXPECT_EQ(drops(), 0) << "the window does not take files yet";

    DragAcceptFiles(window_, true);
    gReceived.clear();
    drop({"/tmp/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.sav", "/tmp/smile\xF0\x9F\x98\x80", "/tmp/b"});
    ASSERT_TRUE(PumpUntil([&] { return drops() == 1; }));
    PumpFor(50);
    EXPECT_EQ(drops(), 1) << "three files, one message";
    auto it = std::find_if(gReceived.begin(), gReceived.end(), [](const MSG& m) { return m.message == WM_DROPFILES; });
    auto record = reinterpret_cast<HDROP>(it->wParam);
    ASSERT_EQ(DragQueryFileA(record, kDragQueryCount, nullptr, 0), 2u);
    char name[64];
    DragQueryFileA(record, 0, name, sizeof name);
    EXPECT_STREQ(name, "Z:\\tmp\\\x83Q\x81[\x83\x80.sav");
    DragQueryFileA(record, 1, name, sizeof name);
    EXPECT_STREQ(name, "Z:\\tmp\\b");
    DragFinish(record);
}

TEST_F(SdlBackendTest, VerticalBlankWaitTurnsOnSyncedPresentation) {
    SDL_Window* w = SdlWindow();
    ASSERT_NE(w, nullptr);
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(w), &info), 0);
    EXPECT_FALSE(info.flags & SDL_RENDERER_PRESENTVSYNC);
    GetBackend().WaitForVerticalBlank();
    PumpFor(20);
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(w), &info), 0);
    EXPECT_TRUE(info.flags & SDL_RENDERER_PRESENTVSYNC);
    std::vector<uint32_t> picture = Pattern(kWidth, kHeight, 9);
    Present(picture);
    EXPECT_TRUE(ScreenShows(picture));
}

TEST_F(SdlBackendTest, CapturedMouseReportsMovesOutsideTheWindow) {
    Focus();
    auto movedTo = [](int x, int y) {
        return [=] {
            return std::any_of(gReceived.begin(), gReceived.end(), [&](const MSG& m) {
                return m.message == WM_MOUSEMOVE && m.lParam == ((LPARAM(uint16_t(y)) << 16) | uint16_t(x));
            });
        };
    };
    const std::string outside = "mousemove " + std::to_string(kX + kWidth + 40) + " " + std::to_string(kY + 10);
    ASSERT_TRUE(xtest::Xdotool(outside));
    PumpFor(150);
    EXPECT_FALSE(movedTo(kWidth + 40, 10)()) << "uncaptured, the window hears nothing out there";

    ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 5) + " " + std::to_string(kY + 5)));
    EXPECT_EQ(SetCapture(window_), nullptr);
    EXPECT_EQ(GetCapture(), window_);
    PumpFor(50);
    gReceived.clear();
    ASSERT_TRUE(xtest::Xdotool(outside));
    EXPECT_TRUE(PumpUntil(movedTo(kWidth + 40, 10), 3000)) << Dump();

    gReceived.clear();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_TRUE(Received(WM_CAPTURECHANGED));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SdlBackendTest, JoystickHatAxesAndUnplugReachTheDevices) {
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    auto plugged = [](JoystickSnapshot* out) {
        for (int i = 0; i < kMaxJoysticks; ++i) {
            if (GetJoystick(i, out) && out->spec.povs == 1) return true;
        }
        return false;
    };
    JoystickSnapshot j;
    ASSERT_TRUE(PumpUntil([&] { return plugged(&j); }));
    EXPECT_EQ(j.spec.buttons, 4u);
    EXPECT_EQ(j.pov, kPovCentred);

    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTDOWN);
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualButton(stick, 2, SDL_PRESSED);
    EXPECT_TRUE(PumpUntil([&] { return plugged(&j) && j.pov == 13500 && j.x == 0 && j.buttons.test(2); }))
        << j.pov << " " << j.x;

    // Pulled out while read: the device goes, nothing is left half-held.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    EXPECT_TRUE(PumpUntil([&] { return !plugged(&j); }));
}

TEST_F(SdlBackendTest, FileChooserTakesATypedName) {
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to wait for under Xvfb
    pmk::testsupport::TempFolder dir;
    struct Case {
        const char* name;
        const char* typed;  // into the name field first, when given
        const char* key;
        bool chosen;
    } cases[] = {
        {"typed and saved", "chosen.txt", "Return", true},
        {"escape cancels", nullptr, "Escape", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = std::string("pellmark chooser ") + c.name;
        bool typed = false;
        std::thread user([&] {
            unsigned long chooser = xtest::WaitForWindow(title, 60000);
            typed = chooser && xtest::Xdotool("windowfocus --sync " + std::to_string(chooser) + " sleep 1", 20) &&
                    (!c.typed || xtest::Xdotool(std::string("type --delay 20 ") + c.typed, 20)) &&
                    // The chooser takes a moment to see a typed name before the key acts on it.
                    xtest::Xdotool(std::string("sleep 1 key ") + c.key, 20);
        });
        FileDialogRequest r;
        r.kind = FileDialogKind::Save;
        r.title = title;
        r.initialFolder = dir.Engine();
        r.filters = {{"Text", "*.txt"}, {"All", "*"}};
        FileDialogAnswer a = GetBackend().ShowFileDialog(r);
        user.join();
        EXPECT_TRUE(typed);
        EXPECT_EQ(a.chosen, c.chosen);
        if (c.chosen) {
            EXPECT_EQ(a.path, dir.EnginePath("chosen.txt"));
            EXPECT_EQ(a.filterIndex, 1u);
        }
    }
}

int gModule = 0;

TEST_F(SdlBackendTest, IconAndColourCursorShowOnTheServer) {
    // A picture with a see-through corner and every opaque pixel its own colour.
    IconImage picture;
    picture.width = 16;
    picture.height = 16;
    for (uint32_t i = 0; i < 256; ++i) picture.pixels.push_back(i == 0 ? 0u : 0xFF000000u | (i * 0x010307u));
    ASSERT_TRUE(RegisterIconResource(&gModule, 1, picture));
    ASSERT_TRUE(RegisterCursorResource(&gModule, 1, {picture, 3, 5}));

    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &Record;
    wc.lpszClassName = "Sdl Icon Test";
    wc.hIcon = LoadIconA(&gModule, 1);
    RegisterClassExA(&wc);
    HWND iconic = CreateWindowExA(0, "Sdl Icon Test", "pellmark icon test", WS_POPUP | WS_VISIBLE, 300, 300, 64, 64,
                                  nullptr, nullptr, nullptr, nullptr);
    xtest::Picture shown;
    EXPECT_TRUE(PumpUntil([&] { return xtest::WindowIcon("pellmark icon test", &shown); }));
    EXPECT_EQ(shown.width, 16);
    EXPECT_EQ(shown.pixels, picture.pixels);
    DestroyWindow(iconic);
    UnregisterClassA("Sdl Icon Test", nullptr);

    // The pointer over our window takes the module's colour cursor.
    ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 20) + " " + std::to_string(kY + 20)));
    SetCursor(LoadCursorA(&gModule, 1));
    xtest::Picture pointer;
    EXPECT_TRUE(PumpUntil([&] { return xtest::PointerPicture(&pointer) && pointer.pixels == picture.pixels; }))
        << pointer.width << "x" << pointer.height;
    EXPECT_EQ(pointer.hotX, 3);
    EXPECT_EQ(pointer.hotY, 5);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    PumpFor(20);
}

// A window manager's maximise reaches a window with the maximise box as the box's command, and the
// window keeps its size; a window without the box is offered none. Needs a window manager.
TEST_F(SdlBackendTest, TheWindowManagersMaximiseIsTheMaximiseBox) {
    if (!xtest::WindowManagerRuns()) GTEST_SKIP() << "no window manager";
    struct Case {
        const char* name;
        uint32_t style;
        bool command;
    } cases[] = {
        {"with the maximise box", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, true},
        {"without it", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false},
    };
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &Record;
    wc.lpszClassName = "Sdl Maximise Test";
    RegisterClassExA(&wc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = std::string("pellmark maximise ") + c.name;
        RECT frame{0, 0, 200, 150};
        AdjustWindowRectEx(&frame, c.style, false, 0);
        HWND framed = CreateWindowExA(0, "Sdl Maximise Test", title.c_str(), c.style | WS_VISIBLE, 300, 300,
                                      frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr,
                                      nullptr);
        ASSERT_NE(framed, nullptr);
        ASSERT_NE(xtest::WaitForWindow(title, 5000), 0u);
        PumpFor(300);
        gReceived.clear();
        ASSERT_TRUE(xtest::RequestMaximise(title));
        auto maximiseAsked = [] {
            return std::any_of(gReceived.begin(), gReceived.end(), [](const MSG& m) {
                return m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_MAXIMIZE;
            });
        };
        if (c.command) {
            EXPECT_TRUE(PumpUntil(maximiseAsked)) << Dump();
        } else {
            PumpFor(1500);
            EXPECT_FALSE(maximiseAsked()) << Dump();
        }
        SDL_Window* w = nullptr;
        for (Uint32 id = 1; id < 64 && !w; ++id) {
            SDL_Window* candidate = SDL_GetWindowFromID(id);
            if (candidate && title == SDL_GetWindowTitle(candidate)) w = candidate;
        }
        ASSERT_NE(w, nullptr);
        int width = 0, height = 0;
        EXPECT_TRUE(PumpUntil([&] {
            SDL_GetWindowSize(w, &width, &height);
            return width == 200 && height == 150 && !(SDL_GetWindowFlags(w) & SDL_WINDOW_MAXIMIZED);
        })) << width << "x" << height;
        DestroyWindow(framed);
        PumpFor(50);
    }
    UnregisterClassA("Sdl Maximise Test", nullptr);
}

// A window sets its pointer shape when the desktop asks it: as the pointer comes over its client
// area, and when the pointer is put where it already is, which is how a new shape shows at once.
TEST_F(SdlBackendTest, TheWindowIsAskedForItsShapeAsThePointerComesOverItOrIsPutThere) {
    struct Case {
        const char* name;
        uint32_t colour;
        std::function<void()> act;
    } cases[] = {
        {"the pointer comes over the window", 0xFF20A040u,
         [] { ASSERT_TRUE(xtest::Xdotool("mousemove " + std::to_string(kX + 30) + " " + std::to_string(kY + 30))); }},
        {"the pointer is put where it is", 0xFFC03010u,
         [] {
             int x = 0, y = 0;
             GetCursorPos(&x, &y);
             SetCursorPos(x, y);
         }},
    };
    ASSERT_TRUE(xtest::Xdotool("mousemove 5 5"));
    PumpFor(100);
    uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconImage picture;
        picture.width = 16;
        picture.height = 16;
        picture.pixels.assign(256, c.colour);
        ASSERT_TRUE(RegisterCursorResource(&gModule, id, {picture, 1, 1}));
        gShape = LoadCursorA(&gModule, id++);
        c.act();
        xtest::Picture pointer;
        EXPECT_TRUE(PumpUntil([&] { return xtest::PointerPicture(&pointer) && pointer.pixels == picture.pixels; }))
            << pointer.width << "x" << pointer.height;
    }
    gShape = nullptr;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    PumpFor(20);
}

}  // namespace
}  // namespace platform

/*
 * Drives a Display on a simulated desktop and checks what ends up on its surfaces and on the
 * screen. A test first sets monitors and adapters, then makes a window and a screen canvas, sets
 * the scaling fields, calls Open, and finally calls Present and reads pixels back. That order
 * matters because Open picks the presentation path from the state it finds. Injected faults such
 * as lost surfaces, refused surface creation or a failing device show the fallbacks and return
 * codes. The last tests leave presentation aside and check which resources the display owns,
 * restores and destroys.
 */
#include "display/device/Display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "display/device/Canvas.h"
#include "display/device/ComResourceHolder.h"
#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "graphics/BlendTables.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/SharedPixels.h"
#include "platform/ddraw/StripResample.h"
#include "platform/ddraw/SurfaceState.h"
#include "platform/gdi/Screen.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/SurfacePixel.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::Adapter;
using testsupport::DesktopScope;
using testsupport::Monitor;

// Registered in SetUp, used by Window and unregistered in TearDown, so all three must go through
// this one name.
constexpr char kClass[] = "Display Test";

// Shared state is one simulated desktop, one display, one window and one background image. Tests
// that loop over cases usually make a local Display for each case and use the fixture only for its
// helpers and the window, so that no case starts with the surfaces or scaling state of the one
// before.
class DisplayTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the blend tables are set up by the time a
    // layer is drawn.
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = kClass;
        RegisterClassExA(&wc);
    }
    // Surfaces and display objects go while the window still exists. The window goes before its
    // class, because a class cannot be unregistered while a window of it is left. The stretch
    // filter setting reaches beyond one display, so it is reset here too, which also covers a test
    // that stopped early at a failed ASSERT.
    void TearDown() override {
        display_.ReleaseSurfaces();
        display_.DestroyAllObjects();
        if (window_ != nullptr) DestroyWindow(window_);
        UnregisterClassA(kClass, nullptr);
        SetBltStretchFilters(false);
    }
    // One hardware adapter with a w x h mode at 32 bits, chosen as the full-screen device.
    void HardwareDevice(int w, int h) {
        DirectDrawAdapterInfo a = Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
        a.modes = {{w, h, 32, 60}};
        // The adapter has to be in place before the device list is built from it; its single mode
        // is the one the selection then has to work with.
        SetDirectDrawAdapters({a});
        MonitorList monitors;
        monitors.Enumerate();
        ASSERT_EQ(display_.BuildDeviceList(&monitors, w, h, true), 0);
        ASSERT_EQ(display_.SelectDevice(true, nullptr, 0, 32, &monitors), 0);
    }
    // One monitor of that size; emulated: its adapter has no hardware.
    void Desktop(int w, int h, bool emulated = false) {
        desktop_.SetMonitors({Monitor(0, w, h)});
        if (emulated) {
            DirectDrawAdapterInfo a = Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
            // The Direct3D device stays in the adapter's list, so it is this capability bit alone
            // that marks the adapter as emulated.
            a.caps.dwCaps |= DDCAPS_NOHARDWARE;
            SetDirectDrawAdapters({a});
        }
    }
    // An earlier window is replaced, so a loop can call this with a new size each time. A popup
    // has no frame, and it sits at 0,0, so client and screen coordinates agree: the tests can look
    // up a canvas point at the same place on the primary as long as the picture is not scaled or
    // fitted.
    void Window(int w, int h) {
        if (window_ != nullptr) DestroyWindow(window_);
        window_ = CreateWindowExA(0, kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    // A layered screen canvas whose background is noise.
    Canvas* ScreenCanvas(int w, int h) {
        Canvas* canvas = nullptr;
        EXPECT_EQ(display_.CreateCanvas(&canvas, w, h, 32, 1), 0);
        EXPECT_EQ(background_.Create(w, h, 32, 0), 0);
        // The fixed seed gives the same picture on each run, so a failing pixel can be reproduced.
        // With noise, a shifted or stale area differs almost everywhere, which a flat colour would
        // hide.
        std::mt19937 rng(7);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(background_.GetRowPointer(y));
            for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | (rng() & 0xFFFFFF);
        }
        canvas->GetLayer()->SetBackgroundImage(&background_, 0, 0, true);
        display_.SetScreenCanvas(canvas);
        return canvas;
    }
    // Opaque noise over the whole image.
    static void Noise(ImageSurface& image, int w, int h, std::mt19937& rng) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.GetRowPointer(y));
            for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | (rng() & 0xFFFFFF);
        }
    }
    // A w x h screen canvas of the display whose background is the image, filled with noise.
    static Canvas* NoiseCanvas(Display& display, ImageSurface& image, int w, int h, std::mt19937& rng) {
        Canvas* canvas = nullptr;
        EXPECT_EQ(display.CreateCanvas(&canvas, w, h, 32, 1), 0);
        EXPECT_EQ(image.Create(w, h, 32, 0), 0);
        if (canvas == nullptr) return nullptr;
        Noise(image, w, h, rng);
        canvas->GetLayer()->SetBackgroundImage(&image, 0, 0, true);
        return canvas;
    }
    // Results are compared with 24-bit colours such as 0xFF0000, so the expected side has its
    // alpha byte masked off first.
    static uint32_t Pixel(DirectDrawSurface* s, int x, int y) { return testsupport::SurfacePixel(s, x, y); }
    // Paints the whole surface one colour, to stand for another program's drawing or to leave a
    // trace that shows which pixels a later present touched.
    static void Fill(DirectDrawSurface* s, uint32_t colour) {
        DDBLTFX fx;
        fx.dwFillColor = colour;
        DirectDrawClipper* clipper = nullptr;
        s->GetClipper(&clipper);
        // With the clipper attached the fill would be limited to its region, so it is taken off
        // for the moment. GetClipper added a reference, which is why it is released after the
        // clipper is put back; the pointer stays null when there was none.
        s->SetClipper(nullptr);
        ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        if (clipper != nullptr) {
            s->SetClipper(clipper);
            clipper->Release();
        }
    }

    // Members are destroyed in reverse order, so the desktop and the background image both outlive
    // the display declared after them.
    DesktopScope desktop_;
    ImageSurface background_;
    Display display_;
    HWND window_ = nullptr;
};

TEST_F(DisplayTest, OpenChoosesThePresentationPath) {
    // The fields up to emulated are the input, the rest is what Open must produce. Backend 0 is
    // GDI, 1 DirectDraw and 2 Direct3D. Neighbouring rows differ in little, so they show what
    // decides: a windowed canvas with scaling 3 gets backend 0, and turning on alsoNotEnlarged
    // alone moves it to 2. In the emulated rows the primary is absent while the back surface and
    // backend 1 remain.
    struct Case {
        const char* name;
        bool windowed, canvas, fit;
        uint8_t scaling, alsoNotEnlarged;
        bool emulated;
        bool primary, back, texture;
        int backend;
        int result;
    } cases[] = {
        {"full screen canvas without fit: GDI", false, true, false, 1, 1, false, false, false, false, 0, 0},
        {"full screen canvas fitted, Direct3D", false, true, true, 3, 0, false, true, true, true, 2, 0},
        {"full screen canvas fitted, DirectDraw", false, true, true, 2, 0, false, true, true, false, 1, 0},
        {"full screen canvas fitted, emulated", false, true, true, 2, 0, true, false, true, false, 1, 0},
        {"full screen render list", false, false, false, 0, 0, false, true, true, false, 1, 0},
        {"windowed canvas: GDI", true, true, false, 3, 0, false, false, false, false, 0, 0},
        {"windowed canvas, scaling also not enlarged", true, true, false, 3, 1, false, true, true, true, 2, 0},
        {"windowed canvas, DirectDraw also not enlarged", true, true, false, 2, 1, false, true, true, false, 1, 0},
        {"windowed render list", true, false, false, 0, 0, false, true, true, false, 1, 0},
        {"windowed render list, emulated", true, false, false, 0, 0, true, false, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopScope desktop;
        Desktop(1280, 720, c.emulated);
        Display display;
        // Gives the render list cases a size, as they have no canvas to take one from.
        display.SetScreenSize(640, 480);
        Canvas* canvas = nullptr;
        if (c.canvas) {
            ASSERT_EQ(display.CreateCanvas(&canvas, 640, 480, 32, 1), 0);
            display.SetScreenCanvas(canvas);
        }
        if (c.fit) {
            ASSERT_EQ(display.FitToScreen(1280, 720, false), 0);
        }
        // Both fields have to be set before Open, which uses them to choose the backend; the rows
        // of the table differ in the outcome through them.
        display.scalingMethod = c.scaling;
        display.scaleWhenNotEnlarged = c.alsoNotEnlarged;
        // The handle does not come from CreateWindowEx. That is enough here, because the test
        // looks at what Open set up and presents nothing.
        EXPECT_EQ(display.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), c.windowed, false, false), c.result);
        EXPECT_EQ(display.GetPrimarySurface() != nullptr, c.primary);
        EXPECT_EQ(display.GetBackSurface() != nullptr, c.back);
        EXPECT_EQ(display.GetScalingTexture() != nullptr, c.texture);
        EXPECT_EQ(display.GetBackendKind(), c.backend);
        EXPECT_EQ(display.PresentMode(), c.windowed ? Display::kWindowed : Display::kFullScreen);
        EXPECT_EQ(display.FitInUse(), c.fit && !c.windowed);
        if (c.back) {
            EXPECT_EQ(display.BackFormat(), kPixelFormatX8R8G8B8);
        }
    }
}

// The Direct3D device is listed but cannot be created. Open must still answer 0 and take a simpler
// path: DirectDraw for the fitted full screen, GDI for the window.
TEST_F(DisplayTest, FailingScalingFallsBack) {
    struct Case {
        bool windowed;
        int backend;
    } cases[] = {{false, 1}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowed);
        DesktopScope desktop;
        desktop_.SetMonitors({Monitor(0, 1280, 720)});
        DirectDrawAdapterInfo a = Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
        a.devices[0].createFails = true;
        SetDirectDrawAdapters({a});
        Display display;
        Canvas* canvas = nullptr;
        ASSERT_EQ(display.CreateCanvas(&canvas, 640, 480, 32, 1), 0);
        display.SetScreenCanvas(canvas);
        display.FitToScreen(1280, 720, false);
        display.scalingMethod = Display::kScaleDirect3D;
        // Without this the windowed case would go to GDI from the start and never reach the
        // failing device, so it would pass without testing the fallback.
        display.scaleWhenNotEnlarged = 1;
        EXPECT_EQ(display.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), c.windowed, false, false), 0);
        EXPECT_EQ(display.GetBackendKind(), c.backend);
        // The failed method is also written back as off in the public field, so a caller that
        // reads scalingMethod after Open sees what is in use and not what it asked for.
        EXPECT_EQ(display.scalingMethod, Display::kScaleOff);
    }
}

TEST_F(DisplayTest, ScalingTextureSizeByCapsAndOption) {
    // The logical size is 640 x 480 throughout. Powers of two round it up to 1024 x 512, and
    // square-only then takes the larger side for both, 1024 x 1024. A minimum of 512 raises the
    // height from 480 and leaves 640 alone. In the last row the 1024 needed is above the maximum
    // of 512, which gives code 5.
    struct Case {
        const char* name;
        uint32_t textureCaps;
        uint8_t pow2Option;
        uint32_t minSize, maxSize;
        int result;
        int32_t w, h;
    } cases[] = {
        {"exactly the logical size", 0x1, 0, 1, 4096, 0, 640, 480},
        {"raised to the minimum", 0x1, 0, 512, 4096, 0, 640, 512},
        {"powers of two by caps", D3DPTEXTURECAPS_POW2, 0, 1, 4096, 0, 1024, 512},
        {"powers of two by option", 0x1, 1, 1, 4096, 0, 1024, 512},
        {"square", D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 0, 1, 4096, 0, 1024, 1024},
        {"too big", D3DPTEXTURECAPS_POW2, 0, 1, 512, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopScope desktop;
        desktop_.SetMonitors({Monitor(0, 1280, 960)});
        Direct3DDeviceInfo hal = HardwareDirect3DDevice(IID_IDirect3DHALDevice);
        hal.desc.dpcTriCaps.dwTextureCaps = c.textureCaps;
        hal.desc.dwMinTextureWidth = hal.desc.dwMinTextureHeight = c.minSize;
        hal.desc.dwMaxTextureWidth = hal.desc.dwMaxTextureHeight = c.maxSize;
        SetDirectDrawAdapters({Adapter(true, {hal})});
        Display display;
        display.SetScreenSize(640, 480);
        display.powerOfTwoTextures = c.pow2Option;
        // Opened windowed and without a canvas, the display makes no scaling texture of its own,
        // so the call below is the one that creates it and its result can be checked directly.
        ASSERT_EQ(display.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        EXPECT_EQ(display.CreateScalingTexture(), c.result);
        // A failure must not leave a scaling device behind. There is no texture or strip to look
        // at then, so the case ends here.
        if (c.result != 0) {
            EXPECT_EQ(display.GetScalingDevice(), nullptr);
            continue;
        }
        EXPECT_EQ(display.ScalingTextureWidth(), c.w);
        EXPECT_EQ(display.ScalingTextureHeight(), c.h);
        EXPECT_TRUE(display.ScalingTextureIs32BitRgb());
        // The strip runs top left, top right, bottom left, bottom right. Positions are moved by
        // half a pixel because this generation of Direct3D puts pixel centres on whole
        // coordinates; the far corner of 640 x 480 is therefore 639.5, 479.5.
        const D3DTLVERTEXTEX1* v = display.GetStripVertices();
        EXPECT_EQ(v[0].x, -0.5f);
        EXPECT_EQ(v[0].y, -0.5f);
        EXPECT_EQ(v[2].x, -0.5f);
        EXPECT_EQ(v[1].y, -0.5f);
        EXPECT_EQ(v[3].x, 639.5f);
        EXPECT_EQ(v[3].y, 479.5f);
        // The texture may be larger than the picture, so the strip must stop where the picture
        // ends. For 1024 x 512 that is u = 640 / 1024 = 0.625 and v = 480 / 512 = 0.9375; going on
        // to 1.0 would draw the unused margin.
        EXPECT_EQ(v[3].u, 640.0f / float(c.w));
        EXPECT_EQ(v[3].v, 480.0f / float(c.h));
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[0].rhw, 1.0f);
    }
}

// The probe answers 1 for a stretch that does not filter and 2 for one that does, while
// StretchProbe gives the stored answer, 0 standing for not tested yet. An unopened display answers
// 1 without storing it, so a probe after Open can still find out the truth.
TEST_F(DisplayTest, HardwareStretchProbe) {
    Desktop(1280, 720);
    Display unopened;
    EXPECT_EQ(unopened.ProbeHardwareStretch(), 1);
    EXPECT_EQ(unopened.StretchProbe(), 0);  // nothing tested, nothing kept
    display_.SetScreenSize(640, 480);
    ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
    EXPECT_EQ(display_.ProbeHardwareStretch(), 1);
    SetBltStretchFilters(true);
    EXPECT_EQ(display_.ProbeHardwareStretch(), 1);  // the answer is kept
    // The first display holds on to its answer, so a new one is needed to see that the stretch
    // filters now.
    Display filtering;
    filtering.SetScreenSize(640, 480);
    ASSERT_EQ(filtering.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
    EXPECT_EQ(filtering.ProbeHardwareStretch(), 2);
    // Automatic scaling takes Direct3D only where the stretch does not filter.
    Canvas* canvas = nullptr;
    ASSERT_EQ(filtering.CreateCanvas(&canvas, 640, 480, 32, 1), 0);
    filtering.SetScreenCanvas(canvas);
    filtering.scalingMethod = Display::kScaleAuto;
    filtering.scaleWhenNotEnlarged = 1;
    // Opening the same display again, now with a canvas and automatic scaling, uses the probe's
    // answer of 2: the stretch filters already, so DirectDraw, backend 1, is enough.
    ASSERT_EQ(filtering.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
    EXPECT_EQ(filtering.GetBackendKind(), 1);
}

TEST_F(DisplayTest, FittedPictureIsTheResampleBetweenBlackBars) {
    // Filter 1 takes the nearest pixel and 2 is bilinear; the number goes straight to the
    // reference resampler, while the display gets it as its bilinearFilter flag.
    for (int filter : {1, 2}) {
        SCOPED_TRACE(filter);
        DesktopScope desktop;
        Desktop(1280, 720);
        Window(1280, 720);
        Display display;
        Canvas* canvas = nullptr;
        ASSERT_EQ(display.CreateCanvas(&canvas, 640, 480, 32, 1), 0);
        ImageSurface noise;
        ASSERT_EQ(noise.Create(640, 480, 32, 0), 0);
        std::mt19937 rng(3);
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(noise.GetRowPointer(y));
            for (int x = 0; x < 640; ++x) row[x] = 0xFF000000u | (rng() & 0xFFFFFF);
        }
        canvas->GetLayer()->SetBackgroundImage(&noise, 0, 0, true);
        display.SetScreenCanvas(canvas);
        ASSERT_EQ(display.FitToScreen(1280, 720, false), 0);
        display.scalingMethod = Display::kScaleDirect3D;
        display.bilinearFilter = filter == 2 ? 1 : 0;
        ASSERT_EQ(display.Open(window_, false, false, false), 0);
        ASSERT_EQ(display.Present(), 0);

        // 640 x 480 grows by 1.5 to fill the height of 720, so it becomes 960 x 720. The 320
        // columns left are split into bars of 160, and the picture covers x from 160 to 1119.
        std::vector<uint32_t> expected(960 * 720);
        // The reference comes from the noise image itself and not from a surface of the display,
        // so an error on the way from canvas to texture shows up as well as one in the stretch.
        ResampleStripScalar(ResampleBlock{noise.GetBits(), noise.GetPitch(), 640, 480},
                            ResampleTarget{reinterpret_cast<uint8_t*>(expected.data()), 960 * 4, 960, 720}, filter);
        DirectDrawSurface* primary = display.GetPrimarySurface();
        DDSURFACEDESC2 desc;
        ASSERT_EQ(primary->Lock(nullptr, &desc, 0, nullptr), DD_OK);
        // Differences are counted and checked once after the loop. An EXPECT for each pixel could
        // print up to 921600 failures for one mistake.
        int wrong = 0;
        int barsLit = 0;
        for (int y = 0; y < 720; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + size_t(y) * desc.lPitch);
            for (int x = 0; x < 1280; ++x) {
                if (x < 160 || x >= 1120) {
                    barsLit += (row[x] & 0xFFFFFF) != 0;
                } else {
                    wrong += (row[x] & 0xFFFFFF) != (expected[size_t(y) * 960 + size_t(x - 160)] & 0xFFFFFF);
                }
            }
        }
        primary->Unlock(nullptr);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(barsLit, 0);

        // WM_PAINT after something else drew over the screen: bars black again, picture back.
        Fill(primary, 0xFFFFFF);
        EXPECT_EQ(display.Repaint(nullptr, nullptr), DD_OK);
        EXPECT_EQ(Pixel(primary, 0, 0), 0u);
        EXPECT_EQ(Pixel(primary, 1279, 719), 0u);
        EXPECT_EQ(Pixel(primary, 160, 0), expected[0] & 0xFFFFFF);
    }
}

// A small change in a stretched full-screen picture is redrawn alone, through the DirectDraw
// stretch or the Direct3D strip: its scaled part, rounded outwards, with every pixel as a whole
// present would give it (no seam), and the rest of the primary left as it was. Anything else
// that writes on the primary brings the whole picture back.
TEST_F(DisplayTest, AFittedPresentOfASmallChangeRedrawsOnlyItsScaledPart) {
    // The sizes give scales that are hard on the rounding. At 1920 / 1024 = 1.875 the box edge at
    // 940 lands on 1762.5, between two pixels. The corner cases put the change where a filter has
    // no neighbour on one side, 640 x 480 on 1280 x 1024 adds bars of 32 rows, and the last case
    // shrinks the picture to 800 x 600.
    struct Case {
        const char* name;
        int screenW, screenH, pictureW, pictureH;
        int boxX, boxY, boxW, boxH, toX, toY;  // a box moved from (boxX, boxY) to (toX, toY)
    } cases[] = {
        {"a cursor's cel at 1080p", 1920, 1080, 1024, 576, 940, 520, 24, 24, 941, 521},
        {"a pixel at the top-left corner", 1920, 1080, 1024, 576, 0, 0, 1, 1, 1, 0},
        {"a pixel at the bottom-right corner", 1920, 1080, 1024, 576, 1023, 575, 1, 1, 1022, 575},
        {"a box under bars", 1280, 1024, 640, 480, 300, 200, 7, 5, 310, 203},
        {"a shrunk picture", 800, 600, 1024, 768, 500, 300, 9, 9, 503, 301},
    };
    for (const Case& c : cases) {
        for (uint8_t scaling : {Display::kScaleDirectDraw, Display::kScaleDirect3D}) {
            for (bool filtered : {false, true}) {
                SCOPED_TRACE(std::string(c.name) +
                             (scaling == Display::kScaleDirect3D ? ", Direct3D" : ", DirectDraw") +
                             (filtered ? ", filtered" : ", nearest"));
                DesktopScope desktop;
                Desktop(c.screenW, c.screenH);
                Window(c.screenW, c.screenH);
                // This setting governs the DirectDraw stretch and bilinearFilter below governs the
                // Direct3D strip. Both follow the same flag, so whichever path is under test
                // filters or does not as the case says.
                SetBltStretchFilters(filtered);
                Display display;
                ImageSurface noise;
                std::mt19937 rng(9);
                Canvas* canvas = NoiseCanvas(display, noise, c.pictureW, c.pictureH, rng);
                ASSERT_NE(canvas, nullptr);
                RectItem box;
                ASSERT_EQ(box.Setup(c.boxW, c.boxH, 0xFFFFFFFF, c.boxX, c.boxY), 0);
                box.SetAlpha(255);
                canvas->GetLayer()->GetDrawList()->Insert(&box, 1, 0);
                display.SetScreenCanvas(canvas);
                ASSERT_EQ(display.FitToScreen(c.screenW, c.screenH, false), 0);
                display.scalingMethod = scaling;
                display.bilinearFilter = filtered ? 1 : 0;
                ASSERT_EQ(display.Open(window_, false, false, false), 0);
                ASSERT_EQ(display.GetBackendKind(), scaling == Display::kScaleDirect3D ? 2 : 1);
                ASSERT_TRUE(display.FitInUse());
                ASSERT_EQ(display.Present(), 0);

                // Read and marked straight in memory: a Lock would count as a write of its own.
                auto at = [&](int x, int y) -> uint32_t& {
                    return reinterpret_cast<uint32_t*>(display.GetPrimarySurface()->State().Row(y))[x];
                };
                const FitRect fit = display.Fit();
                // What a whole present gives: the picture resampled whole, as the path does it.
                auto whole = [&] {
                    std::vector<uint32_t> out(size_t(fit.w) * size_t(fit.h));
                    // Each path is compared with its own kind of stretch. For Direct3D the
                    // reference resampler reads the scaling texture, limited to the picture's size
                    // because the texture can be larger. For DirectDraw the back surface is
                    // stretched whole into a separate surface the size of the fit, under the same
                    // filter setting as the present.
                    if (scaling == Display::kScaleDirect3D) {
                        SurfaceState& texture = display.GetScalingTexture()->State();
                        ResampleStripScalar(
                            ResampleBlock{texture.pixels.data(), texture.pitch, c.pictureW, c.pictureH},
                            ResampleTarget{reinterpret_cast<uint8_t*>(out.data()), fit.w * 4, fit.w, fit.h},
                            filtered ? 2 : 1);
                        return out;
                    }
                    DDSURFACEDESC2 desc{};
                    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
                    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
                    desc.dwWidth = static_cast<uint32_t>(fit.w);
                    desc.dwHeight = static_cast<uint32_t>(fit.h);
                    DirectDrawSurface* copy = nullptr;
                    EXPECT_EQ(display.GetDirectDraw()->CreateSurface(&desc, &copy, nullptr), DD_OK);
                    if (copy == nullptr) return out;
                    EXPECT_EQ(copy->Blt(nullptr, display.GetBackSurface(), nullptr, 0, nullptr), DD_OK);
                    for (int y = 0; y < fit.h; ++y) {
                        std::memcpy(&out[size_t(y) * size_t(fit.w)], copy->State().Row(y), size_t(fit.w) * 4);
                    }
                    copy->Release();
                    return out;
                };
                // A pixel of the picture far from the change, which no redraw of it may touch.
                const bool changeLeft = c.boxX < c.pictureW / 2;
                const int markX = changeLeft ? fit.x + fit.w - 1 : fit.x;
                const int markY = changeLeft ? fit.y + fit.h - 1 : fit.y;
                // Inverting the 24 colour bits gives a value that surely differs from the right
                // one. If the mark survives the next present, that pixel was not redrawn.
                at(markX, markY) ^= 0x00FFFFFF;
                const uint32_t mark = at(markX, markY);

                // The move dirties the old and the new place of the box, so one present has to
                // deal with both.
                ASSERT_TRUE(box.SetPosition(c.toX, c.toY));
                ASSERT_EQ(display.Present(), 0);
                EXPECT_EQ(at(markX, markY), mark) << "the whole picture was redrawn";
                // Computed after the present, from the surfaces as they are now, so it includes
                // the box at its new place.
                const std::vector<uint32_t> want = whole();
                ScreenFrame frame;
                ASSERT_TRUE(ReadScreen(window_, &frame));
                int wrong = 0, offScreen = 0;
                for (int y = fit.y; y < fit.y + fit.h; ++y) {
                    for (int x = fit.x; x < fit.x + fit.w; ++x) {
                        // The mark is wrong on purpose and would count as an error. Each other
                        // pixel is compared twice, with the whole stretch and with what the
                        // desktop shows, since a right primary is of no use if the screen was not
                        // updated from it.
                        if (x == markX && y == markY) continue;
                        const uint32_t p = at(x, y) & 0xFFFFFF;
                        wrong += p != (want[size_t(y - fit.y) * size_t(fit.w) + size_t(x - fit.x)] & 0xFFFFFF);
                        offScreen += p != (frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)] & 0xFFFFFF);
                    }
                }
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(offScreen, 0);

                // Written by someone else, the primary gets the whole picture again.
                Fill(display.GetPrimarySurface(), 0x00FF00);
                ASSERT_TRUE(box.SetPosition(c.boxX, c.boxY));
                ASSERT_EQ(display.Present(), 0);
                EXPECT_EQ(at(markX, markY) & 0xFFFFFF,
                          whole()[size_t(markY - fit.y) * size_t(fit.w) + size_t(markX - fit.x)] & 0xFFFFFF);
                // The box and the noise image are locals destroyed before the display, so the box
                // leaves the draw list and the display drops its objects while both still exist.
                box.RemoveFromList();
                display.ReleaseSurfaces();
                display.DestroyAllObjects();
            }
        }
    }
    SetBltStretchFilters(false);
}

// A full-screen picture changing whole at every present, as in a cross-fade, goes up from the
// pixels the strip wrote where the primary shows the back surface whole, with no copy on the way
// and from memory the display server reads in place; the screen shows the whole stretch at each
// present, the bars stay black, nothing lent changes before it is taken back, and a Lock of the
// primary or the back surface reads what is shown: after a small change too, and after a switch
// to the window and back.
TEST_F(DisplayTest, AFullScreenPictureChangingWholeGoesUpFromTheStripsOwnPixels) {
    // 1024 x 576 fills 1920 x 1080 exactly. On 2560 x 1080 it is again 1920 wide, with bars of 320
    // at each side, and 640 x 480 on 1280 x 1024 becomes 1280 x 960 with bars of 32. With bars the
    // primary and the back surface are laid out differently, so one cannot stand in for the other.
    struct Case {
        const char* name;
        int screenW, screenH, pictureW, pictureH;
        bool inPlace;  // the fit covers the screen: the primary shows the back surface itself
    } cases[] = {
        {"1024x576 on 1920x1080", 1920, 1080, 1024, 576, true},
        {"1024x576 on 2560x1080, bars at the sides", 2560, 1080, 1024, 576, false},
        {"640x480 on 1280x1024, bars above and below", 1280, 1024, 640, 480, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopScope desktop;
        Desktop(c.screenW, c.screenH);
        Window(c.screenW, c.screenH);
        Display display;
        ImageSurface noise;
        std::mt19937 rng(17);
        Canvas* canvas = NoiseCanvas(display, noise, c.pictureW, c.pictureH, rng);
        ASSERT_NE(canvas, nullptr);
        // The noise is written straight into the image's rows, past the layer, so the background
        // is set again to make the layer take the whole picture as changed.
        auto repaint = [&] {
            Noise(noise, c.pictureW, c.pictureH, rng);
            canvas->GetLayer()->SetBackgroundImage(&noise, 0, 0, true);
        };
        RectItem box;
        ASSERT_EQ(box.Setup(9, 7, 0xFFFFFFFF, 100, 80), 0);
        box.SetAlpha(255);
        canvas->GetLayer()->GetDrawList()->Insert(&box, 1, 0);
        display.SetScreenCanvas(canvas);
        ASSERT_EQ(display.FitToScreen(c.screenW, c.screenH, false), 0);
        display.scalingMethod = Display::kScaleDirect3D;
        display.bilinearFilter = 1;
        // Used for the first opening and again after the window, so both are held to the same
        // backend and fit.
        auto fullScreen = [&] {
            ASSERT_EQ(display.Open(window_, false, false, false), 0);
            ASSERT_EQ(display.GetBackendKind(), 2);
            ASSERT_TRUE(display.FitInUse());
        };
        fullScreen();
        const FitRect fit = display.Fit();
        // The counter is not tied to one display, so its value is kept here and the difference is
        // checked at the end of the case.
        const int lentChanged = LentPicturesChanged();
        // The screen shows the whole stretch of the canvas's picture inside the fit and black
        // around it; a Lock of the primary and of the back surface reads the same.
        auto expectShown = [&](const std::string& when) {
            SCOPED_TRACE(when);
            std::vector<uint32_t> want(size_t(fit.w) * size_t(fit.h));
            SurfaceState& texture = display.GetScalingTexture()->State();
            ResampleStripScalar(ResampleBlock{texture.pixels.data(), texture.pitch, c.pictureW, c.pictureH},
                                ResampleTarget{reinterpret_cast<uint8_t*>(want.data()), fit.w * 4, fit.w, fit.h}, 2);
            // The screen is read before either surface is locked, so the frame shows what the
            // present alone achieved. It then serves as the reference for what the two Locks
            // return.
            ScreenFrame frame;
            ASSERT_TRUE(ReadScreen(window_, &frame));
            ASSERT_EQ(frame.width, c.screenW);
            ASSERT_EQ(frame.height, c.screenH);
            int wrong = 0, barsLit = 0;
            for (int y = 0; y < c.screenH; ++y) {
                for (int x = 0; x < c.screenW; ++x) {
                    const uint32_t p = frame.pixels[size_t(y) * size_t(c.screenW) + size_t(x)] & 0xFFFFFF;
                    if (x < fit.x || x >= fit.x + fit.w || y < fit.y || y >= fit.y + fit.h) {
                        barsLit += p != 0;
                    } else {
                        wrong += p != (want[size_t(y - fit.y) * size_t(fit.w) + size_t(x - fit.x)] & 0xFFFFFF);
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(barsLit, 0);
            // The back surface holds the fit's picture at its corner, the primary in the fit.
            for (DirectDrawSurface* surface : {display.GetPrimarySurface(), display.GetBackSurface()}) {
                const bool primary = surface == display.GetPrimarySurface();
                const int dx = primary ? fit.x : 0, dy = primary ? fit.y : 0;
                DDSURFACEDESC2 desc;
                ASSERT_EQ(surface->Lock(nullptr, &desc, 0, nullptr), DD_OK);
                int differ = 0;
                for (int y = 0; y < fit.h; ++y) {
                    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) +
                                                                        size_t(y + dy) * desc.lPitch);
                    const uint32_t* shown = &frame.pixels[size_t(y + fit.y) * size_t(c.screenW) + size_t(fit.x)];
                    for (int x = 0; x < fit.w; ++x) differ += (row[x + dx] & 0xFFFFFF) != (shown[x] & 0xFFFFFF);
                }
                surface->Unlock(nullptr);
                EXPECT_EQ(differ, 0) << (primary ? "the primary" : "the back surface");
            }
        };
        // Whole pictures one after another: where the fit covers the screen, what is shown is the
        // back surface's own memory, which the server reads in place.
        auto fade = [&](const std::string& when) {
            for (int step = 0; step < 3; ++step) {
                repaint();
                ASSERT_EQ(display.Present(), 0);
                SurfaceState& primary = display.GetPrimarySurface()->OwnState();
                SurfaceState& back = display.GetBackSurface()->OwnState();
                SharedBlock block;
                // Compares addresses, not colours: equal pointers prove that no copy was made.
                // With bars the pointers must differ, as the back surface has no room for them.
                EXPECT_EQ(primary.Shown() == back.pixels.data(), c.inPlace) << when << ", step " << step;
                EXPECT_TRUE(FindSharedPixels(primary.Shown(), primary.pixels.size(), &block))
                    << when << ", step " << step << ": the screen's picture is not in memory the server reads";
            }
            expectShown(when + ", after the fade");
        };
        ASSERT_EQ(display.Present(), 0);
        fade("full screen");
        // Interrupts the whole-picture presents with a small one, after which the display has to
        // go back to sending whole pictures.
        ASSERT_TRUE(box.SetPosition(300, 200));
        ASSERT_EQ(display.Present(), 0);
        expectShown("a small change after the fade");
        fade("a fade after the small change");

        // Leaves full screen and returns, so the full-screen surfaces are set up anew and the fade
        // must work on them just as it did the first time.
        ASSERT_EQ(display.Open(window_, true, false, false), 0);
        ASSERT_EQ(display.Present(), 0);
        fullScreen();
        ASSERT_EQ(display.Present(), 0);
        fade("back from the window");
        EXPECT_EQ(LentPicturesChanged() - lentChanged, 0) << "a lent picture changed before it was taken back";
        box.RemoveFromList();
        display.ReleaseSurfaces();
        display.DestroyAllObjects();
    }
}

TEST_F(DisplayTest, OnlyDirtyRectanglesReachTheScreen) {
    Desktop(640, 480);
    Window(320, 240);
    Canvas* canvas = ScreenCanvas(320, 240);
    RectItem box;
    ASSERT_EQ(box.Setup(20, 10, 0xFFFF0000, 40, 40), 0);
    box.SetAlpha(255);
    canvas->GetLayer()->GetDrawList()->Insert(&box, 1, 0);
    // With the option below, a windowed canvas goes through DirectDraw although it is not
    // enlarged. Otherwise it would use GDI, and there would be no primary or back surface to
    // inspect.
    display_.scalingMethod = Display::kScaleDirectDraw;
    display_.scaleWhenNotEnlarged = 1;
    ASSERT_EQ(display_.Open(window_, true, false, false), 0);
    ASSERT_EQ(display_.GetBackendKind(), 1);
    ASSERT_EQ(display_.Present(), 0);
    DirectDrawSurface* primary = display_.GetPrimarySurface();
    DirectDrawSurface* back = display_.GetBackSurface();
    EXPECT_EQ(Pixel(primary, 45, 45), 0xFF0000u);
    EXPECT_EQ(Pixel(primary, 5, 5), background_.GetPixel(5, 5) & 0xFFFFFF);

    // Nothing dirty: the primary is left alone.
    Fill(primary, 0x00FF00);
    ASSERT_EQ(display_.Present(), 0);
    EXPECT_EQ(Pixel(primary, 5, 5), 0x00FF00u);

    // A moved item repaints where it was and where it is, nothing else.
    Fill(back, 0x0000FF);
    box.SetPosition(100, 100);
    ASSERT_EQ(display_.Present(), 0);
    EXPECT_EQ(Pixel(back, 45, 45), background_.GetPixel(45, 45) & 0xFFFFFF);
    EXPECT_EQ(Pixel(back, 110, 105), 0xFF0000u);
    EXPECT_EQ(Pixel(back, 5, 5), 0x0000FFu);
    EXPECT_EQ(Pixel(back, 200, 200), 0x0000FFu);
    box.RemoveFromList();
}

// A canvas that becomes the screen again (a scene's own canvas let go) shows whole at the next
// present, even when its layer was redrawn into its picture in between (a script's redraw).
TEST_F(DisplayTest, ACanvasThatBecomesTheScreenShowsWholeAtTheNextPresent) {
    Desktop(640, 480);
    Window(320, 240);
    Canvas* own = ScreenCanvas(320, 240);
    display_.scalingMethod = Display::kScaleDirectDraw;
    display_.scaleWhenNotEnlarged = 1;
    ASSERT_EQ(display_.Open(window_, true, false, false), 0);
    ASSERT_EQ(display_.Present(), 0);
    Canvas* scene = nullptr;
    ASSERT_EQ(display_.CreateCanvas(&scene, 320, 240, 32, 1), 0);
    ImageSurface grey;
    ASSERT_EQ(grey.Create(320, 240, 32, 0), 0);
    grey.FillArgbRect(0xFF808080u, nullptr);
    scene->GetLayer()->SetBackgroundImage(&grey, 0, 0, true);
    display_.SetScreenCanvas(scene);
    ASSERT_EQ(display_.Present(), 0);
    DirectDrawSurface* primary = display_.GetPrimarySurface();
    // Makes sure the scene's canvas really was on the screen, or the later check would pass
    // without any switch.
    ASSERT_EQ(Pixel(primary, 300, 200), 0x808080u);

    display_.SetScreenCanvas(own);
    // This redraw comes before the present, so the present cannot rely on changes still waiting in
    // the layer; becoming the screen canvas has to be reason enough to show everything.
    ASSERT_EQ(own->GetLayer()->Redraw(nullptr, nullptr, 0, 0), 0);
    ASSERT_EQ(display_.Present(), 0);
    // Points near two corners and in the middle, so a present that covered just a part of the
    // window would miss at least one.
    for (const auto& p : {std::pair{5, 5}, std::pair{160, 120}, std::pair{300, 200}}) {
        EXPECT_EQ(Pixel(primary, p.first, p.second), background_.GetPixel(p.first, p.second) & 0xFFFFFF)
            << p.first << "," << p.second;
    }
}

TEST_F(DisplayTest, LostBackSurfaceIsRestoredAndRedrawnWhole) {
    Desktop(640, 480);
    Window(320, 240);
    ScreenCanvas(320, 240);
    display_.scalingMethod = Display::kScaleDirectDraw;
    display_.scaleWhenNotEnlarged = 1;
    ASSERT_EQ(display_.Open(window_, true, false, false), 0);
    ASSERT_EQ(display_.Present(), 0);
    DirectDrawSurface* back = display_.GetBackSurface();
    Fill(back, 0x0000FF);
    SetSurfaceLost(back, true);
    EXPECT_EQ(display_.Present(), 0);  // GetDC saw the loss: restored, drawn whole, tried again
    EXPECT_EQ(back->IsLost(), DD_OK);
    EXPECT_EQ(Pixel(back, 300, 200), background_.GetPixel(300, 200) & 0xFFFFFF);
    // A general error is not a loss, so there is nothing to restore and Present must report 2. The
    // canvas is invalidated first, because with nothing dirty the present would have no reason to
    // draw on the back surface.
    SetSurfaceGetDcFault(back, DDERR_GENERIC);
    display_.GetScreenCanvas()->Invalidate(nullptr);
    EXPECT_EQ(display_.Present(), 2);
    SetSurfaceGetDcFault(back, DD_OK);
}

// The desktop takes an exclusive screen back while another program has the keyboard: the
// surfaces are lost with what they held. Restored on the way back, the next present puts the whole
// picture on the screen again, though nothing in it changed.
TEST_F(DisplayTest, SurfacesLostWithTheScreenAreRestoredAndTheNextPresentShowsThePictureWhole) {
    Desktop(640, 480);
    Window(320, 240);
    ScreenCanvas(320, 240);
    // The adapter's one mode is taller than the picture: the picture is fitted into it.
    DirectDrawAdapterInfo a = Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
    // The 320 x 240 picture keeps its size in a 320 x 320 mode, leaving (320 - 240) / 2 = 40 rows
    // above it. That is the 40 added to y in the pixel checks.
    a.modes = {{320, 320, 32, 60}};
    SetDirectDrawAdapters({a});
    MonitorList monitors;
    monitors.Enumerate();
    ASSERT_EQ(display_.BuildDeviceList(&monitors, 320, 240, true), 0);
    ASSERT_EQ(display_.SelectDevice(true, nullptr, 0, 32, &monitors), 0);
    ASSERT_EQ(display_.Open(window_, false, false, false), 0);
    ASSERT_TRUE(display_.ExclusiveFullScreen());
    ASSERT_TRUE(display_.FullScreenModeSet());
    // The window needs the keyboard first, so that taking it away below is a real change.
    HeadlessInput::Focus(window_);
    ASSERT_EQ(display_.Present(), 0);
    DirectDrawSurface* primary = display_.GetPrimarySurface();
    DirectDrawSurface* back = display_.GetBackSurface();
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(back, nullptr);
    // The picture's points, 40 rows down on the screen between its bars.
    const std::pair<int, int> points[] = {{5, 5}, {160, 120}, {300, 200}};
    // The same points are checked before the loss, so a failure further down is due to the restore
    // and not to the first present.
    for (const auto& [x, y] : points) ASSERT_EQ(Pixel(primary, x, y + 40), background_.GetPixel(x, y) & 0xFFFFFF);

    HeadlessInput::Focus(nullptr);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
    HeadlessInput::Focus(window_);
    // Focus is back before the restore is tried. Restoring brings back the surfaces but not their
    // contents, so the present that follows has to draw everything, even though the canvas has no
    // changes.
    ASSERT_EQ(display_.RestoreLostSurfaces(), 0);
    EXPECT_EQ(primary->IsLost(), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK);
    ASSERT_EQ(display_.Present(), 0);
    for (const auto& [x, y] : points)
        EXPECT_EQ(Pixel(primary, x, y + 40), background_.GetPixel(x, y) & 0xFFFFFF) << x << "," << y;
    // Focus and queued messages belong to the thread and the simulated input, not to the fixture,
    // so they are cleared here before another test can meet them.
    HeadlessInput::Reset();
    DiscardThreadQueue();
}

TEST_F(DisplayTest, RestoreLostSurfaces) {
    // When Restore fails the surfaces are created again, and the back surface is then a different
    // object. Code 2 means that this creation failed, 3 that the surfaces were made but the
    // scaling texture was not. After either failure the display keeps no back surface, not even
    // the new one of the code 3 case.
    struct Case {
        const char* name;
        bool lose, restoreFails, scaling, textureFails;
        int result;
        bool sameBack;
    } cases[] = {
        {"nothing lost", false, false, false, false, 0, true},
        {"restored in place", true, false, false, false, 0, true},
        {"made again", true, true, false, false, 0, false},
        {"made again, scaling texture too", true, true, true, false, 0, false},
        {"the surfaces cannot be made again", true, true, false, false, 2, false},
        {"the scaling texture cannot be made again", true, true, true, true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopScope desktop;
        desktop_.SetMonitors({Monitor(0, 640, 480)});
        DirectDrawAdapterInfo a = Adapter(true, {HardwareDirect3DDevice(IID_IDirect3DHALDevice)});
        SetDirectDrawAdapters({a});
        Display display;
        display.SetScreenSize(320, 240);
        Canvas* canvas = nullptr;
        if (c.scaling) {
            ASSERT_EQ(display.CreateCanvas(&canvas, 320, 240, 32, 1), 0);
            display.SetScreenCanvas(canvas);
            display.scalingMethod = Display::kScaleDirect3D;
            display.scaleWhenNotEnlarged = 1;
        }
        ASSERT_EQ(display.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        DirectDrawSurface* back = display.GetBackSurface();
        // The extra reference keeps the old surface alive after the display drops it. Otherwise a
        // new surface could get the same address, and the pointer comparison below would take it
        // for the old one.
        back->AddRef();
        if (c.lose) {
            SetSurfaceLost(back, true);
            SetSurfaceRestoreFails(back, c.restoreFails);
        }
        // The faults are set after Open, so they hit the re-creation alone, and are cleared right
        // after the call so that the next case can open.
        if (c.result == 2) SetCreateSurfaceFault(DDSCAPS_OFFSCREENPLAIN);
        if (c.textureFails) SetCreateSurfaceFault(DDSCAPS_TEXTURE);
        EXPECT_EQ(display.RestoreLostSurfaces(), c.result);
        SetCreateSurfaceFault(0);
        EXPECT_EQ(display.GetBackSurface() == back, c.sameBack);
        if (c.result == 0) {
            EXPECT_EQ(display.GetScalingTexture() != nullptr, c.scaling);
            EXPECT_EQ(display.GetBackSurface()->IsLost(), DD_OK);
        } else {
            EXPECT_EQ(display.GetBackSurface(), nullptr);
        }
        back->Release();
    }
    // A display that was never opened has nothing to restore and answers 0. One that was opened
    // and then released its surfaces answers 1, so a caller can tell the two apart.
    Display closed;
    EXPECT_EQ(closed.RestoreLostSurfaces(), 0);
    desktop_.SetMonitors({Monitor(0, 640, 480)});
    closed.SetScreenSize(64, 48);
    ASSERT_EQ(closed.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
    closed.ReleaseSurfaces();
    EXPECT_EQ(closed.RestoreLostSurfaces(), 1);
}

TEST_F(DisplayTest, FlipChainFlipsOrWaitsByVerticalBlankMode) {
    Desktop(640, 480);
    // The full-screen device has to be selected before Open, and the macro stops this test if a
    // step inside the helper failed.
    ASSERT_NO_FATAL_FAILURE(HardwareDevice(640, 480));
    display_.SetScreenSize(640, 480);
    ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), false, true, false), 0);
    ASSERT_TRUE(display_.FlipChain());
    EXPECT_TRUE(display_.TripleBuffering());
    // A reference to the live record, so the count of waits can be read again after each present.
    const DirectDraw::Record& record = display_.GetDirectDraw()->GetRecord();
    Fill(display_.GetBackSurface(), 0x123456);
    // Mode 2 must put the picture up without a separate wait for the vertical blank, and mode 1
    // waits exactly once. A new colour for each present shows that the back surface really reached
    // the primary in both. The back surface is asked for again each time, as its place in the
    // chain may have changed.
    display_.vblankMode = 2;
    EXPECT_EQ(display_.PresentSurfaces(), 0);
    EXPECT_EQ(Pixel(display_.GetPrimarySurface(), 10, 10), 0x123456u);
    EXPECT_EQ(record.waitForVerticalBlankCalls, 0);
    display_.vblankMode = 1;
    Fill(display_.GetBackSurface(), 0x654321);
    EXPECT_EQ(display_.PresentSurfaces(), 0);
    EXPECT_EQ(record.waitForVerticalBlankCalls, 1);
    EXPECT_EQ(Pixel(display_.GetPrimarySurface(), 10, 10), 0x654321u);
    // Loss is reported for the frame loop; other failures are not success.
    SetSurfaceLost(display_.GetPrimarySurface(), true);
    // 2 reports a loss, which the caller can answer with a restore; 3 below is another failure,
    // caused here by a DC that is still out.
    EXPECT_EQ(display_.PresentSurfaces(), 2);
    SetSurfaceLost(display_.GetPrimarySurface(), false);
    HDC dc = nullptr;
    ASSERT_EQ(display_.GetBackSurface()->GetDC(&dc), DD_OK);  // busy while its DC is out
    EXPECT_EQ(display_.PresentSurfaces(), 3);
    display_.GetBackSurface()->ReleaseDC(dc);
}

TEST_F(DisplayTest, EmulatedDirectDrawPresentsThroughGdi) {
    Desktop(640, 480, true);
    Window(320, 240);
    ScreenCanvas(320, 240);
    display_.scalingMethod = Display::kScaleDirectDraw;
    display_.scaleWhenNotEnlarged = 1;
    ASSERT_EQ(display_.Open(window_, true, false, false), 0);
    ASSERT_EQ(display_.GetPrimarySurface(), nullptr);
    ASSERT_EQ(display_.Present(), 0);
    // There is no primary to read, so the picture is taken from the window's part of the screen
    // instead. Pixels are stored row by row: x = 50, y = 100 is at 100 * width + 50.
    ScreenFrame frame;
    ASSERT_TRUE(ReadScreen(window_, &frame));
    EXPECT_EQ(frame.pixels[size_t(100) * frame.width + 50] & 0xFFFFFF, background_.GetPixel(50, 100) & 0xFFFFFF);
    // With no primary there is nothing to flip or copy, and that must count as success, since the
    // picture already went up through GDI.
    EXPECT_EQ(display_.PresentSurfaces(), 0);
}

TEST_F(DisplayTest, GoingWindowedKeepsResourcesOnTheirDevice) {
    Desktop(640, 480);
    Window(320, 240);
    ScreenCanvas(320, 240);
    display_.scalingMethod = Display::kScaleDirectDraw;
    display_.scaleWhenNotEnlarged = 1;
    ASSERT_EQ(display_.Open(window_, true, false, false), 0);
    auto* holder = new ComResourceHolder(&display_);
    ASSERT_EQ(holder->Create(16, 16), 0);
    // The display owns the holder from here on, so the test never deletes it; DestroyAllObjects in
    // TearDown does.
    display_.AdoptResource(holder);
    // Exclusive full screen in a 320 x 240 mode.
    ASSERT_NO_FATAL_FAILURE(HardwareDevice(320, 240));
    ASSERT_EQ(display_.Open(window_, false, false, false), 0);
    EXPECT_EQ(display_.PresentMode(), Display::kFullScreen);
    EXPECT_EQ(display_.CooperativeState(), 1);
    display_.scaleWhenNotEnlarged = 0;  // windowed by GDI from now on
    ASSERT_EQ(display_.Open(window_, true, false, false), 0);
    EXPECT_EQ(display_.GetBackendKind(), 0);
    // GDI presents now, but the holder's surface was made on this DirectDraw object, so the object
    // has to stay. The cooperative state moves from 1, exclusive, to 2, windowed, which is what
    // lets the resource be restored below.
    EXPECT_NE(display_.GetDirectDraw(), nullptr);
    EXPECT_EQ(display_.CooperativeState(), 2);
    EXPECT_EQ(display_.RestoreResources(true), 0);
    EXPECT_NE(holder->GetDirectDrawSurface(), nullptr);
}

// The window thread repaints while the game thread draws and presents: both go through the lock.
TEST_F(DisplayTest, RepaintFromTheWindowThreadAgainstPresent) {
    Desktop(640, 480);
    Window(160, 120);
    Canvas* canvas = ScreenCanvas(160, 120);
    RectItem box;
    ASSERT_EQ(box.Setup(10, 10, 0xFFFF0000, 0, 0), 0);
    canvas->GetLayer()->GetDrawList()->Insert(&box, 1, 0);
    display_.scalingMethod = Display::kScaleDirectDraw;
    display_.scaleWhenNotEnlarged = 1;
    ASSERT_EQ(display_.Open(window_, true, false, false), 0);
    // Set by the game thread and read by the window thread without the lock, so it has to be
    // atomic.
    std::atomic<bool> done{false};
    std::thread windowThread([&] {
        while (!done) {
            HDC dc = GetDC(window_);
            RECT r{0, 0, 160, 120};
            // Repaints in a tight loop with no pause, to make it likely that some calls fall in
            // the middle of a present.
            EXPECT_EQ(display_.Repaint(dc, &r), DD_OK);
            ReleaseDC(window_, dc);
        }
    });
    for (int frame = 0; frame < 200; ++frame) {
        {
            // The box is moved under the display's lock because the other thread may be repainting
            // from the same scene. The inner scope lets go of the lock before Present is called.
            LockGuard guard(display_.GetLock());
            // The box is 10 x 10 and its position ends at 149, 109, so it stays inside 160 x 120.
            // The last frame, 199, leaves it at 49, 89, and the check below reads 54, 94 near its
            // middle.
            box.SetPosition(frame % 150, frame % 110);
        }
        EXPECT_EQ(display_.Present(), 0);
    }
    done = true;
    // The primary is read after the join, so no repaint can be under way during the final check.
    windowThread.join();
    EXPECT_EQ(Pixel(display_.GetPrimarySurface(), 199 % 150 + 5, 199 % 110 + 5), 0xFF0000u);
    box.RemoveFromList();
}

// A resource whose restore answers a chosen code and counts its calls.
class CountingImage : public ImageSurface {
public:
    CountingImage(int result, int* calls) : result_(result), calls_(calls) {}
    int Restore(uint8_t) override {
        ++*calls_;
        return result_;
    }

private:
    int result_;
    // Belongs to the test, so several images can add to one count. Only Restore touches it, so it
    // may go out of scope before the display destroys the images.
    int* calls_;
};

TEST_F(DisplayTest, RestoreResourcesRestoresEveryResourceAndReturnsTheFirstFailure) {
    int calls = 0;
    display_.AdoptResource(new CountingImage(0, &calls));
    display_.AdoptResource(new CountingImage(4, &calls));
    // A second failure with another code tells the first failure from the last one. The image
    // after it shows that the loop runs to the end: four calls, with 4 as the result and 6
    // dropped.
    display_.AdoptResource(new CountingImage(6, &calls));
    display_.AdoptResource(new CountingImage(0, &calls));
    EXPECT_EQ(display_.RestoreResources(true), 4);
    EXPECT_EQ(calls, 4);
}

TEST_F(DisplayTest, ObjectsAreDestroyedOnlyWhenTheDisplayMadeThem) {
    display_.SetResourceTag(7);
    Canvas* canvas = nullptr;
    ASSERT_EQ(display_.CreateCanvas(&canvas, 32, 32, 32, 2), 0);
    Canvas* memory = nullptr;
    ASSERT_EQ(display_.CreateMemoryCanvas(&memory, 32, 32, 32, true), 0);
    // Changed after both canvases exist. The canvas still reports 7 below, so an object takes its
    // tag when it is created and does not follow later changes.
    display_.SetResourceTag(8);
    auto* image = dynamic_cast<ImageBase*>(canvas);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetOwnerTag(), 7u);
    EXPECT_EQ(dynamic_cast<ImageBase*>(memory)->GetKind(), 10);
    // Starts as a bad, non-null pointer so that the null check proves CreateCanvas cleared it. A
    // width of 0 makes the creation fail, and the failed canvas must not stay in the resource
    // list, which still holds two.
    Canvas* failed = reinterpret_cast<Canvas*>(uintptr_t{1});
    EXPECT_EQ(display_.CreateCanvas(&failed, 0, 32, 32, 1), Canvas::kImageFailed);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(display_.Resources().size(), 2u);

    ImageSurface stranger;
    EXPECT_EQ(display_.DestroyObject(nullptr), 1);
    // The stranger is a local the display never made, so it is refused with 2 and left untouched,
    // while null gives 1.
    EXPECT_EQ(display_.DestroyObject(&stranger), 2);
    display_.SetScreenCanvas(canvas);
    // Destroying through the reference also clears the caller's pointer. As this object was the
    // screen canvas, the display must forget it there too, or the next present would use a
    // destroyed canvas. The memory canvas is the one resource left.
    EXPECT_EQ(display_.DestroyObjectRef(&image), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(display_.GetScreenCanvas(), nullptr);
    EXPECT_EQ(display_.Resources().size(), 1u);
}

}  // namespace
}  // namespace pmk

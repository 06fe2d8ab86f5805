// The display on the headless desktop: a screen canvas with a background,
// two half-transparent sprites and a rectangle, moved over a few frames, then
// a cross-fade to a second scene; the window's picture is written as a PNG.
// Usage: display_demo OUT.png
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "display/TransitionObject.h"
#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/TvpglLibrary.h"
#include "platform/gdi/Screen.h"
#include "platform/win/WindowGeometry.h"

namespace {

using namespace pmk;

// Builds two scenes in memory, presents them through a window and saves what the window shows.
// main fills plain 32-bit surfaces with Gradient and Disc, hangs them on two canvases as
// backgrounds and sprites, and presents frames as the sprites move. It then hands the screen
// canvas a CrossFade, whose Draw mixes the two scenes row by row. The picture is read back while
// the fade is still running, and WritePng turns it into RGB rows. Set-up and teardown order
// matters, because lists and the library setting are given addresses of objects that main owns.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Mixes the current and the next picture, a step further each frame, done after the last.
class CrossFade : public TransitionObject {
public:
    explicit CrossFade(int frames) : frames_(frames) {}
    int GetKind() const override { return kTransitionWhole; }
    const char* GetName() const override { return "demo"; }
    int SetupV(Canvas*, const ArgWord*) override { return 0; }
    // Progress counts calls and ignores the time passed in, so the fade's state depends only on
    // how often it is updated.
    int Update(uint32_t) override {
        ++frame_;
        return 0;
    }
    int IsDone() const override { return frame_ >= frames_ ? 1 : 0; }
    int Draw(const TransitionDrawRecord& r) override {
        // Weight of the next picture, from 0 to 256. With 4 frames, step 2 gives 2 * 256 / 4 =
        // 128, an even mix. Ending at 256 rather than 255 makes the last step exactly the next
        // picture. frames_ must not be zero, and a frame_ beyond frames_ would wrap 256 - f below.
        const uint32_t f = static_cast<uint32_t>(frame_ * 256 / frames_);
        for (int32_t y = 0; y < r.height; ++y) {
            // The X offset is added after the cast, so it counts pixels and not bytes.
            const auto* a = reinterpret_cast<const uint32_t*>(r.current->GetRowPointer(r.currentY + y)) + r.currentX;
            const auto* b = reinterpret_cast<const uint32_t*>(r.next->GetRowPointer(r.nextY + y)) + r.nextX;
            auto* out = reinterpret_cast<uint32_t*>(r.destination->GetRowPointer(r.destinationY + y)) + r.destinationX;
            for (int32_t x = 0; x < r.width; ++x) {
                uint32_t p = 0;
                for (int c = 0; c < 32; c += 8) {
                    const uint32_t ca = (a[x] >> c) & 0xFF, cb = (b[x] >> c) & 0xFF;
                    // The weights add up to 256, so a channel stays within 255 and cannot carry
                    // into its neighbour. For example, 0x20 and 0x60 at f = 128 give (32 * 128 +
                    // 96 * 128) >> 8 = 64, or 0x40.
                    p |= ((ca * (256 - f) + cb * f) >> 8) << c;
                }
                out[x] = p;
            }
        }
        return 0;
    }

private:
    int frames_;
    int frame_ = 0;
};

// Blends diagonally from the top left corner to the bottom right. The top byte of both colours is
// ignored and every pixel is opaque.
void Gradient(ImageSurface& image, uint32_t from, uint32_t to) {
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.GetRowPointer(y));
        for (int x = 0; x < image.GetWidth(); ++x) {
            uint32_t p = 0xFF000000u;
            for (int c = 0; c < 24; c += 8) {
                const int a = (from >> c) & 0xFF, b = (to >> c) & 0xFF;
                // Signed arithmetic lets a channel fall as well as rise. At (160, 120) in a 320 by
                // 240 image, a channel going from 0x20 to 0xC0 becomes 32 + 160 * 280 / 560 = 112.
                // x + y stays below width plus height, so the end colour is approached but not
                // quite reached.
                p |= static_cast<uint32_t>(a + (b - a) * (x + y) / (image.GetWidth() + image.GetHeight())) << c;
            }
            row[x] = p;
        }
    }
}

// A disc of the colour at half opacity, transparent around it.
void Disc(ImageSurface& image, uint32_t rgb) {
    // The radius comes from the width alone and also places the centre vertically, so the image
    // should be square.
    const int r = image.GetWidth() / 2;
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.GetRowPointer(y));
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int dx = x - r, dy = y - r;
            // The top byte of rgb must be zero, or it would alter the 0x80 alpha. The colour is
            // stored at full strength, not scaled by the alpha.
            row[x] = dx * dx + dy * dy < r * r ? (0x80000000u | rgb) : 0;
        }
    }
    image.SetHasAlpha(true);
}

// Returns true only when the libpng calls went through and the file also closed without error.
bool WritePng(const char* path, const platform::ScreenFrame& frame) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // The null test comes first, so png_jmpbuf is never reached with a null png.
    bool ok = info != nullptr && setjmp(png_jmpbuf(png)) == 0;
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const uint32_t p = frame.pixels[static_cast<size_t>(y) * frame.width + x];
                // PNG wants red, green, blue in that order. The casts keep the low byte of each
                // shift, so 0xFF203060 becomes 20 30 60 and the top byte is dropped.
                row[size_t(x) * 3] = static_cast<png_byte>(p >> 16);
                row[size_t(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
                row[size_t(x) * 3 + 2] = static_cast<png_byte>(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is false; its result counts
    // because buffered data may only reach the disk here.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: display_demo OUT.png\n");
        return 2;
    }
    InitBlendTables();
    // Sprites draw through the pixel-operation library beside the executable.
    char libraryPath[kMaxPath];
    // Owned here, while SetTvpglLibrary receives just the raw pointer. Declaring it outside the
    // block below lets it outlive the display.
    std::unique_ptr<TvpglLibrary> library;
    if (TvpglModulePath(libraryPath, sizeof libraryPath)) {
        library = std::make_unique<TvpglLibrary>(libraryPath, &gCpuInfo);
        // A library whose module did not load is not registered, and the demo carries on without
        // it.
        if (library->module() != nullptr) SetTvpglLibrary(library.get());
    }
    platform::WNDCLASSEXA wc{};
    wc.lpfnWndProc = &platform::DefWindowProcA;
    wc.lpszClassName = "Display Demo";
    platform::RegisterClassExA(&wc);
    platform::HWND window = platform::CreateWindowExA(0, "Display Demo", "", platform::WS_POPUP | platform::WS_VISIBLE,
                                                      0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    // Stays at failure until the PNG has been written.
    int result = 1;
    {
        Display display;
        Canvas* screen = nullptr;
        Canvas* next = nullptr;
        // Declared before the sprites that are given their addresses, so they are destroyed after
        // them.
        ImageSurface background, otherBackground, red, blue;
        background.Create(kWidth, kHeight, 32, 0);
        otherBackground.Create(kWidth, kHeight, 32, 0);
        red.Create(64, 64, 32, 0);
        blue.Create(64, 64, 32, 0);
        Gradient(background, 0x203060, 0xC0D0F0);
        Gradient(otherBackground, 0x602010, 0xF0C080);
        Disc(red, 0xFF2020);
        Disc(blue, 0x2040FF);
        if (display.CreateCanvas(&screen, kWidth, kHeight, 32, 2) != 0 ||
            display.CreateCanvas(&next, kWidth, kHeight, 32, 1) != 0) {
            std::fprintf(stderr, "display_demo: no canvas\n");
            return 1;
        }
        screen->GetLayer()->SetBackgroundImage(&background, 0, 0, true);
        next->GetLayer()->SetBackgroundImage(&otherBackground, 0, 0, true);
        Sprite a, b;
        RectItem box;
        a.SetImage(&red, nullptr, 40, 40);
        b.SetImage(&blue, nullptr, 70, 60);
        box.Setup(100, 30, 0xC0FFFFFF, 110, 180);
        a.SetAlpha(255);
        b.SetAlpha(255);
        screen->GetLayer()->GetDrawList()->Insert(&a, 2, 0);
        screen->GetLayer()->GetDrawList()->Insert(&b, 1, 0);
        screen->GetOverlayList()->Insert(&box, 0, 0);
        display.SetScreenCanvas(screen);
        display.scalingMethod = Display::kScaleDirectDraw;
        display.scaleWhenNotEnlarged = 1;
        if (display.Open(window, true, false, false) != 0) {
            std::fprintf(stderr, "display_demo: the display would not open\n");
            return 1;
        }
        for (int frame = 0; frame < 8; ++frame) {
            // On the last frame a is at (124, 68) and b at (130, 102). They are 6 and 34 pixels
            // apart, so the 64-pixel discs overlap in the final picture.
            a.SetPosition(40 + frame * 12, 40 + frame * 4);
            b.SetPosition(200 - frame * 10, 60 + frame * 6);
            display.Present();
        }
        screen->SetNextScene(next);
        auto* fade = new CrossFade(4);
        // main releases the fade itself only when the transition is refused. A refusal does not
        // stop the run: the frames are still presented and the picture written.
        if (screen->BeginTransition(fade, 1, false, false) != 0) fade->Release();
        for (int frame = 0; frame < 2; ++frame) display.Present();  // halfway: both scenes show
        platform::ScreenFrame picture;
        // Read before EndTransition, while the mix is still on the window. The && keeps WritePng
        // from creating a file when the read fails.
        if (platform::ReadScreen(window, &picture) && WritePng(argv[1], picture)) result = 0;
        screen->EndTransition(false);
        // The lists were given the addresses of these locals, which are destroyed before display,
        // so they are taken out first.
        a.RemoveFromList();
        b.RemoveFromList();
        box.RemoveFromList();
        display.Close();
    }
    // The block above has ended by now, so the display is closed and destroyed before its window
    // goes. The class follows, since it cannot be unregistered while a window of it exists.
    platform::DestroyWindow(window);
    platform::UnregisterClassA("Display Demo", nullptr);
    // Clears the registered pointer before library is destroyed on return.
    SetTvpglLibrary(nullptr);
    if (result != 0) std::fprintf(stderr, "display_demo: the picture was not written\n");
    return result;
}

/*
 * Checks the DirectDraw layer by drawing into small surfaces and reading back raw pixels, or the
 * frame that the headless backend presented. DirectDrawTest covers surfaces alone: blts, formats,
 * refused arguments, lifetimes and loss. DirectDrawScreenTest adds a window and covers what
 * reaches the screen: clipping, flips, giving the display mode back when the keyboard goes
 * elsewhere, and pictures lent to the screen without a copy. Surfaces are counted by reference,
 * and the Ref holders release them before the fixture's DirectDraw object goes. Tests that move
 * the keyboard focus reset the input and empty the message queue at their end.
 */
#include "platform/ddraw/DirectDraw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Screen.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/PlainWindow.h"

namespace platform {
namespace {

// Owns one reference of a DirectDraw object, surface or clipper.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    // A copy would release the same reference a second time.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p != nullptr) p->Release();
    }
    T* operator->() const { return p; }
    // For calls that hand back a new reference. It does not release what p already holds, so it is
    // meant for an empty Ref.
    T** out() { return &p; }
};

class DirectDrawTest : public ::testing::Test {
protected:
    // Each test gets a DirectDraw object of its own; surfaces held in a test's locals go before
    // it, as the fixture outlives the test body.
    void SetUp() override { ASSERT_EQ(DirectDrawCreateEx(nullptr, dd_.out(), nullptr), DD_OK); }

    // The reference belongs to into, and the returned pointer is only borrowed from it. The
    // surface lies in system memory, so it keeps its picture when the screen is given back.
    DirectDrawSurface* Make(int w, int h, SurfaceFormat format, Ref<DirectDrawSurface>& into) {
        DDSURFACEDESC2 desc;
        // The flags say which fields of the description count; a size or format without its flag
        // would not be part of the request.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat = PixelFormatOf(format);
        EXPECT_EQ(dd_->CreateSurface(&desc, into.out(), nullptr), DD_OK);
        return into.p;
    }

    // Returns the pixel as stored, without conversion. The rows are lPitch bytes apart, which may
    // be more than the width needs: with a pitch of 16 and 4 bytes a pixel, (2, 1) lies at byte 16
    // + 8 = 24.
    static uint32_t Pixel(DirectDrawSurface* s, int x, int y) {
        DDSURFACEDESC2 desc;
        EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const uint8_t* p = static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch +
                           x * static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        // Zeroed first, because a format of 2 or 3 bytes fills only the low bytes of the value.
        uint32_t v = 0;
        std::memcpy(&v, p, desc.ddpfPixelFormat.dwRGBBitCount / 8);
        s->Unlock(nullptr);
        return v;
    }

    // Writes raw into the first pixel through a lock, as a program drawing by hand does.
    static void WriteFirstPixel(DirectDrawSurface* s, uint32_t raw) {
        DDSURFACEDESC2 desc;
        ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // Copies four bytes, so it suits 32-bit surfaces; in a narrower format it would run into
        // the next pixel.
        std::memcpy(desc.lpSurface, &raw, 4);
        s->Unlock(nullptr);
    }

    // Paints the first pixel red through the surface's DC.
    static void PaintFirstPixelRed(DirectDrawSurface* s) {
        HDC dc = nullptr;
        ASSERT_EQ(s->GetDC(&dc), DD_OK);
        // Red is the low byte in a COLORREF but the third byte in X8R8G8B8, so the pixel reads
        // back as 0xFF0000.
        HBRUSH red = CreateSolidBrush(0x0000FF);  // COLORREF order
        const RECT corner{0, 0, 1, 1};
        FillRect(dc, &corner, red);
        DeleteObject(static_cast<HGDIOBJ>(red));
        // The DC has to be given back before the surface is used in another way.
        s->ReleaseDC(dc);
    }

    // A null rectangle fills the whole surface. The colour is a raw pixel of the surface's own
    // format, so 0xF800 is red in R5G6B5 but not in X8R8G8B8.
    static void Fill(DirectDrawSurface* s, const RECT* r, uint32_t raw) {
        DDBLTFX fx;
        fx.dwFillColor = raw;
        ASSERT_EQ(s->Blt(const_cast<RECT*>(r), nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    Ref<DirectDraw> dd_;
};

struct FormatCase {
    SurfaceFormat format;
    int bytes;
    // Each value fits in the bits of its format, so it must read back unchanged. The formats
    // without alpha leave their unused top bits at 0.
    uint32_t a, b;  // two raw pixels of the format
};

const FormatCase kFormatCases[] = {
    {SurfaceFormat::X8R8G8B8, 4, 0x00123456, 0x00ABCDEF}, {SurfaceFormat::R5G6B5, 2, 0xF800, 0x07E1},
    {SurfaceFormat::X1R5G5B5, 2, 0x7C00, 0x03E1},         {SurfaceFormat::R8G8B8, 3, 0x123456, 0xABCDEF},
    {SurfaceFormat::A1R5G5B5, 2, 0x8001, 0x7FFF},         {SurfaceFormat::A4R4G4B4, 2, 0xF0F0, 0x0F0F},
    {SurfaceFormat::A8R8G8B8, 4, 0x80123456, 0xFFABCDEF},
};

TEST_F(DirectDrawTest, EveryBltKindWorksInEveryFormat) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        Ref<DirectDrawSurface> src, dst;
        Make(2, 2, c.format, src);
        Make(4, 4, c.format, dst);
        DDSURFACEDESC2 desc;
        ASSERT_EQ(dst->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount), c.bytes * 8);
        // At least four pixels a row; a larger pitch is allowed, since rows may be padded.
        EXPECT_GE(desc.lPitch, 4 * c.bytes);

        // Fill keeps only the format's bits; left column a, right column b.
        RECT left{0, 0, 1, 2}, right{1, 0, 2, 2};
        Fill(src.p, &left, c.a);
        Fill(src.p, &right, c.b);
        EXPECT_EQ(Pixel(src.p, 0, 1), c.a);
        EXPECT_EQ(Pixel(src.p, 1, 0), c.b);

        // Nearest stretch 2x2 -> 4x4: each source pixel covers a 2x2 block.
        ASSERT_EQ(dst->Blt(nullptr, src.p, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        // Target column 1 comes from source column 1 * 2 / 4 = 0, and column 2 from 2 * 2 / 4 = 1.
        // The rows are kept out of it, because both source rows are alike.
        EXPECT_EQ(Pixel(dst.p, 1, 3), c.a);
        EXPECT_EQ(Pixel(dst.p, 2, 0), c.b);

        // Plain copy of the same size.
        Fill(dst.p, nullptr, 0);
        // Right and bottom are exclusive, so this is the 2x2 block from (1, 1) to (2, 2); (3, 1)
        // lies just outside and must stay 0.
        RECT mid{1, 1, 3, 3};
        ASSERT_EQ(dst->Blt(&mid, src.p, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(Pixel(dst.p, 1, 2), c.a);
        EXPECT_EQ(Pixel(dst.p, 2, 1), c.b);
        EXPECT_EQ(Pixel(dst.p, 3, 1), 0u);

        // Copy with a source key: the key pixels leave the destination as it was.
        Fill(dst.p, nullptr, 0);
        // A key is a range from low to high; with both ends at a it matches that one value.
        DDCOLORKEY key{c.a, c.a};
        ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        RECT to{2, 2, 4, 4};
        ASSERT_EQ(dst->Blt(&to, src.p, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
        // This pixel comes from the source's left column, which is the key colour, so the 0 from
        // the fill shows through; (3, 3) comes from the right column and is copied.
        EXPECT_EQ(Pixel(dst.p, 2, 2), 0u);
        EXPECT_EQ(Pixel(dst.p, 3, 3), c.b);

        // BltFast of one column, keyed and not.
        Fill(dst.p, nullptr, 0);
        // BltFast takes a target corner and the source's size. The column lands on (0, 1) and (0,
        // 2) here, and on (3, 2) and (3, 3) below.
        ASSERT_EQ(dst->BltFast(0, 1, src.p, &left, DDBLTFAST_SRCCOLORKEY), DD_OK);
        EXPECT_EQ(Pixel(dst.p, 0, 1), 0u);
        // The surface still has its key, but without the key flag the same pixels are copied.
        ASSERT_EQ(dst->BltFast(3, 2, src.p, &left, DDBLTFAST_NOCOLORKEY), DD_OK);
        EXPECT_EQ(Pixel(dst.p, 3, 3), c.a);
        EXPECT_EQ(Pixel(dst.p, 2, 3), 0u);
    }
}

TEST_F(DirectDrawTest, ConversionBetweenFormatsKeepsTheColour) {
    // (255, 128, 0) in R5G6B5 is 31/32/0, by conversion and by a converting Blt from 32 bits.
    uint32_t raw = ArgbToRaw(SurfaceFormat::R5G6B5, 0xFFFF8000);
    // 255 keeps its top five bits, 255 >> 3 = 31, and the green 128 its top six, 128 >> 2 = 32.
    EXPECT_EQ(raw >> 11, 31u);
    EXPECT_EQ((raw >> 5) & 0x3F, 32u);
    EXPECT_EQ(raw & 0x1F, 0u);
    Ref<DirectDrawSurface> from, to;
    Make(1, 1, SurfaceFormat::X8R8G8B8, from);
    Make(1, 1, SurfaceFormat::R5G6B5, to);
    Fill(from.p, nullptr, 0xFF8000);
    ASSERT_EQ(to->Blt(nullptr, from.p, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(to.p, 0, 0), raw);
    // Full channels widen back to 255.
    EXPECT_EQ(RawToArgb(SurfaceFormat::R5G6B5, 0xFFFF), 0xFFFFFFFFu);
    // Four bits widen by repeating the digit: alpha 8 becomes 0x88 and red F becomes 0xFF. In the
    // line before, a format without alpha comes out opaque.
    EXPECT_EQ(RawToArgb(SurfaceFormat::A4R4G4B4, 0x8F00), 0x88FF0000u);
}

TEST_F(DirectDrawTest, BadRectsAreRefusedAndTouchNothing) {
    Ref<DirectDrawSurface> src, dst;
    Make(4, 4, SurfaceFormat::X8R8G8B8, src);
    Make(4, 4, SurfaceFormat::X8R8G8B8, dst);
    Fill(src.p, nullptr, 0x111111);
    Fill(dst.p, nullptr, 0x222222);
    // In order: a negative left edge, a right edge past the width of 4, left beyond right, no
    // width, and no height. None is clipped to fit; each is refused.
    const RECT bad[] = {{-1, 0, 2, 2}, {0, 0, 5, 4}, {3, 0, 1, 2}, {1, 1, 1, 3}, {0, 2, 4, 2}};
    for (const RECT& r : bad) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        DDSURFACEDESC2 desc;
        EXPECT_EQ(dst->Lock(&r, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
        EXPECT_EQ(dst->Blt(&r, src.p, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
        // The source rectangle is held to the same rules as the target's.
        EXPECT_EQ(dst->Blt(nullptr, src.p, &r, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
        DDBLTFX fx;
        EXPECT_EQ(dst->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
        EXPECT_EQ(dst->BltFast(0, 0, src.p, &r, 0), DDERR_INVALIDRECT);
    }
    // A whole source placed where it would run off the destination.
    EXPECT_EQ(dst->BltFast(1, 0, src.p, nullptr, 0), DDERR_INVALIDRECT);
    // Added in 32 bits, this x plus the width of 4 wraps round to 3 and would look as if it
    // fitted, so the check must not rest on such a sum.
    EXPECT_EQ(dst->BltFast(0xFFFFFFFFu, 0, src.p, nullptr, 0), DDERR_INVALIDRECT);
    // A refused call must fail before its first pixel; one that drew the part that fits and then
    // failed would show here.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(dst.p, x, y), 0x222222u);
    }
    // The key Blt needs a key.
    EXPECT_EQ(dst->Blt(nullptr, src.p, nullptr, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
}

// Beside the empty sizes, 65536 x 65536 is 2^32 pixels, which is 0 in 32 bits, and 0x80000000 is
// negative as a signed int. Either could slip past a careless size check.
TEST_F(DirectDrawTest, SurfacesOfNoSizeOrTooLargeAreNotMade) {
    struct Case {
        uint32_t w, h;
    } cases[] = {{0, 4}, {4, 0}, {65536, 65536}, {0x80000000u, 1}};
    for (const Case& c : cases) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = c.w;
        desc.dwHeight = c.h;
        // Starts as a junk pointer that is not followed, so the check below proves that a failed
        // call sets the result to null.
        DirectDrawSurface* s = reinterpret_cast<DirectDrawSurface*>(1);
        EXPECT_TRUE(FAILED(dd_->CreateSurface(&desc, &s, nullptr))) << c.w << "x" << c.h;
        EXPECT_EQ(s, nullptr);
    }
    // A pixel format no surface has.
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 4;
    // The formats used in these tests have 16, 24 or 32 bits a pixel; one of 8 is refused with an
    // error of its own, and not as a bad size.
    desc.ddpfPixelFormat.dwRGBBitCount = 8;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
}

// The row holds 1 2 3 4, and its first two pixels are stretched over all four, giving 1 1 2 2.
// Written in place from the left, pixel 1 would become 1 before pixel 2 is read from it, giving 1
// 1 1 1, so the source must be read before it is overwritten.
TEST_F(DirectDrawTest, StretchWithinOneSurfaceReadsTheOldPicture) {
    Ref<DirectDrawSurface> s;
    Make(4, 1, SurfaceFormat::X8R8G8B8, s);
    for (int x = 0; x < 4; ++x) {
        RECT r{x, 0, x + 1, 1};
        Fill(s.p, &r, static_cast<uint32_t>(x + 1));
    }
    RECT from{0, 0, 2, 1}, to{0, 0, 4, 1};
    ASSERT_EQ(s->Blt(&to, s.p, &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(s.p, 1, 0), 1u);
    EXPECT_EQ(Pixel(s.p, 2, 0), 2u);
    EXPECT_EQ(Pixel(s.p, 3, 0), 2u);
}

class DirectDrawScreenTest : public DirectDrawTest {
protected:
    void SetUp() override {
        // Called by name because the override hides it; without it dd_ would be empty.
        DirectDrawTest::SetUp();
        // A popup has no frame, so its 8x6 client area starts at desktop (100, 50), the same as
        // the window.
        window_ = pmk::testsupport::OpenPlainWindow("DirectDraw Test", "", WS_POPUP | WS_VISIBLE, 100, 50, 8, 6);
        ASSERT_NE(window_, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the window goes while dd_ still exists.
    void TearDown() override { pmk::testsupport::ClosePlainWindow(window_, "DirectDraw Test"); }
    // A primary with one back buffer.
    void MakeFlipChain(Ref<DirectDrawSurface>& front, Ref<DirectDrawSurface>& back) {
        // No size is given: a primary takes it from the screen.
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        ASSERT_EQ(dd_->CreateSurface(&desc, front.out(), nullptr), DD_OK);
        // The caller gets a reference of its own to the back buffer, beside the one the chain
        // holds, and the Ref releases it.
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0};
        ASSERT_EQ(front->GetAttachedSurface(&caps, back.out()), DD_OK);
    }

    HWND window_ = nullptr;
};

TEST_F(DirectDrawScreenTest, WindowedPrimaryBltLandsAtTheClientOrigin) {
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
    Ref<DirectDrawSurface> primary, picture;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(dd_->CreateSurface(&desc, primary.out(), nullptr), DD_OK);
    Ref<DirectDrawClipper> clipper;
    ASSERT_EQ(dd_->CreateClipper(0, clipper.out(), nullptr), DD_OK);
    // The clipper ties the primary to the window, so a blt in desktop coordinates is cut to that
    // window's client area.
    clipper->SetHWnd(0, window_);
    primary->SetClipper(clipper.p);
    Make(4, 4, SurfaceFormat::X8R8G8B8, picture);
    Fill(picture.p, nullptr, 0x00FF00);

    // Desktop (106, 52) is client (6, 2); the part right of the client area is dropped.
    RECT at{106, 52, 110, 56};
    ASSERT_EQ(primary->Blt(&at, picture.p, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    HeadlessFrame frame;
    ASSERT_TRUE(GetPresentedFrame(window_, &frame));
    ASSERT_EQ(frame.width, 8);
    ASSERT_EQ(frame.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The 4x4 picture starts at client (6, 2). Columns 6 and 7 fit and two are dropped,
            // while its rows 2 to 5 just fill the height of 6.
            bool inside = x >= 6 && y >= 2;
            EXPECT_EQ(frame.pixels[y * 8 + x] & 0xFFFFFF, inside ? 0x00FF00u : 0u) << x << "," << y;
        }
    }
}

// The desktop's part when the program loses the keyboard: a screen held exclusively in a mode of
// its own is given back and its window minimised, and the surfaces in the screen's memory (the flip
// chain, an offscreen surface) are lost with what they held, until restored; one in system memory
// keeps its picture. The window comes back with the keyboard. A screen held without a mode of its
// own, or shared, stays, and so do its surfaces.
TEST_F(DirectDrawScreenTest, AnExclusiveModeIsGivenBackWhileTheKeyboardIsElsewhere) {
    struct Case {
        const char* name;
        uint32_t level;
        bool setMode, restoreMode;
        bool minimised;
    } cases[] = {
        {"exclusive with a mode of its own", DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, true, false, true},
        {"exclusive, the mode given back already", DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, true, true, false},
        {"exclusive in the desktop's mode", DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, false, false, false},
        {"shared", DDSCL_NORMAL, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window must have the keyboard before the screen is taken, so that losing it below is
        // a real change.
        HeadlessInput::Focus(window_);
        ASSERT_EQ(dd_->SetCooperativeLevel(window_, c.level), DD_OK);
        if (c.setMode) ASSERT_EQ(dd_->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
        if (c.restoreMode) ASSERT_EQ(dd_->RestoreDisplayMode(), DD_OK);
        Ref<DirectDrawSurface> front, back, video, system;
        ASSERT_NO_FATAL_FAILURE(MakeFlipChain(front, back));
        DDSURFACEDESC2 plain;
        // Without the system memory flag that Make sets, this surface counts as one in the
        // screen's memory and is lost with the flip chain.
        plain.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        plain.dwWidth = 4;
        plain.dwHeight = 4;
        plain.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        ASSERT_EQ(dd_->CreateSurface(&plain, video.out(), nullptr), DD_OK);
        Make(4, 4, SurfaceFormat::X8R8G8B8, system);
        constexpr uint32_t kHeld = 0x123456;
        // The front is left out: the checks on kept and blank pictures read the other three.
        for (DirectDrawSurface* s : {back.p, video.p, system.p}) Fill(s, nullptr, kHeld);

        // Takes the keyboard from every window of the program, as switching to another one does.
        HeadlessInput::Focus(nullptr);
        EXPECT_EQ(IsIconic(window_), c.minimised);
        HeadlessInput::Focus(window_);
        EXPECT_FALSE(IsIconic(window_));
        EXPECT_TRUE(IsWindowVisible(window_));
        // Lost until restored, back in the program's mode; restored, the memory is blank.
        const HRESULT lost = c.minimised ? DDERR_SURFACELOST : DD_OK;
        for (DirectDrawSurface* s : {front.p, back.p, video.p}) EXPECT_EQ(s->IsLost(), lost);
        EXPECT_EQ(system->IsLost(), DD_OK);
        // Both surfaces are in the same state here, so the blt gives the same answer as IsLost on
        // either.
        EXPECT_EQ(front->Blt(nullptr, video.p, nullptr, DDBLT_WAIT, nullptr), lost);
        HDC dc = nullptr;
        EXPECT_EQ(video->GetDC(&dc), lost);
        // A lost surface hands out no DC, so there is one to give back only in the cases that keep
        // their surfaces.
        if (dc != nullptr) video->ReleaseDC(dc);
        // Restoring a surface that is not lost succeeds as well and leaves its picture alone, as
        // the checks below show for the cases that kept theirs.
        for (DirectDrawSurface* s : {front.p, back.p, video.p}) EXPECT_EQ(s->Restore(), DD_OK);
        EXPECT_EQ(Pixel(video.p, 3, 3), c.minimised ? 0u : kHeld);
        EXPECT_EQ(Pixel(back.p, 3, 3), c.minimised ? 0u : kHeld);
        EXPECT_EQ(Pixel(system.p, 3, 3), kHeld);
        // Once restored, the surfaces stay found.
        EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        EXPECT_EQ(video->IsLost(), DD_OK);
        // Lets go of the window and the exclusive level, so that the next case starts from a
        // shared screen.
        dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    }
    // Focus and queued messages belong to the process and the thread, not to the fixture, so they
    // are cleared for the tests that follow.
    HeadlessInput::Reset();
    DiscardThreadQueue();
}

// The window the desktop minimised as it took the screen back comes back with the keyboard even
// when the program let the screen go meanwhile: no desktop restores it otherwise where no window
// manager acts on it.
TEST_F(DirectDrawScreenTest, AWindowMinimisedAtTheGiveBackComesBackThoughTheScreenWasLetGoMeanwhile) {
    struct Case {
        const char* name;
        std::function<void(DirectDraw*)> letGo;
        // True when letGo has already used up the only reference, so that the object is not
        // released twice.
        bool released;
    } cases[] = {
        {"the mode given back", [](DirectDraw* dd) { dd->RestoreDisplayMode(); }, false},
        {"the shared level", [](DirectDraw* dd) { dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL); }, false},
        {"the object released", [](DirectDraw* dd) { dd->Release(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An object of its own and not dd_, because one case releases it, and the fixture would
        // then release it again.
        DirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, nullptr), DD_OK);
        HeadlessInput::Focus(window_);
        ASSERT_EQ(dd->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(dd->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
        HeadlessInput::Focus(nullptr);
        ASSERT_TRUE(IsIconic(window_));
        // Done while the window is minimised, so nothing but the coming back of the keyboard is
        // left to bring the window up.
        c.letGo(dd);
        HeadlessInput::Focus(window_);
        EXPECT_FALSE(IsIconic(window_));
        EXPECT_TRUE(IsWindowVisible(window_));
        if (!c.released) dd->Release();
        // Brings the window back to its normal state, so that a failed case does not leave it
        // minimised for the next.
        ShowWindow(window_, SW_SHOWNORMAL);
    }
    HeadlessInput::Reset();
    DiscardThreadQueue();
}

TEST_F(DirectDrawScreenTest, FlipCopiesTheBackAndKeepsIt) {
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // In this 16-bit mode the surfaces hold R5G6B5, which is why the fill below uses a raw value
    // of that format.
    ASSERT_EQ(dd_->SetDisplayMode(8, 6, 16, 60, 0), DD_OK);
    Ref<DirectDrawSurface> front, back;
    ASSERT_NO_FATAL_FAILURE(MakeFlipChain(front, back));
    Fill(back.p, nullptr, 0xF800);  // red in R5G6B5
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(Pixel(front.p, 7, 5), 0xF800u);
    // A flip that swapped the two buffers would leave the front's old picture here; this one
    // copies, so a program may go on drawing over its last frame.
    EXPECT_EQ(Pixel(back.p, 7, 5), 0xF800u);
    HeadlessFrame frame;
    ASSERT_TRUE(GetPresentedFrame(window_, &frame));
    EXPECT_EQ(frame.pixels[0] & 0xFFFFFF, 0xFF0000u);

    // Held by reference, so the counts checked below include the calls made after this line.
    const DirectDraw::Record& rec = dd_->GetRecord();
    EXPECT_EQ(rec.cooperativeFlags, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    EXPECT_EQ(rec.bitsPerPixel, 16);
    dd_->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    dd_->FlipToGDISurface();
    EXPECT_EQ(rec.waitForVerticalBlankCalls, 1);
    EXPECT_EQ(rec.flipToGdiCalls, 1);
    // An offscreen surface is no flip chain.
    Ref<DirectDrawSurface> plain;
    Make(8, 6, SurfaceFormat::R5G6B5, plain);
    EXPECT_EQ(plain->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
}

// A full-screen primary given the whole of a back surface like it keeps that picture however either
// is touched next (read, written in part, drawn over whole by a device, released), and the screen
// shows it at once.
TEST_F(DirectDrawScreenTest, APrimaryGivenAWholeBackKeepsThatPicture) {
    ASSERT_EQ(dd_->Initialize(nullptr), DD_OK);  // an adapter, whose Direct3D draws the back
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(8, 6, 32, 60, 0), DD_OK);
    // The two colours differ in each channel, so a pixel from the wrong picture cannot pass for
    // the right one.
    constexpr uint32_t kShown = 0x00336699, kNext = 0x00FF0000;
    Ref<Direct3D> d3d;
    ASSERT_EQ(dd_->QueryDirect3D(d3d.out()), DD_OK);
    // Draws a 2x2 texture of kNext over the back through a device, within the viewport if given.
    auto draw = [&](DirectDrawSurface* back, const D3DVIEWPORT7* viewport) {
        Ref<DirectDrawSurface> texture;
        Make(2, 2, SurfaceFormat::X8R8G8B8, texture);
        Fill(texture.p, nullptr, kNext);
        Ref<Direct3DDevice> device;
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, back, device.out()), DD_OK);
        ASSERT_EQ(device->SetTexture(0, texture.p), DD_OK);
        if (viewport != nullptr) ASSERT_EQ(device->SetViewport(viewport), DD_OK);
        // Pixel centres lie on whole coordinates for these vertices, so edges at -0.5 and 7.5
        // cover exactly columns 0 to 7, and -0.5 to 5.5 rows 0 to 5. The texture runs from 0 to 1
        // across that.
        const D3DTLVERTEXTEX1 strip[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                                          {7.5f, -0.5f, 0, 1, 1, 0},
                                          {-0.5f, 5.5f, 0, 1, 0, 1},
                                          {7.5f, 5.5f, 0, 1, 1, 1}};
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_TEX1, strip, 4, 0), DD_OK);
        // Unbound so that the device does not go on using a texture whose holder is about to
        // release it.
        device->SetTexture(0, nullptr);
    };
    struct Case {
        const char* what;
        std::function<void(DirectDrawSurface* primary, Ref<DirectDrawSurface>& back)> touch;
        uint32_t backTop, backBottom;  // the back's pixels after, at (0, 0) and (7, 5); 0: released
    } cases[] = {
        {"the primary copied from",
         [&](DirectDrawSurface* primary, Ref<DirectDrawSurface>&) {
             Ref<DirectDrawSurface> copy;
             Make(8, 6, SurfaceFormat::X8R8G8B8, copy);
             ASSERT_EQ(copy->Blt(nullptr, primary, nullptr, DDBLT_WAIT, nullptr), DD_OK);
             EXPECT_EQ(Pixel(copy.p, 7, 5), kShown);
         },
         kShown, kShown},
        {"the back filled in part",
         [&](DirectDrawSurface*, Ref<DirectDrawSurface>& back) {
             // Covers rows 0 to 2, so of the two pixels checked afterwards (0, 0) changes and (7,
             // 5) does not.
             RECT top{0, 0, 8, 3};
             Fill(back.p, &top, kNext);
         },
         kNext, kShown},
        {"the back written through a lock",
         [&](DirectDrawSurface*, Ref<DirectDrawSurface>& back) { WriteFirstPixel(back.p, kNext); },
         kNext, kShown},
        {"the back drawn on through its DC",
         [&](DirectDrawSurface*, Ref<DirectDrawSurface>& back) { PaintFirstPixelRed(back.p); },
         kNext, kShown},
        {"the back drawn over whole by a device",
         [&](DirectDrawSurface*, Ref<DirectDrawSurface>& back) { draw(back.p, nullptr); }, kNext, kNext},
        {"the back drawn over in part by a device",
         [&](DirectDrawSurface*, Ref<DirectDrawSurface>& back) {
             D3DVIEWPORT7 top{};
             top.dwWidth = 8;
             top.dwHeight = 3;
             draw(back.p, &top);
         },
         kNext, kShown},
        {"the back released",
         [&](DirectDrawSurface*, Ref<DirectDrawSurface>& back) {
             // Released by hand and then set to null, or the Ref would release it again at the end
             // of the case.
             back->Release();
             back.p = nullptr;
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<DirectDrawSurface> primary, back;
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        ASSERT_EQ(dd_->CreateSurface(&desc, primary.out(), nullptr), DD_OK);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = 8;
        desc.dwHeight = 6;
        // The 3D flag lets a device use this surface as its target.
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ASSERT_EQ(dd_->CreateSurface(&desc, back.out(), nullptr), DD_OK);
        Fill(back.p, nullptr, kShown);
        // The count runs on through the whole process, so the cases compare against its value from
        // before the picture was shown.
        const int lentChanged = LentPicturesChanged();
        ASSERT_EQ(primary->Blt(nullptr, back.p, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        HeadlessFrame frame;
        ASSERT_TRUE(GetPresentedFrame(window_, &frame));
        // Pixel 47 is the last one, 5 * 8 + 7, so the picture must have reached the far corner.
        EXPECT_EQ(frame.pixels.at(47) & 0xFFFFFF, kShown);

        ASSERT_NO_FATAL_FAILURE(c.touch(primary.p, back));
        // The screen was lent the back's pixels: it had them back before they changed or went.
        TakeBackScreen(window_);
        // Counts pictures that changed while the screen still had them on loan; 0 means that each
        // was taken back in time.
        EXPECT_EQ(LentPicturesChanged() - lentChanged, 0);
        for (int y = 0; y < 6; ++y) {
            // The top byte has no meaning in X8R8G8B8 and is masked off.
            for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(primary.p, x, y) & 0xFFFFFF, kShown) << x << "," << y;
        }
        if (back.p != nullptr) {
            EXPECT_EQ(Pixel(back.p, 0, 0) & 0xFFFFFF, c.backTop);
            EXPECT_EQ(Pixel(back.p, 7, 5) & 0xFFFFFF, c.backBottom);
        }
    }
}

// A primary's picture goes to the screen lent from its own pixels: whatever touches them next
// takes them back first, so the screen never reads a picture half drawn over.
TEST_F(DirectDrawScreenTest, APrimaryShowingItsOwnPixelsTakesThemBackBeforeTheyChange) {
    ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(8, 6, 32, 60, 0), DD_OK);
    constexpr uint32_t kShown = 0x00336699, kNext = 0x00FF0000;
    const RECT top{0, 0, 8, 3};
    struct Case {
        const char* what;
        // Takes the holder and not the bare pointer, because the last case releases the surface
        // and has to empty the holder.
        std::function<void(Ref<DirectDrawSurface>& front, DirectDrawSurface* back)> touch;
    } cases[] = {
        {"filled in part", [&](Ref<DirectDrawSurface>& front, DirectDrawSurface*) { Fill(front.p, &top, kNext); }},
        {"written through a lock",
         [&](Ref<DirectDrawSurface>& front, DirectDrawSurface*) { WriteFirstPixel(front.p, kNext); }},
        {"drawn on through its DC",
         [&](Ref<DirectDrawSurface>& front, DirectDrawSurface*) { PaintFirstPixelRed(front.p); }},
        {"flipped",
         [&](Ref<DirectDrawSurface>& front, DirectDrawSurface* back) {
             Fill(back, nullptr, kNext);
             ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
         }},
        {"released",
         [&](Ref<DirectDrawSurface>& front, DirectDrawSurface*) {
             front->Release();
             front.p = nullptr;
         }},
    };
    {
        // A window's first picture is copied; the later ones are lent.
        Ref<DirectDrawSurface> front, back;
        // Shown once and dropped before the loop. Without it the first case would find a copied
        // picture, and nothing on loan to be taken back.
        ASSERT_NO_FATAL_FAILURE(MakeFlipChain(front, back));
        Fill(front.p, nullptr, 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<DirectDrawSurface> front, back;
        ASSERT_NO_FATAL_FAILURE(MakeFlipChain(front, back));
        const int lentChanged = LentPicturesChanged();
        // Filling the front is enough to show it, so from here on the screen holds its pixels on
        // loan.
        Fill(front.p, nullptr, kShown);
        ASSERT_NO_FATAL_FAILURE(c.touch(front, back.p));
        TakeBackScreen(window_);
        EXPECT_EQ(LentPicturesChanged() - lentChanged, 0);
    }
}

// Uses plain pointers instead of Ref because the counts returned by Release are part of what is
// checked.
TEST_F(DirectDrawTest, SurfacesOutliveTheirDirectDrawObject) {
    DirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, nullptr), DD_OK);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    DirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &front, nullptr), DD_OK);
    DirectDrawSurface* back = nullptr;
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0};
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    // Returns 0 although two surfaces still exist: they hold no counted reference to the object,
    // yet must go on working without it, flip included.
    EXPECT_EQ(dd->Release(), 0u);
    Fill(back, nullptr, 7);
    ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(front->Release(), 0u);
    // The chain held the back buffer once; ours is the last reference.
    EXPECT_EQ(Pixel(back, 0, 0), 7u);
    EXPECT_EQ(back->Release(), 0u);
}

TEST_F(DirectDrawTest, LostSurfacesRefuseUntilRestored) {
    Ref<DirectDrawSurface> s, other;
    Make(2, 2, SurfaceFormat::X8R8G8B8, s);
    Make(2, 2, SurfaceFormat::X8R8G8B8, other);
    // Marks the surface lost by hand; it lies in system memory, so taking the screen away would
    // not do it.
    SetSurfaceLost(s.p, true);
    DDSURFACEDESC2 desc;
    DDBLTFX fx;
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    // The target is fine here: a lost source alone is enough for the blt to be refused.
    EXPECT_EQ(other->Blt(nullptr, s.p, nullptr, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(other->BltFast(0, 0, s.p, nullptr, 0), DDERR_SURFACELOST);
    // While restoring fails, the surface must stay lost and not be half usable.
    SetSurfaceRestoreFails(s.p, true);
    EXPECT_TRUE(FAILED(s->Restore()));
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    SetSurfaceRestoreFails(s.p, false);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    // The one lock was already given back by the line before, so a second unlock is an error.
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
}

TEST(VerticalBlank, DrawingObjectsWaitReachesTheHost) {
    DirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd, nullptr), DD_OK);
    // The host's count is shared by the process, so the test looks at the change and not at the
    // number itself.
    int before = VerticalBlankWaits();
    EXPECT_EQ(dd->WaitForVerticalBlank(1, nullptr), DD_OK);
    EXPECT_EQ(VerticalBlankWaits(), before + 1);
    dd->Release();
}

}  // namespace
}  // namespace platform

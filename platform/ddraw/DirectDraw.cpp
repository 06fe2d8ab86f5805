/*
 * Emulates DirectDraw surfaces in ordinary memory and shows the primary in a window. Drawing calls
 * check their arguments and lost state, then Blt, BltPart and BltFast meet in BltRects, and
 * Present passes a changed primary to the screen. A whole-picture copy to the primary can be left
 * owed: copyOf and owedTo link the two surfaces, and lentTo names the window that was lent pixel
 * memory. Settle or HandOver must therefore run before pixel memory is written. The DirectDraw
 * object keeps the display mode and the counter that tells surfaces their memory was given back.
 */
#include "platform/ddraw/DirectDraw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "platform/ddraw/ExclusiveScreen.h"
#include "platform/ddraw/PixelRows.h"
#include "platform/ddraw/StripResample.h"
#include "platform/ddraw/SurfaceState.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Screen.h"
#include "platform/win/WindowGeometry.h"

namespace platform {

namespace {

// BltRects reads this on each call, and it matters only for scaled 32-bit copies of one format
// without a colour key.
std::atomic<bool> gStretchFilters{false};
// One counter serves all surfaces, so two writes do not share a stamp even when they hit different
// surfaces.
std::atomic<uint64_t> gWriteStamps{0};
std::atomic<uint32_t> gCreateSurfaceFault{0};

struct FormatInfo {
    SurfaceFormat format;
    uint32_t bits, r, g, b, a;
};

// The first entry is also what Info falls back to. Formats with equal colour masks, such as
// X1R5G5B5 and A1R5G5B5, differ only in the alpha mask.
constexpr FormatInfo kFormats[] = {
    {SurfaceFormat::X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {SurfaceFormat::R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
    {SurfaceFormat::X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {SurfaceFormat::R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {SurfaceFormat::A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {SurfaceFormat::A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {SurfaceFormat::A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
};

const FormatInfo& Info(SurfaceFormat format) {
    for (const FormatInfo& info : kFormats) {
        if (info.format == format) return info;
    }
    return kFormats[0];
}

// One channel of a raw pixel widened to 8 bits (bit replication, so full stays full).
uint32_t Widen(uint32_t raw, uint32_t mask) {
    // A format without alpha has a zero mask, and its pixels must come out opaque.
    if (mask == 0) return 0xFF;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = (raw & mask) >> shift;
    uint32_t out = 0;
    // For a 5-bit channel holding 10101, two rounds give 1010110101, ten bits in all; dropping the
    // lowest two leaves 10101101, or 0xAD. A 1-bit channel takes eight rounds and ends as 0 or
    // 0xFF.
    for (int have = 0; have < 8; have += bits) out = (out << bits) | v;
    int total = ((8 + bits - 1) / bits) * bits;
    return out >> (total - 8);
}

// Keeps the top bits of the 8-bit value without rounding, which undoes Widen: 0xAD with mask
// 0xF800 becomes 0x15, then 0xA800. An absent channel adds no bits.
uint32_t Narrow(uint32_t v8, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    return ((v8 >> (8 - bits)) << shift) & mask;
}

// Right and bottom are exclusive, so a rectangle may end exactly at w or h, while an empty or
// reversed one is refused.
bool ValidRect(const RECT& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= w && r.bottom <= h;
}

RECT Whole(const SurfaceState& s) { return RECT{0, 0, s.width, s.height}; }

// The result is built in a local first, so out may point at a or b, as BltRects does with clip and
// visible. When the two do not meet, out is left as it was.
bool Intersect(const RECT& a, const RECT& b, RECT* out) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    *out = r;
    return true;
}

// The window the primary shows in, and its client area in desktop pixels.
bool ClientArea(HWND hwnd, RECT* out) {
    RECT client{};
    POINT origin{0, 0};
    if (hwnd == nullptr || !GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin)) {
        return false;
    }
    *out = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return true;
}

// Puts the primary's picture on the window's screen frame, the client-sized corner of it: the
// area changed (primary pixels), or all of it.
void Present(SurfaceState& s, HWND hwnd, const RECT* changed = nullptr) {
    // Without a window there is nowhere to show the picture; the pixels stay in the surface.
    if (hwnd == nullptr) return;
    if (s.format == SurfaceFormat::X8R8G8B8 || s.format == SurfaceFormat::A8R8G8B8) {
        // Lent, not copied, while nobody writes through a lock or a DC: whatever writes the
        // memory next, or frees it, takes it back first (Settle, HandOver).
        SurfaceState& owner = s.copyOf != nullptr ? *s.copyOf : s;
        // While a copy is owed, the picture lies in the source surface, so that surface is the
        // owner of the lent memory and its locks and DC count too.
        const bool lend = s.locks == 0 && s.dc == nullptr && owner.locks == 0 && owner.dc == nullptr;
        if (lend) {
            // An earlier lend ends before the new one begins. The window is noted before the call,
            // whether or not the screen then reports a lend, so the next write takes the memory
            // back in either case.
            owner.TakeBack();
            owner.lentTo = hwnd;
        }
        bool lent = false;
        ShowOnScreen(hwnd, reinterpret_cast<const uint32_t*>(s.Shown()), s.pitch, s.width, s.height, changed, lend,
                     &lent);
        // Lent another's pixels, the screen holds none of this surface's own any more.
        if (lent && &owner != &s && s.lentTo == hwnd) s.lentTo = nullptr;
        return;
    }
    // Other formats cannot be handed over as they lie, so each visible pixel is converted into the
    // frame. The frame's rows are width pixels apart, with no pitch of their own, and the smaller
    // of frame and surface limits the area.
    auto draw = [&](uint32_t* pixels, int width, int height) {
        RECT area{0, 0, std::min(width, s.width), std::min(height, s.height)};
        if (changed != nullptr && !Intersect(area, *changed, &area)) return;
        const int w = area.right - area.left;
        for (int y = area.top; y < area.bottom; ++y) {
            uint32_t* out = pixels + static_cast<size_t>(y) * width + area.left;
            for (int x = 0; x < w; ++x) out[x] = RawToArgb(s.format, s.Get(area.left + x, y));
        }
    };
    DrawOnScreen(hwnd, draw, changed);
}

// The window a primary shows in: its clipper's, else the cooperative window.
HWND PrimaryWindow(SurfaceState& s) {
    HWND hwnd = nullptr;
    if (s.clipper != nullptr) s.clipper->GetHWnd(&hwnd);
    return hwnd != nullptr ? hwnd : s.window;
}

struct DisplayMode {
    int width = 0, height = 0, bpp = 0, refresh = 0;
};

// A mode that was set wins over the desktop's. RestoreDisplayMode sets the call count back to
// zero, which is what brings the first monitor's size back here; with no monitor listed, 640 by
// 480 at 32 bits stands in.
DisplayMode CurrentMode(const DirectDraw::Record& record) {
    if (record.setDisplayModeCalls > 0) {
        return {record.width, record.height, record.bitsPerPixel, record.refreshRate};
    }
    std::vector<MonitorDesc> monitors = GetBackend().Monitors();
    MonitorDesc m = monitors.empty() ? MonitorDesc{RECT{0, 0, 640, 480}, RECT{0, 0, 640, 480}, 32} : monitors.front();
    return {m.rect.right - m.rect.left, m.rect.bottom - m.rect.top, m.bitsPerPixel, 60};
}

SurfaceFormat FormatForDepth(int bpp) {
    if (bpp == 16) return SurfaceFormat::R5G6B5;
    if (bpp == 24) return SurfaceFormat::R8G8B8;
    return SurfaceFormat::X8R8G8B8;
}

std::unique_ptr<SurfaceState> MakeState(int width, int height, SurfaceFormat format, uint32_t caps) {
    if (width <= 0 || height <= 0) return nullptr;
    // Rows are padded to a multiple of four bytes: five R8G8B8 pixels take 15 bytes and get a
    // pitch of 16. Code that walks rows must therefore step by pitch, not by width times pixel
    // size.
    int64_t pitch = ((int64_t{width} * BytesPerPixel(format)) + 3) & ~int64_t{3};
    if (pitch * height > kMaxSurfaceBytes) return nullptr;
    auto state = std::make_unique<SurfaceState>();
    state->width = width;
    state->height = height;
    state->pitch = static_cast<int>(pitch);
    state->format = format;
    state->caps = caps;
    // What the screen shows, or may show in place of the primary, goes to it from where it lies.
    const bool shown = (caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE)) != 0;
    state->pixels = std::vector<uint8_t, SurfaceMemory<uint8_t>>(SurfaceMemory<uint8_t>(shown));
    state->pixels.assign(static_cast<size_t>(pitch * height), 0);
    return state;
}

}  // namespace

void SetBltStretchFilters(bool on) { gStretchFilters = on; }
// The headless backend's fault (HeadlessDirectDraw.h).
void SetCreateSurfaceFault(uint32_t capsMask) { gCreateSurfaceFault = capsMask; }
bool BltStretchFilters() { return gStretchFilters; }

bool SurfaceFormatFromPixelFormat(const DDPIXELFORMAT& pf, SurfaceFormat* out) {
    // The alpha mask counts only when the flag says there is alpha. A 32-bit description with an
    // alpha mask but no flag is thus matched as X8R8G8B8. Without a match, out keeps its old
    // value.
    uint32_t alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0 ? pf.dwRGBAlphaBitMask : 0;
    for (const FormatInfo& info : kFormats) {
        if (info.bits == pf.dwRGBBitCount && info.r == pf.dwRBitMask && info.g == pf.dwGBitMask &&
            info.b == pf.dwBBitMask && info.a == alpha) {
            *out = info.format;
            return true;
        }
    }
    return false;
}

DDPIXELFORMAT PixelFormatOf(SurfaceFormat format) {
    const FormatInfo& info = Info(format);
    DDPIXELFORMAT pf;
    pf.dwFlags = DDPF_RGB | (info.a != 0 ? DDPF_ALPHAPIXELS : 0);
    pf.dwRGBBitCount = info.bits;
    pf.dwRBitMask = info.r;
    pf.dwGBitMask = info.g;
    pf.dwBBitMask = info.b;
    pf.dwRGBAlphaBitMask = info.a;
    return pf;
}

int BytesPerPixel(SurfaceFormat format) { return static_cast<int>(Info(format).bits / 8); }

// Formats meet in 8-bit ARGB on their way from one to another: R5G6B5 0xF800 becomes 0xFFFF0000,
// opaque red.
uint32_t RawToArgb(SurfaceFormat format, uint32_t raw) {
    const FormatInfo& info = Info(format);
    return (Widen(raw, info.a) << 24) | (Widen(raw, info.r) << 16) | (Widen(raw, info.g) << 8) | Widen(raw, info.b);
}

// Bits the format has no room for are dropped: 0xFFFF0000 in R5G6B5 is 0xF800, with the alpha
// gone.
uint32_t ArgbToRaw(SurfaceFormat format, uint32_t argb) {
    const FormatInfo& info = Info(format);
    return Narrow(argb >> 24, info.a) | Narrow((argb >> 16) & 0xFF, info.r) | Narrow((argb >> 8) & 0xFF, info.g) |
           Narrow(argb & 0xFF, info.b);
}

// Reads this surface's own memory with no range check and without settling, so a surface still
// owed a copy gives its old pixels here. Pixels of two and three bytes are put together low byte
// first.
uint32_t SurfaceState::Get(int x, int y) const {
    const uint8_t* p = pixels.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * BytesPerPixel(format);
    switch (BytesPerPixel(format)) {
    case 2: return uint32_t{p[0]} | (uint32_t{p[1]} << 8);
    case 3: return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void SurfaceState::TakeBack() {
    // The window is cleared before the call, so taking back twice does nothing the second time.
    if (lentTo != nullptr) TakeBackScreen(std::exchange(lentTo, nullptr));
}

// Makes this surface's memory hold what it should and leaves it free to be written. A copy owed to
// it is fetched from copyOf, and a copy it owes is paid into owedTo before a write can change the
// picture. Both ends of each link are cleared together; one left behind would later copy the wrong
// pixels or point at a destroyed surface.
void SurfaceState::Settle() {
    // Written from here on; the copy owed writes the other's too. copyOf is only read.
    TakeBack();
    if (owedTo != nullptr) owedTo->TakeBack();
    if (copyOf != nullptr) {
        // OwesWholeCopy accepts only surfaces of equal pitch and byte count, so the two blocks fit
        // each other exactly.
        std::copy(copyOf->pixels.begin(), copyOf->pixels.end(), pixels.begin());
        copyOf->owedTo = nullptr;
        copyOf = nullptr;
    }
    if (owedTo != nullptr) {
        std::copy(pixels.begin(), pixels.end(), owedTo->pixels.begin());
        owedTo->copyOf = nullptr;
        owedTo = nullptr;
    }
}

// A cheaper Settle for a surface whose own picture is no longer wanted, because it is about to be
// overwritten whole or destroyed. A copy owed to it is simply called off, and one it owes is paid
// by swapping memory. Afterwards its pixels are leftovers and must not be read before they are
// written.
void SurfaceState::HandOver() {
    if (copyOf != nullptr) {
        copyOf->owedTo = nullptr;
        copyOf = nullptr;
    }
    if (owedTo != nullptr) {
        // Lent memory changes hands unchanged: what is lent stays lent with it.
        pixels.swap(owedTo->pixels);
        std::swap(lentTo, owedTo->lentTo);
        owedTo->copyOf = nullptr;
        owedTo = nullptr;
    }
    // This has to follow the swap: it now ends the lend of the memory received. Done earlier, it
    // would take back the very picture that the other surface goes on showing.
    TakeBack();
}

// Stores the low byte first, the order Get reads. Row and column are not checked, so callers clip
// first.
void SurfaceState::Put(int x, int y, uint32_t raw) {
    uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel(format);
    int n = BytesPerPixel(format);
    for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(raw >> (8 * i));
}

// ---- Clipper ----

DirectDrawClipper::DirectDrawClipper() = default;

uint32_t DirectDrawClipper::AddRef() { return ++refs_; }

uint32_t DirectDrawClipper::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Once a window is set here, a surface with this clipper takes Blt rectangles in desktop
// coordinates and is clipped to that window's client area.
HRESULT DirectDrawClipper::SetHWnd(uint32_t, HWND hwnd) {
    hwnd_ = hwnd;
    return DD_OK;
}

HRESULT DirectDrawClipper::GetHWnd(HWND* hwnd) const {
    if (hwnd == nullptr) return DDERR_INVALIDPARAMS;
    *hwnd = hwnd_;
    return DD_OK;
}

// ---- Surface ----

DirectDrawSurface::DirectDrawSurface(std::unique_ptr<SurfaceState> state) : state_(std::move(state)) {}

DirectDrawSurface::~DirectDrawSurface() {
    // Gone, it needs no copy owed to it, and gives its memory to one it owes a copy.
    state_->HandOver();
    if (state_->clipper != nullptr) state_->clipper->Release();
    if (state_->back != nullptr) state_->back->Release();
}

// Settling first means the caller gets pixel memory it can read or write without knowing about
// owed copies.
SurfaceState& DirectDrawSurface::State() {
    state_->Settle();
    return *state_;
}

uint32_t DirectDrawSurface::AddRef() { return ++refs_; }

uint32_t DirectDrawSurface::Release() {
    // The count is kept in a local because the object may be gone by the time it is returned.
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// The checks come first, so a refused call leaves owed copies and the write stamp alone. Locks are
// counted and may nest, but a DC shuts them out.
HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC2* desc, uint32_t, void*) {
    SurfaceState& s = *state_;
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    if (s.Lost()) return DDERR_SURFACELOST;
    if (s.dc != nullptr) return DDERR_SURFACEBUSY;
    if (s.lockFault != DD_OK) return s.lockFault;
    RECT r = rect != nullptr ? *rect : Whole(s);
    if (!ValidRect(r, s.width, s.height)) return DDERR_INVALIDRECT;
    s.Settle();
    // GetSurfaceDesc resets the whole description, so the pointer can only be filled in after it.
    // For left 10 and top 2 at 32 bits and a pitch of 2560, it lies 5160 bytes into the surface.
    GetSurfaceDesc(desc);
    desc->lpSurface = s.Row(r.top) + static_cast<size_t>(r.left) * BytesPerPixel(s.format);
    ++s.locks;
    // Writes through the pointer cannot be seen, so the surface counts as changed from the moment
    // it is locked.
    s.Written();
    return DD_OK;
}

HRESULT DirectDrawSurface::Unlock(const RECT*) {
    if (state_->locks == 0) return DDERR_NOTLOCKED;
    // A fault set for Unlock leaves the count alone, so the surface is still locked afterwards.
    if (state_->unlockFault != DD_OK) return state_->unlockFault;
    --state_->locks;
    return DD_OK;
}

// The common end of the Blt calls; they have checked the source rectangle and the lost state by
// now. dst fixes the scale and may reach outside the surface, while part, when given, narrows what
// is written. It first tries to leave a whole copy owed, and otherwise fills, resamples or copies
// just the visible pixels, then presents a primary.
HRESULT DirectDrawSurface::BltRects(RECT dst, DirectDrawSurface* src, RECT srcRect, bool key, bool fill,
                                    uint32_t fillRaw, const RECT* part) {
    SurfaceState& d = *state_;
    RECT clip = Whole(d);
    RECT only = part != nullptr ? *part : dst;
    bool none = false;  // nothing of dst lands
    // A windowed primary takes desktop coordinates and shows only the client area.
    if (d.clipper != nullptr) {
        HWND hwnd = nullptr;
        d.clipper->GetHWnd(&hwnd);
        RECT client{};
        if (hwnd != nullptr && ClientArea(hwnd, &client)) {
            // With the client area at (100, 50), a desktop rectangle (100, 50, 740, 530) becomes
            // (0, 0, 640, 480). The part moves by the same amount, or the two would no longer
            // match.
            dst = RECT{dst.left - client.left, dst.top - client.top, dst.right - client.left, dst.bottom - client.top};
            only = RECT{only.left - client.left, only.top - client.top, only.right - client.left,
                        only.bottom - client.top};
            RECT area{0, 0, client.right - client.left, client.bottom - client.top};
            none = !Intersect(clip, area, &clip);
        }
    }
    RECT visible{};
    // dst itself stays unclipped, because the source position of each pixel is worked out from its
    // full size and origin.
    none = none || !Intersect(dst, clip, &visible) || !Intersect(visible, only, &visible);
    if (!none && !fill && OwesWholeCopy(dst, visible, *src->state_, srcRect, key)) {
        // The copy is owed, and the screen takes the picture from the source's pixels. Neither
        // surface's pixels are written: what the screen was lent of the primary's own stays lent
        // until the present lends it the source's, which ends that lend without a copy.
        SurfaceState& s = *src->state_;
        d.Written();
        // Both links must stand before Present, which follows copyOf to find the pixels to show.
        d.copyOf = &s;
        s.owedTo = &d;
        Present(d, PrimaryWindow(d), &visible);
        return DD_OK;
    }
    // Even a small write needs this, since the pixels around it must already be the right ones.
    // Settling the source as well makes its memory current for the reads below.
    d.Settle();
    if (src != nullptr) src->state_->Settle();
    d.Written();
    // The stamp has moved by now, so a copy that lands nowhere still counts as a write.
    if (none) return DD_OK;
    int dw = dst.right - dst.left;
    int dh = dst.bottom - dst.top;
    const int bytes = BytesPerPixel(d.format);
    const int spanWidth = visible.right - visible.left;
    if (fill) {
        for (int y = visible.top; y < visible.bottom; ++y) {
            uint8_t* row = d.Row(y) + static_cast<size_t>(visible.left) * bytes;
            // Whole pixels can be filled at once in 32-bit and 16-bit formats; three-byte pixels
            // have no integer type of their own and go through Put.
            if (bytes == 4) {
                std::fill_n(reinterpret_cast<uint32_t*>(row), spanWidth, fillRaw);
            } else if (bytes == 2) {
                std::fill_n(reinterpret_cast<uint16_t*>(row), spanWidth, static_cast<uint16_t>(fillRaw));
            } else {
                for (int x = visible.left; x < visible.right; ++x) d.Put(x, y, fillRaw);
            }
        }
    } else {
        SurfaceState& s = *src->state_;
        int sw = srcRect.right - srcRect.left;
        int sh = srcRect.bottom - srcRect.top;
        // Reading from a copy keeps a Blt within one surface right when the rects overlap.
        const SurfaceState* from = &s;
        SurfaceState snapshot;
        if (src == this) {
            // Only what is read through from below is copied. The key goes along because the pixel
            // loop compares against the snapshot's.
            snapshot.width = s.width;
            snapshot.height = s.height;
            snapshot.pitch = s.pitch;
            snapshot.format = s.format;
            snapshot.pixels = s.pixels;
            snapshot.srcKey = s.srcKey;
            from = &snapshot;
        }
        const bool sameFormat = from->format == d.format;
        const bool straight = sw == dw && sh == dh;
        // Blending would mix key colours into their neighbours and needs four equal channels of
        // one byte, so keyed, converting and 16-bit or 24-bit copies stay with the nearest pixel.
        // The window is given relative to dst: with dst.left at -20 and visible.left at 0 it
        // starts at column 20.
        if (sameFormat && !key && !straight && bytes == 4 && gStretchFilters) {
            // Only the visible pixels are resampled, straight into the surface.
            ResampleStrip(ResampleBlock{from->pixels.data() + static_cast<size_t>(srcRect.top) * from->pitch +
                                            static_cast<size_t>(srcRect.left) * 4,
                                        from->pitch, sw, sh},
                          dw, dh,
                          ResampleWindow{d.Row(visible.top) + static_cast<size_t>(visible.left) * 4, d.pitch,
                                         visible.left - dst.left, visible.top - dst.top, visible.right - dst.left,
                                         visible.bottom - dst.top},
                          2);
            if ((d.caps & DDSCAPS_PRIMARYSURFACE) != 0) Present(d, PrimaryWindow(d), &visible);
            return DD_OK;
        }
        // The list stays empty for the other kinds of copy, and the loop uses that to choose its
        // path.
        std::vector<int32_t> xs;
        if (sameFormat && !key && !straight && bytes == 4) {
            xs = NearestColumns(srcRect.left, sw, dw, visible.left - dst.left, spanWidth);
        }
        // No source row is -1, so the first visible row is always stretched and never taken from a
        // row above it that this copy did not write.
        int lastSy = -1;
        for (int y = visible.top; y < visible.bottom; ++y) {
            // Rounds down to the nearest source row: two rows stretched to four are read as 0, 0,
            // 1, 1. The product is formed in 64 bits so that large rectangles do not overflow it.
            int sy = srcRect.top + static_cast<int>(int64_t{y - dst.top} * sh / dh);
            uint8_t* out = d.Row(y) + static_cast<size_t>(visible.left) * bytes;
            // Same size and format: each row is one block copy. The left offset skips source
            // columns whose targets were clipped away.
            if (sameFormat && !key && straight) {
                const uint8_t* in = from->pixels.data() + static_cast<size_t>(sy) * from->pitch +
                                    static_cast<size_t>(srcRect.left + (visible.left - dst.left)) * bytes;
                std::memcpy(out, in, static_cast<size_t>(spanWidth) * bytes);
                continue;
            }
            if (!xs.empty()) {
                // Rows that read the same source row repeat the one above.
                if (sy == lastSy) {
                    std::memcpy(out, d.Row(y - 1) + static_cast<size_t>(visible.left) * bytes,
                                static_cast<size_t>(spanWidth) * bytes);
                } else {
                    StretchRow32(
                        reinterpret_cast<uint32_t*>(out),
                        reinterpret_cast<const uint32_t*>(from->pixels.data() + static_cast<size_t>(sy) * from->pitch),
                        xs.data(), spanWidth);
                }
                lastSy = sy;
                continue;
            }
            for (int x = visible.left; x < visible.right; ++x) {
                int sx = srcRect.left + static_cast<int>(int64_t{x - dst.left} * sw / dw);
                uint32_t raw = from->Get(sx, sy);
                // The key is compared in the source's own format, before conversion could make two
                // different colours equal. A match leaves the target pixel as it was.
                if (key && raw == from->srcKey) continue;
                d.Put(x, y, sameFormat ? raw : ArgbToRaw(d.format, RawToArgb(from->format, raw)));
            }
        }
    }
    if ((d.caps & DDSCAPS_PRIMARYSURFACE) != 0) Present(d, PrimaryWindow(d), &visible);
    return DD_OK;
}

// Decides whether a copy may stay owed; a no just means that BltRects copies at once. Locks and
// DCs rule it out because pixels could then change unseen. A surface has at most one link, so owed
// copies never form chains, yet the same pair may repeat: a back surface blitted frame after frame
// to the primary needs no real copy.
bool DirectDrawSurface::OwesWholeCopy(const RECT& dst, const RECT& visible, const SurfaceState& s, const RECT& srcRect,
                                      bool key) const {
    // A primary taking the whole of a surface like it, as a back surface is shown, with no copy
    // owed either way but this one.
    const SurfaceState& d = *state_;
    return &s != &d && !key && d.format == s.format && BytesPerPixel(d.format) == 4 &&
           (d.caps & DDSCAPS_PRIMARYSURFACE) != 0 && dst == Whole(d) && visible == Whole(d) && srcRect == Whole(s) &&
           d.pitch == s.pitch && d.pixels.size() == s.pixels.size() && d.locks == 0 && s.locks == 0 &&
           d.dc == nullptr && s.dc == nullptr && d.owedTo == nullptr && (d.copyOf == nullptr || d.copyOf == &s) &&
           s.copyOf == nullptr && (s.owedTo == nullptr || s.owedTo == &d);
}

HRESULT DirectDrawSurface::Blt(const RECT* dst, DirectDrawSurface* src, const RECT* srcRect, uint32_t flags,
                               const DDBLTFX* fx) {
    SurfaceState& d = *state_;
    if (d.Lost()) return DDERR_SURFACELOST;
    if (d.dc != nullptr || (src != nullptr && src->state_->dc != nullptr)) return DDERR_SURFACEBUSY;
    RECT dr = dst != nullptr ? *dst : Whole(d);
    bool windowed = false;
    if (d.clipper != nullptr) {
        HWND hwnd = nullptr;
        d.clipper->GetHWnd(&hwnd);
        // A clipper without a window does not change the coordinates, so the rectangle must then
        // lie inside the surface.
        windowed = hwnd != nullptr;
    }
    // Desktop coordinates may lie anywhere; the client clip decides what lands.
    if (windowed ? (dr.left >= dr.right || dr.top >= dr.bottom) : !ValidRect(dr, d.width, d.height)) {
        return DDERR_INVALIDRECT;
    }
    if ((flags & DDBLT_COLORFILL) != 0) {
        if (fx == nullptr) return DDERR_INVALIDPARAMS;
        uint32_t bits = Info(d.format).bits;
        // Bits above the pixel size are cut off: 0x12345 on a 16-bit surface fills with 0x2345.
        // 32-bit formats are kept apart because shifting a 32-bit one by 32 is undefined.
        uint32_t raw = bits >= 32 ? fx->dwFillColor : fx->dwFillColor & ((1u << bits) - 1);
        return BltRects(dr, nullptr, RECT{}, false, true, raw);
    }
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    SurfaceState& s = *src->state_;
    if (s.Lost()) return DDERR_SURFACELOST;
    RECT sr = srcRect != nullptr ? *srcRect : Whole(s);
    if (!ValidRect(sr, s.width, s.height)) return DDERR_INVALIDRECT;
    bool key = (flags & DDBLT_KEYSRC) != 0;
    // A keyed copy needs a key set on the source; there is no default colour to fall back on.
    if (key && !s.hasSrcKey) return DDERR_NOCOLORKEY;
    return BltRects(dr, src, sr, key, false, 0);
}

// Scales as if all of dst were drawn but writes only the pixels inside part, so a changed area can
// be redrawn to match its surroundings. part needs no check here, because BltRects intersects it
// with what is visible.
HRESULT DirectDrawSurface::BltPart(const RECT& dst, DirectDrawSurface* src, const RECT& srcRect, const RECT& part) {
    SurfaceState& d = *state_;
    if (d.Lost() || src == nullptr || src->state_->Lost()) return DDERR_SURFACELOST;
    if (d.dc != nullptr || src->state_->dc != nullptr) return DDERR_SURFACEBUSY;
    if (dst.left >= dst.right || dst.top >= dst.bottom ||
        !ValidRect(srcRect, src->state_->width, src->state_->height)) {
        return DDERR_INVALIDRECT;
    }
    return BltRects(dst, src, srcRect, false, false, 0, &part);
}

// fetch_add returns the old value, hence the added one: the first stamp handed out is 1.
void SurfaceState::Written() { writes = gWriteStamps.fetch_add(1) + 1; }

// Loss is noticed when someone asks, by comparing the shared counter with the value last seen.
// Several give-backs between two calls count as one loss. The flag then stays until Restore clears
// it. A surface with no counter, such as one in system memory, is not lost this way.
bool SurfaceState::Lost() {
    if (givenBack != nullptr) {
        const uint32_t now = givenBack->load();
        if (now != givenBackSeen) {
            givenBackSeen = now;
            // The memory went with the screen: what it held is gone, whoever shares it.
            Settle();
            std::fill(pixels.begin(), pixels.end(), uint8_t{0});
            Written();
            lost = true;
        }
    }
    return lost;
}

uint64_t DirectDrawSurface::WriteStamp() const { return state_->writes; }

HRESULT DirectDrawSurface::BltFast(uint32_t x, uint32_t y, DirectDrawSurface* src, const RECT* srcRect,
                                   uint32_t flags) {
    SurfaceState& d = *state_;
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    if (d.Lost() || src->state_->Lost()) return DDERR_SURFACELOST;
    if (d.dc != nullptr || src->state_->dc != nullptr) return DDERR_SURFACEBUSY;
    SurfaceState& s = *src->state_;
    RECT sr = srcRect != nullptr ? *srcRect : Whole(s);
    if (!ValidRect(sr, s.width, s.height)) return DDERR_INVALIDRECT;
    // The sums are 64-bit so that a huge offset cannot wrap: x = 0xFFFFFFFF with a width of 1
    // gives 4294967296 and is refused, where 32 bits would give 0.
    int64_t right = int64_t{x} + (sr.right - sr.left);
    int64_t bottom = int64_t{y} + (sr.bottom - sr.top);
    if (right > d.width || bottom > d.height) return DDERR_INVALIDRECT;
    bool key = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    if (key && !s.hasSrcKey) return DDERR_NOCOLORKEY;
    RECT dr{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(right),
            static_cast<int32_t>(bottom)};
    // BltFast ignores clippers.
    DirectDrawClipper* clipper = d.clipper;
    // With the clipper off, BltRects takes the rectangle as surface pixels instead of desktop
    // ones. The reference stays counted throughout, so the pointer must go back before returning.
    d.clipper = nullptr;
    HRESULT hr = BltRects(dr, src, sr, key, false, 0);
    d.clipper = clipper;
    return hr;
}

// Shows the back surface by copying its pixels to the front. The two do not trade memory, so the
// back surface keeps its picture after the flip. Size and format must agree, because the pixel
// block is taken over as it is.
HRESULT DirectDrawSurface::Flip(DirectDrawSurface* override, uint32_t) {
    SurfaceState& front = *state_;
    DirectDrawSurface* back = override != nullptr ? override : front.back;
    if (back == nullptr || (front.caps & DDSCAPS_FLIP) == 0) return DDERR_NOTFLIPPABLE;
    if (front.Lost() || back->state_->Lost()) return DDERR_SURFACELOST;
    SurfaceState& b = *back->state_;
    if (b.width != front.width || b.height != front.height || b.format != front.format) {
        return DDERR_INVALIDPARAMS;
    }
    // Both are settled first: the front may hold an owed copy that would later overwrite the
    // flipped picture, and the back must hold its real pixels.
    front.Settle();
    b.Settle();
    front.pixels = b.pixels;
    front.Written();
    if ((front.caps & DDSCAPS_PRIMARYSURFACE) != 0) Present(front, PrimaryWindow(front));
    return DD_OK;
}

HRESULT DirectDrawSurface::GetAttachedSurface(const DDSCAPS2* caps, DirectDrawSurface** out) {
    if (caps == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (state_->back == nullptr || (caps->dwCaps & DDSCAPS_BACKBUFFER) == 0) {
        return DDERR_INVALIDPARAMS;
    }
    // The caller gets a reference of its own and has to release it; the front surface keeps the
    // one it holds.
    state_->back->AddRef();
    *out = state_->back;
    return DD_OK;
}

HRESULT DirectDrawSurface::SetColorKey(uint32_t flags, const DDCOLORKEY* key) {
    if ((flags & DDCKEY_SRCBLT) == 0) return DDERR_UNSUPPORTED;
    // A null key removes the key. Only the low value is kept, so a key is one colour and not a
    // range, and GetColorKey reports it as both ends.
    state_->hasSrcKey = key != nullptr;
    state_->srcKey = key != nullptr ? key->dwColorSpaceLowValue : 0;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetColorKey(uint32_t flags, DDCOLORKEY* key) const {
    if (key == nullptr) return DDERR_INVALIDPARAMS;
    if ((flags & DDCKEY_SRCBLT) == 0 || !state_->hasSrcKey) return DDERR_NOCOLORKEY;
    key->dwColorSpaceLowValue = key->dwColorSpaceHighValue = state_->srcKey;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) const {
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    const SurfaceState& s = *state_;
    *desc = DDSURFACEDESC2{};
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<uint32_t>(s.width);
    desc->dwHeight = static_cast<uint32_t>(s.height);
    desc->lPitch = s.pitch;
    desc->ddpfPixelFormat = PixelFormatOf(s.format);
    desc->ddsCaps.dwCaps = s.caps;
    // The key is flagged only when one is set, so a reader can tell a key of 0 from no key.
    if (s.hasSrcKey) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt.dwColorSpaceLowValue = desc->ddckCKSrcBlt.dwColorSpaceHighValue = s.srcKey;
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPixelFormat(DDPIXELFORMAT* pf) const {
    if (pf == nullptr) return DDERR_INVALIDPARAMS;
    *pf = PixelFormatOf(state_->format);
    return DD_OK;
}

HRESULT DirectDrawSurface::SetClipper(DirectDrawClipper* clipper) {
    // Counting the new clipper first keeps it alive when the same one is set again.
    if (clipper != nullptr) clipper->AddRef();
    if (state_->clipper != nullptr) state_->clipper->Release();
    state_->clipper = clipper;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetClipper(DirectDrawClipper** clipper) const {
    if (clipper == nullptr) return DDERR_INVALIDPARAMS;
    *clipper = state_->clipper;
    // Having no clipper is reported as an error, not as success with null. A clipper that is
    // returned carries a reference for the caller.
    if (*clipper == nullptr) return DDERR_INVALIDPARAMS;
    (*clipper)->AddRef();
    return DD_OK;
}

HRESULT DirectDrawSurface::GetDC(HDC* hdc) {
    if (hdc == nullptr) return DDERR_INVALIDPARAMS;
    *hdc = nullptr;
    SurfaceState& s = *state_;
    if (s.Lost()) return DDERR_SURFACELOST;
    if (s.getDcFault != DD_OK) return s.getDcFault;
    if (s.dc != nullptr || s.locks > 0) return DDERR_SURFACEBUSY;
    // Owed copies are settled before the DC exists, since drawing through it goes to the surface's
    // memory without passing these methods. The stamp moves now for the same reason.
    s.Settle();
    s.dc = CreateSurfaceDC(&s);
    s.Written();
    AddRef();  // the DC draws on this surface until it comes back
    *hdc = s.dc;
    return DD_OK;
}

HRESULT DirectDrawSurface::ReleaseDC(HDC hdc) {
    SurfaceState& s = *state_;
    if (hdc == nullptr || hdc != s.dc) return DDERR_INVALIDPARAMS;
    DeleteSurfaceDC(hdc);
    // Cleared before Present, which does not lend the pixels while a DC is out.
    s.dc = nullptr;
    if ((s.caps & DDSCAPS_PRIMARYSURFACE) != 0) Present(s, PrimaryWindow(s));
    // Gives up the reference GetDC took. It comes last, because it may destroy this surface.
    Release();
    return DD_OK;
}

HRESULT DirectDrawSurface::IsLost() const { return state_->Lost() ? DDERR_SURFACELOST : DD_OK; }

HRESULT DirectDrawSurface::Restore() {
    // Asking through Lost also catches a give-back that nobody had noticed yet. A restored surface
    // is usable again but holds zeros, so its picture has to be drawn anew; the new stamp marks
    // the change.
    if (!state_->Lost()) return DD_OK;
    if (state_->restoreFails) return DDERR_WRONGMODE;
    state_->lost = false;
    state_->Written();
    return DD_OK;
}

// ---- DirectDraw ----

DirectDraw::DirectDraw() = default;

void DirectDraw::TakesGiveBacks(SurfaceState& state) const {
    state.givenBack = givenBack_;
    // Starting from the present count keeps give-backs from before the surface existed from making
    // it lost.
    state.givenBackSeen = givenBack_->load();
}

uint32_t DirectDraw::AddRef() { return ++refs_; }

uint32_t DirectDraw::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hwnd, uint32_t flags) {
    record_.cooperativeWindow = hwnd;
    record_.cooperativeFlags = flags;
    ++record_.setCooperativeLevelCalls;
    // The window recorded above is what CreateSurface gives a new primary. The counter goes along
    // because the surfaces made here watch it to learn that they are lost.
    ExclusiveScreen::CooperativeLevel(this, hwnd, (flags & DDSCL_EXCLUSIVE) != 0, givenBack_);
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t refresh, uint32_t) {
    // Only depths that FormatForDepth maps to a format of their own are taken. A refused mode
    // leaves the record and the screen as they were.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || (bpp != 16 && bpp != 24 && bpp != 32)) {
        return DDERR_INVALIDMODE;
    }
    record_.width = static_cast<int>(width);
    record_.height = static_cast<int>(height);
    record_.bitsPerPixel = static_cast<int>(bpp);
    record_.refreshRate = static_cast<int>(refresh);
    ++record_.setDisplayModeCalls;
    ExclusiveScreen::ModeSet(this, true);
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    ++record_.restoreDisplayModeCalls;
    // Zero is how CurrentMode knows that no set mode is in force, so this must be cleared even
    // though it is also a count.
    record_.setDisplayModeCalls = 0;
    ExclusiveScreen::ModeSet(this, false);
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* desc) const {
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    DisplayMode mode = CurrentMode(record_);
    *desc = DDSURFACEDESC2{};
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_REFRESHRATE | DDSD_PITCH;
    desc->dwWidth = static_cast<uint32_t>(mode.width);
    desc->dwHeight = static_cast<uint32_t>(mode.height);
    desc->dwRefreshRate = static_cast<uint32_t>(mode.refresh);
    desc->ddpfPixelFormat = PixelFormatOf(FormatForDepth(mode.bpp));
    desc->lPitch = mode.width * BytesPerPixel(FormatForDepth(mode.bpp));
    return DD_OK;
}

// A primary takes size and depth from the current mode, whatever the description says, and may
// bring a back surface. Other surfaces need a width and a height, and default to X8R8G8B8 when no
// pixel format is given. out stays null on failure.
HRESULT DirectDraw::CreateSurface(const DDSURFACEDESC2* desc, DirectDrawSurface** out, void*) {
    if (desc == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    uint32_t caps = desc->ddsCaps.dwCaps;
    if ((caps & gCreateSurfaceFault) != 0) return DDERR_OUTOFMEMORY;
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        DisplayMode mode = CurrentMode(record_);
        SurfaceFormat format = FormatForDepth(mode.bpp);
        auto state = MakeState(mode.width, mode.height, format, caps | DDSCAPS_FRONTBUFFER);
        if (state == nullptr) return DDERR_OUTOFMEMORY;
        state->window = record_.cooperativeWindow;
        TakesGiveBacks(*state);
        int backs = (desc->dwFlags & DDSD_BACKBUFFERCOUNT) != 0 ? desc->dwBackBufferCount : 0;
        if (backs > 0 && (caps & DDSCAPS_FLIP) == 0) return DDERR_INVALIDPARAMS;
        if (backs > 0) {
            // One back surface is made, even when the count asks for more. It has the primary's
            // size and format, as Flip requires.
            auto backState = MakeState(mode.width, mode.height, format,
                                       (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER);
            if (backState == nullptr) return DDERR_OUTOFMEMORY;
            TakesGiveBacks(*backState);
            // The front surface owns this reference and releases it in its destructor.
            state->back = new DirectDrawSurface(std::move(backState));
        }
        *out = new DirectDrawSurface(std::move(state));
        return DD_OK;
    }
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) {
        return DDERR_INVALIDPARAMS;
    }
    SurfaceFormat format = SurfaceFormat::X8R8G8B8;
    if ((caps & DDSCAPS_ZBUFFER) != 0) {
        // Depth memory: only its size matters, there is no rasteriser to test against it.
        format = FormatForDepth(static_cast<int>(desc->ddpfPixelFormat.dwRGBBitCount));
    } else if ((desc->dwFlags & DDSD_PIXELFORMAT) != 0 &&
               !SurfaceFormatFromPixelFormat(desc->ddpfPixelFormat, &format)) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    // The upper limit keeps the conversion to int from turning negative.
    if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > 0x7FFFFFFF || desc->dwHeight > 0x7FFFFFFF) {
        return DDERR_INVALIDPARAMS;
    }
    auto state = MakeState(static_cast<int>(desc->dwWidth), static_cast<int>(desc->dwHeight), format, caps);
    if (state == nullptr) return DDERR_OUTOFMEMORY;
    if ((desc->dwFlags & DDSD_CKSRCBLT) != 0) {
        state->hasSrcKey = true;
        state->srcKey = desc->ddckCKSrcBlt.dwColorSpaceLowValue;
    }
    // Surfaces in system memory and depth surfaces get no counter, so they keep their contents
    // when the screen is given back.
    if ((caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_ZBUFFER)) == 0) TakesGiveBacks(*state);
    *out = new DirectDrawSurface(std::move(state));
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(uint32_t, DirectDrawClipper** out, void*) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = new DirectDrawClipper();
    return DD_OK;
}

HRESULT DirectDraw::FlipToGDISurface() {
    ++record_.flipToGdiCalls;
    return DD_OK;
}

HRESULT DirectDraw::WaitForVerticalBlank(uint32_t, void*) {
    ++record_.waitForVerticalBlankCalls;
    // The wait itself is left to the backend; the count above it only records that it was asked
    // for.
    GetBackend().WaitForVerticalBlank();
    return DD_OK;
}

HRESULT DirectDraw::GetVerticalBlankStatus(int32_t* inBlank) const {
    if (inBlank == nullptr) return DDERR_INVALIDPARAMS;
    *inBlank = 0;
    return DD_OK;
}

HRESULT DirectDrawCreateEx(const GUID*, DirectDraw** out, void*) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = new DirectDraw();
    return DD_OK;
}

}  // namespace platform

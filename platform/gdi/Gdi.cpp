/*
 * Implements device contexts, bitmaps, brushes and font selection in software. A handle is a plain
 * pointer, looked up in a locked registry before it is followed, so calls on dead handles fail
 * instead of touching freed memory. Drawing calls go through DrawOn, which turns the DC's target
 * into a Canvas (origin, signed pitch, size, layout) and passes it to the caller's drawing code.
 * That code clips to the canvas and stores pixels with Write, or with the row copies in Copy,
 * using 0xAARRGGBB as the common colour form between layouts. Selection links DCs and objects both
 * ways, and DeleteObject relies on those links to refuse anything still in use.
 */
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/core/SharedPixels.h"
#include "platform/ddraw/PixelRows.h"
#include "platform/files/GlobalMemory.h"
#include "platform/ddraw/SurfaceState.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Screen.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/Monitor.h"

namespace platform {

// A DIB section.
struct GdiObject {
    // One type stands behind bitmap, font and brush handles alike. Fonts are told by a non-null
    // font and brushes by the brush flag; for both, the size fields stay 0 and bits stays null.
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bpp = 0;
    // Bytes from one stored row to the next, positive whichever way the rows run; CanvasOfBitmap
    // gives it a sign.
    int pitch = 0;
    // Zeroed; large sections are mapped blocks, fresh ones costing memory only where written.
    std::unique_ptr<uint8_t, decltype(&std::free)> bits{nullptr, &std::free};
    // Used by 8-bit sections only. Entries that were not supplied stay 0, which is black.
    uint32_t colors[256] = {};  // 0x00RRGGBB
    // A bitmap sits in at most one DC at a time. While this is set, DeleteObject refuses the
    // bitmap and SelectObject refuses it for other DCs.
    HDC selectedIn = nullptr;
    HDC owner = nullptr;  // the memory DC whose stock bitmap this is; it ends with the DC
    std::unique_ptr<FontObject> font;  // set for a font handle
    // Changed under the registry mutex; DeleteObject refuses the font until it is back to 0.
    int fontUsers = 0;                 // DCs that have the font selected
    bool brush = false;
    uint32_t brushColor = 0;  // 0x00RRGGBB
};

// The kind decides which DeviceContext fields mean something and which call ends the DC: DeleteDC
// for Memory, ReleaseDC for Window, DeleteSurfaceDC for Surface.
enum class DcKind { Memory, Surface, Window, Display };

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    GdiObject* bitmap = nullptr;  // memory DCs: the one selected
    GdiObject* stock = nullptr;   // memory DCs: their own 1 x 1 bitmap, selected at first
    // Not owned: the surface must outlive the DC.
    SurfaceState* surface = nullptr;
    HWND hwnd = nullptr;
    std::string device;  // display DCs: the display device's name; empty for the primary
    // Holds only fonts other than the stock one, since selecting the stock font stores null here.
    // The pointer is counted in the font's fontUsers.
    GdiObject* font = nullptr;  // null: the default font
    TextState text;
};

namespace {

// Handles are checked against these before use, so a stale or foreign one is refused.
struct Registry {
    // Guards both sets and the font counts. It is not recursive and the helpers below take it
    // themselves, so calling one of them with it held would deadlock.
    std::mutex mutex;
    std::set<HDC> dcs;
    std::set<HGDIOBJ> objects;
};

// A function-local static is built on first use, and the language makes that first use safe
// between threads.
Registry& Objects() {
    static Registry registry;
    return registry;
}

// The font a DC starts with: never deleted.
GdiObject* StockFont() {
    static GdiObject* stock = [] {
        auto font = std::make_unique<FontObject>();
        font->logFont.lfHeight = -16;
        font->logFont.lfWeight = FW_NORMAL;
        GdiObject* object = RegisterFont(std::move(font));
        object->fontUsers = 1;  // so DeleteObject refuses it
        return object;
    }();
    return stock;
}

// A DC that ends gives up its font.
void DropFont(HDC hdc) {
    // The count is what keeps DeleteObject away from a selected font; a DC that ended without this
    // step would leave its font undeletable.
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (hdc->font != nullptr) --hdc->font->fontUsers;
    hdc->font = nullptr;
}

HDC Register(DeviceContext* dc) {
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.dcs.insert(dc);
    return dc;
}

// Compares the address only and does not follow it, so it can be asked about a handle whose DC is
// gone. It has to come before the first read of hdc's fields.
bool Live(HDC hdc) {
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    return hdc != nullptr && r.dcs.count(hdc) != 0;
}

// True only for the call that removed the handle, so a second attempt to end the same DC is
// noticed.
bool Unregister(HDC hdc) {
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.dcs.erase(hdc) != 0;
}

bool LiveObject(HGDIOBJ object) {
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    return object != nullptr && r.objects.count(object) != 0;
}

// How a canvas keeps its pixels.
enum class Layout { Index8, X555, R565, A1555, A4444, Rgb24, Word32 };

// Pixels a DC draws on or reads from: rows top-down (a bottom-up DIB has a negative pitch).
struct Canvas {
    uint8_t* origin = nullptr;  // row 0
    // Bytes from a row to the one below it in the picture; negative when memory holds the bottom
    // row first.
    ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;
    Layout layout = Layout::Word32;
    // Needed by Index8 alone. Only bitmap canvases set it, and only they can be Index8.
    const uint32_t* palette = nullptr;

    uint8_t* At(int x, int y) const {
        // Indexed by the value of Layout, so the two must stay in the same order. At does no range
        // check: callers clip x and y first.
        static constexpr int kBytes[] = {1, 2, 2, 2, 2, 3, 4};
        return origin + y * pitch + static_cast<ptrdiff_t>(x) * kBytes[static_cast<int>(layout)];
    }
};

SurfaceFormat FormatOf(Layout layout) {
    switch (layout) {
    case Layout::X555: return SurfaceFormat::X1R5G5B5;
    case Layout::R565: return SurfaceFormat::R5G6B5;
    case Layout::A1555: return SurfaceFormat::A1R5G5B5;
    case Layout::A4444: return SurfaceFormat::A4R4G4B4;
    case Layout::Rgb24: return SurfaceFormat::R8G8B8;
    default: return SurfaceFormat::A8R8G8B8;
    }
}

// 0xAARRGGBB; layouts without alpha read alpha 0, as GDI leaves it.
uint32_t Read(const Canvas& c, int x, int y) {
    const uint8_t* p = c.At(x, y);
    switch (c.layout) {
    case Layout::Index8: return c.palette[*p] & 0x00FFFFFFu;
    // The word is passed on whole, top byte included. memcpy avoids assuming that the address is
    // aligned for a uint32_t.
    case Layout::Word32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case Layout::Rgb24: return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    case Layout::A1555:
    case Layout::A4444: return RawToArgb(FormatOf(c.layout), uint32_t{p[0]} | uint32_t{p[1]} << 8);
    default: return RawToArgb(FormatOf(c.layout), uint32_t{p[0]} | uint32_t{p[1]} << 8) & 0x00FFFFFFu;
    }
}

// Picks the palette entry with the smallest squared RGB distance, ignoring alpha. Between black
// and white, 0x808080 goes to white: 3 * 127 * 127 = 48387 against 3 * 128 * 128 = 49152. The
// strict comparison gives a tie to the lowest index, and an exact match ends the search early.
int NearestIndex(const uint32_t* palette, uint32_t argb) {
    int best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 256; ++i) {
        const int dr = static_cast<int>((palette[i] >> 16) & 0xFF) - static_cast<int>((argb >> 16) & 0xFF);
        const int dg = static_cast<int>((palette[i] >> 8) & 0xFF) - static_cast<int>((argb >> 8) & 0xFF);
        const int db = static_cast<int>(palette[i] & 0xFF) - static_cast<int>(argb & 0xFF);
        const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

void Write(const Canvas& c, int x, int y, uint32_t argb) {
    uint8_t* p = c.At(x, y);
    switch (c.layout) {
    // This searches the palette for each pixel written, which makes 8-bit targets the slowest to
    // draw on.
    case Layout::Index8: *p = static_cast<uint8_t>(NearestIndex(c.palette, argb)); break;
    case Layout::Word32: std::memcpy(p, &argb, 4); break;
    case Layout::Rgb24:
        // Blue comes first in memory, mirroring the order in which Read puts the bytes back
        // together.
        p[0] = static_cast<uint8_t>(argb);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb >> 16);
        break;
    default: {
        const uint32_t raw = ArgbToRaw(FormatOf(c.layout), argb);
        p[0] = static_cast<uint8_t>(raw);
        p[1] = static_cast<uint8_t>(raw >> 8);
        break;
    }
    }
}

bool CanvasOfBitmap(GdiObject* b, Canvas* out) {
    if (b == nullptr || b->bits == nullptr) return false;
    out->pitch = b->topDown ? b->pitch : -b->pitch;
    // A bottom-up section starts at its last stored row and walks backwards. With height 3 and
    // pitch 8 the origin is bits + 16 and the pitch -8, so picture row 2 lands on bits + 0.
    out->origin = b->bits.get() + (b->topDown ? 0 : static_cast<ptrdiff_t>(b->height - 1) * b->pitch);
    out->width = b->width;
    out->height = b->height;
    out->palette = b->colors;
    switch (b->bpp) {
    case 8: out->layout = Layout::Index8; break;
    case 16: out->layout = Layout::X555; break;
    case 24: out->layout = Layout::Rgb24; break;
    default: out->layout = Layout::Word32; break;
    }
    return true;
}

// The canvas points straight into the surface's memory, so it is good only as long as that memory
// stays where it is.
Canvas CanvasOfSurface(SurfaceState& s) {
    Canvas c;
    c.origin = s.pixels.data();
    c.pitch = s.pitch;
    c.width = s.width;
    c.height = s.height;
    switch (s.format) {
    case SurfaceFormat::R5G6B5: c.layout = Layout::R565; break;
    case SurfaceFormat::X1R5G5B5: c.layout = Layout::X555; break;
    case SurfaceFormat::A1R5G5B5: c.layout = Layout::A1555; break;
    case SurfaceFormat::A4R4G4B4: c.layout = Layout::A4444; break;
    case SurfaceFormat::R8G8B8: c.layout = Layout::Rgb24; break;
    default: c.layout = Layout::Word32; break;
    }
    return c;
}

Canvas CanvasOfFrame(uint32_t* pixels, int width, int height) {
    Canvas c;
    c.origin = reinterpret_cast<uint8_t*>(pixels);
    // Frames are packed 32-bit rows with no padding, so the pitch follows from the width.
    c.pitch = static_cast<ptrdiff_t>(width) * 4;
    c.width = width;
    c.height = height;
    return c;
}

// The nearest-pixel copy of (sx, sy, sw, sh) of src onto (x, y, w, h) of dst: only pixels inside
// dst are written and only pixels inside src read; the rest of the rect is left as it was.
void Copy(const Canvas& dst, int x, int y, int w, int h, const Canvas& src, int sx, int sy, int sw, int sh) {
    // The far edges are summed in 64 bits because x + w may not fit in an int; the minimum with
    // the canvas size brings them back into range.
    const int left = std::max(0, x), right = static_cast<int>(std::min<int64_t>(dst.width, int64_t{x} + w));
    const int top = std::max(0, y), bottom = static_cast<int>(std::min<int64_t>(dst.height, int64_t{y} + h));
    if (left >= right || top >= bottom) return;
    // One source column for each visible target column. The left - x offset keeps the mapping tied
    // to the unclipped rect, so clipping cuts the picture without shifting or rescaling it.
    std::vector<int32_t> xs = NearestColumns(sx, sw, w, left - x, right - left);
    // The columns that read inside the source form one run, the mapping being monotonic.
    int first = 0, last = right - left;
    while (first < last && (xs[first] < 0 || xs[first] >= src.width)) ++first;
    while (last > first && (xs[last - 1] < 0 || xs[last - 1] >= src.width)) --last;
    if (first >= last) return;
    const bool words = dst.layout == Layout::Word32 && src.layout == Layout::Word32;
    // With equal widths the source columns are consecutive, so a single memcpy from xs[first]
    // covers the whole run.
    const bool straight = sw == w && words;
    for (int row = top; row < bottom; ++row) {
        // Measured from the unclipped y for the same reason as the columns. With sy 0, sh 2 and h
        // 4, target rows 0 and 1 read source row 0, and rows 2 and 3 read row 1. The 64-bit
        // product cannot overflow.
        const int64_t from = sy + (int64_t{row} - y) * sh / h;
        if (from < 0 || from >= src.height) continue;
        if (straight) {
            std::memcpy(dst.At(left + first, row), src.At(xs[first], static_cast<int>(from)),
                        static_cast<size_t>(last - first) * 4);
        } else if (words) {
            StretchRow32(reinterpret_cast<uint32_t*>(dst.At(left + first, row)),
                         reinterpret_cast<const uint32_t*>(src.At(0, static_cast<int>(from))), xs.data() + first,
                         last - first);
        } else {
            for (int i = first; i < last; ++i) {
                Write(dst, left + i, row, Read(src, xs[i], static_cast<int>(from)));
            }
        }
    }
}

// A stable copy of a canvas's pixels, for a Blt whose source is its own target or a window.
struct Snapshot {
    std::vector<uint8_t> bytes;
    Canvas canvas;
};

void TakeSnapshot(const Canvas& c, Snapshot* out) {
    // The copy is always top-down: reading from origin in steps of the signed pitch visits rows in
    // picture order, so a bottom-up source comes out with a positive pitch.
    const size_t rowBytes = static_cast<size_t>(std::abs(c.pitch));
    out->bytes.resize(rowBytes * c.height);
    for (int y = 0; y < c.height; ++y) std::memcpy(out->bytes.data() + y * rowBytes, c.origin + y * c.pitch, rowBytes);
    out->canvas = c;
    out->canvas.origin = out->bytes.data();
    out->canvas.pitch = static_cast<ptrdiff_t>(rowBytes);
}

// The canvas a non-window DC draws on; false for display DCs and dead handles.
bool CanvasOfDC(HDC hdc, Canvas* out) {
    // Follows hdc at once, so the caller must have checked it with Live.
    switch (hdc->kind) {
    case DcKind::Memory: return CanvasOfBitmap(hdc->bitmap, out);
    case DcKind::Surface: *out = CanvasOfSurface(*hdc->surface); return true;
    default: return false;
    }
}

// Runs draw on the DC's target canvas: its memory, or the window's frame on the screen. touched,
// when given, holds every pixel draw may change.
template <typename Draw>
bool DrawOn(HDC hdc, Draw draw, const RECT* touched = nullptr) {
    // A window's pixels are reachable only inside the DrawOnScreen callback, which is why drawing
    // is passed in as a function instead of a canvas being handed out. A display DC has no canvas,
    // so draw does not run and the result is false.
    if (hdc->kind == DcKind::Window) {
        return DrawOnScreen(
            hdc->hwnd, [&](uint32_t* pixels, int width, int height) { draw(CanvasOfFrame(pixels, width, height)); },
            touched);
    }
    Canvas c;
    if (!CanvasOfDC(hdc, &c)) return false;
    draw(c);
    return true;
}

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    }
    // The loop stops when either text ends, so the two are equal only if both ended together; a
    // mere prefix does not match.
    return *a == *b;
}

// The display's settings in force, so a recorded mode change shows in its caps.
bool CurrentSettings(const std::string& device, DEVMODEA* out) {
    return EnumDisplaySettingsExA(device.empty() ? nullptr : device.c_str(), ENUM_CURRENT_SETTINGS, out, 0);
}

// The scan lines, width and pixel reader of a DIB handed to SetDIBitsToDevice.
struct DibSource {
    const BITMAPINFOHEADER* header = nullptr;
    const uint8_t* bits = nullptr;
    uint32_t colors[256] = {};
    int64_t pitch = 0;

    uint32_t Pixel(const uint8_t* row, int64_t x) const {
        switch (header->biBitCount) {
        // The leftmost pixel is in the highest bit: x = 10 reads byte 1 shifted right by 5.
        case 1: return colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
        // The even pixel of a pair is in the high half of the byte: x = 3 reads the low half of
        // byte 1.
        case 4: return colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        case 8: return colors[row[x]];
        case 16: {
            const uint32_t v = row[x * 2] | uint32_t{row[x * 2 + 1]} << 8;
            return RawToArgb(SurfaceFormat::X1R5G5B5, v) & 0x00FFFFFFu;
        }
        case 24: return uint32_t{row[x * 3]} | uint32_t{row[x * 3 + 1]} << 8 | uint32_t{row[x * 3 + 2]} << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, row + x * 4, 4);
            return v;
        }
        }
    }
};

uint32_t ColorWord(const RGBQUAD& q) { return uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue; }

}  // namespace

// ---- DCs ----

HDC CreateCompatibleDC(HDC) {
    auto* dc = new DeviceContext();
    auto* stock = new GdiObject();
    stock->width = stock->height = 1;
    stock->topDown = true;
    stock->bpp = 32;
    stock->pitch = 4;
    // calloc matches the std::free deleter that bits starts with.
    stock->bits.reset(static_cast<uint8_t*>(std::calloc(1, 4)));
    // Being owned keeps this bitmap out of other DCs and away from DeleteObject; the DC deletes it
    // in DeleteDC.
    stock->selectedIn = stock->owner = dc;
    dc->stock = dc->bitmap = stock;
    {
        Registry& r = Objects();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Registered like any bitmap, so a caller can select it again with the handle SelectObject
        // returned.
        r.objects.insert(stock);
    }
    return Register(dc);
}

HDC CreateDCA(const char* driver, const char* device, const char*, const void*) {
    std::string name;
    // A non-empty device name wins over the driver. If only "DISPLAY" is given, in any case, name
    // stays empty, which stands for the primary display.
    if (device != nullptr && *device != '\0') {
        name = device;
    } else if (driver == nullptr || *driver == '\0') {
        return nullptr;
    } else if (!SameText(driver, "DISPLAY")) {
        name = driver;  // a display's device name given as the driver
    }
    DEVMODEA mode;
    // Doubles as the check of the name: a display whose settings cannot be read gets no DC.
    if (!CurrentSettings(name, &mode)) return nullptr;
    auto* dc = new DeviceContext();
    dc->kind = DcKind::Display;
    dc->device = name;
    return Register(dc);
}

bool DeleteDC(HDC hdc) {
    // Surface and window DCs are refused here because DeleteSurfaceDC and ReleaseDC end them.
    if (!Live(hdc) || hdc->kind == DcKind::Surface || hdc->kind == DcKind::Window) return false;
    Unregister(hdc);
    DropFont(hdc);
    // Must come before the stock bitmap is deleted, since that is often the one selected. A
    // caller's own bitmap survives the DC and can then be deleted or selected elsewhere.
    if (hdc->bitmap != nullptr) hdc->bitmap->selectedIn = nullptr;
    if (hdc->stock != nullptr) {
        Registry& r = Objects();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.objects.erase(hdc->stock);
        delete hdc->stock;
    }
    delete hdc;
    return true;
}

HDC GetDC(HWND hwnd) {
    if (hwnd != nullptr && !IsWindow(hwnd)) return nullptr;
    auto* dc = new DeviceContext();
    dc->kind = hwnd != nullptr ? DcKind::Window : DcKind::Display;
    dc->hwnd = hwnd;
    // ReleaseDC makes the matching ReleaseScreen call with the same hwnd.
    HoldScreen(hwnd);
    return Register(dc);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    // The window has to be the one the DC was made for; a mismatch returns 0 and leaves the DC
    // alive.
    if (!Live(hdc) || (hdc->kind != DcKind::Window && hdc->kind != DcKind::Display) || hdc->hwnd != hwnd) return 0;
    Unregister(hdc);
    DropFont(hdc);
    delete hdc;
    ReleaseScreen(hwnd);
    return 1;
}

HDC CreateSurfaceDC(SurfaceState* surface) {
    auto* dc = new DeviceContext();
    dc->kind = DcKind::Surface;
    dc->surface = surface;
    return Register(dc);
}

SurfaceState* SurfaceOfDC(HDC hdc) { return Live(hdc) && hdc->kind == DcKind::Surface ? hdc->surface : nullptr; }

void DeleteSurfaceDC(HDC hdc) {
    // A handle that is already gone stops here, before anything is freed twice.
    if (!Unregister(hdc)) return;
    DropFont(hdc);
    delete hdc;
}

// ---- Bitmaps ----

namespace {

// Gives GlobalFree the signature the bits deleter needs. Being noexcept, it converts to that
// pointer type whether or not the library declares std::free noexcept.
void FreePixelBlock(void* block) noexcept { GlobalFree(block); }

HBITMAP MakeDibSection(const BITMAPINFO* info, uint32_t usage, void** bits, bool shared) {
    // Cleared first, so the caller sees null after any failure below.
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    if ((bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || h.biCompression != BI_RGB) return nullptr;
    // Negated in 64 bits, because the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
    if (width <= 0 || height <= 0) return nullptr;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get a pitch
    // of 16.
    const int64_t pitch = (width * (bpp / 8) + 3) & ~int64_t{3};
    // The pitch is tested alone first, so the product is formed only from a bounded pitch and
    // cannot wrap past the limit.
    if (pitch > kMaxSurfaceBytes || pitch * height > kMaxSurfaceBytes) return nullptr;
    auto* b = new GdiObject();
    b->width = static_cast<int>(width);
    b->height = static_cast<int>(height);
    b->topDown = h.biHeight < 0;
    b->bpp = bpp;
    b->pitch = static_cast<int>(pitch);
    const auto bytes = static_cast<size_t>(pitch * height);
    if (uint8_t* memory = shared ? AllocateSharedPixels(bytes) : nullptr) {
        // The deleter is set along with the pointer, as the two kinds of memory go back to
        // different allocators. When shared memory cannot be had, the section falls back to an
        // ordinary block.
        b->bits = {memory, &FreeSharedPixels};
    } else {
        // A screen-sized section made again at its size gets memory already written (the
        // blocks' keep), and the slack the pixel kernels may read past the last pixel, as images'.
        b->bits = {static_cast<uint8_t*>(GlobalAlloc(GPTR, bytes + 7)), &FreePixelBlock};
    }
    if (b->bits == nullptr) {
        delete b;
        return nullptr;
    }
    if (bpp == 8) {
        // A count of 0 means the full table, and larger counts are cut to 256 to stay inside
        // colors. The caller must supply that many entries after the header.
        const uint32_t count = h.biClrUsed == 0 || h.biClrUsed > 256 ? 256 : h.biClrUsed;
        for (uint32_t i = 0; i < count; ++i) b->colors[i] = ColorWord(info->bmiColors[i]);
    }
    if (bits != nullptr) *bits = b->bits.get();
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.objects.insert(b);
    return b;
}

}  // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, uint32_t usage, void** bits, void*, uint32_t) {
    return MakeDibSection(info, usage, bits, false);
}

HBITMAP CreateSharedDIBSection(HDC, const BITMAPINFO* info, uint32_t usage, void** bits) {
    return MakeDibSection(info, usage, bits, true);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    if (!Live(hdc) || !LiveObject(object)) return nullptr;
    if (object->font != nullptr) {
        // Fetched before locking: the first call registers the font, which takes the same mutex.
        GdiObject* stock = StockFont();
        Registry& r = Objects();
        std::lock_guard<std::mutex> lock(r.mutex);
        GdiObject* previous = hdc->font;
        // The old font is let go before the new one is counted, so selecting the same font again
        // leaves its count unchanged.
        if (previous != nullptr) --previous->fontUsers;
        // The stock font is the DC's default: selecting it lets go of the font the DC had.
        hdc->font = object == stock ? nullptr : object;
        if (hdc->font != nullptr) ++hdc->font->fontUsers;
        // A DC on its default font reports the stock handle, not null, so the caller can tell
        // success from failure and can select it back later.
        return previous != nullptr ? previous : stock;
    }
    if (hdc->kind != DcKind::Memory) return nullptr;
    if (object->selectedIn != nullptr && object->selectedIn != hdc) return nullptr;
    // Another DC's own 1 x 1 bitmap is not for this one.
    if (object->owner != nullptr && object->owner != hdc) return nullptr;
    GdiObject* previous = hdc->bitmap;
    // Cleared before the new link is set. If object is the bitmap already selected, the other
    // order would leave it marked as free while the DC still draws on it.
    previous->selectedIn = nullptr;
    hdc->bitmap = object;
    object->selectedIn = hdc;
    return previous;
}

bool DeleteObject(HGDIOBJ object) {
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The set is searched directly because LiveObject would lock the mutex again. Holding one lock
    // over the tests and the delete keeps a font from being selected in between.
    if (object == nullptr || r.objects.count(object) == 0 || object->selectedIn != nullptr ||
        object->owner != nullptr || object->fontUsers != 0) {
        return false;
    }
    r.objects.erase(object);
    delete object;
    return true;
}

HBRUSH CreateSolidBrush(uint32_t colorRef) {
    auto* object = new GdiObject();
    object->brush = true;
    // Swaps red and blue: 0x00112233 becomes 0x00332211. The top byte is dropped, so 32-bit
    // targets are filled with alpha 0.
    object->brushColor = (colorRef & 0xFF) << 16 | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.objects.insert(object);
    return object;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
    auto* brush = static_cast<GdiObject*>(handle);
    if (rect == nullptr || !Live(hdc) || !LiveObject(brush) || !brush->brush) return 0;
    const uint32_t colour = brush->brushColor;
    // The result tells whether the DC could be drawn on; a rect wholly outside it still returns 1.
    return DrawOn(hdc, [&](const Canvas& c) {
        const int left = std::max(0, rect->left), right = std::min(c.width, rect->right);
        const int top = std::max(0, rect->top), bottom = std::min(c.height, rect->bottom);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) Write(c, x, y, colour);
    }) ? 1 : 0;
}

HFONT RegisterFont(std::unique_ptr<FontObject> font) {
    auto* object = new GdiObject();
    object->font = std::move(font);
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.objects.insert(object);
    return object;
}

// Bitmaps and brushes give null too, since their font is empty. The registry keeps ownership, so
// the pointer lasts only until DeleteObject.
FontObject* FontOfHandle(HGDIOBJ object) { return LiveObject(object) ? object->font.get() : nullptr; }

FontObject* SelectedFont(HDC hdc) {
    if (!Live(hdc)) return nullptr;
    Registry& r = Objects();
    std::lock_guard<std::mutex> lock(r.mutex);
    return hdc->font != nullptr ? hdc->font->font.get() : nullptr;
}

// Points into the DC itself, so changes take effect directly and the pointer ends with the DC.
TextState* TextStateOf(HDC hdc) { return Live(hdc) ? &hdc->text : nullptr; }

bool PaintMask(HDC hdc, int x, int y, int width, int height, const uint8_t* mask, ptrdiff_t pitch, uint32_t rgb) {
    if (!Live(hdc)) return false;
    return DrawOn(hdc, [&](const Canvas& c) {
        const int left = std::max(0, x), right = static_cast<int>(std::min<int64_t>(c.width, int64_t{x} + width));
        const int top = std::max(0, y), bottom = static_cast<int>(std::min<int64_t>(c.height, int64_t{y} + height));
        for (int row = top; row < bottom; ++row) {
            // Row and column are taken relative to the unclipped x and y: with x = -2, target
            // column 0 reads mask column 2.
            const uint8_t* m = mask + (row - y) * pitch;
            for (int col = left; col < right; ++col) {
                if (m[col - x] != 0) Write(c, col, row, rgb);
            }
        }
    });
}

uint32_t SetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, const RGBQUAD* colors) {
    // The start limit also keeps 256 - start from wrapping. A start of 250 with a count of 10 sets
    // 6 entries. Stored pixels are indices, so what is already drawn changes colour with the
    // table.
    if (!Live(hdc) || hdc->kind != DcKind::Memory || hdc->bitmap == nullptr || hdc->bitmap->bpp != 8 ||
        colors == nullptr || start >= 256) {
        return 0;
    }
    const uint32_t n = std::min<uint32_t>(count, 256 - start);
    for (uint32_t i = 0; i < n; ++i) hdc->bitmap->colors[start + i] = ColorWord(colors[i]);
    return n;
}

// ---- Drawing ----

bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop) {
    // Sizes must be positive, so mirrored copies through negative sizes are refused.
    if (rop != SRCCOPY || !Live(dst) || !Live(src) || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
    Snapshot copy;
    Canvas from;
    if (src->kind == DcKind::Window) {
        ScreenFrame frame;
        if (!ReadScreen(src->hwnd, &frame)) return false;
        // The window's picture is copied out before any drawing begins. from points into these
        // bytes, so copy has to live until DrawOn returns.
        copy.bytes.resize(frame.pixels.size() * 4);
        std::memcpy(copy.bytes.data(), frame.pixels.data(), copy.bytes.size());
        from = CanvasOfFrame(reinterpret_cast<uint32_t*>(copy.bytes.data()), frame.width, frame.height);
    } else if (!CanvasOfDC(src, &from)) {
        return false;
    }
    // Far edges are held at INT32_MAX, so a rect that runs past the int range stays a valid one
    // instead of turning negative.
    const auto end = [](int from, int size) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{from} + size, INT32_MAX));
    };
    const RECT touched{x, y, end(x, w), end(y, h)};
    return DrawOn(
        dst,
        [&](const Canvas& to) {
            const Canvas* read = &from;
            Snapshot own;
            // Equal origins mean both DCs share the same pixels. Without a copy, an overlapping
            // blit would read pixels it had already overwritten.
            if (to.origin == from.origin) {
                TakeSnapshot(from, &own);
                read = &own.canvas;
            }
            Copy(to, x, y, w, h, *read, sx, sy, sw, sh);
        },
        &touched);
}

bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop) {
    return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, uint32_t w, uint32_t h, int sx, int sy, uint32_t startScan, uint32_t lines,
                      const void* bits, const BITMAPINFO* info, uint32_t colorUse) {
    if (!Live(hdc) || bits == nullptr || info == nullptr || colorUse != DIB_RGB_COLORS || lines == 0) return 0;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bpp = header.biBitCount;
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || header.biCompression != BI_RGB) {
        return 0;
    }
    const int64_t width = header.biWidth, height = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
    if (width <= 0 || height <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return 0;
    DibSource dib;
    dib.header = &header;
    dib.bits = static_cast<const uint8_t*>(bits);
    // Rounds the row's bits up to whole 32-bit words: 10 pixels of 1 bit give (10 + 31) / 32 = 1
    // word, or 4 bytes.
    dib.pitch = ((width * bpp + 31) / 32) * 4;
    if (bpp <= 8) {
        const uint32_t full = 1u << bpp;
        // A table can hold at most 2, 16 or 256 colours here; pixels that index past the supplied
        // ones read black.
        const uint32_t count = header.biClrUsed == 0 || header.biClrUsed > full ? full : header.biClrUsed;
        for (uint32_t i = 0; i < count; ++i) dib.colors[i] = ColorWord(info->bmiColors[i]);
    }
    const bool topDown = header.biHeight < 0;
    // Source rows in picture order: a bottom-up DIB's sy is its lower-left corner.
    const int64_t firstRow = topDown ? sy : height - sy - int64_t{h};
    DrawOn(hdc, [&](const Canvas& to) {
        for (int64_t row = 0; row < int64_t{h}; ++row) {
            const int64_t dy = int64_t{y} + row, picture = firstRow + row;
            if (dy < 0 || dy >= to.height || picture < 0 || picture >= height) continue;
            // The scan lines given are startScan .. startScan + lines - 1, counted as stored.
            const int64_t scan = topDown ? picture : height - 1 - picture;
            // Lines outside the given band are skipped and their target rows left alone, so a
            // picture can be drawn in several calls, band by band.
            if (scan < startScan || scan >= int64_t{startScan} + lines) continue;
            const uint8_t* in = dib.bits + (scan - startScan) * dib.pitch;
            for (int64_t col = 0; col < int64_t{w}; ++col) {
                const int64_t dx = int64_t{x} + col, from = int64_t{sx} + col;
                if (dx < 0 || dx >= to.width || from < 0 || from >= width) continue;
                Write(to, static_cast<int>(dx), static_cast<int>(dy), dib.Pixel(in, from));
            }
        }
    });
    return static_cast<int>(lines);
}

int GetDeviceCaps(HDC hdc, int index) {
    if (!Live(hdc) || (index != BITSPIXEL && index != VREFRESH)) return 0;
    // Only the depth comes from the surface; its refresh rate is taken from the primary display
    // below, as device is empty.
    if (index == BITSPIXEL && hdc->kind == DcKind::Surface) return BytesPerPixel(hdc->surface->format) * 8;
    // Every other DC is of a display: the named one, or the primary.
    DEVMODEA mode;
    if (!CurrentSettings(hdc->device, &mode)) return 0;
    return static_cast<int>(index == BITSPIXEL ? mode.dmBitsPerPel : mode.dmDisplayFrequency);
}

bool GdiFlush() { return true; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (paint == nullptr) return nullptr;
    *paint = PAINTSTRUCT{};
    paint->hdc = GetDC(hwnd);
    // If the client size cannot be read, the paint area is left empty and the DC is still
    // returned.
    if (paint->hdc != nullptr && !GetClientRect(hwnd, &paint->rcPaint)) paint->rcPaint = RECT{};
    return paint->hdc;
}

bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc == nullptr) return false;
    // hwnd must be the window given to BeginPaint, as ReleaseDC compares it with the DC's own.
    return ReleaseDC(hwnd, paint->hdc) != 0;
}

}  // namespace platform

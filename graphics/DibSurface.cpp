/*
 * Keeps an image as rows of pixels in memory, either in a zeroed heap block or in a GDI DIB
 * section selected into its own device context. Creating an image first destroys the old one, and
 * bits_ is set only once everything it needs exists, so a null bits_ marks a surface without
 * pixels for the drawing and reading calls. Fills go to the hooks of an external library when it
 * is loaded and are otherwise cut to the clip rect and done here. An 8-bit image may own a
 * 256-entry palette, which a section also needs copied into its own colour table.
 */
#include "graphics/DibSurface.h"

#include <cstring>
#include <new>

#include "graphics/Kernels.h"
#include "graphics/TvpglLibrary.h"
#include "platform/files/GlobalMemory.h"

namespace pmk {
namespace {

// Zeroed blocks that cost memory only where written, as a decoder fills only
// what its file describes; aligned for 16-byte loads.
uint8_t* AllocPixels(size_t size) { return static_cast<uint8_t*>(platform::GlobalAlloc(platform::GPTR, size)); }

void FreePixels(uint8_t* p) { platform::GlobalFree(p); }

void GrayRamp(uint32_t* table) {
    for (uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010101u;
}

// Each channel keeps only its low byte, so 256 becomes 0 and -1 becomes 255; the top byte of the
// result is 0.
uint32_t Packed(int r, int g, int b) {
    return (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g) & 0xFF) << 8 |
           (static_cast<uint32_t>(b) & 0xFF);
}

// A fill handed to the library: the rect it reports is what was drawn, and an
// empty one is nothing drawn, as an empty clip is without it.
bool LibraryFill(bool filled, Rect* drawn) {
    // The hook has already run as the argument of this call, so lastRect describes this fill; it
    // has to be read before another fill replaces it.
    if (!filled || !gTvpglHooks.lastRect || gTvpglHooks.lastRect->IsEmpty()) return false;
    if (drawn) *drawn = *gTvpglHooks.lastRect;
    return true;
}

}  // namespace

DibSurface::~DibSurface() { Destroy(); }

uint8_t* DibSurface::GetRowPointer(int32_t y) const { return RowOf(bits_, y); }

// Returns 0 on success, 1 for bad arguments and 2 when the size or an allocation fails. The old
// image is gone in every case, even when the arguments are rejected.
int DibSurface::Create(int32_t width, int32_t height, int bpp, int useDibSection) {
    Destroy();
    const uint8_t bits = static_cast<uint8_t>(bpp);
    if (width <= 0 || height <= 0 || bits < 8) return 1;
    const int64_t pitch = RowPitch(width, bits);
    // Sizes in 64 bits: pitch * height overflows 32 bits long before memory runs out.
    if (pitch > kMaxImageBytes || pitch * height > kMaxImageBytes) return 2;
    const size_t size = static_cast<size_t>(pitch * height);
    if (useDibSection & 0xFF) {
        hasDc_ = true;  // the context stays until the next Destroy, even when the section fails
        dc_ = platform::CreateCompatibleDC(nullptr);
        // BITMAPINFO declares room for one colour, so this layout puts the full 256-entry table
        // right behind the header.
        struct {
            platform::BITMAPINFOHEADER header;
            uint32_t colors[256];
        } info{};
        info.header.biWidth = width;
        info.header.biHeight = -height;  // rows top-down, as the image keeps them
        info.header.biBitCount = bits;
        if (bits == 8) {
            info.header.biClrUsed = 256;
            GrayRamp(info.colors);
        }
        void* sectionBits = nullptr;
        const auto* header = reinterpret_cast<const platform::BITMAPINFO*>(&info);
        section_ = (useDibSection & kSharedSection)
                       ? platform::CreateSharedDIBSection(dc_, header, platform::DIB_RGB_COLORS, &sectionBits)
                       : platform::CreateDIBSection(dc_, header, platform::DIB_RGB_COLORS, &sectionBits, nullptr, 0);
        if (!section_) return 2;
        // The bitmap the context held before is kept, because Destroy must select it back before
        // the section can be deleted.
        stockBitmap_ = platform::SelectObject(dc_, section_);
        dibBits_ = static_cast<uint8_t*>(sectionBits);
        if (bits == 8) {
            dibColors_ = new (std::nothrow) uint32_t[256];
            if (!dibColors_) return 2;
            GrayRamp(dibColors_);
        }
        bits_ = dibBits_;
    } else {
        // The 7 bytes beyond the last row are counted in heapBlockSize_ too, and Resize adds the
        // same 7 when it checks whether a new layout fits.
        heapBlock_ = AllocPixels(size + 7);
        if (!heapBlock_) return 2;
        heapBlockSize_ = static_cast<uint32_t>(size + 7);
        bits_ = heapBlock_;
    }
    bpp_ = bits;
    SetLayout(width, height, pitch);
    return 0;
}

// Frees whichever storage is in use, along with the palette and colour key. bpp_ is left as it
// was, which lets Resize pass it on to Create.
void DibSurface::Destroy() {
    if (hasDc_) {
        if (stockBitmap_) platform::SelectObject(dc_, stockBitmap_);
        platform::DeleteObject(section_);
        platform::DeleteDC(dc_);
        dc_ = nullptr;
        section_ = nullptr;
        stockBitmap_ = nullptr;
        delete[] dibColors_;
        dibBits_ = nullptr;
        dibColors_ = nullptr;
        hasDc_ = false;
    } else if (heapBlock_) {
        FreePixels(heapBlock_);
    }
    heapBlock_ = nullptr;
    bits_ = nullptr;
    delete[] palette_;
    palette_ = nullptr;
    width_ = 0;
    heapBlockSize_ = 0;
    colorKey_ = kNoColorKey;
}

// A heap image is laid out again in its block when the new size fits, keeping palette and colour
// key but not moving any pixels, so old bytes show up under the new pitch. Otherwise Create starts
// afresh and both are lost. heapBlockSize_ stays at the allocated size, so an image that shrank
// can grow back without allocating.
int DibSurface::Resize(int32_t width, int32_t height) {
    if (!bits_ || width <= 0 || height <= 0) return 1;
    if (width == width_ && height == height_) return 0;
    if (hasDc_) return Create(width, height, bpp_, 1);
    const int64_t pitch = RowPitch(width, bpp_);
    // The pitch is bounded first so that the 64-bit product cannot overflow.
    if (pitch <= kMaxImageBytes && pitch * height + 7 <= int64_t{heapBlockSize_}) {
        SetLayout(width, height, pitch);
        return 0;
    }
    return Create(width, height, bpp_, 0);
}

void DibSurface::PushPalette() {
    if (hasDc_ && dibColors_ && palette_) {
        std::memcpy(dibColors_, palette_, 1024);
        // The section draws through its own table: words 0x00RRGGBB are RGBQUADs in memory.
        platform::SetDIBColorTable(dc_, 0, 256, reinterpret_cast<const platform::RGBQUAD*>(palette_));
    }
}

// A null source loads the gray ramp into all 256 entries, ignoring start and count. Entries of a
// new palette that the copy does not reach are black.
int DibSurface::SetPalette(const uint32_t* source, int32_t count, int32_t start) {
    if (bpp_ != 8) return 1;
    // A negative start would write before the palette.
    if (start < 0) return 1;
    if (!palette_) {
        palette_ = new (std::nothrow) uint32_t[256]();
        if (!palette_) return 2;
    }
    if (source) {
        for (int64_t i = 0; i < count; ++i) {
            // The source is indexed by palette entry, not from its own beginning: start 16 and
            // count 4 copy source[16] to source[19]. It must therefore hold start + count entries,
            // up to 256.
            const int64_t index = int64_t{start} + i;
            if (index * 4 > 1020) break;
            palette_[index] = source[index];
        }
    } else {
        GrayRamp(palette_);
    }
    PushPalette();
    return 0;
}

// The index wraps to its low byte, so 256 changes entry 0. An unchanged colour returns early
// without pushing, so earlier changes made with push 0 stay unpushed.
bool DibSurface::SetPaletteEntry(int index, uint32_t colour, int push) {
    if (!palette_) return false;
    const uint8_t i = static_cast<uint8_t>(index);
    if (palette_[i] == colour) return true;
    palette_[i] = colour;
    if (push & 0xFF) PushPalette();
    return true;
}

bool DibSurface::FillPalette(uint32_t colour, int push) {
    if (!palette_) return false;
    for (int i = 0; i < 256; ++i) palette_[i] = colour;
    if (push & 0xFF) PushPalette();
    return true;
}

bool DibSurface::PrepareFillRect(const Rect* rect, Rect* out) const {
    if (rect) {
        *out = *rect;
        return ClipToClipRect(out);
    }
    *out = clip_;
    return !out->IsEmpty();
}

// On 8-bit images r is the palette index and g and b are ignored. drawn is written only when
// something was filled.
bool DibSurface::FillRect(int r, int g, int b, const Rect* rect, Rect* drawn) {
    if (!bits_) return false;
    if (gTvpglLibrary) {
        if (bpp_ == 8) return LibraryFill(gTvpglHooks.fill8(this, static_cast<uint32_t>(r) & 0xFF, rect), drawn);
        if (bpp_ == 32) return LibraryFill(gTvpglHooks.fill32(this, Packed(r, g, b), rect), drawn);
        return false;
    }
    Rect area;
    if (!PrepareFillRect(rect, &area)) return false;
    const int32_t w = area.Width(), h = area.Height();
    if (bpp_ == 8) {
        for (int32_t y = area.top; y < area.bottom; ++y)
            std::memset(bits_ + static_cast<ptrdiff_t>(y) * pitch_ + area.left, r & 0xFF, static_cast<size_t>(w));
    } else if (bpp_ == 32) {
        // The kernel takes the gap from the end of one filled row to the start of the next, not
        // the pitch: with a pitch of 400 and 30 pixels, 400 - 120 = 280 bytes.
        KernelFillArgb32(bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + area.left * 4, pitch_ - w * 4, w, h,
                         Packed(r, g, b));
    } else {
        return false;
    }
    if (drawn) *drawn = area;
    return true;
}

// Unlike FillRect, this writes the value whole, including its top byte.
bool DibSurface::FillArgbRect(uint32_t value, const Rect* rect, Rect* drawn) {
    if (!bits_ || bpp_ != 32) return false;
    if (gTvpglLibrary) return LibraryFill(gTvpglHooks.fill32(this, value, rect), drawn);
    Rect area;
    if (!PrepareFillRect(rect, &area)) return false;
    const int32_t w = area.Width();
    KernelFillArgb32(bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + area.left * 4, pitch_ - w * 4, w,
                     area.Height(), value);
    if (drawn) *drawn = area;
    return true;
}

// Gives the raw value: a palette index or a full 32-bit word. A 32-bit pixel that happens to equal
// kNoColorKey cannot be told from a failed read.
uint32_t DibSurface::GetPixel(int32_t x, int32_t y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return kNoColorKey;
    const uint8_t* row = bits_ + static_cast<ptrdiff_t>(y) * pitch_;
    if (bpp_ == 8) return row[x];
    if (bpp_ == 32) {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    return kNoColorKey;
}

bool DibSurface::GetColourAt(int32_t x, int32_t y, uint32_t* rgb) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const uint8_t* row = bits_ + static_cast<ptrdiff_t>(y) * pitch_;
    switch (bpp_) {
    case 32: *rgb = GetPixel(x, y) & 0xFFFFFF; return true;
    // Blue comes first in memory: bytes 0x10, 0x20, 0x30 give 0x302010.
    case 24: *rgb = uint32_t{row[x * 3]} | uint32_t{row[x * 3 + 1]} << 8 | uint32_t{row[x * 3 + 2]} << 16; return true;
    case 8: *rgb = (palette_ ? palette_[row[x]] : uint32_t{row[x]} * 0x010101u) & 0xFFFFFF; return true;
    default: return false;
    }
}

// The top byte of the entries is ignored, and among duplicates the lowest index wins.
int DibSurface::FindPaletteIndex(int r, int g, int b) const {
    if (!palette_) return -1;
    const uint32_t rgb = Packed(r, g, b);
    for (int i = 0; i < 256; ++i)
        if ((palette_[i] & 0x00FFFFFF) == rgb) return i;
    return -1;
}

// The key is a palette index on 8-bit images, which need a palette for the lookup, and a packed
// colour with a zero top byte on others.
int DibSurface::SetColorKey(int r, int g, int b) {
    colorKey_ = bpp_ == 8 ? static_cast<uint32_t>(FindPaletteIndex(r, g, b)) : Packed(r, g, b);
    return colorKey_ == kNoColorKey ? 1 : 0;
}

// The raw pixel becomes the key, so on 32-bit images it includes the top byte. A failed read also
// replaces the previous key.
int DibSurface::SetColorKeyFromPixel(int32_t x, int32_t y) {
    colorKey_ = GetPixel(x, y);
    return colorKey_ == kNoColorKey ? 1 : 0;
}

}  // namespace pmk

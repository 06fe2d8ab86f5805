/*
 * Converts image pixels to the RGB layouts of DirectDraw surfaces, and fills, inverts, mosaics and
 * blits on such surfaces. A format's masks are boiled down to a code; the code then gives the
 * pixel size in bytes and the packing of a 0xAARRGGBB value, and generic loops load, pack and
 * store pixel by pixel. DIB input is checked before the first pixel is written. The converters do
 * not clip, so their callers must, while the functions that take a surface clip for themselves and
 * release a lock they took before returning.
 */
#include "graphics/DevicePixelFormat.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "graphics/BlitClip.h"
#include "graphics/DibSurface.h"
#include "resources/DibRowConvert.h"
#include "resources/ImageBase.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pmk {
namespace {

using platform::DDPIXELFORMAT;
using platform::DirectDrawSurface;
using platform::FAILED;
using platform::SUCCEEDED;

// The X8R8G8B8 row: the source words with their alpha byte cleared.
void ClearAlphaRow(uint8_t* out, const uint8_t* in, int32_t width) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 8 <= width; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 4 + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_and_si128(a, mask));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4 + 16), _mm_and_si128(b, mask));
    }
#endif
    for (; i < width; ++i) {
        uint32_t v;
        std::memcpy(&v, in + i * 4, 4);
        v &= 0x00FFFFFFu;
        std::memcpy(out + i * 4, &v, 4);
    }
}

// Low bits are dropped, not rounded. 0xFF804020 in R5G6B5 is 16 << 11 | 16 << 5 | 4 = 0x8204.
uint32_t Pack(uint32_t code, uint32_t argb) {
    const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (code) {
    case kPixelFormatX1R5G5B5: return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case kPixelFormatR5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case kPixelFormatR8G8B8:
    case kPixelFormatX8R8G8B8: return argb & 0x00FFFFFFu;
    case kPixelFormatA1R5G5B5: return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case kPixelFormatA4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    // A8R8G8B8 is the layout of argb itself and passes unchanged, as does a code not listed.
    default: return argb;
    }
}

// 0 marks a format the pixel loops cannot write, the palettised one included; functions that
// accept an arbitrary code refuse the work on it.
int BytesOf(uint32_t code) {
    switch (code) {
    case kPixelFormatX1R5G5B5:
    case kPixelFormatR5G6B5:
    case kPixelFormatA1R5G5B5:
    case kPixelFormatA4R4G4B4: return 2;
    case kPixelFormatR8G8B8: return 3;
    case kPixelFormatX8R8G8B8:
    case kPixelFormatA8R8G8B8: return 4;
    default: return 0;
    }
}

// Writes exactly the pixel's bytes, lowest first. A 24-bit pixel must not be stored as a whole
// word, as the fourth byte belongs to its neighbour or lies past the row.
void Store(uint8_t* p, int bytes, uint32_t v) {
    if (bytes == 4) {
        std::memcpy(p, &v, 4);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        if (bytes == 3) p[2] = static_cast<uint8_t>(v >> 16);
    }
}

uint32_t Load(const uint8_t* p, int bytes) {
    if (bytes == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8;
    if (bytes == 3) v |= uint32_t{p[2]} << 16;
    return v;
}

uint8_t* PixelAt(uint8_t* bits, int32_t pitch, int32_t x, int32_t y, int bytes) {
    return bits + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytes;
}

void Describe(const DDPIXELFORMAT& pf, PixelFormatInfo* info) {
    info->bitsPerPixel = static_cast<uint8_t>(pf.dwRGBBitCount);
    // Order red, green, blue, alpha, which FillDDrawSurface relies on when it pairs bits and shift
    // with its channels. R5G6B5 gives bits 5, 6, 5, 0 and shifts 11, 5, 0, 32.
    const uint32_t masks[4] = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask, pf.dwRGBAlphaBitMask};
    info->redMask = masks[0];
    info->greenMask = masks[1];
    info->blueMask = masks[2];
    info->alphaMask = masks[3];
    for (int i = 0; i < 4; ++i) {
        info->bits[i] = static_cast<uint8_t>(std::popcount(masks[i]));
        info->shift[i] = static_cast<uint8_t>(std::countr_zero(masks[i]));  // 32 for an empty mask
    }
}

// Colour masks have to match exactly: the same widths in another order, blue on top for instance,
// count as unsupported. Eight bits are palettised whatever the masks say.
uint32_t CodeOf(const DDPIXELFORMAT& pf) {
    const uint32_t r = pf.dwRBitMask, g = pf.dwGBitMask, b = pf.dwBBitMask, a = pf.dwRGBAlphaBitMask;
    switch (pf.dwRGBBitCount) {
    case 8: return kPixelFormatPal8;
    case 16: {
        const bool rgb555 = r == 0x7C00 && g == 0x03E0 && b == 0x001F;
        // Alpha is looked at before the plain 5-5-5 test; otherwise A1R5G5B5 would be reported as
        // X1R5G5B5.
        if (a == 0x8000) return rgb555 ? kPixelFormatA1R5G5B5 : kPixelFormatUnsupported;
        // 0xF000 alone would take any colour masks for 4-4-4.
        if (a == 0xF000) {
            return r == 0x0F00 && g == 0x00F0 && b == 0x000F ? kPixelFormatA4R4G4B4 : kPixelFormatUnsupported;
        }
        if (rgb555) return kPixelFormatX1R5G5B5;
        if (r == 0xF800 && g == 0x07E0 && b == 0x001F) return kPixelFormatR5G6B5;
        return kPixelFormatUnsupported;
    }
    case 24: return r == 0xFF0000 && g == 0xFF00 && b == 0xFF ? kPixelFormatR8G8B8 : kPixelFormatUnsupported;
    case 32:
        if (r != 0xFF0000 || g != 0xFF00 || b != 0xFF) return kPixelFormatUnsupported;
        if (a == 0) return kPixelFormatX8R8G8B8;
        return a == 0xFF000000u ? kPixelFormatA8R8G8B8 : kPixelFormatUnsupported;
    default: return kPixelFormatUnsupported;
    }
}

// ---- DIB rows ----

// A DIB's pixels read as 0xAARRGGBB; indexed ones through a table already packed for the target.
struct DibSource {
    BitmapInfoHeader header;
    const uint8_t* bits = nullptr;
    int32_t pitch = 0;
    // 5-5-5, the layout of an uncompressed 16-bit DIB. OpenDib replaces it with the masks behind
    // the header for the bitfields kind.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    uint32_t packed[256] = {};  // indices past the colour count stay 0
};

uint32_t Widen(uint32_t v, uint32_t mask) {
    // An empty mask has no lowest bit: countr_zero gives 32, and shifting by that is undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask), width = std::popcount(mask);
    const uint32_t raw = (v & mask) >> shift;
    // Narrow channels move to the top of the byte with zeros below: five bits of 31 become 0xF8,
    // which Pack cuts back to 31. Channels wider than eight bits keep their top eight.
    return width <= 8 ? (raw << (8 - width)) & 0xFF : raw >> (width - 8);
}

// s may be partly filled when this fails and is of no use then. The palette is packed once here
// for the target code, so indexed pixels cost one lookup each.
bool OpenDib(const void* info, const uint8_t* dibBits, int32_t dibPitch, const Rect* dst, const Rect* src,
             uint32_t code, DibSource* s) {
    if (!info || !dibBits || !dst || !src) return false;
    s->header = ReadBitmapInfoHeader(info);
    const BitmapInfoHeader& h = s->header;
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        if (h.compression != kBiRgb) return false;
        break;
    case 16:
    case 32:
        if (h.compression != kBiRgb && h.compression != kBiBitfields) return false;
        break;
    default: return false;
    }
    // In 64 bits, since the lowest 32-bit height has no positive counterpart, and left + w below
    // could overflow too.
    const int64_t width = h.width, height = h.height < 0 ? -int64_t{h.height} : h.height;
    // The size comes from dst and only the corner from src; there is no scaling, and src's right
    // and bottom are not read.
    const int64_t w = dst->Width(), rows = dst->Height();
    if (w <= 0 || rows <= 0) return false;
    if (src->left < 0 || src->top < 0 || src->left + w > width || src->top + rows > height) return false;
    // A row needs its bits rounded up to bytes: five pixels of four bits need (20 + 7) / 8 = 3.
    // The test also refuses a negative pitch; orientation comes from the sign of the height.
    if (dibPitch < (width * h.bitCount + 7) / 8) return false;
    s->bits = dibBits;
    s->pitch = dibPitch;
    const auto* bytes = static_cast<const uint8_t*>(info);
    if (h.bitCount <= 8) {
        const uint32_t n = std::min<uint32_t>(DibColorCount(h), 256);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t entry;
            std::memcpy(&entry, bytes + 40 + 4 * i, 4);
            // Entries follow the 40-byte header as blue, green, red and a reserved byte; the last
            // is overwritten with 0xFF so formats with alpha come out opaque.
            s->packed[i] = Pack(code, entry | 0xFF000000u);
        }
    } else if (h.bitCount == 16 && h.compression == kBiBitfields) {
        // Three 32-bit masks, red, green, blue, stand where a palette would.
        std::memcpy(s->masks, bytes + 40, 12);
    }
    return true;
}

// The pixel's packed value for the target: indexed sources through the table, the others opaque
// unless they are 32-bit.
uint32_t ReadPacked(const DibSource& s, const uint8_t* row, int64_t col, uint32_t code) {
    switch (s.header.bitCount) {
    // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1. In the 4-bit case the
    // even column is the high nibble.
    case 1: return s.packed[(row[col >> 3] >> (7 - (col & 7))) & 1];
    case 4: return s.packed[(row[col >> 1] >> ((col & 1) ? 0 : 4)) & 0x0F];
    case 8: return s.packed[row[col]];
    case 16: {
        const uint32_t v = row[col * 2] | uint32_t{row[col * 2 + 1]} << 8;
        return Pack(code, 0xFF000000u | Widen(v, s.masks[0]) << 16 | Widen(v, s.masks[1]) << 8 | Widen(v, s.masks[2]));
    }
    case 24:
        return Pack(code,
                    0xFF000000u | uint32_t{row[col * 3 + 2]} << 16 | uint32_t{row[col * 3 + 1]} << 8 | row[col * 3]);
    default: return Pack(code, Load(row + col * 4, 4));
    }
}

bool ConvertDib(uint32_t code, uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect) {
    DibSource s;
    if (!dstBits || !OpenDib(info, dibBits, dibPitch, dstRect, srcRect, code, &s)) return false;
    const bool topDown = s.header.height < 0;
    const int64_t height = topDown ? -int64_t{s.header.height} : s.header.height;
    const int bytes = BytesOf(code);
    for (int32_t y = 0; y < dstRect->Height(); ++y) {
        const int64_t imageRow = srcRect->top + y;
        // A positive height means the bottom row is stored first: with height 100, image row 0 is
        // stored row 99.
        const uint8_t* in = s.bits + (topDown ? imageRow : height - 1 - imageRow) * s.pitch;
        uint8_t* out = PixelAt(dstBits, dstPitch, dstRect->left, dstRect->top + y, bytes);
        for (int32_t x = 0; x < dstRect->Width(); ++x)
            Store(out + x * bytes, bytes, ReadPacked(s, in, srcRect->left + x, code));
    }
    return true;
}

// The rect cut to the clip rect (when given) and to the locked extent; false when nothing is left.
bool LockedArea(const Rect* rect, const Rect* clip, Size extent, Rect* out) {
    Rect r = *rect;
    if (clip && !ClipRectTo(&r, clip)) return false;
    const Rect whole{0, 0, extent.width, extent.height};
    return ClipRectTo(&r, &whole) && (*out = r, true);
}

// Each block takes the colour of its top left pixel. firstW and firstH size the first column and
// row, block the others, and the area's edge cuts the last. The three sizes must be positive or
// the loops never advance.
void MosaicBlocks(uint8_t* bits, int32_t pitch, int bytes, const Rect& area, int32_t block, int32_t firstW,
                  int32_t firstH) {
    for (int32_t top = area.top; top < area.bottom;) {
        const int32_t h = std::min(top == area.top ? firstH : block, area.bottom - top);
        for (int32_t left = area.left; left < area.right;) {
            const int32_t w = std::min(left == area.left ? firstW : block, area.right - left);
            // Read before the block is overwritten. Blocks do not overlap, so later ones still see
            // their own original pixel.
            const uint32_t v = Load(PixelAt(bits, pitch, left, top, bytes), bytes);
            for (int32_t y = top; y < top + h; ++y) {
                uint8_t* p = PixelAt(bits, pitch, left, y, bytes);
                for (int32_t x = 0; x < w; ++x) Store(p + x * bytes, bytes, v);
            }
            left += w;
        }
        top += h;
    }
}

}  // namespace

// A given format wins over the surface, which is then not asked and may be null. info is filled
// for unsupported formats as well, but not when the query fails.
uint32_t GetPixelFormatCode(DirectDrawSurface* surface, PixelFormatInfo* info, const DDPIXELFORMAT* format) {
    DDPIXELFORMAT pf{};
    if (format) {
        pf = *format;
    } else if (surface) {
        pf = DDPIXELFORMAT{};
        if (FAILED(surface->GetPixelFormat(&pf))) return kPixelFormatQueryFailed;
    } else {
        return kPixelFormatQueryFailed;
    }
    if (info) Describe(pf, info);
    return CodeOf(pf);
}

int FillDDrawSurface(DirectDrawSurface* surface, const PixelFormatInfo* info, int r, int g, int b, const Rect* rect,
                     int a) {
    if (!surface) return 1;
    PixelFormatInfo local;
    if (!info) {
        if (GetPixelFormatCode(surface, &local, nullptr) == kPixelFormatQueryFailed) return 1;
        info = &local;
    }
    uint32_t ch[4] = {static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b),
                      static_cast<uint32_t>(a)};
    if (info->bitsPerPixel == 16) {
        // Cuts 0 to 255 down to the mask's width: 255 in five bits is 31. The 24-bit and 32-bit
        // formats are left at eight bits.
        for (int i = 0; i < 4; ++i) ch[i] >>= std::max(0, 8 - info->bits[i]);
    }
    // A palettised format has no masks: the value is the index. Elsewhere a channel without a
    // mask adds nothing (its alpha would otherwise land in blue).
    const bool masked = (info->redMask | info->greenMask | info->blueMask | info->alphaMask) != 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (!masked) {
            value |= ch[i];
        } else if (info->bits[i] != 0) {
            // A channel that has bits has a shift below 32. Red 31 in R5G6B5 lands as 31 << 11 =
            // 0xF800.
            value |= ch[i] << (info->shift[i] & 31);
        }
    }
    platform::DDBLTFX fx;
    fx.dwFillColor = value;
    platform::RECT dr{};
    if (rect) dr = platform::RECT{rect->left, rect->top, rect->right, rect->bottom};
    // A null rect asks for the whole surface. Only when the device declines does the code go on to
    // write the locked memory itself.
    if (SUCCEEDED(surface->Blt(rect ? &dr : nullptr, nullptr, nullptr, platform::DDBLT_COLORFILL | platform::DDBLT_WAIT,
                               &fx))) {
        return 0;
    }
    platform::DDSURFACEDESC2 desc;
    if (FAILED(surface->Lock(nullptr, &desc, 0, nullptr))) return 2;
    // The device refused the rect, so it is cut to the locked memory here.
    const Rect whole{0, 0, static_cast<int32_t>(desc.dwWidth), static_cast<int32_t>(desc.dwHeight)};
    Rect area = whole;
    const int bytes = info->bitsPerPixel / 8;
    if (rect) {
        area = *rect;
        // No overlap leaves an empty area: nothing is drawn, but the code still runs on to Unlock.
        if (!ClipRectTo(&area, &whole)) area = Rect{};
    }
    if (bytes >= 1 && bytes <= 4 && !area.IsEmpty()) {
        auto* bits = static_cast<uint8_t*>(desc.lpSurface);
        const uint32_t v = bytes == 1 ? ch[0] : value;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            uint8_t* p = PixelAt(bits, desc.lPitch, area.left, y, bytes);
            for (int32_t x = 0; x < area.Width(); ++x) {
                if (bytes == 1) {
                    p[x] = static_cast<uint8_t>(v);
                } else {
                    Store(p + x * bytes, bytes, v);
                }
            }
        }
    }
    surface->Unlock(nullptr);
    return 0;
}

// False for a code without a known pixel size, before anything is written. The rectangle is not
// clipped, so the caller answers for both buffers.
bool ConvertArgbToFormat(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t dstPitch, const uint8_t* src,
                         int32_t srcPitch, int32_t width, int32_t height) {
    const int bytes = BytesOf(code);
    if (bytes == 0) return false;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = src + static_cast<ptrdiff_t>(row) * srcPitch;
        uint8_t* out = PixelAt(dstBits, dstPitch, x, y + row, bytes);
        // The two 32-bit formats share argb's layout, so whole rows are masked or copied; the
        // memcpy means source and destination must not overlap.
        switch (code) {
        case kPixelFormatX8R8G8B8: ClearAlphaRow(out, in, width); break;
        case kPixelFormatA8R8G8B8: std::memcpy(out, in, static_cast<size_t>(width) * 4); break;
        default:
            for (int32_t i = 0; i < width; ++i) Store(out + i * bytes, bytes, Pack(code, Load(in + i * 4, 4)));
            break;
        }
    }
    return true;
}

bool ConvertPal8ToFormat(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t dstPitch, const uint8_t* src,
                         int32_t srcPitch, int32_t width, int32_t height, const uint32_t* palette) {
    const int bytes = BytesOf(code);
    if (bytes == 0 || !palette) return false;
    // Packed once for the 256 possible bytes, so palette must have 256 entries even if the image
    // uses fewer.
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) {
        // X8R8G8B8 takes the entry as stored; the others are opaque.
        table[i] = code == kPixelFormatX8R8G8B8 ? palette[i] : Pack(code, palette[i] | 0xFF000000u);
    }
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = src + static_cast<ptrdiff_t>(row) * srcPitch;
        uint8_t* out = PixelAt(dstBits, dstPitch, x, y + row, bytes);
        for (int32_t i = 0; i < width; ++i) Store(out + i * bytes, bytes, table[in[i]]);
    }
    return true;
}

void ConvertTo16Bit(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t dstPitch, const uint8_t* srcBits, int32_t srcX, int32_t srcY, int32_t srcPitch) {
    if (code != kPixelFormatA1R5G5B5 && code != kPixelFormatA4R4G4B4 && code != kPixelFormatA8R8G8B8) return;
    ConvertArgbToFormat(code, dstBits, x, y, dstPitch, srcBits + static_cast<ptrdiff_t>(srcY) * srcPitch + srcX * 4,
                        srcPitch, width, height);
}

void SetAlpha16FromPlane(uint32_t code, uint8_t* dstBits, int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t dstPitch, const uint8_t* plane, int32_t srcX, int32_t srcY, int32_t srcPitch) {
    if (code != kPixelFormatA1R5G5B5 && code != kPixelFormatA4R4G4B4 && code != kPixelFormatA8R8G8B8) return;
    const int bytes = BytesOf(code);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = plane + static_cast<ptrdiff_t>(srcY + row) * srcPitch + srcX;
        uint8_t* out = PixelAt(dstBits, dstPitch, x, y + row, bytes);
        for (int32_t i = 0; i < width; ++i) {
            uint8_t* p = out + i * bytes;
            if (code == kPixelFormatA8R8G8B8) {
                p[3] = in[i];
            } else if (code == kPixelFormatA1R5G5B5) {
                // The format's alpha is the top bit of the second byte, so plane values from 128
                // set it. In the 4-4-4-4 case the upper nibble goes over whole: 0xC7 gives 0xC.
                p[1] = static_cast<uint8_t>((p[1] & 0x7F) | (in[i] & 0x80));
            } else {
                p[1] = static_cast<uint8_t>((p[1] & 0x0F) | (in[i] & 0xF0));
            }
        }
    }
}

// This function and the four after it only fix the target code for ConvertDib. They return false
// without writing when the DIB or the rectangles fail its checks.
bool ConvertDibRowsToX1R5G5B5(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                              const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect) {
    return ConvertDib(kPixelFormatX1R5G5B5, dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

bool ConvertDibRowsToR5G6B5(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                            const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect) {
    return ConvertDib(kPixelFormatR5G6B5, dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

bool ConvertDibRowsToR8G8B8(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                            const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect) {
    return ConvertDib(kPixelFormatR8G8B8, dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

bool ConvertDibRowsToA1R5G5B5(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                              const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect) {
    return ConvertDib(kPixelFormatA1R5G5B5, dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

bool ConvertDibRowsToA4R4G4B4(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                              const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect) {
    return ConvertDib(kPixelFormatA4R4G4B4, dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

int CopyImageToDDrawSurface(DirectDrawSurface* surface, uint32_t code, const Rect* clip, DibSurface* image, int32_t x,
                            int32_t y, const Rect* srcRect, platform::DDSURFACEDESC2* locked) {
    if (!surface || !image || !image->GetBits()) return 1;
    Rect from;
    image->GetClipRect(&from);
    if (srcRect) {
        Rect cut = *srcRect;
        if (!ClipRectTo(&cut, &from)) return 0;
        from = cut;
    }
    // The clip rect is cut to the surface too, so no caller's rect can reach past its memory.
    platform::DDSURFACEDESC2 info;
    // The size is known before a lock is taken, so a copy that is clipped away never locks the
    // surface.
    if (locked) {
        info = *locked;
    } else if (FAILED(surface->GetSurfaceDesc(&info))) {
        return 2;
    }
    Rect area{0, 0, static_cast<int32_t>(info.dwWidth), static_cast<int32_t>(info.dwHeight)};
    if (clip && !ClipRectTo(&area, clip)) return 0;
    Rect to;
    if (ClipBlitRects(x, y, &from, &to, &area, nullptr) != 0) return 0;
    platform::DDSURFACEDESC2 own;
    platform::DDSURFACEDESC2* desc = locked;
    if (!desc) {
        if (FAILED(surface->Lock(nullptr, &own, 0, nullptr))) return 2;
        desc = &own;
    }
    // Kept in a variable instead of returning early, so a failed palette still reaches the Unlock
    // below.
    int result = 0;
    auto* bits = static_cast<uint8_t*>(desc->lpSurface);
    const uint8_t* row =
        image->GetRowPointer(from.top) + static_cast<ptrdiff_t>(from.left) * (image->GetBitsPerPixel() / 8);
    if (image->GetBitsPerPixel() == 8) {
        // Indexed images need colours to convert; one without a palette has one made first through
        // SetPalette, which changes the image.
        if (!image->GetPalette() && image->SetPalette(nullptr, 256, 0) != 0) {
            result = 2;
        } else {
            ConvertPal8ToFormat(code, bits, to.left, to.top, desc->lPitch, row, image->GetPitch(), to.Width(),
                                to.Height(), image->GetPalette());
        }
    } else if (image->GetBitsPerPixel() == 32) {
        ConvertArgbToFormat(code, bits, to.left, to.top, desc->lPitch, row, image->GetPitch(), to.Width(), to.Height());
    }
    // A caller that passed its own lock keeps it.
    if (!locked) surface->Unlock(nullptr);
    return result;
}

int InvertPixels(int mode, uint32_t code, uint8_t* bits, int32_t pitch, Size extent, const Rect* rect,
                 const Rect* clip) {
    if (!bits || !rect) return 1;
    // Modes other than 0 touch alpha, so formats without it are refused. The comparison counts on
    // the codes without alpha being numbered up to X8R8G8B8.
    if (mode != 0 && code <= kPixelFormatX8R8G8B8) return 1;
    // XOR mask: mode 0 inverts colour, 1 colour and alpha, other values alpha alone. In A4R4G4B4
    // mode 0 turns 0x1234 into 0x1DCB, and a second call restores it.
    uint32_t mask = 0;
    switch (code) {
    case kPixelFormatX1R5G5B5: mask = 0x7FFF; break;
    case kPixelFormatR5G6B5: mask = 0xFFFF; break;
    case kPixelFormatR8G8B8: mask = 0xFFFFFF; break;
    case kPixelFormatX8R8G8B8:
    case kPixelFormatA8R8G8B8: mask = mode == 0 ? 0x00FFFFFFu : mode == 1 ? 0xFFFFFFFFu : 0xFF000000u; break;
    case kPixelFormatA1R5G5B5: mask = mode == 0 ? 0x7FFFu : mode == 1 ? 0xFFFFu : 0x8000u; break;
    case kPixelFormatA4R4G4B4: mask = mode == 0 ? 0x0FFFu : mode == 1 ? 0xFFFFu : 0xF000u; break;
    default: return 2;
    }
    Rect area;
    if (!LockedArea(rect, clip, extent, &area)) return -1;
    const int bytes = BytesOf(code);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* p = PixelAt(bits, pitch, area.left, y, bytes);
        for (int32_t x = 0; x < area.Width(); ++x) Store(p + x * bytes, bytes, Load(p + x * bytes, bytes) ^ mask);
    }
    return 0;
}

int MosaicPixels(uint32_t code, uint8_t* bits, int32_t pitch, Size extent, const Rect* rect, const Rect* clip,
                 int32_t block, uint32_t anchor) {
    if (!bits || !rect) return 1;
    const int bytes = BytesOf(code);
    if (bytes == 0) return 2;
    Rect area;
    if (!LockedArea(rect, clip, extent, &area)) return -1;
    const int32_t width = area.Width(), height = area.Height();
    // Too small an area or a block of one pixel counts as done with the pixels unchanged. It also
    // keeps a zero block out of the divisions below.
    if (width <= 2 || height <= 2 || block <= 1) return 0;
    int32_t first = 0, firstRow = block;
    // The height of a top row that lets the full blocks end on the bottom edge: height 10 and
    // block 4 give rows of 2, 4, 4.
    const int32_t bottomRow = height % block == 0 ? block : height % block;
    // Low byte only: 1 anchors the blocks at the top left, 2 top right, 3 bottom left, 4 bottom
    // right, other values centre them.
    switch (anchor & 0xFF) {
    case 1: break;
    case 2: first = width % block; break;
    case 3: firstRow = bottomRow; break;
    case 4:
        first = width % block;
        firstRow = bottomRow;
        break;
    default:
        // Leftover space is split between both sides: width 10 and block 4 give (6 / 2) % 4 = 3,
        // so columns of 3, 4, 3. A block as wide as the area or wider makes one column.
        first = block < width ? ((width - block) / 2) % block : 0;
        firstRow = block < height ? ((height - block) / 2) % block : block;
        if (firstRow == 0) firstRow = block;
        break;
    }
    // A zero here would leave MosaicBlocks at the same column for ever.
    if (first == 0) first = block;
    MosaicBlocks(bits, pitch, bytes, area, block, first, firstRow);
    return 0;
}

int BltViaTarget(DirectDrawSurface* dst, DirectDrawSurface* src, int32_t x, int32_t y, const Rect* srcRect,
                 const Rect* clip, uint32_t key) {
    if (!dst || !src || !srcRect || !clip) return 1;
    Rect from = *srcRect, to;
    if (ClipBlitRects(x, y, &from, &to, clip, nullptr) != 0) return 0;
    platform::RECT sr{from.left, from.top, from.right, from.bottom};
    // The key's value is not handed on: it only switches the flag, and DirectDraw compares with
    // the colour key set on the source surface.
    const uint32_t flags = platform::DDBLTFAST_WAIT | (key != kNoColorKey ? platform::DDBLTFAST_SRCCOLORKEY : 0);
    return SUCCEEDED(dst->BltFast(static_cast<uint32_t>(to.left), static_cast<uint32_t>(to.top), src, &sr, flags)) ? 0
                                                                                                                   : 2;
}

// Like BltViaTarget but through Blt, which takes a destination rectangle and scales between the
// two; size goes to the clipping, which has to allow for the stretch.
int StretchBltViaTarget(DirectDrawSurface* dst, DirectDrawSurface* src, const Size* size, int32_t x, int32_t y,
                        const Rect* srcRect, const Rect* clip, uint32_t key) {
    if (!dst || !src || !size || !srcRect || !clip) return 1;
    Rect from = *srcRect, to;
    if (ClipBlitRects(x, y, &from, &to, clip, size) != 0) return 0;
    platform::RECT sr{from.left, from.top, from.right, from.bottom};
    platform::RECT dr{to.left, to.top, to.right, to.bottom};
    const uint32_t flags = platform::DDBLT_WAIT | (key != kNoColorKey ? platform::DDBLT_KEYSRC : 0);
    return SUCCEEDED(dst->Blt(&dr, src, &sr, flags, nullptr)) ? 0 : 2;
}

}  // namespace pmk

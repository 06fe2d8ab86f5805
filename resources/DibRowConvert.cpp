/*
 * Converts rows of an uncompressed or bit-field DIB into 32-bit or 8-bit surface pixels. The three
 * public converters are one template, Convert, set to different targets. Convert first has Prepare
 * check depth, compression, rects and pitch and collect the palette or channel masks in a Source,
 * so a refusal comes before the first byte is written. It then walks the destination rect row by
 * row, decodes each source pixel by bit depth and stores it in the target's form. The destination
 * rect is not compared with the surface, so the caller must pass one that fits.
 */
#include "resources/DibRowConvert.h"

#include <cstddef>
#include <cstring>

namespace pmk {
namespace {

enum class Target { Opaque32, Plain32, Gray8 };

// The weights add up to 256, so the shift by 8 keeps the range: white gives 255 * 256 >> 8 = 255,
// and pure red 255 * 77 >> 8 = 76.
uint32_t Gray(uint32_t r, uint32_t g, uint32_t b) { return (r * 77 + g * 150 + b * 29) >> 8; }

// One channel of a bit-field mask, scaled to 8 bits.
struct Channel {
    // Mask as given, position of its lowest set bit, and length of the run of ones from there:
    // 0x7C00 gives shift 10, width 5.
    uint32_t mask = 0;
    int shift = 0;
    int width = 0;

    static Channel From(uint32_t mask) {
        Channel c;
        c.mask = mask;
        // An empty mask has to leave here, since the loop below would never meet a set bit. Take
        // then yields 0 for the channel.
        if (mask == 0) return c;
        while (!(mask & 1)) {
            mask >>= 1;
            ++c.shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++c.width;
        }
        return c;
    }
    uint32_t Take(uint32_t v) const {
        const uint32_t raw = (v & mask) >> shift;
        // Narrow channels are shifted up with zeros filling the low bits, so a full 5-bit value 31
        // becomes 248, not 255. Wide ones lose their low bits.
        return width <= 8 ? (raw << (8 - width)) & 0xFF : raw >> (width - 8);
    }
};

struct Source {
    BitmapInfoHeader header;
    // Zero-filled, so an index past the stored colours reads 0; 256 slots cover every 8-bit index.
    uint32_t table[256] = {};
    Channel red, green, blue;
};

bool Prepare(const void* info, const uint8_t* dibBits, int32_t dibPitch, const Rect* dst, const Rect* src, Source* s) {
    if (!info || !dibBits || !dst || !src) return false;
    s->header = ReadBitmapInfoHeader(info);
    const BitmapInfoHeader& h = s->header;
    const uint32_t c = h.compression;
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
        if (c != kBiRgb) return false;
        break;
    case 16:
        if (c != kBiRgb && c != kBiBitfields) return false;
        break;
    case 24:
        if (c != kBiRgb) return false;
        break;
    case 32:
        if (c != kBiRgb && c != kBiBitfields) return false;
        break;
    default: return false;
    }
    const int64_t width = h.width;
    // Widened before the negation, because the lowest int32_t has no positive counterpart in 32
    // bits.
    const int64_t height = h.height < 0 ? -int64_t{h.height} : h.height;
    const int64_t w = dst->Width();
    const int64_t rows = dst->Height();
    if (w <= 0 || rows <= 0) return false;
    // w and rows are 64-bit, so these sums cannot wrap. Passing also proves that width and height
    // are positive.
    if (src->left < 0 || src->top < 0 || src->left + w > width || src->top + rows > height) return false;
    // Compares with the bytes a row really uses, without padding: 10 pixels of 1 bit need (10 + 7)
    // / 8 = 2. A negative pitch fails here too.
    if (dibPitch < (width * h.bitCount + 7) / 8) return false;
    const auto* bytes = static_cast<const uint8_t*>(info);
    if (h.bitCount <= 8) {
        uint32_t n = DibColorCount(h);
        if (n > 256) n = 256;
        // The palette is read directly behind the 40-byte header, so the info block must hold n
        // four-byte entries there.
        std::memcpy(s->table, bytes + 40, n * 4);
    }
    if (h.bitCount == 16) {
        uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
        // The three masks take the place after the header, in the order red, green, blue.
        if (c == kBiBitfields) std::memcpy(masks, bytes + 40, 12);
        s->red = Channel::From(masks[0]);
        s->green = Channel::From(masks[1]);
        s->blue = Channel::From(masks[2]);
    }
    return true;
}

template <Target T>
bool Convert(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info, const uint8_t* dibBits,
             int32_t dibPitch, const Rect* srcRect) {
    Source s;
    if (!dstBits || !Prepare(info, dibBits, dibPitch, dstRect, srcRect, &s)) return false;
    const BitmapInfoHeader& h = s.header;
    const bool topDown = h.height < 0;
    const int64_t height = topDown ? -int64_t{h.height} : h.height;
    const int32_t w = dstRect->Width();
    for (int32_t y = 0; y < dstRect->Height(); ++y) {
        const int64_t imageRow = srcRect->top + y;
        // For a bottom-up DIB of height 100, image row 0 is DIB row 99.
        const int64_t dibRow = topDown ? imageRow : height - 1 - imageRow;
        const uint8_t* in = dibBits + dibRow * dibPitch;
        uint8_t* out = dstBits + static_cast<ptrdiff_t>(dstRect->top + y) * dstPitch +
                       static_cast<ptrdiff_t>(dstRect->left) * (T == Target::Gray8 ? 1 : 4);
        for (int32_t x = 0; x < w; ++x) {
            const int64_t col = srcRect->left + x;
            uint32_t pixel = 0;  // 0xAARRGGBB for 32-bit targets
            uint32_t index = 0;
            uint32_t r = 0, g = 0, b = 0;
            switch (h.bitCount) {
            // The leftmost pixel sits in the highest bit: column 10 is byte 1, shifted right by 5.
            case 1: index = (in[col >> 3] >> (7 - (col & 7))) & 1; break;
            case 4: index = (in[col >> 1] >> ((col & 1) ? 0 : 4)) & 0x0F; break;
            case 8: index = in[col]; break;
            case 16: {
                const uint32_t v = in[col * 2] | static_cast<uint32_t>(in[col * 2 + 1]) << 8;
                r = s.red.Take(v);
                g = s.green.Take(v);
                b = s.blue.Take(v);
                break;
            }
            case 24:
                b = in[col * 3];
                g = in[col * 3 + 1];
                r = in[col * 3 + 2];
                break;
            // Only 32 bits can arrive here, as Prepare turned down every other depth. The bytes
            // are copied because the row need not be aligned.
            default:
                std::memcpy(&pixel, in + col * 4, 4);
                b = pixel & 0xFF;
                g = (pixel >> 8) & 0xFF;
                r = (pixel >> 16) & 0xFF;
                break;
            }
            if (h.bitCount <= 8) {
                if constexpr (T == Target::Gray8) {
                    // The palette is not consulted; the 8-bit surface receives the index itself.
                    out[x] = static_cast<uint8_t>(index);
                    continue;
                }
                pixel = s.table[index];
                if constexpr (T == Target::Opaque32) pixel |= 0xFF000000u;
            } else if constexpr (T == Target::Gray8) {
                out[x] = static_cast<uint8_t>(Gray(r, g, b));
                continue;
            } else if (h.bitCount != 32 || T == Target::Plain32) {
                // Skipped for a 32-bit source going to Opaque32, which leaves pixel as read, top
                // byte included.
                pixel = (T == Target::Opaque32 ? 0xFF000000u : 0u) | r << 16 | g << 8 | b;
            }
            if constexpr (T != Target::Gray8) std::memcpy(out + x * 4, &pixel, 4);
        }
    }
    return true;
}

}  // namespace

BitmapInfoHeader ReadBitmapInfoHeader(const void* info) {
    BitmapInfoHeader h;
    std::memcpy(&h, info, sizeof h);
    return h;
}

void WriteBitmapInfoHeader(void* info, const BitmapInfoHeader& header) { std::memcpy(info, &header, sizeof header); }

uint32_t DibColorCount(const BitmapInfoHeader& header) {
    if (header.bitCount > 8) return 0;
    // Caps a stored count that is too large: at 4 bits, clrUsed 10 gives 10, while 0 and 20 both
    // give 16.
    const uint32_t full = 1u << header.bitCount;
    return header.clrUsed == 0 || header.clrUsed > full ? full : header.clrUsed;
}

bool ConvertDibRowsOpaque32(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info,
                            const uint8_t* dibBits, int32_t dibPitch, const Rect* srcRect) {
    return Convert<Target::Opaque32>(dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

bool ConvertDibRows32(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info, const uint8_t* dibBits,
                      int32_t dibPitch, const Rect* srcRect) {
    return Convert<Target::Plain32>(dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

bool ConvertDibRows8(uint8_t* dstBits, const Rect* dstRect, int32_t dstPitch, const void* info, const uint8_t* dibBits,
                     int32_t dibPitch, const Rect* srcRect) {
    return Convert<Target::Gray8>(dstBits, dstRect, dstPitch, info, dibBits, dibPitch, srcRect);
}

}  // namespace pmk

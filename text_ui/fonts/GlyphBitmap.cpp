/*
 * Reworks a glyph's bitmap: makes it bolder, turns one bit per pixel into bytes, shrinks an
 * enlarged glyph to coverage counts, or grows it into an edge. EmboldenMono, ExpandMono and the
 * reductions read packed bits, while EmboldenGray, SoftEdge and Dilate read bytes, so the order of
 * calls has to follow the format. A result is built in a new zeroed block and swapped in with its
 * new sizes only once complete. When no block can be had, the method returns false and the glyph
 * is as before.
 */
#include "text_ui/fonts/GlyphBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "resources/ImageBase.h"
#include "text_ui/fonts/SoftEdge.h"

namespace pmk {
namespace {

// Rounds a row up to a multiple of four bytes: 5 becomes 8, and 8 stays 8.
int32_t Pad4(int64_t bytes) { return static_cast<int32_t>((bytes + 3) & ~int64_t{3}); }

// A zeroed block of pitch x rows, or null when it is too large or memory runs out.
std::unique_ptr<uint8_t[]> Block(int64_t pitch, int64_t rows) {
    if (pitch < 0 || rows < 0 || pitch * rows > kMaxImageBytes) return nullptr;
    // The closing () zeroes the block, which the methods rely on where they only set or OR pixels.
    // At least one byte is asked for, so an empty glyph does not look like a failure.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow)
                                          uint8_t[static_cast<size_t>(std::max<int64_t>(1, pitch * rows))]());
}

// One extra column for each started 50, up to 8: amount 0 gives 1, 50 gives 2 and 400 gives 8.
// llabs takes the absolute value in 64 bits, so the lowest int32_t does not overflow.
int32_t EmboldenSteps(int32_t amount) { return std::min(8, static_cast<int32_t>(std::llabs(amount) / 50 + 1)); }

// Each output byte is the number of set bits in its square, 0 to 16 for 4 x 4 and 0 to 64 for 8 x
// 8, not a value up to 255. Columns and rows that fill no whole square are dropped: width 10 in
// fours gives 2.
bool Reduce(GlyphBitmap* g, int32_t block) {
    const int32_t w = g->width / block, h = g->height / block;
    const int32_t pitch = Pad4(w);
    auto bits = Block(pitch, h);
    if (!bits) return false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t n = 0;
            for (int32_t j = 0; j < block; ++j) {
                const uint8_t* row = g->bits.get() + static_cast<size_t>(y * block + j) * g->pitch;
                for (int32_t i = 0; i < block; ++i) {
                    const int32_t bit = x * block + i;
                    // The leftmost pixel is the highest bit of its byte, so pixel 10 is bit 5 of
                    // byte 1.
                    n += (row[bit >> 3] >> (7 - (bit & 7))) & 1;
                }
            }
            bits[static_cast<size_t>(y) * pitch + x] = static_cast<uint8_t>(n);
        }
    g->bits = std::move(bits);
    g->width = w;
    g->height = h;
    g->pitch = pitch;
    return true;
}

}  // namespace

bool GlyphBitmap::EmboldenGray(int32_t amount) {
    const int32_t n = EmboldenSteps(amount);
    const int32_t w = width;
    const int32_t newPitch = Pad4(int64_t{w} + n);
    auto out = Block(newPitch, height);
    if (!out) return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bits.get() + static_cast<size_t>(y) * pitch;
        uint8_t* to = out.get() + static_cast<size_t>(y) * newPitch;
        for (int32_t k = 0; k < w + n; ++k) {
            if (k < n && k < w) {
                to[k] = in[k];
            } else if (k < w) {
                uint8_t v = 0;
                // The strongest of the n + 1 pixels ending at k is taken. A sum could run past a
                // byte, while the maximum keeps the glyph's own levels.
                for (int32_t i = k - n; i <= k; ++i) v = std::max(v, in[i]);
                to[k] = v;
            } else if (k - n < w) {
                to[k] = in[k - n];
            }
        }
    }
    bits = std::move(out);
    width = w + n;
    pitch = newPitch;
    // The glyph grew to the right only; moving it left by half the growth keeps it about centred.
    // With n = 3 it moves by 1.
    xOffset -= n / 2;
    return true;
}

bool GlyphBitmap::EmboldenMono(int32_t amount) {
    const int32_t n = EmboldenSteps(amount);
    const int32_t newWidth = width + n;
    const int32_t newPitch = Pad4((int64_t{newWidth} + 7) / 8);
    auto out = Block(newPitch, height);
    if (!out) return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bits.get() + static_cast<size_t>(y) * pitch;
        uint8_t* to = out.get() + static_cast<size_t>(y) * newPitch;
        for (int32_t x = 0; x < width; ++x) {
            if (((in[x >> 3] >> (7 - (x & 7))) & 1) == 0) continue;
            // Each set pixel is drawn out to the right over n more: pixel 5 with n = 2 sets 5, 6
            // and 7.
            for (int32_t s = 0; s <= n; ++s) {
                const int32_t b = x + s;
                to[b >> 3] |= static_cast<uint8_t>(0x80 >> (b & 7));
            }
        }
    }
    bits = std::move(out);
    width = newWidth;
    pitch = newPitch;
    xOffset -= n / 2;
    return true;
}

bool GlyphBitmap::ExpandMono() {
    const int32_t newPitch = Pad4(width);
    auto out = Block(newPitch, height);
    if (!out) return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bits.get() + static_cast<size_t>(y) * pitch;
        uint8_t* to = out.get() + static_cast<size_t>(y) * newPitch;
        // Set pixels become full coverage, so the byte-based methods can take over; width and
        // offsets stay the same.
        for (int32_t x = 0; x < width; ++x) to[x] = ((in[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
    }
    bits = std::move(out);
    pitch = newPitch;
    return true;
}

bool GlyphBitmap::Reduce4x4() { return Reduce(this, 4); }

bool GlyphBitmap::Reduce8x8() { return Reduce(this, 8); }

bool GlyphBitmap::SoftEdge(int32_t strength, int32_t radius, int32_t normaliser) {
    // Without a radius nothing grows, so the coverage is scaled in place, and strength 255 leaves
    // it as it is.
    if (radius == 0) {
        if (strength != 255)
            for (int32_t y = 0; y < height; ++y)
                ScaleCoverage(bits.get() + static_cast<size_t>(y) * pitch, width, strength);
        return true;
    }
    const int64_t r = std::llabs(radius);
    // The glyph gains r on all four sides, and the offsets move back by r to keep its middle in
    // place. A 10 x 12 glyph with radius 2 becomes 14 x 16, with both offsets 2 less.
    const int64_t w = width + 2 * r, h = height + 2 * r;
    const int64_t newPitch = (w + 3) & ~int64_t{3};
    auto out = Block(newPitch, h);
    if (!out) return false;
    SpreadCoverage(out.get(), static_cast<int32_t>(newPitch), static_cast<int32_t>(h), bits.get(), pitch, width, height,
                   strength, static_cast<int32_t>(r), normaliser);
    bits = std::move(out);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    pitch = static_cast<int32_t>(newPitch);
    xOffset -= static_cast<int32_t>(r);
    yOffset -= static_cast<int32_t>(r);
    return true;
}

bool GlyphBitmap::Dilate(int32_t radius) {
    if (radius == 0) return true;
    // The sign is ignored and the radius held to 64, which bounds the work, as the whole glyph is
    // stamped once for each offset within reach.
    const int32_t r = static_cast<int32_t>(std::min<int64_t>(std::llabs(radius), 64));
    const int64_t w = width + 2 * int64_t{r}, h = height + 2 * int64_t{r};
    const int64_t newPitch = (w + 3) & ~int64_t{3};
    auto out = Block(newPitch, h);
    if (!out) return false;
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) {
            // Leaving out the offsets in the corners makes the grown shape round instead of
            // square.
            if (ApproximateDistance(dx, dy) > r) continue;
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* in = bits.get() + static_cast<size_t>(y) * pitch;
                uint8_t* to = out.get() + static_cast<size_t>(y + dy + r) * newPitch + dx + r;
                // Any coverage above 0 stamps a full 255, so soft borders become hard. Zero pixels
                // are skipped, so they do not erase an earlier stamp.
                for (int32_t x = 0; x < width; ++x)
                    if (in[x] != 0) to[x] = 255;
            }
        }
    bits = std::move(out);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    pitch = static_cast<int32_t>(newPitch);
    xOffset -= r;
    yOffset -= r;
    return true;
}

}  // namespace pmk

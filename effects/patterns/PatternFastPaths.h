#pragma once
// Fast paths of the in-place patterns of many pieces: where every piece is a
// plain 32-bit copy (copy mode, 32 onto 32 bits, unkeyed source, destination
// without a dirty list), the coverage of a stage is computed row by row and
// its runs copied, instead of one blit per cell, line or pixel. Each equals
// the pattern's piece-by-piece reference byte for byte.
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/patterns/PatternDrawTarget.h"
#include "graphics/Kernels.h"

namespace pmk {

// Switches the fast paths off (tests compare them with the references).
extern bool gPatternFastPaths;

// The rows of the source and destination a direct copy touches, clipped as
// the blits clip.
class DirectCopy {
public:
    // False when the call is not a plain 32-bit copy; the reference then draws.
    bool Begin(PatternDrawTarget& t);
    // Copies the source pixels of row sy marked in mask (one byte per source
    // column, non-zero drawn) to their own places.
    void CopyRow(int32_t sy, const uint8_t* mask);
    // Marks what was drawn, as the piece blits would have.
    void End();
    // Source row sy drawn mirrored left to right onto its own destination row.
    void CopyRowMirrored(int32_t sy);

    // Source rows and columns inside both clip rectangles.
    int32_t top = 0, bottom = 0, left = 0, right = 0;

private:
    PatternDrawTarget* t_ = nullptr;
    bool drew_ = false;
};

// Pieces one source column wide, each stretched to a height of its own and
// placed by the copy blit's own clipping and steps, then copied destination
// row by destination row rather than down each column.
class StretchedColumns {
public:
    // False when the call is not a plain 32-bit copy; the reference then draws.
    bool Begin(PatternDrawTarget& t);
    // Source column x stretched to 1 x h at (dx, dy), as DrawPieceStretched.
    void Add(int32_t x, int64_t h, int64_t dx, int64_t dy);
    // Copies every column added and marks the destination if any drew.
    void End();

private:
    PatternDrawTarget* t_ = nullptr;
};

// Small pieces copied to (x + dx, y + dy) without a call per piece where they
// lie inside both clip rectangles; others go through DrawPiece.
class DirectPieces {
public:
    // False when the call is not a plain 32-bit copy; the reference then draws.
    bool Begin(PatternDrawTarget& t);
    // As t.DrawPiece(Rect{sx, sy, sx + w, sy + h}, t.x + dx, t.y + dy).
    // Inline: the cell patterns call it for every cell of two by two pixels.
    [[gnu::always_inline]] void Copy(int32_t sx, int32_t sy, int32_t w, int32_t h, int64_t dx, int64_t dy) {
        const int64_t x = t_->x + dx, y = t_->y + dy;
        const bool inside = w > 0 && h > 0 && sx >= sourceClip_.left && sy >= sourceClip_.top &&
                            int64_t{sx} + w <= sourceClip_.right && int64_t{sy} + h <= sourceClip_.bottom &&
                            x >= destinationClip_.left && y >= destinationClip_.top &&
                            x + w <= destinationClip_.right && y + h <= destinationClip_.bottom;
        if (!inside) {
            // A piece wholly off the destination's clip draws nothing, cut or not:
            // exploding cells mostly start there.
            if (x >= destinationClip_.right || y >= destinationClip_.bottom || x + w <= destinationClip_.left ||
                y + h <= destinationClip_.top)
                return;
            Clipped(sx, sy, w, h, x, y);
            return;
        }
        const uint8_t* from = source_ + sy * sourcePitch_ + Skip{sx} * 4;
        uint8_t* to = destination_ + y * destinationPitch_ + x * 4;
        // Fixed sizes for the cell widths the patterns use, so no call is made per row.
        if (w == 4) {
            for (int32_t row = 0; row < h; ++row, from += sourcePitch_, to += destinationPitch_)
                std::memcpy(to, from, 16);
        } else if (w == 2) {
            for (int32_t row = 0; row < h; ++row, from += sourcePitch_, to += destinationPitch_)
                std::memcpy(to, from, 8);
        } else {
            const auto bytes = static_cast<size_t>(w) * 4;
            for (int32_t row = 0; row < h; ++row, from += sourcePitch_, to += destinationPitch_)
                std::memcpy(to, from, bytes);
        }
        drew_ = true;
    }
    // Marks the destination if any piece was copied directly.
    void End();

private:
    void Clipped(int32_t sx, int32_t sy, int32_t w, int32_t h, int64_t x, int64_t y);

    PatternDrawTarget* t_ = nullptr;
    const uint8_t* source_ = nullptr;
    uint8_t* destination_ = nullptr;
    Skip sourcePitch_ = 0, destinationPitch_ = 0;
    Rect sourceClip_, destinationClip_;
    bool drew_ = false;
};

// A mask buffer reused from call to call, at least n bytes.
uint8_t* MaskBuffer(size_t n);

}  // namespace pmk

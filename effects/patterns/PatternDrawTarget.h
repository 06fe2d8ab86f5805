#pragma once
// What one pattern call draws with: the items resolved once on entry, and the
// pieces (source rectangles copied or stretched to a point) it draws through
// the blit of its mode. Held on the stack for one call.
#include <cstddef>
#include <cstdint>

#include "framework/core/Rect.h"
#include "graphics/DeviceImageSource.h"
#include "platform/ddraw/DirectDraw.h"
#include "resources/ImageBase.h"

namespace pmk {

class ImageSurface;

enum EPatternDrawMode : int32_t {
    PatternDrawCopy = 0,    // ImageSurface::Blt and BltStretch
    PatternDrawAlpha = 1,   // ImageSurface::BltAlpha and BltAlphaStretch, 32-bit images
    PatternDrawDevice = 2,  // DirectDraw surface to surface, keyed and clipped
};

// The screen a pattern draws on in place of a destination item: the surface
// the render list draws into each frame, and the logical screen rectangle.
struct PatternScreen {
    platform::DirectDrawSurface* backSurface = nullptr;
    Rect screenRect;
};

class PatternDrawTarget {
public:
    // The preamble of every pattern. True when the pattern goes on to its body
    // (progress 1..255, or any progress above 0 in a mode outside 0..2);
    // otherwise false with *result set: 0 progress <= 0, 1 no destination or
    // target surface, 2 source and destination depths no blit of the mode
    // takes, or the code of the whole-image blit for progress >= 256.
    bool Resolve(ImageBase* destination, ImageBase* source, int32_t progress, int32_t x, int32_t y, int32_t mode,
                 const PatternScreen* screen, int32_t* result);

    // The whole source at (x, y); the blit's code (0 for a place no image reaches).
    int32_t DrawWhole();
    // src (cut to the source, the destination point moved with its left and
    // top cuts) at (dx, dy). A failed blit is not reported.
    void DrawPiece(Rect src, int64_t dx, int64_t dy);
    // src stretched to w x h at (dx, dy); nothing for a size of 0 or less.
    void DrawPieceStretched(Rect src, int64_t w, int64_t h, int64_t dx, int64_t dy);
    // The stretched piece's source cut to the source, its size and place as
    // the blit takes them; false when it draws nothing.
    bool PrepareStretch(Rect* src, int64_t w, int64_t h, int64_t dx, int64_t dy, Size* size, int32_t* px,
                        int32_t* py) const;
    // The piece in place: each pixel lands where it is in the finished picture.
    void DrawInPlace(const Rect& src) { DrawPiece(src, x + src.left, y + src.top); }

    int32_t mode = 0;
    ImageSurface* destination = nullptr;
    platform::DirectDrawSurface* targetSurface = nullptr;
    Rect clip;
    ImageBase* source = nullptr;
    platform::DirectDrawSurface* sourceSurface = nullptr;
    uint32_t sourceKey = kNoColorKey;
    int32_t width = 0;
    int32_t height = 0;
    int64_t x = 0;
    int64_t y = 0;
    int32_t progress = 0;
    // Extent of the drawing area: the destination's size, or the screen's.
    int32_t destinationWidth = 0;
    int32_t destinationHeight = 0;
    const PatternScreen* screen = nullptr;
    // Every piece is a plain 32-bit copy (copy mode, 32 onto 32 bits, no
    // source key, no dirty list to feed): pieces are copied directly.
    bool plainCopy = false;

private:
    // The piece as the blit would copy it, clipped to both clip rectangles.
    void CopyPiece(Rect src, int32_t dx, int32_t dy);

    // What CopyPiece reads for every piece, taken once when plainCopy is set.
    const uint8_t* sourceBits_ = nullptr;
    uint8_t* destinationBits_ = nullptr;
    ptrdiff_t sourcePitch_ = 0;
    ptrdiff_t destinationPitch_ = 0;
    Rect sourceClip_;
    Rect destinationClip_;
};

// 32-bit arithmetic as the patterns define it: products wrap as unsigned 32 bits.
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int32_t Mul32(int64_t a, int64_t b) { return Wrap32(a * b); }

}  // namespace pmk

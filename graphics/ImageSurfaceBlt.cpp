#include "framework/CpuInfo.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"

namespace pmk {
namespace {

// Bits per pixel of a source this family can read; 0 for any other kind.
uint8_t SourceDepth(const ImageBase* source, const DibSurface* dib) {
    uint8_t bpp = 0;
    if (dib) bpp = dib->GetBitsPerPixel();
    else if (const auto* buffer = dynamic_cast<const PixelBuffer*>(source)) bpp = buffer->GetBitsPerPixel();
    return bpp == 8 || bpp == 32 ? bpp : 0;
}

}  // namespace

int ImageSurface::Blt(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int flip) {
    return CopyBlit(source, nullptr, x, y, sourceRect, false, (flip & 0xFF) != 0);
}

int ImageSurface::BltStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                             int flip) {
    const Size whole{width_, height_};
    return CopyBlit(source, size ? size : &whole, x, y, sourceRect, false, (flip & 0xFF) != 0);
}

int ImageSurface::BltMirror(const ImageBase* source, int mode, int32_t x, int32_t y, const Rect* sourceRect) {
    const uint8_t m = static_cast<uint8_t>(mode);
    if (m == 1) return Blt(source, x, y, sourceRect, 1);
    return CopyBlit(source, nullptr, x, y, sourceRect, true, m != 0);
}

int ImageSurface::BltMirrorStretch(const ImageBase* source, int mode, const Size* size, int32_t x, int32_t y,
                                   const Rect* sourceRect) {
    const uint8_t m = static_cast<uint8_t>(mode);
    if (m == 1) return BltStretch(source, size, x, y, sourceRect, 1);
    const Size whole{width_, height_};
    return CopyBlit(source, size ? size : &whole, x, y, sourceRect, true, m != 0);
}

int ImageSurface::CopyBlit(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                           bool mirror, bool flip) {
    if (!bits_ || !source || !source->GetBits()) return 1;
    // Only 8-bit and 32-bit sources of known layout; an 8-bit image goes only
    // through its palette, so only a DibSurface can be one.
    const auto* srcDib = dynamic_cast<const DibSurface*>(source);
    const uint8_t srcBpp = SourceDepth(source, srcDib);
    if (srcBpp == 0 || (bpp_ != 8 && bpp_ != 32)) return 2;
    if (bpp_ == 8 && srcBpp != 8) return 2;
    if (srcBpp == 8 && !srcDib) return 2;
    const uint32_t key = source->GetColorKey();

    StretchSteps steps{};
    if (ClipBlitRead(source, x, y, sourceRect, size, &steps, nullptr, mirror, flip) != 0) return 0;
    const Rect& s = scratchSrc_;
    const Rect& t = scratchDst_;

    const uint32_t* palette = nullptr;
    if (bpp_ == 32 && srcBpp == 8) {
        if (!srcDib->GetPalette() && const_cast<DibSurface*>(srcDib)->SetPalette(nullptr, 256, 0) != 0) return 2;
        palette = srcDib->GetPalette();
    }

    const int32_t w = t.Width(), h = t.Height();
    const int32_t dBytes = bpp_ / 8, sBytes = srcBpp / 8;
    uint8_t* dst = bits_ + static_cast<ptrdiff_t>(t.top) * pitch_ + static_cast<ptrdiff_t>(t.left) * dBytes;
    const Skip dstSkip = pitch_ - static_cast<Skip>(w) * dBytes;
    const Skip pitch = source->GetPitch();
    const Skip srcPitch = flip ? -pitch : pitch;
    const int32_t row = flip ? s.bottom - 1 : s.top;
    const int32_t column = mirror ? s.right : s.left;
    const uint8_t* src = source->GetBits() + static_cast<ptrdiff_t>(row) * pitch + static_cast<ptrdiff_t>(column) * sBytes;
    const Skip srcSkip = srcPitch + (mirror ? 1 : -1) * static_cast<Skip>(w) * sBytes;
    const bool keyed = key != kNoColorKey;
    const bool mmx = gHasMmx != 0;

    if (bpp_ == 32 && srcBpp == 32) {
        if (size) {
            if (keyed) (mirror ? KernelCopy32KeyedMirrorStretch : KernelCopy32KeyedStretch)(dst, src, dstSkip, srcPitch, w, h, steps, key);
            else if (mirror) (mmx ? KernelCopy32MirrorStretchMmx : KernelCopy32MirrorStretch)(dst, src, dstSkip, srcPitch, w, h, steps);
            else (mmx ? KernelCopy32StretchMmx : KernelCopy32Stretch)(dst, src, dstSkip, srcPitch, w, h, steps);
        } else {
            if (keyed) (mirror ? KernelCopy32KeyedMirror : KernelCopy32Keyed)(dst, src, dstSkip, srcSkip, w, h, key);
            else if (mirror) (mmx ? KernelCopy32MirrorMmx : KernelCopy32Mirror)(dst, src, dstSkip, srcSkip, w, h);
            else (mmx ? KernelCopy32Mmx : KernelCopy32)(dst, src, dstSkip, srcSkip, w, h);
        }
    } else if (bpp_ == 32) {
        if (size) {
            if (keyed) (mirror ? KernelPal8To32KeyedMirrorStretch : KernelPal8To32KeyedStretch)(dst, src, dstSkip, srcPitch, w, h, steps, palette, key);
            else (mirror ? KernelPal8To32MirrorStretch : KernelPal8To32Stretch)(dst, src, dstSkip, srcPitch, w, h, steps, palette);
        } else {
            if (keyed) (mirror ? KernelPal8To32KeyedMirror : KernelPal8To32Keyed)(dst, src, dstSkip, srcSkip, w, h, palette, key);
            else (mirror ? KernelPal8To32Mirror : KernelPal8To32)(dst, src, dstSkip, srcSkip, w, h, palette);
        }
    } else {
        if (size) {
            if (keyed) (mirror ? KernelCopy8KeyedMirrorStretch : KernelCopy8KeyedStretch)(dst, src, dstSkip, srcPitch, w, h, steps, key);
            else (mirror ? KernelCopy8MirrorStretch : KernelCopy8Stretch)(dst, src, dstSkip, srcPitch, w, h, steps);
        } else {
            // The right-to-left 8-bit copy starts on the first pixel it reads.
            const uint8_t* start = mirror ? src - 1 : src;
            const int32_t direction = mirror ? -1 : 1;
            if (keyed) KernelCopy8Keyed(dst, start, dstSkip, srcSkip, direction, w, h, key);
            else KernelCopy8(dst, start, dstSkip, srcSkip, direction, w, h);
        }
    }
    MarkChanged(t);
    return 0;
}

}  // namespace pmk

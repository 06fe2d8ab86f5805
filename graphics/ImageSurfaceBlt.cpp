#include <typeinfo>

#include "framework/core/CpuInfo.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"

namespace pmk {
namespace {

// The source as a DibSurface, or null. The exact-type test spares the common
// case the cost of a full dynamic_cast on every blit.
const DibSurface* AsDib(const ImageBase* source) {
    const std::type_info& type = typeid(*source);
    if (type == typeid(ImageSurface) || type == typeid(DibSurface)) return static_cast<const DibSurface*>(source);
    return dynamic_cast<const DibSurface*>(source);
}

// Bits per pixel of a source this family can read; 0 for any other kind.
uint8_t SourceDepth(const ImageBase* source, const DibSurface* dib) {
    uint8_t bpp = 0;
    if (dib) bpp = dib->GetBitsPerPixel();
    else if (const auto* buffer = dynamic_cast<const PixelBuffer*>(source)) bpp = buffer->GetBitsPerPixel();
    return bpp == 8 || bpp == 32 ? bpp : 0;
}

// Everything a copy kernel needs once the blit is clipped and addressed.
struct CopyArgs {
    uint8_t* dst;
    const uint8_t* src;
    Skip dstSkip;
    Skip srcSkip;   // unstretched reads
    Skip srcPitch;  // stretched reads
    int32_t w, h;
    const StretchSteps* steps;  // null when not stretched
    const uint32_t* palette;
    uint32_t key;
    bool keyed, mirror, mmx;
};

void Copy32From32(const CopyArgs& a) {
    if (a.steps) {
        const StretchSteps& st = *a.steps;
        if (a.keyed && a.mirror)
            KernelCopy32KeyedMirrorStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, a.key);
        else if (a.keyed) KernelCopy32KeyedStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, a.key);
        else if (a.mirror && a.mmx) KernelCopy32MirrorStretchMmx(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st);
        else if (a.mirror) KernelCopy32MirrorStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st);
        else if (a.mmx) KernelCopy32StretchMmx(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st);
        else KernelCopy32Stretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st);
        return;
    }
    if (a.keyed && a.mirror) KernelCopy32KeyedMirror(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h, a.key);
    else if (a.keyed) KernelCopy32Keyed(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h, a.key);
    else if (a.mirror && a.mmx) KernelCopy32MirrorMmx(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h);
    else if (a.mirror) KernelCopy32Mirror(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h);
    else if (a.mmx) KernelCopy32Mmx(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h);
    else KernelCopy32(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h);
}

void Copy32From8(const CopyArgs& a) {
    const uint32_t* pal = a.palette;
    if (a.steps) {
        const StretchSteps& st = *a.steps;
        if (a.keyed && a.mirror)
            KernelPal8To32KeyedMirrorStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, pal, a.key);
        else if (a.keyed) KernelPal8To32KeyedStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, pal, a.key);
        else if (a.mirror) KernelPal8To32MirrorStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, pal);
        else KernelPal8To32Stretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, pal);
        return;
    }
    if (a.keyed && a.mirror) KernelPal8To32KeyedMirror(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h, pal, a.key);
    else if (a.keyed) KernelPal8To32Keyed(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h, pal, a.key);
    else if (a.mirror) KernelPal8To32Mirror(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h, pal);
    else KernelPal8To32(a.dst, a.src, a.dstSkip, a.srcSkip, a.w, a.h, pal);
}

void Copy8From8(const CopyArgs& a) {
    if (a.steps) {
        const StretchSteps& st = *a.steps;
        if (a.keyed && a.mirror)
            KernelCopy8KeyedMirrorStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, a.key);
        else if (a.keyed) KernelCopy8KeyedStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st, a.key);
        else if (a.mirror) KernelCopy8MirrorStretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st);
        else KernelCopy8Stretch(a.dst, a.src, a.dstSkip, a.srcPitch, a.w, a.h, st);
        return;
    }
    // The right-to-left 8-bit copy starts on the first pixel it reads.
    const uint8_t* start = a.mirror ? a.src - 1 : a.src;
    const int32_t direction = a.mirror ? -1 : 1;
    if (a.keyed) KernelCopy8Keyed(a.dst, start, a.dstSkip, a.srcSkip, direction, a.w, a.h, a.key);
    else KernelCopy8(a.dst, start, a.dstSkip, a.srcSkip, direction, a.w, a.h);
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
    // Only 8-bit and 32-bit sources of known layout; an 8-bit source drawn
    // into 32 bits goes through its palette, so only a DibSurface can be one.
    const DibSurface* srcDib = AsDib(source);
    const uint8_t srcBpp = SourceDepth(source, srcDib);
    if (srcBpp == 0 || (bpp_ != 8 && bpp_ != 32)) return 2;
    if (bpp_ == 8 && srcBpp != 8) return 2;
    if (bpp_ == 32 && srcBpp == 8 && !srcDib) return 2;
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
    const Skip pitch = source->GetPitch();
    CopyArgs args{};
    args.dst = bits_ + static_cast<ptrdiff_t>(t.top) * pitch_ + static_cast<ptrdiff_t>(t.left) * dBytes;
    args.dstSkip = pitch_ - static_cast<Skip>(w) * dBytes;
    args.srcPitch = flip ? -pitch : pitch;
    // Reads start on the last row when flipped and one past the last column when mirrored.
    const int32_t row = flip ? s.bottom - 1 : s.top;
    const int32_t column = mirror ? s.right : s.left;
    args.src = source->GetBits() + static_cast<ptrdiff_t>(row) * pitch + static_cast<ptrdiff_t>(column) * sBytes;
    args.srcSkip = args.srcPitch + (mirror ? 1 : -1) * static_cast<Skip>(w) * sBytes;
    args.w = w;
    args.h = h;
    args.steps = size ? &steps : nullptr;
    args.palette = palette;
    args.key = key;
    args.keyed = key != kNoColorKey;
    args.mirror = mirror;
    args.mmx = gHasMmx != 0;
    if (bpp_ == 32 && srcBpp == 32) Copy32From32(args);
    else if (bpp_ == 32) Copy32From8(args);
    else Copy8From8(args);
    MarkChanged(t);
    return 0;
}

}  // namespace pmk

#include <cstdlib>

#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/SourceDepth.h"
#include "graphics/TvpglLibrary.h"

namespace pmk {

int ImageSurface::Blt(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int flip) {
    return CopyBlit(source, nullptr, x, y, sourceRect, false, (flip & 0xFF) != 0);
}

int ImageSurface::BltStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                             int flip) {
    if (gTvpglLibrary && (flip & 0xFF) == 0 && bits_ && source && source->GetBits() && bpp_ == 32 &&
        source->GetColorKey() == kNoColorKey && SourceDepth(source, AsDib(source)) == 32)
        return LibraryStretch(source, size, x, y, sourceRect, 0, 255);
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

// A copy between surfaces of one depth that needs no cut runs from this small
// front, as TableBlit's does; any other goes to CopyBlitCut.
int ImageSurface::CopyBlit(const ImageBase* source, const Size* size, int32_t x, int32_t y, const Rect* sourceRect,
                           bool mirror, bool flip, bool useKey) {
    const DibSurface* plain = bits_ && source && !size && !mirror && !flip ? PlainSurface(source) : nullptr;
    const uint8_t* srcBits = plain ? plain->DibSurface::GetBits() : nullptr;
    if (srcBits && BlitDepth(plain->GetBitsPerPixel()) == bpp_) {
        const uint32_t key = useKey ? plain->ImageBase::GetColorKey() : kNoColorKey;
        const BlitKernel kernel =
            ActiveBlitTable().Find(BlitKey{BlitOp::Copy, bpp_, bpp_, key != kNoColorKey, false, false});
        if (kernel && ClipContained(*plain, x, y, sourceRect)) {
            RunClipped(kernel, srcBits, plain->ImageBase::GetPitch(), bpp_, false, false, false,
                       BlitExtras{nullptr, nullptr, key, 0, 0, 0, nullptr});
            return 0;
        }
    }
    return CopyBlitCut(source, size, x, y, sourceRect, mirror, flip, useKey);
}

[[gnu::noinline]] int ImageSurface::CopyBlitCut(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                                const Rect* sourceRect, bool mirror, bool flip, bool useKey) {
    if (!bits_ || !source) return 1;
    const DibSurface* plain = PlainSurface(source);
    const uint8_t* srcBits = plain ? plain->DibSurface::GetBits() : source->GetBits();
    if (!srcBits) return 1;
    // A depth pair without a kernel is not drawn. An 8-bit source drawn into
    // 32 bits goes through its palette, so only a DibSurface can be one.
    const DibSurface* srcDib = plain ? plain : AsDib(source);
    const uint8_t srcBpp = plain ? BlitDepth(plain->GetBitsPerPixel()) : SourceDepth(source, srcDib);
    if (bpp_ == 32 && srcBpp == 8 && !srcDib) return 2;
    const uint32_t colorKey = plain ? plain->ImageBase::GetColorKey() : source->GetColorKey();
    const uint32_t key = useKey ? colorKey : kNoColorKey;
    const BlitKernel kernel =
        ActiveBlitTable().Find(BlitKey{BlitOp::Copy, bpp_, srcBpp, key != kNoColorKey, mirror, size != nullptr});
    if (!kernel) return 2;

    StretchSteps steps;
    const bool lean = plain && !size && !mirror && !flip && ClipContained(*plain, x, y, sourceRect);
    if (!lean && ClipBlitRead(source, x, y, sourceRect, size, &steps, nullptr, mirror, flip) != 0) return 0;
    const uint32_t* palette = nullptr;
    if (bpp_ == 32 && srcBpp == 8) {
        if (!srcDib->GetPalette() && const_cast<DibSurface*>(srcDib)->SetPalette(nullptr, 256, 0) != 0) return 2;
        palette = srcDib->GetPalette();
    }

    const Skip pitch = plain ? plain->ImageBase::GetPitch() : source->GetPitch();
    RunClipped(kernel, srcBits, pitch, srcBpp, size != nullptr, mirror, flip,
               BlitExtras{size ? &steps : nullptr, palette, key, 0, 0, 0, nullptr});
    return 0;
}

int ImageSurface::BltStretchSmooth(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                   const Rect* sourceRect) {
    if (!bits_ || !source || !source->GetBits()) return 1;
    Rect s;
    if (sourceRect)
        s = *sourceRect;
    else
        source->GetBounds(&s);
    const int64_t sw = std::abs(int64_t{s.right} - s.left), sh = std::abs(int64_t{s.bottom} - s.top);
    const int64_t dw = size ? size->width : width_, dh = size ? size->height : height_;
    // The fall-backs read past the colour key rather than clearing the source's.
    if (dw == sw && dh == sh) return CopyBlit(source, nullptr, x, y, sourceRect, false, false, false);
    if (sw <= 1 || sh <= 1 || static_cast<uint64_t>(dw) <= static_cast<uint64_t>(sw / 2) ||
        static_cast<uint64_t>(dh) <= static_cast<uint64_t>(sh / 2)) {
        const Size whole{static_cast<int32_t>(dw), static_cast<int32_t>(dh)};
        return CopyBlit(source, &whole, x, y, sourceRect, false, false, false);
    }

    const DibSurface* srcDib = AsDib(source);
    const uint8_t srcBpp = SourceDepth(source, srcDib);
    const uint8_t readBpp = bpp_ == 32 && srcBpp != 32 ? 8 : srcBpp;
    if (readBpp == 8 && bpp_ == 32 && !srcDib) return 2;
    const BlitKernel kernel = ActiveBlitTable().Find(BlitKey{BlitOp::Smooth, bpp_, readBpp, false, false, true});
    if (!kernel) return 2;

    Rect sourceClip = *source->GetClipRectPtr();
    --s.right;
    --s.bottom;
    --sourceClip.right;
    --sourceClip.bottom;
    Rect d{x, y, static_cast<int32_t>(x + dw), static_cast<int32_t>(y + dh)};
    SmoothSteps steps{};
    if (!ClipStretchSmooth(&d, &s, &sourceClip, &steps)) return 0;

    const uint32_t* palette = nullptr;
    if (bpp_ == 32 && readBpp == 8) {
        if (!srcDib->GetPalette() && const_cast<DibSurface*>(srcDib)->SetPalette(nullptr, 256, 0) != 0) return 2;
        palette = srcDib->GetPalette();
    }
    const int32_t w = d.Width(), h = d.Height();
    const int32_t dBytes = bpp_ / 8;
    BlitExtras extras{};
    extras.palette = palette;
    extras.smooth = &steps;
    const Skip pitch = source->GetPitch();
    kernel(bits_ + static_cast<ptrdiff_t>(d.top) * pitch_ + static_cast<ptrdiff_t>(d.left) * dBytes,
           source->GetBits() + static_cast<ptrdiff_t>(s.top) * pitch + static_cast<ptrdiff_t>(s.left) * (readBpp / 8),
           pitch_ - static_cast<Skip>(w) * dBytes, pitch, w, h, extras);
    MarkChanged(d);
    return 0;
}

int ImageSurface::LibraryBlit(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect, int type,
                              int opacity) {
    if (gTvpglHooks.blend(this, source, x, y, sourceRect, type, opacity, 0) != 0) return 2;
    MarkLibraryRect();
    return 0;
}

int ImageSurface::LibraryStretch(const ImageBase* source, const Size* size, int32_t x, int32_t y,
                                 const Rect* sourceRect, int type, int opacity) {
    if (gTvpglHooks.stretch(this, source, size, x, y, sourceRect, type, 0, opacity, 0) != 0) return 2;
    MarkLibraryRect();
    return 0;
}

// Inlined into the blits: a call more per blit shows at glyph and sprite sizes.
[[gnu::always_inline]] inline void ImageSurface::RunClipped(BlitKernel kernel, const uint8_t* srcBits, Skip pitch,
                                                            uint8_t srcBpp, bool stretched, bool mirror, bool flip,
                                                            const BlitExtras& extras) {
    const Rect& s = scratchSrc_;
    const Rect& t = scratchDst_;
    const int32_t w = t.Width(), h = t.Height();
    const int32_t dBytes = bpp_ / 8, sBytes = srcBpp / 8;
    const Skip srcPitch = flip ? -pitch : pitch;
    // Reads start on the last row when flipped and one past the last column when mirrored.
    const int32_t row = flip ? s.bottom - 1 : s.top;
    const int32_t column = mirror ? s.right : s.left;
    const Skip srcStep = stretched ? srcPitch : srcPitch + (mirror ? 1 : -1) * static_cast<Skip>(w) * sBytes;
    kernel(bits_ + static_cast<ptrdiff_t>(t.top) * pitch_ + static_cast<ptrdiff_t>(t.left) * dBytes,
           srcBits + static_cast<ptrdiff_t>(row) * pitch + static_cast<ptrdiff_t>(column) * sBytes,
           pitch_ - static_cast<Skip>(w) * dBytes, srcStep, w, h, extras);
    MarkChanged(t);
}

// Most blits (glyphs, sprites, whole layers) fit where they are drawn: a few
// comparisons then spare them the cutting in 64 bits.
[[gnu::always_inline]] inline bool ImageSurface::ClipContained(const DibSurface& source, int32_t x, int32_t y,
                                                               const Rect* sourceRect) {
    const Rect& c = *source.ImageBase::GetClipRectPtr();
    const Rect& s = sourceRect ? *sourceRect : c;
    if (sourceRect && (s.left < c.left || s.top < c.top || s.right > c.right || s.bottom > c.bottom)) return false;
    if (s.left >= s.right || s.top >= s.bottom) return false;
    const int64_t right = int64_t{x} + s.right - s.left, bottom = int64_t{y} + s.bottom - s.top;
    if (x < clip_.left || y < clip_.top || right > clip_.right || bottom > clip_.bottom) return false;
    scratchSrc_ = s;
    scratchDst_ = Rect{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    return true;
}

// The key comes by reference and is read field by field: one passed by value
// was taken apart into bytes on the stack and loaded back in words, a load that
// waits for the stores to drain on every blit.
//
// Here only the blit that needs no cut, from a plain surface: few registers
// and no frame to speak of, as a glyph or a sprite costs little more than this.
// Anything else (or anything refused) goes to TableBlitCut, which decides it
// all again from the start.
//
// The extras come by reference too: taken by value, every blit copied them
// (eighty bytes) onto the stack, stores that queue behind the kernel's last
// ones. Most blits find the source's key already in them and run as given.
int ImageSurface::TableBlit(const BlitKey& key, const ImageBase* source, const Size* size, int32_t x, int32_t y,
                            const Rect* sourceRect, bool flip, const BlitExtras& extras, BlitKernel kernel,
                            bool drawn) {
    const DibSurface* plain =
        bits_ && source && !size && !flip && !key.mirror && drawn ? PlainSurface(source) : nullptr;
    const uint8_t* srcBits = plain ? plain->DibSurface::GetBits() : nullptr;
    if (srcBits && bpp_ == key.dstBpp && BlitDepth(plain->GetBitsPerPixel()) == key.srcBpp) {
        const uint32_t colorKey = plain->ImageBase::GetColorKey();
        if (!kernel)
            kernel = ActiveBlitTable().Find(
                BlitKey{key.op, key.dstBpp, key.srcBpp, key.keyed && colorKey != kNoColorKey, false, false});
        if (kernel && ClipContained(*plain, x, y, sourceRect)) {
            const Skip pitch = plain->ImageBase::GetPitch();
            if (extras.key == colorKey && !extras.steps) {
                RunClipped(kernel, srcBits, pitch, key.srcBpp, false, false, false, extras);
            } else {
                BlitExtras own = extras;
                own.key = colorKey;
                own.steps = nullptr;
                RunClipped(kernel, srcBits, pitch, key.srcBpp, false, false, false, own);
            }
            return 0;
        }
    }
    return TableBlitCut(key, source, size, x, y, sourceRect, flip, extras, kernel, drawn);
}

// The channel copies and the blend by alpha at sprite and glyph sizes: with
// no extras to carry, no kernel given and nothing to mark alone, the way to
// the kernel holds a few registers and no frame.
template <BlitKey Key>
int ImageSurface::BareBlit(const ImageBase* source, int32_t x, int32_t y, const Rect* sourceRect) {
    static_assert(!Key.mirror && !Key.stretch);
    constexpr BlitKey kUnkeyed{Key.op, Key.dstBpp, Key.srcBpp, false, false, false};
    const DibSurface* plain = bits_ && source && bpp_ == Key.dstBpp ? PlainSurface(source) : nullptr;
    const uint8_t* srcBits = plain ? plain->DibSurface::GetBits() : nullptr;
    if (srcBits && plain->GetBitsPerPixel() == Key.srcBpp && plain->ImageBase::GetColorKey() == kNoColorKey) {
        const BlitKernel kernel = ActiveBlitTable().Find(kUnkeyed);
        if (kernel && ClipContained(*plain, x, y, sourceRect)) {
            constexpr int32_t kDstBytes = Key.dstBpp / 8, kSrcBytes = Key.srcBpp / 8;
            const Rect& s = scratchSrc_;
            const Rect& t = scratchDst_;
            const int32_t w = t.Width(), h = t.Height();
            const Skip pitch = plain->ImageBase::GetPitch();
            uint8_t* to = bits_ + static_cast<ptrdiff_t>(t.top) * pitch_ + static_cast<ptrdiff_t>(t.left) * kDstBytes;
            const uint8_t* from =
                srcBits + static_cast<ptrdiff_t>(s.top) * pitch + static_cast<ptrdiff_t>(s.left) * kSrcBytes;
            const Skip dstSkip = pitch_ - Skip{w} * kDstBytes, srcSkip = pitch - Skip{w} * kSrcBytes;
            // Marked first, so that little is left to do behind the kernel's last stores.
            MarkChanged(t);
            kernel(to, from, dstSkip, srcSkip, w, h, kNoExtras);
            return 0;
        }
    }
    return TableBlit(Key, source, nullptr, x, y, sourceRect, false, kNoExtras);
}
template int ImageSurface::BareBlit<BlitKey{BlitOp::RgbOnly, 32, 32, true, false, false}>(const ImageBase*, int32_t,
                                                                                          int32_t, const Rect*);
template int ImageSurface::BareBlit<BlitKey{BlitOp::AlphaOnly, 32, 32, false, false, false}>(const ImageBase*, int32_t,
                                                                                             int32_t, const Rect*);
template int ImageSurface::BareBlit<BlitKey{BlitOp::BlendAlpha, 32, 32, false, false, false}>(const ImageBase*, int32_t,
                                                                                              int32_t, const Rect*);
template int ImageSurface::BareBlit<BlitKey{BlitOp::AlphaChannel, 32, 8, false, false, false}>(const ImageBase*,
                                                                                               int32_t, int32_t,
                                                                                               const Rect*);
template int ImageSurface::BareBlit<BlitKey{BlitOp::AlphaChannel, 8, 32, false, false, false}>(const ImageBase*,
                                                                                               int32_t, int32_t,
                                                                                               const Rect*);

[[gnu::noinline]] int ImageSurface::TableBlitCut(const BlitKey& key, const ImageBase* source, const Size* size,
                                                 int32_t x, int32_t y, const Rect* sourceRect, bool flip,
                                                 BlitExtras extras, BlitKernel kernel, bool drawn) {
    if (!bits_ || !source) return 1;
    const uint8_t* srcBits = source->GetBits();
    if (!srcBits) return 1;
    const uint8_t srcBpp = SourceDepth(source, AsDib(source));
    if (bpp_ != key.dstBpp || srcBpp != key.srcBpp) return 2;
    const uint32_t colorKey = source->GetColorKey();
    extras.key = colorKey;
    if (drawn && !kernel)
        kernel = ActiveBlitTable().Find(
            BlitKey{key.op, key.dstBpp, key.srcBpp, key.keyed && colorKey != kNoColorKey, key.mirror, size != nullptr});
    if (drawn && !kernel) return 2;
    // Only a stretched read has steps, and the clip fills them. (Zeroing them
    // here anyway cost a string store's start-up on every blit.)
    StretchSteps steps;
    if (ClipBlitRead(source, x, y, sourceRect, size, &steps, nullptr, key.mirror, flip) != 0) return 0;
    extras.steps = size ? &steps : nullptr;
    if (!drawn) {
        MarkChanged(scratchDst_);
        return 0;
    }
    RunClipped(kernel, srcBits, source->GetPitch(), srcBpp, size != nullptr, key.mirror, flip, extras);
    return 0;
}

}  // namespace pmk

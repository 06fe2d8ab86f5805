/*
 * Fills parts of a surface with a flat colour, a masked colour or a gradient. The flat and masked
 * fills only describe the job as a BlitKey plus BlitExtras and leave the pixel loop to the
 * matching table kernel, while the gradient writes its rows itself. PrepareFillRect first turns
 * the caller's rect into the area to work on, and an area it rejects counts as success, not as an
 * error.
 */
#include <cstring>

#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/GradientTable.h"
#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

// Each channel is cut to its low byte, not clamped: 256 becomes 0 and -1 becomes 255. Packed(255,
// 128, 0) gives 0x00FF8000.
uint32_t Packed(int r, int g, int b) {
    return (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g) & 0xFF) << 8 |
           (static_cast<uint32_t>(b) & 0xFF);
}

}  // namespace

int ImageSurface::FillBlendRect(int r, int g, int b, int opacity, const Rect* rect) {
    if (!bits_ || bpp_ != 32) return 1;
    // Only the low byte counts, so an opacity of 256 ends as 0 and draws nothing.
    const uint8_t o = static_cast<uint8_t>(opacity);
    if (o == 0) return 0;
    if (gTvpglLibrary) {
        // The hook gets the caller's own opacity and rect, before any cut or clipping done here.
        if (!gTvpglHooks.fillBlend(this, Packed(r, g, b), opacity, rect)) return 2;
        MarkLibraryRect();
        return 0;
    }
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    const bool keyed = colorKey_ != kNoColorKey;
    const BlitKernel fill = ActiveBlitTable().Find(BlitKey{BlitOp::FillBlend, 32, 0, keyed, false, false});
    BlitExtras x{};
    x.value = Packed(r, g, b);
    x.opacity = o;
    x.key = colorKey_;
    const int32_t w = area.Width();
    // A fill has no source, hence the null pointer and zero source skip. The destination skip
    // leads from the end of one row's area to the start of the next: pitch 400 and width 30 leave
    // 280 bytes.
    fill(bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + area.left * 4, nullptr, pitch_ - Skip{w} * 4, 0, w,
         area.Height(), x);
    MarkChanged(area);
    return 0;
}

int ImageSurface::FillArithmetic(BlitOp op, uint32_t colour, const Rect* rect) {
    if (!bits_ || bpp_ != 32) return 1;
    // Adding or subtracting black changes no pixel.
    if (colour == 0) return 0;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    const uint32_t key = colorKey_;
    const BlitKernel fill = ActiveBlitTable().Find(BlitKey{op, 32, 0, key != kNoColorKey, false, false});
    BlitExtras x{};
    x.value = colour;
    x.key = key;
    const int32_t w = area.Width();
    fill(bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + area.left * 4, nullptr, pitch_ - Skip{w} * 4, 0, w,
         area.Height(), x);
    MarkChanged(area);
    return 0;
}

int ImageSurface::FillAddRect(int r, int g, int b, const Rect* rect) {
    return FillArithmetic(BlitOp::FillAdd, Packed(r, g, b), rect);
}
int ImageSurface::FillSubRect(int r, int g, int b, const Rect* rect) {
    return FillArithmetic(BlitOp::FillSub, Packed(r, g, b), rect);
}

int ImageSurface::BltColorMask(int type, const ImageBase* mask, int opacity, int r, int g, int b, int32_t x, int32_t y,
                               const Rect* sourceRect) {
    if (!bits_ || !mask || !mask->GetBits()) return 1;
    if (bpp_ != 32) return 2;
    const uint8_t o = static_cast<uint8_t>(opacity);
    // Count stands for an unknown type; TableBlit still runs then, with its last argument false.
    BlitOp op = BlitOp::Count;
    switch (static_cast<uint8_t>(type)) {
    case 0: op = BlitOp::MaskBlendColor; break;
    case 1: op = BlitOp::MaskAddColor; break;
    case 2: op = BlitOp::MaskSubColor; break;
    default: break;
    }
    BlitExtras extras{};
    extras.value = Packed(r, g, b);
    extras.opacityRow = gMulTable[o];
    const BlitKey key{op, 32, 8, false, false, false};
    // The depth check comes before the opacity's: a 32-bit mask is refused even at opacity 0.
    if (o == 0) {
        const auto* dib = dynamic_cast<const DibSurface*>(mask);
        return dib && dib->GetBitsPerPixel() == 8 ? 0 : 2;
    }
    return TableBlit(key, mask, nullptr, x, y, sourceRect, false, extras, nullptr, op != BlitOp::Count);
}

int ImageSurface::FillGradient(int direction, uint32_t from, uint32_t to, const Rect* rect) {
    if (!bits_) return 1;
    Rect area;
    if (!PrepareFillRect(rect, &area)) return 0;
    const int32_t w = area.Width(), h = area.Height();
    const uint8_t dir = static_cast<uint8_t>(direction);
    // Checked after the area, so a bad direction with nothing to fill still returns 0.
    if (dir > 1) return 3;
    GradientTable table;
    // One entry per column for direction 0, one per row for direction 1, already in the surface's
    // pixel size.
    if (table.Build(dir == 0 ? w : h, static_cast<int32_t>(from), static_cast<int32_t>(to), bpp_) != 0) return 2;
    const int bytes = bpp_ / 8;
    for (int32_t row = 0; row < h; ++row) {
        uint8_t* p =
            bits_ + static_cast<ptrdiff_t>(area.top + row) * pitch_ + static_cast<ptrdiff_t>(area.left) * bytes;
        if (dir == 0) {
            std::memcpy(p, table.entries, static_cast<size_t>(w) * bytes);
        } else if (bpp_ == 8) {
            std::memset(p, static_cast<const uint8_t*>(table.entries)[row], static_cast<size_t>(w));
        } else {
            const uint32_t v = static_cast<const uint32_t*>(table.entries)[row];
            for (int32_t k = 0; k < w; ++k) std::memcpy(p + 4 * k, &v, 4);
        }
    }
    // The gradient may write the key's own value as a plain colour, so the key goes, even when
    // only a part was filled.
    colorKey_ = kNoColorKey;
    MarkChanged(area);
    return 0;
}

}  // namespace pmk

/*
 * Manages the storage behind a surface and the direct writes to it: creation, copying, resizing,
 * fills, single pixels and palettes. Pixels and palette belong to the DibSurface base, while this
 * layer owns the dirty list, row table, saved palette and extra data as raw pointers that Destroy
 * frees. Drawing calls let the base, the library or a kernel write first and then pass the touched
 * area to MarkChanged, so a call that fails marks nothing. Create empties the surface before
 * anything else, so pointers taken from it earlier are dead afterwards.
 */
#include "graphics/ImageSurface.h"

#include <cstring>
#include <new>

#include "graphics/BlitTable.h"

namespace pmk {

ImageSurface::~ImageSurface() { Destroy(); }

int ImageSurface::Create(int32_t width, int32_t height, int bpp, int flags) {
    Destroy();
    // Just the low byte of bpp counts, so 288 (256 + 32) is taken as 32. The old contents are
    // already gone when a depth is refused.
    const uint8_t bits = static_cast<uint8_t>(bpp);
    if (bits != 8 && bits != 32) return 1;
    const int section = (flags & kDibSection) | ((flags & kSharedPixels) ? kSharedSection : 0);
    if (DibSurface::Create(width, height, bits, section) != 0) return 2;
    if (!(flags & kDirtyList)) return 0;
    ownedDirty_ = new (std::nothrow) DirtyRectList;
    if (!ownedDirty_) {
        // Result 3 must not leave a surface that has pixels but lacks the list asked for, so the
        // pixels go too.
        Destroy();
        return 3;
    }
    activeDirty_ = ownedDirty_;
    return 0;
}

void ImageSurface::Destroy() {
    delete[] savedPalette_;
    savedPalette_ = nullptr;
    delete ownedDirty_;
    // The active list may be one set from outside: it is dropped here, and just the owned one is
    // deleted.
    ownedDirty_ = activeDirty_ = nullptr;
    delete[] rowTable_;
    rowTable_ = nullptr;
    delete[] extraData_;
    extraData_ = nullptr;
    extraDataSize_ = 0;
    DibSurface::Destroy();
    hasAlpha_ = 0;
    modified_ = 0;
}

int ImageSurface::CreateCopy(const ImageSurface* source, uint8_t flags) {
    if (!source || !source->GetBits()) return 1;
    int createFlags = flags & kDibSection;
    // The value 2 means "as the source" here, not kDirtyList; a value of 3 gives a DIB section
    // without a list.
    if (flags == 2) createFlags = (source->HasDC() ? kDibSection : 0) | (source->GetActiveDirtyList() ? kDirtyList : 0);
    if (Create(source->width_, source->height_, source->bpp_, createFlags) != 0) return 2;
    if (bpp_ == 8 && !CopyPalette(source)) {
        Destroy();
        return 3;
    }
    // One copy covers all rows with their padding, so both surfaces must have the same pitch.
    std::memcpy(bits_, source->bits_, static_cast<size_t>(pitch_) * static_cast<size_t>(height_));
    // A copy starts clean: the palette copy above marked nothing the display has to take.
    if (activeDirty_) activeDirty_->Clear();
    modified_ = 0;
    colorKey_ = source->colorKey_;
    offsetX_ = source->offsetX_;
    offsetY_ = source->offsetY_;
    hasAlpha_ = source->hasAlpha_;
    return 0;
}

int ImageSurface::BuildRowTable() {
    if (!bits_) return 1;
    delete[] rowTable_;
    rowTable_ = new (std::nothrow) uint8_t*[static_cast<size_t>(height_)];
    if (!rowTable_) return 2;
    // Entries point into bits_, so the table lasts only as long as these pixels. At a pitch of
    // 128, row 3 is bits_ + 384.
    for (int32_t i = 0; i < height_; ++i) rowTable_[i] = bits_ + static_cast<ptrdiff_t>(i) * pitch_;
    return 0;
}

int ImageSurface::Resize(int32_t width, int32_t height) {
    // Its addresses belong to the old rows; the mapper builds it again on demand.
    delete[] rowTable_;
    rowTable_ = nullptr;
    return DibSurface::Resize(width, height);
}

bool ImageSurface::Fill(int r, int g, int b, const Rect* rect) {
    Rect drawn;
    if (!DibSurface::FillRect(r, g, b, rect, &drawn)) return false;
    MarkChanged(drawn);
    return true;
}

bool ImageSurface::FillAt(int32_t x, int32_t y, int32_t w, int32_t h, int r, int g, int b) {
    // Right and bottom are exclusive: x 10 with w 5 gives 15 and covers columns 10 to 14.
    const Rect rect{x, y, x + w, y + h};
    return Fill(r, g, b, &rect);
}

bool ImageSurface::FillArgbRect(uint32_t value, const Rect* rect) {
    Rect drawn;
    if (!DibSurface::FillArgbRect(value, rect, &drawn)) return false;
    MarkChanged(drawn);
    return true;
}

bool ImageSurface::FillArgb(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) {
    const Rect rect{x, y, x + w, y + h};
    return FillArgbRect(value, &rect);
}

bool ImageSurface::FillRgbRect(int r, int g, int b, const Rect* rect) {
    if (!bits_ || bpp_ != 32) return false;
    const uint32_t colour = (static_cast<uint32_t>(r) & 0xFF) << 16 | (static_cast<uint32_t>(g) & 0xFF) << 8 |
                            (static_cast<uint32_t>(b) & 0xFF);
    if (gTvpglLibrary) {
        // An empty rect is nothing drawn, as an empty clip is without the library.
        if (!gTvpglHooks.fillBlend(this, colour, 255, rect) || gTvpglHooks.lastRect->IsEmpty()) return false;
        MarkLibraryRect();
        return true;
    }
    Rect area;
    if (!PrepareFillRect(rect, &area)) return false;
    const int32_t w = area.Width();
    uint8_t* start = bits_ + static_cast<ptrdiff_t>(area.top) * pitch_ + area.left * 4;
    const BlitKernel fill = ActiveBlitTable().Find(BlitKey{BlitOp::FillRgb, 32, 0, false, false, false});
    // The kernel takes the gap between rows, not the pitch: a pitch of 400 and 30 columns give 400
    // - 120 = 280.
    fill(start, nullptr, pitch_ - w * 4, 0, w, area.Height(), BlitExtras{nullptr, nullptr, 0, colour});
    MarkChanged(area);
    return true;
}

bool ImageSurface::SetPixel(int32_t x, int32_t y, uint32_t value) {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    uint8_t* row = bits_ + static_cast<ptrdiff_t>(y) * pitch_;
    if (bpp_ == 8)
        row[x] = static_cast<uint8_t>(value);
    else if (bpp_ == 32)
        std::memcpy(row + 4 * x, &value, 4);
    else
        return false;
    MarkChanged(Rect{x, y, x + 1, y + 1});
    return true;
}

int ImageSurface::SetPalette(const uint32_t* source, int32_t count, int32_t start) {
    const int result = DibSurface::SetPalette(source, count, start);
    // New colours change how pixels look although no index changed, so the whole image is marked.
    if (result == 0) MarkWholeImage();
    return result;
}

bool ImageSurface::SetPaletteEntry(int index, uint32_t colour, int push) {
    if (!DibSurface::SetPaletteEntry(index, colour, push)) return false;
    if (push & 0xFF) MarkWholeImage();
    return true;
}

bool ImageSurface::FillPalette(uint32_t colour, int push) {
    if (!DibSurface::FillPalette(colour, push)) return false;
    if (push & 0xFF) MarkWholeImage();
    return true;
}

bool ImageSurface::CopyPalette(const ImageSurface* source) {
    if (!source || bpp_ > 8 || source->bpp_ > 8) return false;
    // Nothing to copy counts as success and keeps this surface's own palette, so CreateCopy
    // accepts an 8-bit source without one.
    if (!source->palette_) return true;
    if (!palette_) {
        palette_ = new (std::nothrow) uint32_t[256];
        if (!palette_) return false;
    }
    std::memcpy(palette_, source->palette_, 1024);
    PushPalette();
    MarkWholeImage();
    return true;
}

void ImageSurface::SetExtraData(std::unique_ptr<uint8_t[]> data, uint32_t size) {
    delete[] extraData_;
    extraData_ = data.release();
    // A null block forces the size to 0, so the two fields cannot disagree.
    extraDataSize_ = extraData_ ? size : 0;
}

void ImageSurface::SetSavedPalette(std::unique_ptr<uint32_t[]> palette) {
    delete[] savedPalette_;
    savedPalette_ = palette.release();
}

}  // namespace pmk

#pragma once
// A pixel store of 8-bit palettised or 32-bit pixels, either in a DIB section
// (pixels plus the colour table a device context would draw through) or in
// plain heap memory.
#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "resources/ImageBase.h"

namespace pmk {

class DibSurface : public ClipRectImage {
public:
    DibSurface() = default;
    ~DibSurface() override;
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    uint8_t GetKind() const override { return 4; }
    uint8_t* GetBits() const override { return bits_; }
    uint8_t* GetRowPointer(int32_t y) const override;
    // 8-bit: the first palette index of that colour (none when absent); else the packed colour.
    int SetColorKey(int r, int g, int b) override;
    int SetColorKeyFromPixel(int32_t x, int32_t y) override;
    // 0 ok; 1 no pixels or a size not positive; else Create's result. Pixels are not converted.
    virtual int Resize(int32_t width, int32_t height);

    // 0 ok; 1 width or height not positive or bpp below 8; 2 no pixel memory
    // (also for images over kMaxImageBytes). useDibSection's low byte asks for a DIB section;
    // kSharedSection as well puts it where the display server reads it in place.
    static constexpr int kSharedSection = 0x100;
    int Create(int32_t width, int32_t height, int bpp, int useDibSection);
    void Destroy();

    // Copies entries start .. start + count - 1 of a whole 256-entry source
    // (the gray ramp for all 256 when source is null). 0 ok; 1 not 8-bit or a
    // negative start; 2 no memory.
    int SetPalette(const uint32_t* source, int32_t count, int32_t start);
    // False without a palette.
    bool SetPaletteEntry(int index, uint32_t colour, int push);
    bool FillPalette(uint32_t colour, int push);
    // Fill with the index (8-bit) or the packed colour with alpha 0 (32-bit),
    // inside the clip rect; false when nothing was drawn.
    bool FillRect(int r, int g, int b, const Rect* rect, Rect* drawn);
    // 32-bit only: fill with the whole pixel value.
    bool FillArgbRect(uint32_t value, const Rect* rect, Rect* drawn);
    // The index or pixel word; kNoColorKey (-1) outside, without pixels or at another depth.
    uint32_t GetPixel(int32_t x, int32_t y) const;
    // The colour at (x, y) as 0x00RRGGBB, an 8-bit index through the palette (grey without one);
    // false outside, without pixels or at another depth.
    bool GetColourAt(int32_t x, int32_t y, uint32_t* rgb) const;
    // The first index whose entry has exactly that RGB; -1 none or no palette.
    int FindPaletteIndex(int r, int g, int b) const;

    uint8_t GetBitsPerPixel() const { return bpp_; }
    const uint32_t* GetPalette() const { return palette_; }
    // True when the pixels are a DIB section with its own device context.
    bool HasDC() const { return hasDc_; }
    // That context, with the section selected; null without one.
    platform::HDC GetDC() const { return dc_; }
    // The DIB section's colour table (8-bit DC-backed images), null otherwise.
    const uint32_t* GetDibColorTable() const { return dibColors_; }
    uint32_t GetHeapBlockSize() const { return heapBlockSize_; }

protected:
    // Copies the palette into the DIB section's colour table.
    void PushPalette();
    bool PrepareFillRect(const Rect* rect, Rect* out) const;

    bool hasDc_ = false;
    platform::HDC dc_ = nullptr;
    platform::HBITMAP section_ = nullptr;
    platform::HGDIOBJ stockBitmap_ = nullptr;  // the DC's own, selected back before the section goes
    uint32_t* dibColors_ = nullptr;
    uint8_t* dibBits_ = nullptr;
    uint8_t* heapBlock_ = nullptr;
    uint8_t* bits_ = nullptr;
    uint8_t bpp_ = 0;
    uint32_t* palette_ = nullptr;
    uint32_t heapBlockSize_ = 0;
};

}  // namespace pmk

#pragma once
// The 2-D image interface every picture in memory or on the device answers.
// Pixels: a 32-bit pixel is the little-endian word 0xAARRGGBB; an 8-bit pixel
// indexes a palette of 0x00RRGGBB words. Rows run top-down.
#include <cstdint>

#include "framework/core/Rect.h"

namespace pmk {

// The colour-key value meaning "no key".
inline constexpr uint32_t kNoColorKey = 0xFFFFFFFFu;

class ImageBase {
public:
    // Revokes the image's script handle.
    virtual ~ImageBase();

    // 4 for DibSurface and ImageSurface, 5 for PixelBuffer; device images answer their own.
    virtual uint8_t GetKind() const = 0;
    virtual int32_t GetWidth() const { return width_; }
    virtual int32_t GetHeight() const { return height_; }
    virtual int32_t GetPitch() const { return pitch_; }
    // Writes {0, 0, width, height} and returns out.
    virtual Rect* GetBounds(Rect* out) const;
    // Row 0, null without pixels.
    virtual uint8_t* GetBits() const = 0;
    // Row y, null without pixels or when y taken unsigned is not below the height.
    virtual uint8_t* GetRowPointer(int32_t y) const = 0;
    // Both return 1 when the resulting key is none, else 0.
    virtual int SetColorKey(int r, int g, int b) = 0;
    virtual int SetColorKeyFromPixel(int32_t x, int32_t y) = 0;
    virtual uint32_t GetColorKey() const { return colorKey_; }
    virtual int ClearColorKey() = 0;
    // Re-creates device memory after a lost device; memory images return 0.
    virtual int Restore(uint8_t onlyIfLost) = 0;
    // Null: the whole image. An inverted rect is refused; otherwise the rect is
    // cut to the image and stored, possibly empty.
    virtual bool SetClipRect(const Rect* rect) = 0;
    virtual Rect* GetClipRect(Rect* out) const;
    virtual const Rect* GetClipRectPtr() const { return &clip_; }
    // Cuts the rect to the clip rect; false when nothing is left (top and
    // bottom untouched when there is no horizontal overlap).
    virtual bool ClipToClipRect(Rect* rect) const = 0;
    virtual int32_t GetOffsetX() const { return offsetX_; }
    virtual int32_t GetOffsetY() const { return offsetY_; }
    virtual void SetOffsetX(int32_t x) { offsetX_ = x; }
    virtual void SetOffsetY(int32_t y) { offsetY_ = y; }
    // The offsets as canvases know them: two words a canvas only stores and
    // returns, its own rather than its embedded image's.
    int32_t GetSpareWord1() const { return GetOffsetX(); }
    int32_t GetSpareWord2() const { return GetOffsetY(); }
    void SetSpareWord1(int32_t value) { SetOffsetX(value); }
    void SetSpareWord2(int32_t value) { SetOffsetY(value); }
    virtual void SetOwnerTag(uint32_t tag) { ownerTag_ = tag; }
    virtual uint32_t GetOwnerTag() const { return ownerTag_; }

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pitch_ = 0;
    uint32_t colorKey_ = kNoColorKey;
    Rect clip_;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    uint32_t ownerTag_ = 0;
};

// Holds what the memory images share: the clip rect, the row layout and the
// key reset.
class ClipRectImage : public ImageBase {
public:
    bool SetClipRect(const Rect* rect) override;
    bool ClipToClipRect(Rect* rect) const override;
    int ClearColorKey() override;
    int Restore(uint8_t onlyIfLost) override { return 0; }

protected:
    // Takes the size and pitch; the clip rect becomes the whole image.
    void SetLayout(int32_t width, int32_t height, int64_t pitch);
    // Row y of block at the current pitch; null without a block or when y
    // taken unsigned is not below the height.
    uint8_t* RowOf(uint8_t* block, int32_t y) const;
};

// Pitch of a row of width pixels, padded to 4 bytes, in 64 bits; images whose
// rows or whole pixel block exceed kMaxImageBytes are refused.
inline constexpr int64_t kMaxImageBytes = int64_t{1} << 30;
inline int64_t RowPitch(int32_t width, uint32_t bitsPerPixel) {
    return (int64_t{width} * (bitsPerPixel / 8) + 3) & ~int64_t{3};
}

}  // namespace pmk

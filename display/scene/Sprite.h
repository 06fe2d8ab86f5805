#pragma once
// A rectangle of an image shown at a position in a layer; it may scroll its
// source, stretch it or turn and zoom it about a pivot. A transformed sprite
// draws from a work image rendered once per change. Blend modes: 0 constant
// opacity, 2 source alpha times opacity, 4 add, 5 subtract; 32-bit sources
// without a key hand any mode below 32 to the pixel-operation library.
#include <cstdint>
#include <memory>

#include "display/scene/Drawable.h"
#include "graphics/AnimationListener.h"
#include "graphics/TrigTables.h"

namespace pmk {

class ImageBase;
class ImageSurface;

// An animation player may draw into the sprite's picture and tell it which part changed.
class Sprite : public Drawable, public AnimationListener {
public:
    Sprite();
    ~Sprite() override;

    ImageSurface* GetAnimationTarget() override;
    void InvalidateAnimationRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;

    int32_t GetWidth() const override { return sourceRect_.Width(); }
    int32_t GetHeight() const override { return sourceRect_.Height(); }
    int GetKind() const override { return kSprite; }
    // 1 for a mode of 32 or more, which leaves the mode as it was.
    int SetBlendMode(int mode) override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool MoveBy(int32_t dx, int32_t dy) override;
    // (0, 0) turns stretch and rotation off; a side below 1 takes the source's.
    bool SetStretchSize(int32_t w, int32_t h) override;
    bool SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override;
    // The rect is in image coordinates; a transformed sprite writes its bounds back.
    bool InvalidateImageRect(Rect* rect) override;
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool Intersects(const Drawable* other) const override;
    const Rect* GetBoundsPtr() const override { return &bounds_; }
    void GetBounds(Rect* out) const override { *out = bounds_; }
    // 0 drawn or nothing to draw; 1 no target or image; 2 no work image or a
    // mode a keyed source does not draw; 3 the blit failed.
    int Draw(ImageSurface* target, Rect* out) override;
    void DrawClipped(ImageSurface* target, const Rect& clip) override;
    // Unbinds and drops the transformation; position, source rect, pivot and filter stay.
    void Reset() override;

    // 0 bound; 1 no image pixels; 2 no pixel-operation library; 3 the rect
    // misses the image. Alpha images bind with mode 2.
    int SetImage(ImageBase* image, const Rect* sourceRect, int32_t x, int32_t y);
    // 1 no image, or none bound; keeps source rect, position and transformation.
    int ReplaceImage(ImageBase* image);
    // 1 no image or borrowed; 2 the rect misses the image; 3 the stretch failed.
    int SetSourceRect(const Rect* rect);
    // Scrolls the source rect; the draw paths only read what lies inside the image.
    int SetSourceOffset(int32_t x, int32_t y);
    void FreeWorkImage();
    // 1 no image or borrowed; 2 not created; 3 not resized; -1 other failure.
    int PrepareWorkImage(int32_t w, int32_t h);
    // Sizes the work image for any angle at that zoom. 1 no image or
    // borrowed; 2 nothing to do; 3 not created; 4 not resized.
    int ReserveRotationImage(double zoom);
    bool SetStretchFilter(int filter);
    // Anchors 0..3 the corners, 4 the centre, others the point (x, y).
    bool SetPivot(int anchor, int32_t x, int32_t y);
    // 512 steps a turn; 32-bit images only.
    bool SetRotation(int32_t angle, double zoom);
    // Re-reads what the image's own dirty list says changed.
    bool InvalidateFromImage(bool clearImageDirty);
    // A copy with its own work image, in no list and not dirty. 1 no other or no image.
    int CopyFrom(const Sprite* other);
    // Shares the other's work image by count; the other may free or replace
    // its own without pulling it from under this one. 1 null.
    int ShareStateFrom(const Sprite* other);

    ImageBase* GetImage() const { return image_; }
    ImageSurface* GetWorkImage() const { return workImage_.get(); }
    bool IsWorkImageBorrowed() const { return borrowedWorkImage_ != 0; }
    const Rect& GetSourceRect() const { return sourceRect_; }
    int32_t GetSourceOffsetX() const { return sourceOffsetX_; }
    int32_t GetSourceOffsetY() const { return sourceOffsetY_; }
    int32_t GetStretchWidth() const { return stretchWidth_; }
    int32_t GetStretchHeight() const { return stretchHeight_; }
    int32_t GetRotatedWidth() const { return rotatedWidth_; }
    int32_t GetRotatedHeight() const { return rotatedHeight_; }
    int32_t GetAngle() const { return angle_; }
    double GetZoom() const { return zoom_; }
    int32_t GetPivotX() const { return pivotX_; }
    int32_t GetPivotY() const { return pivotY_; }

private:
    void CopyPlacement(const Sprite& other);
    void UpdateBounds();
    // A rectangle of the source image where it lands on screen, held to the 32-bit range.
    Rect OnScreen(const Rect& r) const;
    // Gives the work image this size and depth, never resizing one another
    // sprite still draws from. 0 ok; 1 not created; 2 not resized.
    int EnsureWorkImage(int32_t w, int32_t h, int bpp);
    int RenderStretch(int32_t w, int32_t h);
    int RenderRotation(uint32_t key, int32_t w, int32_t h);
    // Renders the rotation anew at its angle and zoom, after its source or pivot moved.
    void RotateAgain();
    // Re-renders the active transformation into the existing geometry.
    int Rerender();
    void ClearTransform();
    // The image and rect a draw reads; false when there is none to read.
    bool Source(const ImageBase** source, Rect* rect) const;
    // Steps 4 to 6 of a draw: the blend by depth, key and mode.
    int Blit(ImageSurface* target, const ImageBase* source, int32_t x, int32_t y, const Rect& rect) const;

    ImageBase* image_ = nullptr;
    std::shared_ptr<ImageSurface> workImage_;
    Rect sourceRect_;
    Rect bounds_;
    int32_t sourceOffsetX_ = 0;
    int32_t sourceOffsetY_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
    int32_t angle_ = 0;
    double zoom_ = 1.0;
    int32_t pivotX_ = 0;
    int32_t pivotY_ = 0;
    int32_t rotatedOffsetX_ = 0;
    int32_t rotatedOffsetY_ = 0;
    int32_t rotatedWidth_ = 0;
    int32_t rotatedHeight_ = 0;
    uint8_t filter_ = 0;
    PointD corners_[4];
    uint8_t borrowedWorkImage_ = 0;
};

}  // namespace pmk

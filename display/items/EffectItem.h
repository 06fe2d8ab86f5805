#pragma once
// A render item showing a transition pattern at a progress: the pattern draws
// the source into an effect surface, whose visible part is blitted to the
// back surface each frame; without an effect surface the pattern draws
// straight onto the screen each frame.
#include <cstdint>

#include "display/items/RenderItem.h"

namespace pmk {

class ImageBase;

class EffectItem : public RenderItem {
public:
    EffectItem() = default;

    int GetKind() const override { return kEffect; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    void SetPosition(int32_t x, int32_t y) override { x_ = x, y_ = y; }
    void SetStretchSize(int32_t w, int32_t h) override { stretchWidth_ = w, stretchHeight_ = h; }
    void SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override {
        SetStretchSize(w, h);
        SetPosition(x, y);
    }
    void MoveBy(int32_t dx, int32_t dy) override { x_ += dx, y_ += dy; }
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool GetBounds(Rect* out) const override;
    // 0 drawn or invisible; 1 no target, clip or source; the pattern's failure + 1 without an
    // effect surface; 2 an unusable effect surface or a failed stretching Blt; 3 a failed BltFast.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    // Redraws the effect surface at the stored progress; 1 when that fails.
    int Restore() override;

    // 0 ok; 1 an unusable source or a pattern outside the library; 2 an unusable effect surface;
    // 3 the first drawing failed. Failures leave the item empty.
    int Setup(ImageBase* effectSurface, ImageBase* source, int32_t pattern, int32_t x, int32_t y, int32_t progress,
              int32_t sourceX, int32_t sourceY);
    // With an effect surface it is cleared to its clear colour and drawn again: 0, 1 without a
    // source, else the pattern's failure + 1.
    int SetProgress(int32_t progress);
    // No effect surface, no source.
    void Reset() { Clear(); }
    int SetTarget(ImageBase* effectSurface);
    int SetSource(ImageBase* source);
    bool SetViewRect(int32_t scrollX, int32_t scrollY, const Rect* rect);
    // The pattern of the next drawing; false (nothing kept) for one the library does not have.
    bool SetPattern(int32_t pattern);
    // Where the pattern draws the source into the effect surface.
    void SetDrawOffset(int32_t x, int32_t y) { sourceX_ = x, sourceY_ = y; }
    void MoveDrawOffset(int32_t dx, int32_t dy) { sourceX_ += dx, sourceY_ += dy; }

    ImageBase* EffectSurface() const { return effectSurface_; }
    ImageBase* Source() const { return source_; }
    int32_t Progress() const { return progress_; }
    int32_t Pattern() const { return pattern_; }
    int32_t DrawOffsetX() const { return sourceX_; }
    int32_t DrawOffsetY() const { return sourceY_; }
    const Rect& ViewRect() const { return viewRect_; }

private:
    void Clear();
    bool ViewSource(Rect* out) const;

    ImageBase* effectSurface_ = nullptr;  // not owned
    ImageBase* source_ = nullptr;         // not owned
    int32_t pattern_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t progress_ = 0;
    int32_t sourceX_ = 0;
    int32_t sourceY_ = 0;
    Rect viewRect_;
    int32_t viewScrollX_ = 0;
    int32_t viewScrollY_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
};

}  // namespace pmk

#pragma once
// One element of a layer's scene: position, visibility, blend mode and
// opacity, drawn whole or clipped to a band. Every setter that changes what
// shows sets the dirty flag; the layer takes it at its next repaint.
#include <atomic>
#include <cstdint>

#include "display/scene/DrawableRef.h"
#include "framework/core/Rect.h"
#include "resources/SceneInterfaces.h"

namespace pmk {

class DrawList;
class ImageSurface;

class Drawable : public DrawableInterface {
public:
    // Kinds answered by GetKind.
    static constexpr int kSprite = 0;
    static constexpr int kRectItem = 1;
    static constexpr int kMovieSprite = 2;

    Drawable() = default;
    // Leaves its list first, so the layer repaints where it was.
    ~Drawable() override;
    Drawable(const Drawable&) = delete;
    Drawable& operator=(const Drawable&) = delete;

    virtual bool IsVisible() const { return visible_ != 0; }
    // Marks dirty when the value changes.
    void SetVisible(uint8_t visible) override;
    virtual bool IsDirty() const { return dirty_.load(std::memory_order_acquire) != 0; }
    // A movie's decode thread may set it while the layer reads it.
    virtual void SetDirty(bool dirty) { dirty_.store(dirty ? 1 : 0, std::memory_order_release); }
    virtual int32_t GetX() const { return x_; }
    virtual int32_t GetY() const { return y_; }
    virtual uint8_t GetBlendMode() const { return blendMode_; }
    virtual uint8_t GetAlpha() const { return alpha_; }
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int GetKind() const = 0;
    virtual int SetBlendMode(int mode) = 0;
    // Marks dirty when the byte changes.
    void SetAlpha(uint8_t alpha) override;
    virtual bool SetPosition(int32_t x, int32_t y) = 0;
    virtual bool MoveBy(int32_t dx, int32_t dy) = 0;
    virtual bool SetStretchSize(int32_t w, int32_t h) = 0;
    virtual bool SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) = 0;
    // Marks part of the drawable dirty in the layer; the rect may be rewritten.
    virtual bool InvalidateImageRect(Rect* rect) = 0;
    virtual bool HitTest(int32_t x, int32_t y, bool testPixel) const = 0;
    virtual bool Intersects(const Drawable* other) const = 0;
    // Target coordinates.
    virtual const Rect* GetBoundsPtr() const = 0;
    virtual void GetBounds(Rect* out) const = 0;
    // Draw without touching the dirty flag, for snapshots.
    virtual int DrawTo(ImageSurface* target);
    // Draws the whole drawable; out gets the covered rect cut to the target's
    // clip rect, or left -1 when none of it lies inside.
    virtual int Draw(ImageSurface* target, Rect* out) = 0;
    // Only the part inside clip; visibility and opacity are the caller's test.
    virtual void DrawClipped(ImageSurface* target, const Rect& clip) = 0;
    virtual void Reset() = 0;

    // Reads and clears the dirty flag in one step, so a set from another
    // thread between the read and the clear is never lost.
    bool TakeDirty() { return dirty_.exchange(0, std::memory_order_acq_rel) != 0; }
    int32_t GetOwnerTag() const { return ownerTag_; }
    void SetOwnerTag(int32_t tag) { ownerTag_ = tag; }
    DrawList* GetOwnerList() const { return ownerList_; }
    ObjectRefList<Drawable>& References() { return refs_; }
    void RemoveFromList();

protected:
    int32_t ownerTag_ = 0;
    uint8_t visible_ = 1;
    std::atomic<uint8_t> dirty_{0};
    int32_t x_ = 0;
    int32_t y_ = 0;
    uint8_t blendMode_ = 0;
    uint8_t alpha_ = 0;

private:
    friend class DrawList;
    DrawList* ownerList_ = nullptr;
    ObjectRefList<Drawable> refs_;  // the references that read null once this is gone
};

}  // namespace pmk

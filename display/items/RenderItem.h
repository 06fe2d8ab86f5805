#pragma once
// One element of the render list: a blit, a textured or coloured primitive, or
// a device-state change for the items after it. Every visible item is drawn
// every frame, in list order; there is no dirty tracking on this path.
#include <cstdint>

#include "framework/core/ObjectRef.h"
#include "framework/core/Rect.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class Display;
class RenderItem;
class RenderList;

// Items held by the actions that move them without owning them.
using RenderItemRef = ObjectRef<RenderItem>;

class RenderItem {
public:
    // Kinds answered by GetKind.
    static constexpr int kImage = 0;
    static constexpr int kRenderSurface = 1;
    static constexpr int kEffect = 2;
    static constexpr int kTexturedQuad = 4;
    static constexpr int kRenderTextureQuad = 5;
    static constexpr int kGradientQuad = 6;
    static constexpr int kVertexList = 7;
    static constexpr int kTriangle = 8;
    static constexpr int kRenderState = 9;
    static constexpr int kBlendStage = 10;

    RenderItem() = default;
    // Leaves its list first.
    virtual ~RenderItem();
    RenderItem(const RenderItem&) = delete;
    RenderItem& operator=(const RenderItem&) = delete;

    virtual bool IsVisible() const { return visible_ != 0; }
    // The next frame draws or skips the item; nothing else changes.
    virtual void SetVisible(bool visible) { visible_ = visible ? 1 : 0; }
    virtual int GetKind() const = 0;
    virtual int32_t GetX() const = 0;
    virtual int32_t GetY() const = 0;
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    // 0 = natural size (the triangle and vertex-list items read w as a 16.16 scale).
    virtual void SetStretchSize(int32_t w, int32_t h) = 0;
    virtual void SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) = 0;
    virtual void MoveBy(int32_t dx, int32_t dy) = 0;
    virtual bool HitTest(int32_t x, int32_t y, bool testPixel) const = 0;
    // Whether the two items' bounds overlap with a positive area.
    virtual bool Intersects(const RenderItem* other) const;
    // The item's screen rectangle; false when it has none.
    virtual bool GetBounds(Rect* out) const = 0;
    // 0 drawn or invisible, non-zero a failure (2: the item needs a Direct3D device there is not).
    virtual int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) = 0;
    // After the device's surfaces were lost and restored; 0 ok.
    virtual int Restore() = 0;

    int32_t GetOwnerTag() const { return ownerTag_; }
    void SetOwnerTag(int32_t tag) { ownerTag_ = tag; }
    RenderList* GetOwnerList() const { return ownerList_; }
    ObjectRefList<RenderItem>& References() { return refs_; }

protected:
    int32_t ownerTag_ = 0;
    uint8_t visible_ = 1;

private:
    friend class RenderList;
    RenderList* ownerList_ = nullptr;
    ObjectRefList<RenderItem> refs_;  // the references that read null once this is gone
};

}  // namespace pmk

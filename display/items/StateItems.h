#pragma once
// Render items that draw nothing: placed between other items of the render
// list they change Direct3D render or texture-stage states for the items
// drawn after them. A byte of 255 (a factor of -1) leaves its state alone.
#include <cstdint>

#include "display/items/RenderItem.h"

namespace pmk {

class StateItemBase : public RenderItem {
public:
    static constexpr uint8_t kUnchanged = 255;
    int32_t GetX() const override { return 0; }
    int32_t GetY() const override { return 0; }
    void SetPosition(int32_t, int32_t) override {}
    void SetStretchSize(int32_t, int32_t) override {}
    void SetStretchSizeAndPosition(int32_t, int32_t, int32_t, int32_t) override {}
    void MoveBy(int32_t, int32_t) override {}
    bool HitTest(int32_t, int32_t, bool) const override { return false; }
    bool Intersects(const RenderItem*) const override { return false; }
    bool GetBounds(Rect*) const override { return false; }
    int Restore() override { return 0; }
};

class RenderStateItem : public StateItemBase {
public:
    enum Slot {
        kCull,
        kShade,
        kColorKey,
        kAlphaBlend,
        kSrcBlend,
        kDestBlend,
        kAlphaTest,
        kAlphaRef,
        kAlphaFunc,
        kSlots
    };
    int GetKind() const override { return kRenderState; }
    // 0 sent or invisible (setter failures are not reported), 1 no display.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    void Set(Slot slot, uint8_t value) { states_[slot] = value; }
    uint8_t Get(Slot slot) const { return states_[slot]; }

private:
    uint8_t states_[kSlots] = {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged,
                               kUnchanged, kUnchanged, kUnchanged, kUnchanged};
};

class BlendStageItem : public StateItemBase {
public:
    enum Slot {
        kAlphaBlend,
        kSrcBlend,
        kDestBlend,
        kColorOp,
        kColorArg1,
        kColorArg2,
        kAlphaOp,
        kAlphaArg1,
        kAlphaArg2,
        kSlots
    };
    int GetKind() const override { return kBlendStage; }
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    void Set(Slot slot, uint8_t value) { states_[slot] = value; }
    uint8_t Get(Slot slot) const { return states_[slot]; }
    // -1 leaves the factor alone.
    void SetTextureFactor(int32_t factor) { textureFactor_ = factor; }

private:
    uint8_t states_[kSlots] = {kUnchanged, kUnchanged, kUnchanged, kUnchanged, kUnchanged,
                               kUnchanged, kUnchanged, kUnchanged, kUnchanged};
    int32_t textureFactor_ = -1;
};

}  // namespace pmk

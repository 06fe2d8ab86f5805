#pragma once
// A render item drawing a rectangle of a texture on four screen-space
// vertices: placed, stretched, turned about an anchor or given free corners,
// each corner with its own colour and alpha.
#include <cstdint>

#include "display/items/ItemGeometry.h"
#include "display/items/RenderItem.h"

namespace pmk {

class DeviceResource;

class TexturedQuadItem : public RenderItem {
public:
    // Stage operations and arguments.
    static constexpr uint8_t kOpSelectArg1 = 2;
    static constexpr uint8_t kOpModulate = 4;
    static constexpr uint8_t kOpAdd = 7;
    static constexpr uint8_t kOpSubtract = 10;
    static constexpr uint8_t kArgDiffuse = 0;
    static constexpr uint8_t kArgCurrent = 1;
    static constexpr uint8_t kArgTexture = 2;

    TexturedQuadItem() { Reset(); }

    int GetKind() const override { return kTexturedQuad; }
    int32_t GetX() const override { return x_; }
    int32_t GetY() const override { return y_; }
    // Axis-aligned corners at (x, y); any turn or free corners are replaced.
    void SetPosition(int32_t x, int32_t y) override;
    void SetStretchSize(int32_t w, int32_t h) override;
    void SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) override;
    void MoveBy(int32_t dx, int32_t dy) override { SetPosition(x_ + dx, y_ + dy); }
    bool HitTest(int32_t x, int32_t y, bool testPixel) const override;
    bool GetBounds(Rect* out) const override;
    // 0 drawn or invisible; 1 no display or texture; 2 no Direct3D device; 3 the texture could
    // not be bound; 4 the draw failed.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    int Restore() override { return 0; }

    // No texture; offsets, position and stretch 0; corners opaque white. Rect and states stay.
    virtual void Reset();
    // 1 for a texture without a surface. States by the texture's format; the rect is cut to the
    // picture (null: the whole picture).
    virtual int SetTexture(DeviceResource* texture, const Rect* rect, int32_t x, int32_t y);
    // Another texture, rect, coordinates and states kept; 1 for one without a surface.
    virtual int SwapTexture(DeviceResource* texture);
    // False without a texture that has a surface.
    bool SetTextureRect(int32_t offsetX, int32_t offsetY, const Rect* rect);
    void SetCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    void SetBlendStates(uint8_t enable, uint8_t src, uint8_t dest) { blend_ = {enable, src, dest}; }
    void SetColorStage(uint8_t op, uint8_t arg1, uint8_t arg2);
    void SetAlphaStage(uint8_t op, uint8_t arg1, uint8_t arg2);
    // Brightness 0..510, 255 unchanged: below it the grey 255 - b is subtracted, above b - 255 added.
    void SetBlendMode(bool additive, int32_t alpha, int32_t brightness);
    void SetColor(uint32_t rgb);
    void SetCornerColors(uint32_t rgb0, uint32_t rgb1, uint32_t rgb2, uint32_t rgb3);
    void SetCornerColor(uint32_t corner, uint32_t rgb);
    void SetAlpha(int32_t alpha);
    void SetCornerAlphas(int32_t a0, int32_t a1, int32_t a2, int32_t a3);
    void SetCornerAlpha(uint32_t corner, int32_t alpha);
    // Turns the axis-aligned quad by angle (1/512 turns) about anchor 0..4; not stored.
    void SetRotation(int32_t angle, int anchor);

    DeviceResource* GetTexture() const { return texture_; }
    bool HasUsableTexture() const { return texture_ && Accepts(texture_); }
    const TexturedVertex* Vertices() const { return vertices_; }
    const Rect& TextureRect() const { return textureRect_; }
    int32_t TextureOffsetX() const { return textureOffsetX_; }
    int32_t TextureOffsetY() const { return textureOffsetY_; }
    const BlendStates& Blend() const { return blend_; }
    const uint8_t* ColorStage() const { return colorStage_; }
    const uint8_t* AlphaStage() const { return alphaStage_; }

protected:
    virtual bool Accepts(const DeviceResource* texture) const;
    void ComputeCoordinates();
    int32_t ShownWidth() const { return stretchWidth_ != 0 ? stretchWidth_ : textureRect_.Width(); }
    int32_t ShownHeight() const { return stretchHeight_ != 0 ? stretchHeight_ : textureRect_.Height(); }

    DeviceResource* texture_ = nullptr;  // not owned
    BlendStates blend_;
    uint8_t colorStage_[3] = {kOpModulate, kArgTexture, kArgCurrent};
    uint8_t alphaStage_[3] = {kOpSelectArg1, kArgTexture, kArgCurrent};
    TexturedVertex vertices_[4];
    Rect textureRect_;
    int32_t textureOffsetX_ = 0;
    int32_t textureOffsetY_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t stretchWidth_ = 0;
    int32_t stretchHeight_ = 0;
};

}  // namespace pmk

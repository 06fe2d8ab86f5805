/*
 * Builds four screen-space vertices from a texture rectangle, a position and an optional stretch,
 * and draws them as a triangle strip. SetTexture puts everything in a starting state, and later
 * setters change the vertices, stages or blend states in place. ComputeCoordinates fills u and v,
 * while SetPosition fills the corners from the shown size. Turns and free corners live only in the
 * vertices, so whatever calls SetPosition afterwards discards them. Render binds the texture,
 * sends the states if the owning list allows it, and draws.
 */
#include "display/items/TexturedQuadItem.h"

#include <algorithm>

#include "display/device/DeviceResource.h"
#include "display/device/ImageTexture.h"
#include "graphics/BlitClip.h"
#include "graphics/DevicePixelFormat.h"

namespace pmk {

using namespace platform;

void TexturedQuadItem::Reset() {
    texture_ = nullptr;
    textureOffsetX_ = textureOffsetY_ = 0;
    x_ = y_ = 0;
    stretchWidth_ = stretchHeight_ = 0;
    for (TexturedVertex& v : vertices_) {
        v.z = 0.0f;
        v.rhw = 1.0f;
        v.diffuse = 0xFFFFFFFFu;
    }
}

bool TexturedQuadItem::Accepts(const DeviceResource* texture) const {
    return texture != nullptr && texture->GetDirectDrawSurface() != nullptr;
}

int TexturedQuadItem::SetTexture(DeviceResource* texture, const Rect* rect, int32_t x, int32_t y) {
    if (!Accepts(texture)) return 1;
    // Reset clears texture_, so it runs before the new texture is stored; a refused texture has
    // already returned and left the item unchanged.
    Reset();
    // ForAlpha gets true for format codes below kPixelFormatA1R5G5B5 and false from there up, so
    // the blending depends on the order of those codes.
    blend_ = BlendStates::ForAlpha(texture->GetFormatCode() < kPixelFormatA1R5G5B5);
    SetColorStage(kOpModulate, kArgTexture, kArgCurrent);
    SetAlphaStage(kOpSelectArg1, kArgTexture, kArgCurrent);
    texture_ = texture;
    const Rect picture{0, 0, texture->GetImageWidth(), texture->GetImageHeight()};
    textureRect_ = picture;
    if (rect) {
        Rect cut{};
        IntersectRects(&cut, *rect, picture);
        textureRect_ = cut;
    }
    // Both this and SetPosition read textureRect_, so the rectangle must be final by now.
    ComputeCoordinates();
    SetPosition(x, y);
    return 0;
}

int TexturedQuadItem::SwapTexture(DeviceResource* texture) {
    if (!Accepts(texture)) return 1;
    texture_ = texture;
    return 0;
}

bool TexturedQuadItem::SetTextureRect(int32_t offsetX, int32_t offsetY, const Rect* rect) {
    if (!Accepts(texture_)) return false;
    if (rect) {
        const Rect picture{0, 0, texture_->GetImageWidth(), texture_->GetImageHeight()};
        Rect cut{};
        IntersectRects(&cut, *rect, picture);
        textureRect_ = cut;
        // The shown size may follow the new rectangle, so the corners are placed again. With a
        // null rect only u and v change, and a turn survives.
        SetPosition(x_, y_);
    }
    textureOffsetX_ = offsetX;
    textureOffsetY_ = offsetY;
    ComputeCoordinates();
    return true;
}

void TexturedQuadItem::ComputeCoordinates() {
    if (!texture_) return;
    // The offset shifts the whole rectangle: offset 32 with a rectangle from 0 to 32 takes u at 32
    // and 64.
    const auto u0 = static_cast<float>(texture_->GetU(textureOffsetX_ + textureRect_.left));
    const auto u1 = static_cast<float>(texture_->GetU(textureOffsetX_ + textureRect_.right));
    const auto v0 = static_cast<float>(texture_->GetV(textureOffsetY_ + textureRect_.top));
    const auto v1 = static_cast<float>(texture_->GetV(textureOffsetY_ + textureRect_.bottom));
    // Corners run top left, top right, bottom left, bottom right, the order the triangle strip
    // needs.
    vertices_[0].u = vertices_[2].u = u0;
    vertices_[1].u = vertices_[3].u = u1;
    vertices_[0].v = vertices_[1].v = v0;
    vertices_[2].v = vertices_[3].v = v1;
}

void TexturedQuadItem::SetPosition(int32_t x, int32_t y) {
    PlaceQuadCorners(vertices_, x, y, ShownWidth(), ShownHeight());
    x_ = x;
    y_ = y;
}

void TexturedQuadItem::SetStretchSize(int32_t w, int32_t h) {
    stretchWidth_ = w;
    stretchHeight_ = h;
    SetPosition(x_, y_);
}

void TexturedQuadItem::SetStretchSizeAndPosition(int32_t w, int32_t h, int32_t x, int32_t y) {
    stretchWidth_ = w;
    stretchHeight_ = h;
    SetPosition(x, y);
}

void TexturedQuadItem::SetCorners(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                  int32_t y3) {
    // Only the vertices change; GetBounds and HitTest go on using the rectangle given by position
    // and shown size.
    const int32_t xs[4] = {x0, x1, x2, x3};
    const int32_t ys[4] = {y0, y1, y2, y3};
    for (int i = 0; i < 4; ++i) {
        vertices_[i].x = static_cast<float>(xs[i]);
        vertices_[i].y = static_cast<float>(ys[i]);
    }
}

void TexturedQuadItem::SetColorStage(uint8_t op, uint8_t arg1, uint8_t arg2) {
    colorStage_[0] = op;
    colorStage_[1] = arg1;
    colorStage_[2] = arg2;
}

void TexturedQuadItem::SetAlphaStage(uint8_t op, uint8_t arg1, uint8_t arg2) {
    alphaStage_[0] = op;
    alphaStage_[1] = arg1;
    alphaStage_[2] = arg2;
}

void TexturedQuadItem::SetBlendMode(bool additive, int32_t alpha, int32_t brightness) {
    blend_ = BlendStates::Mode(additive);
    // Alpha now comes from texture times diffuse, so the vertex alpha written below takes effect.
    SetAlphaStage(kOpModulate, kArgTexture, kArgDiffuse);
    const uint32_t a = static_cast<uint32_t>(alpha) & 0xFF;
    const bool darker = brightness < 255;
    // Brightness 200 subtracts a grey of 55 and 300 adds one of 45, while 255 adds 0. In
    // Direct3D's first texture stage the current argument is the diffuse colour, which is how the
    // vertex grey reaches this operation.
    SetColorStage(darker ? kOpSubtract : kOpAdd, kArgTexture, kArgCurrent);
    const uint32_t grey = static_cast<uint32_t>(darker ? 255 - brightness : brightness - 255) & 0xFF;
    // Alpha 128 with brightness 200 gives 0x80373737 on every corner, replacing colours and alphas
    // set earlier.
    for (TexturedVertex& v : vertices_) v.diffuse = a << 24 | grey << 16 | grey << 8 | grey;
}

void TexturedQuadItem::SetColor(uint32_t rgb) { SetQuadColors(vertices_, {rgb, rgb, rgb, rgb}); }

void TexturedQuadItem::SetCornerColors(uint32_t rgb0, uint32_t rgb1, uint32_t rgb2, uint32_t rgb3) {
    SetQuadColors(vertices_, {rgb0, rgb1, rgb2, rgb3});
}

void TexturedQuadItem::SetCornerColor(uint32_t corner, uint32_t rgb) { SetQuadCorner(vertices_, corner, rgb); }

void TexturedQuadItem::SetAlpha(int32_t alpha) { SetQuadAlphas(vertices_, {alpha, alpha, alpha, alpha}); }

void TexturedQuadItem::SetCornerAlphas(int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
    SetQuadAlphas(vertices_, {a0, a1, a2, a3});
}

void TexturedQuadItem::SetCornerAlpha(uint32_t corner, int32_t alpha) { SetQuadCornerAlpha(vertices_, corner, alpha); }

void TexturedQuadItem::SetRotation(int32_t angle, int anchor) {
    if (gTrigTables == nullptr) return;
    // Starting from the unturned quad keeps turns from adding up: two calls with 64 leave it at 45
    // degrees, not 90.
    SetPosition(x_, y_);
    int64_t px = 0, py = 0;
    AnchorOffset(anchor, ShownWidth(), ShownHeight(), &px, &py);
    // The anchor offset is relative to the quad's top left, so the position is added to get the
    // pivot on screen.
    TurnVertices(vertices_, 4, x_ + px, y_ + py, angle);
}

bool TexturedQuadItem::GetBounds(Rect* out) const {
    if (!texture_) return false;
    *out = Rect{x_, y_, x_ + ShownWidth(), y_ + ShownHeight()};
    return true;
}

bool TexturedQuadItem::HitTest(int32_t x, int32_t y, bool testPixel) const {
    if (!Accepts(texture_)) return false;
    Rect bounds;
    GetBounds(&bounds);
    // The right and bottom edges lie outside: at x 10 and width 20, columns 10 to 29 hit.
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom) return false;
    const auto* image = dynamic_cast<const ImageTexture*>(texture_);
    // The bounds settle the answer unless a pixel test was asked for on an ImageTexture of kind 2
    // with a colour key.
    if (!testPixel || texture_->GetResourceKind() != 2 || !image || texture_->GetColorKey() == kNoColorKey) return true;
    int64_t dx = x - bounds.left;
    int64_t dy = y - bounds.top;
    // Undoes the stretch: 100 pixels into a width of 200 showing 50 texture pixels is column 25.
    if (stretchWidth_ != 0) dx = dx * textureRect_.Width() / stretchWidth_;
    if (stretchHeight_ != 0) dy = dy * textureRect_.Height() / stretchHeight_;
    dx += textureOffsetX_ + textureRect_.left;
    dy += textureOffsetY_ + textureRect_.top;
    // A picture larger than its texture is stored shrunk, so column 300 of a 512 wide picture is
    // read at 150 in a 256 wide texture.
    if (texture_->GetImageWidth() > texture_->GetWidth()) dx = dx * texture_->GetWidth() / texture_->GetImageWidth();
    if (texture_->GetImageHeight() > texture_->GetHeight())
        dy = dy * texture_->GetHeight() / texture_->GetImageHeight();
    const int32_t pixel = image->GetPixel(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    return static_cast<uint32_t>(pixel) != texture_->GetColorKey();
}

int TexturedQuadItem::Render(DirectDrawSurface*, const Rect*, Display* display) {
    if (!IsVisible()) return 0;
    if (!display || !texture_) return 1;
    platform::Direct3DDevice* device = display->GetDevice();
    if (!device) return 2;
    if (display->SetTexture(texture_) != 0) return 3;
    const RenderList* list = GetOwnerList();
    // An item drawn outside a list, or in one with item states off, uses whatever states the
    // device already has.
    if (list != nullptr && list->GetApplyItemStates()) {
        SendBlendStates(list, display, blend_);
        display->SetColorOp(colorStage_[0]);
        display->SetColorArg1(colorStage_[1]);
        display->SetColorArg2(colorStage_[2]);
        display->SetAlphaOp(alphaStage_[0]);
        display->SetAlphaArg1(alphaStage_[1]);
        display->SetAlphaArg2(alphaStage_[2]);
    }
    if (FAILED(device->DrawPrimitive(kPrimitiveTriangleStrip, kTexturedVertexFormat, vertices_, 4, 0))) return 4;
    return 0;
}

}  // namespace pmk

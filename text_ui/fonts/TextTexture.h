#pragma once
// One string rendered into a Direct3D texture for the render-item path: the
// text surface's text, font and key records, but the surface is a texture in
// a chosen format, sized by the device's rules (powers of two, square, the
// size limits), with the text written as alpha (formats 64, 128 and 256) or
// keyed by its background (the others). The texture may be larger than the
// text, so it converts pixel positions into texture coordinates.
#include <cstdint>

#include "text_ui/fonts/DDrawTextSurface.h"

namespace pmk {

class TextTexture : public DDrawTextSurface {
public:
    // A device given becomes the one every text texture uses.
    explicit TextTexture(TextSurfaceDevice* device = nullptr);
    ~TextTexture() override;

    uint8_t GetKind() const override { return 3; }
    // Renders again when the texture was lost (or always without onlyIfLost); 0, or 1 when
    // rendering fails.
    int Restore(uint8_t onlyIfLost) override;

    // 0; 1 no device or no text; 2 no memory; else Render's code + 2 (the texture cleared).
    int SetText(uint32_t formatCode, const char* text, FontBase* font);
    // 0; 1 no text or no font; 2 the device has no format for the code; 3 or 4 the texture (or
    // the work surface of a text larger than the device allows) cannot be made; 5-12 a drawing
    // step failed (work DIB, second buffer, GetDC, ReleaseDC, fill, Lock, Unlock, key); 13 any
    // other failure (a font of another kind, the shrinking copy). Failure clears the texture.
    int Render() override;
    void Clear() override;

    // Texture coordinates of a pixel position of the text.
    float GetU(float x) const;
    float GetV(float y) const;

    int32_t GetTextWidth() const { return textWidth_; }
    int32_t GetTextHeight() const { return textHeight_; }
    uint32_t GetFormatCode() const { return formatCode_; }

private:
    int RenderInto(FontBase& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t ox, int32_t oy);
    int RenderGdiTexture(GdiFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t ox,
                         int32_t oy);
    int RenderGlyphTexture(GlyphFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t ox,
                           int32_t oy);

    int32_t textWidth_ = 0;
    int32_t textHeight_ = 0;
    uint32_t formatCode_ = 0;
};

}  // namespace pmk

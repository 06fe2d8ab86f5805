#pragma once
// One string rendered into a DirectDraw offscreen surface sized to fit it, so
// blits and render items can use text as a picture. It keeps the text and the
// font and renders again whenever the surface is lost; the font's background
// colour becomes a source colour key. No pixels are reachable from the CPU.
#include <cstdint>
#include <string>

#include "graphics/DeviceImageSource.h"
#include "platform/ddraw/DirectDraw.h"
#include "resources/ImageBase.h"
#include "text_ui/fonts/TextSurfaceDevice.h"

namespace pmk {

class FontBase;
class GdiFont;
class GlyphFont;

class DDrawTextSurface : public ClipRectImage, public DeviceSurfaceImage {
public:
    // A font given is this surface's own (null: gDefaultFont when rendering); a device given
    // becomes the one every text surface uses.
    explicit DDrawTextSurface(FontBase* font = nullptr, TextSurfaceDevice* device = nullptr);
    ~DDrawTextSurface() override;

    uint8_t GetKind() const override { return 1; }
    uint8_t* GetBits() const override { return nullptr; }
    uint8_t* GetRowPointer(int32_t) const override { return nullptr; }
    // 0; 1 no surface; 2 the pixel format cannot be read; 3 the surface refused the key.
    int SetColorKey(int r, int g, int b) override;
    // The raw pixel at (x, y) as key. 0; 1 the pixel cannot be read; 2 the surface refused it.
    int SetColorKeyFromPixel(int32_t x, int32_t y) override;
    // 0 (also without a key); 1 no surface; 2 the surface refused.
    int ClearColorKey() override;
    // Renders again (with onlyIfLost, only when the surface was lost) and puts the key back.
    // 0; 1 rendering failed; 5 the colour key, 6 the pixel key could not be set again.
    int Restore(uint8_t onlyIfLost) override;

    // 0; 1 no device or no text; 2 no memory; else Render's code + 2 (the surface then cleared).
    int SetText(const char* text, FontBase* font);
    // 0; 1 no DirectDraw object; 2 the surface cannot be made; 3 no text, no font or a font of
    // another kind; 4-10 a drawing step failed (the GDI steps: DIB, drawing, GetDC, ReleaseDC,
    // fill, setting and clearing the key); 11 any other failure. Failure clears the surface.
    virtual int Render();
    // A new surface of that size (an odd width made even in a 24-bit mode), a texture when asked,
    // in the format given. 0; 1 no DirectDraw object; 2 the surface cannot be made.
    int CreateSurface(int32_t width, int32_t height, bool texture, const platform::DDPIXELFORMAT* format);
    // The raw pixel (only the colour bits), or -1.
    int64_t GetPixel(int32_t x, int32_t y) const;
    // Forgets text and font and releases the surface.
    virtual void Clear();

    // Blits and transition patterns read the text from here.
    platform::DirectDrawSurface* GetDirectDrawSurface() const override { return surface_; }
    const char* GetText() const { return hasText_ ? text_.c_str() : nullptr; }
    FontBase* GetFont() const { return font_; }
    uint32_t GetKeyValue() const { return keyValue_; }

protected:
    void ReleaseSurface();
    FontBase* FontInUse() const;
    // The surface's own GDI and glyph renderings of the text at (x, y) into target.
    int RenderGdi(GdiFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t x, int32_t y);
    int RenderGlyph(GlyphFont& font, platform::DirectDrawSurface* target, int32_t w, int32_t h, int32_t x, int32_t y);

    platform::DirectDrawSurface* surface_ = nullptr;
    std::string text_;
    bool hasText_ = false;
    FontBase* font_ = nullptr;
    int32_t keyPixelX_ = -1;
    int32_t keyPixelY_ = -1;
    uint32_t keyValue_ = kNoColorKey;
};

// Copies a 32-bit DIB's pixels onto a surface through their DCs; false when a DC cannot be had
// (3: GetDC, 4: ReleaseDC in *step).
bool BlitDibToSurface(platform::HDC dib, platform::DirectDrawSurface* target, int32_t w, int32_t h, int* step);

}  // namespace pmk

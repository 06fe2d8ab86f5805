#pragma once
// An image item whose source is a render surface: before it blits, the
// render surface brings its mirror up to date with what changed in its scene.
#include "display/items/ImageItem.h"

namespace pmk {

class DDrawRenderSurface;

class RenderSurfaceItem : public ImageItem {
public:
    int GetKind() const override { return kRenderSurface; }
    // 0 drawn, nothing to draw or invisible; 1 no target or clip, or no render surface with a
    // DirectDraw surface; 3 the BltFast failed, 2 the stretching Blt.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;

    // SetImage and SwapImage take only a render surface (kind 7) that has a DirectDraw surface.
    int SetSource(ImageBase* surface, const Rect* sourceRect, int32_t x, int32_t y) {
        return SetImage(surface, sourceRect, x, y);
    }
    int SetSurface(ImageBase* surface) { return SwapImage(surface); }

protected:
    bool Accepts(const ImageBase* image) const override;
};

}  // namespace pmk

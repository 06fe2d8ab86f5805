#pragma once
// A textured quad whose texture is a render texture: before it draws, the
// render texture brings its mirror up to date with what changed in its scene.
#include "display/items/TexturedQuadItem.h"

namespace pmk {

class RenderTextureQuadItem : public TexturedQuadItem {
public:
    int GetKind() const override { return kRenderTextureQuad; }
    // 0 drawn or invisible; 1 no display or texture; 2 no Direct3D device; 3 the texture could not
    // be bound; 4 the draw failed.
    int Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) override;
    // SetTexture and SwapTexture take only a render texture (kind 8) that has a surface.
    int SetTextureOnly(DeviceResource* texture) { return SwapTexture(texture); }

protected:
    bool Accepts(const DeviceResource* texture) const override;
};

}  // namespace pmk

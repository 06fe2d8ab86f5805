/*
 * Draws a textured quad from a render texture, calling Present on it before the inherited Render
 * binds and draws it.
 */
#include "display/items/RenderTextureQuadItem.h"

#include "display/device/D3DRenderTexture.h"
#include "display/device/Display.h"

namespace pmk {

bool RenderTextureQuadItem::Accepts(const DeviceResource* texture) const {
    return texture != nullptr && texture->GetResourceKind() == 8 && texture->GetDirectDrawSurface() != nullptr;
}

int RenderTextureQuadItem::Render(platform::DirectDrawSurface* target, const Rect* clip, Display* display) {
    if (!IsVisible()) return 0;
    if (!display || !texture_ || !Accepts(texture_)) return 1;
    // The device is tested before Present, so without one the render texture is not brought up to
    // date.
    if (!display->GetDevice()) return 2;
    static_cast<D3DRenderTexture*>(texture_)->Present(true);
    return TexturedQuadItem::Render(target, clip, display);
}

}  // namespace pmk

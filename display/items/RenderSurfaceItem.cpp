/*
 * Draws an image item from a render surface, calling Present on it before the inherited Blit
 * copies the picture.
 */
#include "display/items/RenderSurfaceItem.h"

#include "display/device/DDrawRenderSurface.h"

namespace pmk {

bool RenderSurfaceItem::Accepts(const ImageBase* image) const {
    const auto* surface = image && image->GetKind() == 7 ? dynamic_cast<const DDrawRenderSurface*>(image) : nullptr;
    return surface && surface->GetDirectDrawSurface() != nullptr;
}

int RenderSurfaceItem::Render(platform::DirectDrawSurface* target, const Rect* clip, Display*) {
    if (!IsVisible()) return 0;
    // Accepts is asked again at each draw, which also makes the static_cast below valid.
    if (!target || !clip || !image_ || !Accepts(image_)) return 1;
    static_cast<DDrawRenderSurface*>(image_)->Present(true);
    return Blit(target, clip);
}

}  // namespace pmk

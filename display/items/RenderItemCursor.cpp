/*
 * Gives one interface to the source of either an image item or a textured quad, choosing by the
 * item's kind on each call. Visibility and position go to an item of any kind. With no item,
 * setters do nothing or return false and getters return neutral values.
 */
#include "display/items/RenderItemCursor.h"

#include "display/items/ImageItem.h"
#include "display/items/TexturedQuadItem.h"

namespace pmk {

namespace {

// The cast rests on the exact kind, so an item reporting another kind gets null even if its class
// derives from ImageItem.
ImageItem* AsImage(RenderItem* item) {
    return item && item->GetKind() == RenderItem::kImage ? static_cast<ImageItem*>(item) : nullptr;
}
TexturedQuadItem* AsQuad(RenderItem* item) {
    return item && item->GetKind() == RenderItem::kTexturedQuad ? static_cast<TexturedQuadItem*>(item) : nullptr;
}

}  // namespace

uint8_t RenderItemCursor::GetKind() const {
    // 0xFF stands for no item, because 0 is already the image kind.
    return item_ ? static_cast<uint8_t>(item_->GetKind()) : uint8_t{0xFF};
}

bool RenderItemCursor::HasUsableSource() const {
    if (ImageItem* image = AsImage(item_.Get())) return image->HasUsableImage();
    if (TexturedQuadItem* quad = AsQuad(item_.Get())) return quad->HasUsableTexture();
    return false;
}

void RenderItemCursor::SetVisible(bool visible) {
    if (item_) item_->SetVisible(visible);
}

void RenderItemCursor::SetPosition(int32_t x, int32_t y) {
    if (item_) item_->SetPosition(x, y);
}

int32_t RenderItemCursor::GetSourceWidth() const {
    // Width in source pixels; stretching does not change it.
    if (ImageItem* image = AsImage(item_.Get())) return image->SourceRect().Width();
    if (TexturedQuadItem* quad = AsQuad(item_.Get())) return quad->TextureRect().Width();
    return 0;
}

void RenderItemCursor::GetSourceOffset(int32_t* x, int32_t* y) const {
    *x = *y = 0;
    if (ImageItem* image = AsImage(item_.Get())) {
        *x = image->ScrollX();
        *y = image->ScrollY();
    } else if (TexturedQuadItem* quad = AsQuad(item_.Get())) {
        *x = quad->TextureOffsetX();
        *y = quad->TextureOffsetY();
    }
}

bool RenderItemCursor::SetSourceOffset(int32_t x, int32_t y) {
    // The null rect keeps the image's current source rect, so only the scroll moves.
    if (ImageItem* image = AsImage(item_.Get())) return image->SetPlacement(x, y, nullptr);
    if (TexturedQuadItem* quad = AsQuad(item_.Get())) return quad->SetTextureRect(x, y, nullptr);
    return false;
}

}  // namespace pmk

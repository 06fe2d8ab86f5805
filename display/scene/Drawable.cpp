/*
 * Marks a drawable dirty when its visibility or opacity really changes, and detaches it from
 * references, handle and list when destroyed.
 */
#include "display/scene/Drawable.h"

#include "display/scene/DrawList.h"
#include "framework/core/ObjectRevocation.h"

namespace pmk {

Drawable::~Drawable() {
    refs_.Clear();
    RevokeObjectHandle(this);
    RemoveFromList();
}

void Drawable::SetVisible(uint8_t visible) {
    const uint8_t v = visible ? 1 : 0;
    if (v == visible_) return;
    visible_ = v;
    SetDirty(true);
}

void Drawable::SetAlpha(uint8_t alpha) {
    if (alpha == alpha_) return;
    alpha_ = alpha;
    SetDirty(true);
}

int Drawable::DrawTo(ImageSurface* target) {
    // Restoring the flag keeps a repaint the layer still owes this drawable.
    const bool was = IsDirty();
    const int result = Draw(target, nullptr);
    SetDirty(was);
    return result;
}

void Drawable::RemoveFromList() {
    if (!ownerList_) return;
    ownerList_->Remove(this);
    ownerList_ = nullptr;
}

}  // namespace pmk

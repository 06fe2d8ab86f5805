#include "display/scene/Drawable.h"

#include "display/scene/DrawList.h"
#include "framework/core/ObjectRevocation.h"

namespace pmk {

Drawable::~Drawable() {
    RevokeObjectHandle(this);
    RemoveFromList();
    for (DrawableWatch* w = watches_; w != nullptr;) {
        DrawableWatch* next = w->next_;
        w->drawable_ = nullptr;
        w->next_ = nullptr;
        w = next;
    }
}

void DrawableWatch::Reset(Drawable* drawable) {
    if (drawable == drawable_) return;
    if (drawable_ != nullptr) {
        for (DrawableWatch** link = &drawable_->watches_; *link != nullptr; link = &(*link)->next_) {
            if (*link == this) {
                *link = next_;
                break;
            }
        }
    }
    next_ = nullptr;
    drawable_ = drawable;
    if (drawable != nullptr) {
        next_ = drawable->watches_;
        drawable->watches_ = this;
    }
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

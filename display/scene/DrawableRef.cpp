/*
 * Points a reference at another drawable, unhooking it from the old target's chain before pushing
 * it at the head of the new one's; null just detaches it.
 */
#include "display/scene/DrawableRef.h"

#include "display/scene/Drawable.h"

namespace pmk {

void DrawableRef::Reset(Drawable* drawable) {
    if (drawable == target_) return;
    if (target_) {
        if (prev_) {
            prev_->next_ = next_;
        } else {
            target_->refs_ = next_;
        }
        if (next_) next_->prev_ = prev_;
        prev_ = next_ = nullptr;
    }
    target_ = drawable;
    if (target_) {
        next_ = target_->refs_;
        if (next_) next_->prev_ = this;
        target_->refs_ = this;
    }
}

}  // namespace pmk

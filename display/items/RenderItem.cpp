#include "display/items/RenderItem.h"

#include <algorithm>

#include "display/items/RenderList.h"
#include "framework/core/ObjectRevocation.h"

namespace pmk {

RenderItem::~RenderItem() {
    RevokeObjectHandle(this);
    if (ownerList_ != nullptr) ownerList_->Remove(this);
    for (RenderItemWatch* w = watches_; w != nullptr;) {
        RenderItemWatch* next = w->next_;
        w->item_ = nullptr;
        w->next_ = nullptr;
        w = next;
    }
}

void RenderItemWatch::Reset(RenderItem* item) {
    if (item == item_) return;
    if (item_ != nullptr) {
        for (RenderItemWatch** link = &item_->watches_; *link != nullptr; link = &(*link)->next_) {
            if (*link == this) {
                *link = next_;
                break;
            }
        }
    }
    next_ = nullptr;
    item_ = item;
    if (item != nullptr) {
        next_ = item->watches_;
        item->watches_ = this;
    }
}

bool RenderItem::Intersects(const RenderItem* other) const {
    Rect a;
    Rect b;
    if (other == nullptr || !GetBounds(&a) || !other->GetBounds(&b)) return false;
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace pmk

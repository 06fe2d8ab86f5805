/*
 * Detaches a dying item from its references, object handle and owner list, and tests two items for
 * overlap.
 */
#include "display/items/RenderItem.h"

#include <algorithm>

#include "display/items/RenderList.h"
#include "framework/core/ObjectRevocation.h"

namespace pmk {

RenderItem::~RenderItem() {
    refs_.Clear();
    RevokeObjectHandle(this);
    if (ownerList_ != nullptr) ownerList_->Remove(this);
}

bool RenderItem::Intersects(const RenderItem* other) const {
    Rect a;
    Rect b;
    if (other == nullptr || !GetBounds(&a) || !other->GetBounds(&b)) return false;
    // Strict comparisons: spans 0 to 10 and 10 to 20 only touch, so they do not intersect.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace pmk

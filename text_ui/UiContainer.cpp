/*
 * Keeps the link between container and element two-way: an element's owner_ points here exactly
 * while children_ lists it. Adding, removing and the container's destruction each keep both sides
 * in step, and no element is deleted here.
 */
#include "text_ui/UiContainer.h"

#include <iterator>
#include <new>

#include "text_ui/UiElement.h"

namespace pmk {

UiContainer::~UiContainer() {
    // Elements may outlive the container; without this reset their destructors would call
    // RemoveChild on a dead object.
    for (UiElement* e : children_) e->owner_ = nullptr;
}

int UiContainer::AddChild(UiElement* element, int32_t position) {
    if (!element) return 1;
    if (element->owner_) return 2;
    auto where = children_.end();
    if (position >= 0 && static_cast<size_t>(position) < children_.size()) {
        where = std::next(children_.begin(), position);
    }
    try {
        children_.insert(where, element);
    } catch (const std::bad_alloc&) {
        return 3;
    }
    // Set only after the insert succeeded, so an element refused with 3 can be added again.
    element->owner_ = this;
    return 0;
}

void UiContainer::RemoveChild(UiElement* element) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (*it == element) {
            children_.erase(it);
            element->owner_ = nullptr;
            return;
        }
    }
}

UiElement* UiContainer::ChildAt(size_t n) const {
    if (n >= children_.size()) return nullptr;
    return *std::next(children_.begin(), static_cast<std::ptrdiff_t>(n));
}

}  // namespace pmk

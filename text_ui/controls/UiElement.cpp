/*
 * Shared behaviour of the controls: before an element is disabled, renamed or destroyed, its owner
 * is made to let go of the focus, hover or hint that still depends on it.
 */
#include "text_ui/controls/UiElement.h"

#include <cstring>
#include <new>

#include "framework/core/ObjectRevocation.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

UiElement::~UiElement() {
    RevokeObjectHandle(this);
    // Not the virtual SetName: the subclass is already gone.
    if (owner_ && name_ && owner_->IsHovered(this)) owner_->HideHint();
    name_.reset();
    if (owner_) owner_->RemoveChild(this);
}

bool UiElement::SetEnabled(bool enable) {
    if (enabled_ == enable) return false;
    if (!enable) DropOwnerFocusAndHover();
    enabled_ = enable;
    return true;
}

void UiElement::DropOwnerFocusAndHover() {
    if (!owner_) return;
    if (owner_->IsFocused(this)) owner_->SetFocus(nullptr);
    if (owner_->IsHovered(this)) owner_->ClearHover();
}

void UiElement::SetName(const char* text) {
    // The hint goes first because GetHintText hands out the raw name_ buffer, which the next line
    // frees.
    if (name_ && owner_ && owner_->IsHovered(this)) owner_->HideHint();
    name_.reset();
    if (!text || !*text) return;
    size_t length = std::strlen(text);
    // When memory runs out the element is left without a name.
    name_.reset(new (std::nothrow) char[length + 1]);
    if (name_) std::memcpy(name_.get(), text, length + 1);
}

void UiElement::SetNeighbours(UiElement* left, UiElement* right, UiElement* up, UiElement* down) {
    // Slots follow EUiDirection, not the argument order: left lands in slot 2.
    neighbours_[kUiUp] = up;
    neighbours_[kUiDown] = down;
    neighbours_[kUiLeft] = left;
    neighbours_[kUiRight] = right;
}

UiElement* UiElement::GetNeighbour(int32_t direction) const {
    if (direction < 0 || direction > 3) return nullptr;
    return neighbours_[direction];
}

}  // namespace pmk

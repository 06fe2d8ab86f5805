/*
 * Unlinks a dying element from its container, so that the child list keeps no pointer to it.
 */
#include "text_ui/UiElement.h"

#include "text_ui/UiContainer.h"

namespace pmk {

UiElement::~UiElement() {
    if (owner_) owner_->RemoveChild(this);
}

}  // namespace pmk

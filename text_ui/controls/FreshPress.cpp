#include "text_ui/controls/FreshPress.h"

#include "framework/input/MouseDevice.h"

namespace pmk {

void FreshPress::Arm(const MouseDevice* mouse) { stale_ = mouse && (mouse->IsDown(0) || mouse->IsPressed(0)); }

bool FreshPress::Take(const MouseDevice* mouse) {
    if (!mouse) return false;
    if (stale_) {
        // Only a poll with the button up and no new press ends the old one.
        if (!mouse->IsDown(0) && !mouse->IsPressed(0)) stale_ = false;
        return false;
    }
    return mouse->IsPressed(0);
}

}  // namespace pmk

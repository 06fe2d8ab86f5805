#pragma once
// A menu tracked over one of the engine's windows, the bar's or a popup, in the window thread's
// own modal loop.
#include "platform/backend/Backend.h"
#include "platform/backend/sdl/SdlEvents.h"
#include "platform/backend/sdl/SdlMenuDrawing.h"
#include "platform/backend/sdl/SdlMouse.h"
#include "platform/backend/sdl/SdlWindowThread.h"
#include "platform/backend/sdl/SdlWindows.h"

namespace platform::sdl {

class SdlMenus {
public:
    SdlMenus(const SdlWindowThread& thread, SdlWindows& windows, SdlMenuDrawing& drawing, SdlEvents& events,
             const SdlMouse& mouse)
        : thread_(thread), windows_(windows), drawing_(drawing), events_(events), mouse_(mouse) {}

    // The command chosen, 0 for none.
    UINT Track(const MenuTrack& track);

private:
    const SdlWindowThread& thread_;
    SdlWindows& windows_;
    SdlMenuDrawing& drawing_;
    SdlEvents& events_;
    const SdlMouse& mouse_;
};

}  // namespace platform::sdl

#pragma once
// The desktop's events for the engine (window thread): keys, text, the pointer, the windows' own
// events (close, paint, focus, moves and sizes), monitors, sticks and dropped files, each passed
// to the part of the backend it concerns or posted to the window as its message.
#include <SDL2/SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlMonitors.h"
#include "platform/backend/sdl/SdlMouse.h"
#include "platform/backend/sdl/SdlSticks.h"
#include "platform/backend/sdl/SdlTextInput.h"
#include "platform/backend/sdl/SdlWindows.h"

namespace platform::sdl {

class SdlEvents {
public:
    SdlEvents(SdlWindows& windows, SdlMonitors& monitors, SdlMouse& mouse, SdlTextInput& textInput, SdlSticks& sticks)
        : windows_(windows), monitors_(monitors), mouse_(mouse), textInput_(textInput), sticks_(sticks) {}

    void Handle(const SDL_Event& e);

private:
    void WindowEvent(const SDL_WindowEvent& w);
    void FinishDrop(Uint32 windowId);

    SdlWindows& windows_;
    SdlMonitors& monitors_;
    SdlMouse& mouse_;
    SdlTextInput& textInput_;
    SdlSticks& sticks_;
    std::map<Uint32, std::vector<std::string>> drops_;  // files of drops not yet complete, by window
    std::set<Uint32> dropOpen_;                         // windows between a drop's begin and complete
};

}  // namespace platform::sdl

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
    // Ends the program's activation once the keyboard has stayed away from every window of it
    // for a moment; ms until that is due (-1: nothing pending).
    int CheckActivation();

private:
    void KeyboardFocus(bool gained);

    void WindowEvent(const SDL_WindowEvent& w);
    void FinishDrop(Uint32 windowId);

    SdlWindows& windows_;
    SdlMonitors& monitors_;
    SdlMouse& mouse_;
    SdlTextInput& textInput_;
    SdlSticks& sticks_;
    std::map<Uint32, std::vector<std::string>> drops_;  // files of drops not yet complete, by window
    std::set<Uint32> dropOpen_;                         // windows between a drop's begin and complete
    // Whether a window of the program has the keyboard, as last told to the engine.
    bool active_ = false;
    // The keys SDL reports held as a window of ours gains the keyboard come right after the gain,
    // at its time: the gain's time while only such keys have followed it, else 0.
    Uint32 focusGainedAt_ = 0;
    // When the keyboard left the last window of ours, the time to tell the engine (0: not pending).
    Uint32 deactivateAt_ = 0;
};

}  // namespace platform::sdl

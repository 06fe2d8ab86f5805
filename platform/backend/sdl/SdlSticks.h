#pragma once
// Joysticks plugged into the desktop, fed to the engine's joystick devices (window thread).
#include <SDL2/SDL.h>

#include <cstdint>
#include <map>

namespace platform::sdl {

class SdlSticks {
public:
    // Starts SDL's joystick subsystem; without it none is ever plugged in.
    SdlSticks();
    // Handles a joystick event; false for any other event.
    bool Handle(const SDL_Event& e);
    // Unplugs every stick and stops the subsystem.
    void Release();
    // A stick is plugged in: SDL reads it only as it pumps its events.
    bool AnyOpen() const { return !sticks_.empty(); }

private:
    struct Stick {
        SDL_Joystick* joystick = nullptr;
        int index = -1;
        int32_t x = 32768;
        int32_t y = 32768;
    };

    void Added(int deviceIndex);

    bool ready_ = false;
    std::map<SDL_JoystickID, Stick> sticks_;
};

}  // namespace platform::sdl

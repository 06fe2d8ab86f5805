#pragma once
// The sound device: SDL's audio thread pulls the engine's mix.
#include <SDL2/SDL.h>

#include <mutex>

#include "platform/dsound/SoftwareMixer.h"

namespace platform::sdl {

class SdlAudio {
public:
    // Starts SDL's audio subsystem; without a device the engine runs silent.
    SdlAudio();
    bool HasDevice() const { return ready_; }
    bool Open(SoftwareMixer& mixer);
    void Close();
    // Closes the device and stops the subsystem.
    void Release();

private:
    bool ready_ = false;
    std::mutex mutex_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace platform::sdl

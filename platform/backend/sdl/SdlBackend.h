#pragma once
// The desktop backend over SDL2. The thread that creates it is the window
// thread: only it touches SDL video and events. What other threads hand over
// (window changes, frames, cursor, input method, power switches) is kept and
// applied by that thread's next event pump.
#include <memory>
#include <string>

#include "platform/backend/Backend.h"

namespace platform {

// A backend on the host's display, or null when no real display can be reached (no server, or
// only SDL's dummy or offscreen video), with the reason in *why. Without a sound device it
// still runs, silent.
std::unique_ptr<Backend> CreateSdlBackend(std::string* why = nullptr);

}  // namespace platform

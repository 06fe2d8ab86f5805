#pragma once
// The desktop's clipboard, as text. Only the window thread talks to SDL's: other threads read
// what was last set here, and a text set from them is handed over.
#include <mutex>
#include <string>

#include "platform/backend/sdl/SdlWindowThread.h"

namespace platform::sdl {

class SdlClipboard {
public:
    explicit SdlClipboard(const SdlWindowThread& thread) : thread_(thread) {}

    std::string Text();
    // False when the text has no UTF-8 form; otherwise it goes to the desktop at the next pump.
    bool SetText(const std::string& cp932);
    // Window thread.
    void ApplyPending();

private:
    const SdlWindowThread& thread_;
    std::mutex mutex_;
    std::string clipboard_;
    std::string pending_;
    bool hasPending_ = false;
};

}  // namespace platform::sdl

#pragma once
// The input method: opened and placed by the engine (applied by the window thread), its
// compositions and committed text passed to the engine's windows.
#include <SDL2/SDL.h>

#include <map>
#include <mutex>

#include "platform/backend/sdl/SdlWindows.h"

namespace platform::sdl {

class SdlTextInput {
public:
    explicit SdlTextInput(SdlWindows& windows) : windows_(windows) {}

    // ---- Handed over by any thread ----
    void SetOpen(HWND hwnd, bool open);
    void SetCompositionRect(const RECT& rect);

    // ---- Window thread ----
    void ApplyPending();
    void Typed(const SDL_TextInputEvent& text);
    void Editing(const SDL_TextEditingEvent& edit);

private:
    SdlWindows& windows_;
    std::mutex mutex_;
    std::map<HWND, bool> open_;
    RECT rect_{};
    bool changed_ = false;
};

}  // namespace platform::sdl

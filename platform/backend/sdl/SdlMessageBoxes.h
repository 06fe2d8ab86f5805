#pragma once
// Message boxes: drawn in a window of the backend's own on the window thread, SDL's own box (in
// a process of its own) from any other thread.
#include <SDL2/SDL.h>

#include <memory>

#include "platform/backend/Backend.h"
#include "platform/backend/MessageBoxPainter.h"
#include "platform/backend/sdl/SdlEvents.h"
#include "platform/backend/sdl/SdlWindowThread.h"
#include "platform/backend/sdl/SdlWindows.h"
#include "platform/win/MessageBoxNavigator.h"

namespace platform::sdl {

class SdlMessageBoxes {
public:
    SdlMessageBoxes(const SdlWindowThread& thread, SdlWindows& windows, SdlEvents& events)
        : thread_(thread), windows_(windows), events_(events) {}

    // The button that answered.
    int Show(const MessageBoxRequest& r);
    void Release();

private:
    bool RunDrawnBox(const MessageBoxRequest& r, MessageBoxNavigator& nav);

    const SdlWindowThread& thread_;
    SdlWindows& windows_;
    SdlEvents& events_;
    std::unique_ptr<MessageBoxPainter> boxPainter_;
    SDL_Window* boxWindow_ = nullptr;
    SDL_Renderer* boxRenderer_ = nullptr;
};

}  // namespace platform::sdl

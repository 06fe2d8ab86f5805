#pragma once
// The pointer over the engine's windows: its motion and buttons as the engine's messages, and the
// shape, warps and capture the engine hands over (applied by the window thread).
#include <SDL2/SDL.h>

#include <atomic>
#include <map>
#include <mutex>

#include "platform/backend/sdl/SdlWindows.h"
#include "platform/win/Cursor.h"

namespace platform::sdl {

class SdlMouse {
public:
    explicit SdlMouse(SdlWindows& windows) : windows_(windows) {}

    // ---- Handed over by any thread ----
    void CursorChanged() { cursorChanged_.store(true); }
    void Warp(int x, int y);
    void Capture(HWND hwnd);

    // ---- Window thread ----
    // Applies the shape, warp and capture handed over.
    void ApplyPending();
    void Moved(Uint32 windowId, int x, int y);
    void Button(const SDL_MouseButtonEvent& b);
    // Where in the window the last click on a menu bar was (window pixels).
    int BarClickX() const { return barClickX_; }
    void Release();

private:
    struct WarpRequest {
        bool pending = false;
        int x = 0;
        int y = 0;
    };
    struct CaptureRequest {
        bool pending = false;
        HWND hwnd = nullptr;
    };

    void ApplyCursor();
    static SDL_Cursor* MakeColourCursor(const CursorImage& c);
    void ApplyWarp(int x, int y);

    SdlWindows& windows_;
    std::mutex mutex_;
    WarpRequest warp_;
    CaptureRequest capture_;
    std::atomic<bool> cursorChanged_{false};
    std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
    std::map<HCURSOR, SDL_Cursor*> colourCursors_;
    int barClickX_ = 0;
};

}  // namespace platform::sdl

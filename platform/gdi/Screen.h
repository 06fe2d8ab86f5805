#pragma once
// The screen: the picture each window shows, one 32-bit X8R8G8B8 frame the
// size of its client area. The window's DC, a windowed or full-screen primary
// surface and a flip chain's front all draw here; every change is handed to
// the backend, which shows it on its window thread. Headless tests read it.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win/Window.h"

namespace platform {

struct ScreenFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // rows packed, top-down
};

// Lets draw change the window's frame (made or resized to the client area first; what it held
// stays where it still fits), then presents it. False, draw not called, when the window is gone
// or has an empty client area. touched, when given, holds every pixel draw may change.
bool DrawOnScreen(HWND hwnd, const std::function<void(uint32_t* pixels, int width, int height)>& draw,
                  const RECT* touched = nullptr);
// Shows a 32-bit X8R8G8B8 picture in the window, its pixel (x, y) at client (x, y): the part in
// changed (null: all of it) that both cover, as DrawOnScreen would copy it there. Whole rows of a
// picture that covers the window go to the backend straight from its pixels; with lend, the
// caller leaves the pixels as they are until its TakeBackScreen, and the backend may read them
// then rather than copy them now. False when the window is gone or has an empty client area.
// lent, when given, says whether the backend took the picture lent: it then holds no older lend
// of the window.
bool ShowOnScreen(HWND hwnd, const uint32_t* pixels, int pitch, int width, int height,
                  const RECT* changed = nullptr, bool lend = false, bool* lent = nullptr);
// The pixels lent by the last ShowOnScreen for the window are about to change or go.
void TakeBackScreen(HWND hwnd);
// While a thread holds a window's DC open (HoldScreen, once per DC), what it draws there is kept
// back and handed to the backend as one picture when its last one closes (ReleaseScreen).
void HoldScreen(HWND hwnd);
void ReleaseScreen(HWND hwnd);
// A copy of the window's frame; false when nothing was drawn for the window.
bool ReadScreen(HWND hwnd, ScreenFrame* out);
// Drops the window's frame (the window is being destroyed).
void ForgetScreen(HWND hwnd);

}  // namespace platform

#pragma once
// A top-level window of a class of its own that leaves every message to the
// default procedure, for tests that only need a window to draw, drop or
// dialog on.
#include <cstdint>

#include "platform/win/Window.h"

namespace pmk::testsupport {

// Registers the class and makes the window; null when it could not be made.
inline platform::HWND OpenPlainWindow(const char* className, const char* title, uint32_t style, int x, int y, int width,
                                      int height) {
    platform::WNDCLASSEXA wc{};
    wc.lpfnWndProc = &platform::DefWindowProcA;
    wc.lpszClassName = className;
    platform::RegisterClassExA(&wc);
    return platform::CreateWindowExA(0, className, title, style, x, y, width, height, nullptr, nullptr, nullptr,
                                     nullptr);
}

// Destroys the window unless a test already did, and drops the class.
inline void ClosePlainWindow(platform::HWND window, const char* className) {
    if (platform::IsWindow(window)) platform::DestroyWindow(window);
    platform::UnregisterClassA(className, nullptr);
}

}  // namespace pmk::testsupport

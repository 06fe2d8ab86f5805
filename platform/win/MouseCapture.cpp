/*
 * Keeps the capture holder in one atomic handle. Taking or dropping the mouse swaps the handle
 * first, then tells the backend and last the old holder, whose handler therefore already sees the
 * new state.
 */
#include "platform/win/MouseCapture.h"

#include <atomic>

#include "platform/backend/Backend.h"
#include "platform/win/Message.h"

namespace platform {
namespace {

std::atomic<HWND> gCapture{nullptr};

}  // namespace

HWND SetCapture(HWND hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    HWND previous = gCapture.exchange(hwnd);
    if (previous == hwnd) return previous;
    GetBackend().SetMouseCapture(hwnd);
    if (IsWindow(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    // Asked again, because the handler just run may have destroyed the window.
    return IsWindow(previous) ? previous : nullptr;
}

bool ReleaseCapture() {
    HWND previous = gCapture.exchange(nullptr);
    if (!previous) return false;
    GetBackend().SetMouseCapture(nullptr);
    if (IsWindow(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() {
    HWND held = gCapture.load();
    return IsWindow(held) ? held : nullptr;
}

}  // namespace platform

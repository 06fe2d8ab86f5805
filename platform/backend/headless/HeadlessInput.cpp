/*
 * Turns a focus change into the messages a desktop would send, remembering the focused window in
 * one atomic so that a repeated Focus posts nothing.
 */
#include "platform/backend/headless/HeadlessInput.h"

#include "platform/backend/headless/HeadlessBackend.h"

#include <atomic>

#include "platform/win/Message.h"

namespace platform {
namespace {

constexpr WPARAM kWaInactive = 0, kWaActive = 1;
std::atomic<HWND> gFocused{nullptr};

}  // namespace

void HeadlessInput::Focus(HWND hwnd) {
    HWND was = gFocused.exchange(hwnd);
    if (was == hwnd) return;
    if (was) {
        PostMessageA(was, WM_ACTIVATE, kWaInactive, 0);
        // Moving between two of the program's windows skips this: the program stays active.
        if (!hwnd) ActivateAppEvent(false);
        PostMessageA(was, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    if (!hwnd) {
        SetInputFocus(false);
        return;
    }
    if (!was) {
        ActivateAppEvent(true);
        SetInputFocus(true);
    }
    PostMessageA(hwnd, WM_ACTIVATE, kWaActive, 0);
    PostMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(was), 0);
}

void HeadlessInput::Reset() {
    ResetInputSource();
    ResetCursorState();
    // Cleared without posting, so the next Focus activates the program again.
    gFocused.store(nullptr);
}

}  // namespace platform

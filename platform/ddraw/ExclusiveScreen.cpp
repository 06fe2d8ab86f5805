#include "platform/ddraw/ExclusiveScreen.h"

#include <mutex>
#include <utility>

#include "platform/win/WindowGeometry.h"

namespace platform {
namespace {

struct Held {
    const void* holder = nullptr;
    HWND hwnd = nullptr;
    bool modeSet = false;
    std::shared_ptr<std::atomic<uint32_t>> givenBack;
};

std::mutex gMutex;
Held gHeld;
// The window the desktop minimised on the program's leaving, until the program comes back: kept
// apart from the holder, which may let the screen go meanwhile.
HWND gMinimised = nullptr;

}  // namespace

void ExclusiveScreen::CooperativeLevel(const void* holder, HWND hwnd, bool exclusive,
                                       std::shared_ptr<std::atomic<uint32_t>> givenBack) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (exclusive) {
        if (gHeld.holder != holder || gHeld.hwnd != hwnd) gHeld = Held{holder, hwnd, false, std::move(givenBack)};
    } else if (gHeld.holder == holder) {
        gHeld = Held{};
    }
}

void ExclusiveScreen::ModeSet(const void* holder, bool set) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gHeld.holder == holder) gHeld.modeSet = set;
}

void ExclusiveScreen::Released(const void* holder) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gHeld.holder == holder) gHeld = Held{};
}

void ExclusiveScreen::Activation(bool active) {
    HWND hwnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (active) {
            hwnd = std::exchange(gMinimised, nullptr);
            if (!hwnd) return;
        } else {
            if (!gHeld.holder || !gHeld.modeSet || gMinimised) return;
            hwnd = gMinimised = gHeld.hwnd;
            // The desktop's mode comes back: the memory of the program's mode goes.
            if (gHeld.givenBack) ++*gHeld.givenBack;
        }
    }
    // Without a window manager the desktop minimises nothing it is asked to: the window is then
    // restored by the keyboard's coming back, and not only by a restore from the desktop.
    if (!active) {
        ShowWindow(hwnd, SW_MINIMIZE);
    } else if (IsWindow(hwnd) && IsIconic(hwnd)) {
        ShowWindow(hwnd, SW_RESTORE);
    }
}

}  // namespace platform

/*
 * Answers questions about the desktop from two sources: fixed frame sizes, and the backend's
 * monitor list and power state, which are asked for at each call and not kept here. The power
 * settings are changed by reading the backend's whole state, altering one field and writing it
 * back; both functions that do so share one mutex.
 */
#include "platform/win/SystemMetrics.h"

#include <mutex>

#include "platform/backend/Backend.h"

namespace platform {
namespace {

// Frame metrics of a classic desktop theme.
constexpr int kCaption = 23;
constexpr int kMenu = 20;
constexpr int kBorder = 1;
constexpr int kDlgFrame = 3;
constexpr int kFrame = 4;

// Keeps each read-modify-write of the power switches whole.
std::mutex gPowerMutex;

// Takes the first entry as the primary, so the backend's list must not be empty.
MonitorDesc Primary() { return GetBackend().Monitors().front(); }

}  // namespace

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: {
        RECT r = Primary().rect;
        return r.right - r.left;
    }
    case SM_CYSCREEN: {
        RECT r = Primary().rect;
        return r.bottom - r.top;
    }
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDlgFrame;
    case SM_CYMENU: return kMenu;
    case SM_CXFRAME:
    case SM_CYFRAME: return kFrame;
    case SM_CMONITORS: return static_cast<int>(GetBackend().Monitors().size());
    default: return 0;
    }
}

bool SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT) {
    auto getBool = [param](bool v) {
        if (!param) return false;
        *static_cast<int32_t*>(param) = v ? 1 : 0;
        return true;
    };
    if (action == SPI_GETWORKAREA) {
        if (!param) return false;
        *static_cast<RECT*>(param) = Primary().workArea;
        return true;
    }
    Backend& backend = GetBackend();
    std::lock_guard<std::mutex> lock(gPowerMutex);
    // Each SET form alters one field of this fresh copy, so the others, executionState among them,
    // go back unchanged. GET forms and unknown actions return before anything is written.
    PowerState p = backend.GetPowerState();
    switch (action) {
    case SPI_GETSCREENSAVEACTIVE: return getBool(p.screenSaverActive);
    case SPI_SETSCREENSAVEACTIVE: p.screenSaverActive = uiParam != 0; break;
    case SPI_GETLOWPOWERACTIVE: return getBool(p.lowPowerActive);
    case SPI_SETLOWPOWERACTIVE: p.lowPowerActive = uiParam != 0; break;
    case SPI_GETPOWEROFFACTIVE: return getBool(p.powerOffActive);
    case SPI_SETPOWEROFFACTIVE: p.powerOffActive = uiParam != 0; break;
    default: return false;
    }
    backend.SetPowerState(p);
    return true;
}

uint32_t SetThreadExecutionState(uint32_t flags) {
    Backend& backend = GetBackend();
    std::lock_guard<std::mutex> lock(gPowerMutex);
    PowerState p = backend.GetPowerState();
    uint32_t previous = p.executionState;
    // The new flags replace the old ones whole: 0x80000003 followed by 0x80000000 leaves neither
    // the system nor the display flag set.
    p.executionState = flags;
    backend.SetPowerState(p);
    return previous;
}

int GetDesktopBitsPerPixel() { return Primary().bitsPerPixel; }

}  // namespace platform

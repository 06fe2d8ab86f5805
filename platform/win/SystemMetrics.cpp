#include "platform/win/SystemMetrics.h"

#include <mutex>

namespace platform {
namespace {

std::mutex gMutex;
DesktopConfig gDesktop;
PowerState gPower;

// Frame metrics of a classic desktop theme.
constexpr int kCaption = 23;
constexpr int kMenu = 20;
constexpr int kBorder = 1;
constexpr int kDlgFrame = 3;
constexpr int kFrame = 4;

}  // namespace

int GetSystemMetrics(int index) {
    std::lock_guard<std::mutex> lock(gMutex);
    switch (index) {
    case SM_CXSCREEN:
        return gDesktop.width;
    case SM_CYSCREEN:
        return gDesktop.height;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return kDlgFrame;
    case SM_CYMENU:
        return kMenu;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrame;
    case SM_CMONITORS:
        return gDesktop.monitors;
    default:
        return 0;
    }
}

bool SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto getBool = [param](bool v) {
        if (!param) return false;
        *static_cast<int32_t*>(param) = v ? 1 : 0;
        return true;
    };
    switch (action) {
    case SPI_GETWORKAREA:
        if (!param) return false;
        *static_cast<RECT*>(param) = gDesktop.workArea;
        return true;
    case SPI_GETSCREENSAVEACTIVE:
        return getBool(gPower.screenSaverActive);
    case SPI_SETSCREENSAVEACTIVE:
        gPower.screenSaverActive = uiParam != 0;
        return true;
    case SPI_GETLOWPOWERACTIVE:
        return getBool(gPower.lowPowerActive);
    case SPI_SETLOWPOWERACTIVE:
        gPower.lowPowerActive = uiParam != 0;
        return true;
    case SPI_GETPOWEROFFACTIVE:
        return getBool(gPower.powerOffActive);
    case SPI_SETPOWEROFFACTIVE:
        gPower.powerOffActive = uiParam != 0;
        return true;
    default:
        return false;
    }
}

uint32_t SetThreadExecutionState(uint32_t flags) {
    std::lock_guard<std::mutex> lock(gMutex);
    uint32_t previous = gPower.executionState;
    gPower.executionState = flags;
    return previous;
}

void SetDesktopConfig(const DesktopConfig& config) {
    std::lock_guard<std::mutex> lock(gMutex);
    gDesktop = config;
}

DesktopConfig GetDesktopConfig() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gDesktop;
}

int GetDesktopBitsPerPixel() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gDesktop.bitsPerPixel;
}

PowerState GetPowerState() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gPower;
}

void SetPowerState(const PowerState& state) {
    std::lock_guard<std::mutex> lock(gMutex);
    gPower = state;
}

}  // namespace platform

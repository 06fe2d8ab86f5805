/*
 * Keeps the display's state fields in step through opening, mode changes and release, without
 * creating a surface. The screen size stored by the device list, canvas or size calls is what Open
 * copies into the output and picture sizes, so it has to be set before opening, or 640 x 480
 * stands. Open and Release both go through the two mode methods.
 */
#include "display/HeadlessDisplay.h"

#include "platform/win/SystemMetrics.h"

namespace pmk {

int HeadlessDisplay::BuildDeviceList(MonitorList*, int width, int height, bool) {
    screenWidth_ = width;
    screenHeight_ = height;
    state_.hasDevice = true;
    return 0;
}

int HeadlessDisplay::CreateCanvas(Canvas** out, int width, int height, int, int) {
    // Nulled before the size is checked, so a refused size leaves no stale pointer either.
    if (out) *out = nullptr;  // nothing to draw into yet
    return SetScreenSize(width, height);
}

int HeadlessDisplay::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    screenWidth_ = width;
    screenHeight_ = height;
    return 0;
}

int HeadlessDisplay::Open(platform::HWND window, bool windowed, bool, bool) {
    if (!window) return 1;
    state_.outputWidth = state_.pictureWidth = screenWidth_;
    state_.outputHeight = state_.pictureHeight = screenHeight_;
    state_.pictureOriginX = state_.pictureOriginY = 0;
    if (windowed) {
        RestoreWindowedMode(false);
        state_.currentMode = 2;
        return 0;
    }
    int r = SetFullscreenMode(window, screenWidth_, screenHeight_, platform::GetDesktopBitsPerPixel(), 0);
    if (r != 0) return r;
    // Written only after the mode call succeeds, so a failure keeps the previous value.
    state_.currentMode = 1;
    state_.fullScreenWindow = {0, 0, screenWidth_, screenHeight_};
    return 0;
}

void HeadlessDisplay::Release() {
    // The stored screen size survives, so Open can follow again.
    RestoreWindowedMode(false);
    state_.currentMode = 0;
}

int HeadlessDisplay::SetFullscreenMode(platform::HWND, int width, int height, int depth, int refresh) {
    state_.fullModeWidth = width;
    state_.fullModeHeight = height;
    state_.modeDepth = static_cast<uint8_t>(depth);
    state_.refresh = static_cast<uint8_t>(refresh);
    state_.displayModeState = 1;
    state_.cooperativeLevel = 1;
    return 0;
}

int HeadlessDisplay::RestoreWindowedMode(bool) {
    state_.displayModeState = 2;
    state_.cooperativeLevel = 2;
    return 0;
}

}  // namespace pmk

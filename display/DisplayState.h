#pragma once
// What the application framework reads of the display: the facts of the
// start-up log and the system report, the screen modes and the picture's
// place on the screen. The display fills it (Display::State).
#include <cstdint>

#include "display/DisplayDeviceFacts.h"
#include "platform/win/Window.h"

namespace pmk {

struct DisplayRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Fields the framework reads. Written only by the display.
struct DisplayState {
    uint8_t currentMode = 0;  // 1 full screen, 2 window, 0 closed
    uint8_t fullScreenDepth = 0;
    DisplayRect fullScreenWindow;  // where the full-screen window goes
    int32_t fullModeWidth = 0;
    int32_t fullModeHeight = 0;
    int32_t scaledWidth = 0;  // the second (scaled) mode
    int32_t scaledHeight = 0;
    bool scaledInUse = false;
    bool letterbox = false;
    platform::RECT borders[2]{};
    int32_t pictureOriginX = 0;  // the picture's origin on the screen
    int32_t pictureOriginY = 0;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    bool stretched = false;
    bool fitRectInUse = false;
    DisplayRect fitRect;  // the stretched picture inside the output area
    uint8_t driverKind = 0;
    bool hasDevice = false;           // device information was gathered
    bool hardware = false;            // not emulated
    bool presentationDevice = false;  // a device presents the frames
    bool hardwarePresentation = false;
    bool primarySurface = false;
    // The DirectDraw part.
    uint8_t displayModeState = 2;  // 1 a full-screen display mode is set, 2 not
    uint8_t modeDepth = 0;
    uint8_t refresh = 0;
    uint8_t cooperativeLevel = 2;  // 1 exclusive full screen, 2 normal
    DisplayDeviceFacts device;
};

}  // namespace pmk

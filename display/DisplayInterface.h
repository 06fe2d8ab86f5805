#pragma once
// What the application framework reads and calls of the display: the fields
// and operations of the start-up sequence, the window messages, the screen
// modes and the modal bracket. The real Display implements it; the headless
// display and test doubles do too.
#include <cstdint>

#include "display/DisplayDeviceFacts.h"
#include "platform/win/Window.h"

namespace pmk {

class MonitorList;
class Canvas;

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

class DisplayInterface {
public:
    virtual ~DisplayInterface() = default;

    const DisplayState& State() const { return state_; }
    bool FullScreenModeSet() const { return state_.displayModeState == 1; }
    bool ExclusiveFullScreen() const { return state_.cooperativeLevel == 1; }

    // 0 when device information was gathered.
    virtual int BuildDeviceList(MonitorList* monitors, int width, int height, bool useDirectDraw) = 0;
    // layerMode: 0 none, 1 layer, 2 layer and overlay draw list. 0 ok.
    virtual int CreateCanvas(Canvas** out, int width, int height, int bitsPerPixel, int layerMode) = 0;
    virtual void SetScreenCanvas(Canvas* canvas) = 0;
    // 1 when either size is not positive.
    virtual int SetScreenSize(int width, int height) = 0;
    // Opens in a window or full screen; 0 ok, a positive or negative failure code.
    virtual int Open(platform::HWND window, bool windowed, bool tripleBuffer, bool zBuffer) = 0;
    // 0 ok, 1 no surface, 2 re-creating surfaces failed, 3 Direct3D failed.
    virtual int RestoreLostSurfaces() = 0;
    virtual void BeginGdiAccess() = 0;
    virtual void EndGdiAccess() = 0;
    virtual void Repaint() = 0;
    // Surfaces, the Direct3D device and DirectDraw (restoring the windowed mode).
    virtual void Release() = 0;
    virtual int SetFullscreenMode(platform::HWND window, int width, int height, int depth, int refresh) = 0;
    virtual int RestoreWindowedMode(bool onlyIfAllowed) = 0;

protected:
    DisplayState state_;
};

}  // namespace pmk

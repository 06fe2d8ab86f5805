#pragma once
// A display that opens in a window or full screen and presents nothing yet:
// the executable's display until the real one lands.
#include "display/DisplayInterface.h"

namespace pmk {

class HeadlessDisplay : public DisplayInterface {
public:
    int BuildDeviceList(MonitorList* monitors, int width, int height, bool useDirectDraw) override;
    int CreateCanvas(Canvas** out, int width, int height, int bitsPerPixel, int layerMode) override;
    void SetScreenCanvas(Canvas* canvas) override {}
    int SetScreenSize(int width, int height) override;
    int Open(platform::HWND window, bool windowed, bool tripleBuffer, bool zBuffer) override;
    int RestoreLostSurfaces() override { return 0; }
    void BeginGdiAccess() override {}
    void EndGdiAccess() override {}
    void Repaint() override {}
    void Release() override;
    int SetFullscreenMode(platform::HWND window, int width, int height, int depth, int refresh) override;
    int RestoreWindowedMode(bool onlyIfAllowed) override;

private:
    int screenWidth_ = 640;
    int screenHeight_ = 480;
};

}  // namespace pmk

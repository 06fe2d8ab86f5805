#pragma once
// A display whose results tests choose: the device list, the canvas and a
// queue of Open results; it records each Open and behaves like a display that
// switches modes when Open succeeds.
#include <deque>
#include <vector>

#include "display/DisplayInterface.h"

namespace pmk::testsupport {

class FakeDisplay : public DisplayInterface {
public:
    int buildResult = 0;
    int canvasResult = 0;
    std::deque<int> openResults;  // consumed one per Open; empty: 0
    std::vector<bool> opens;      // windowed flag of each Open
    int restoreResult = 0;
    int gdiAccess = 0;
    int repaints = 0;
    int releases = 0;

    DisplayState& Mutable() { return state_; }

    int BuildDeviceList(MonitorList*, int, int, bool) override {
        state_.hasDevice = buildResult == 0;
        return buildResult;
    }
    int CreateCanvas(Canvas** out, int, int, int, int) override {
        if (out) *out = nullptr;
        return canvasResult;
    }
    void SetScreenCanvas(Canvas*) override {}
    int SetScreenSize(int w, int h) override { return w > 0 && h > 0 ? 0 : 1; }
    int Open(platform::HWND, bool windowed, bool, bool) override {
        opens.push_back(windowed);
        int r = 0;
        if (!openResults.empty()) {
            r = openResults.front();
            openResults.pop_front();
        }
        if (r != 0) return r;
        state_.currentMode = windowed ? 2 : 1;
        state_.displayModeState = windowed ? 2 : 1;
        state_.cooperativeLevel = windowed ? 2 : 1;
        if (!windowed) state_.fullScreenWindow = {0, 0, 640, 480};
        return 0;
    }
    int RestoreLostSurfaces() override { return restoreResult; }
    void BeginGdiAccess() override { ++gdiAccess; }
    void EndGdiAccess() override { --gdiAccess; }
    void Repaint() override { ++repaints; }
    void Release() override {
        ++releases;
        state_.currentMode = 0;
    }
    int SetFullscreenMode(platform::HWND, int, int, int, int) override {
        state_.displayModeState = 1;
        return 0;
    }
    int RestoreWindowedMode(bool) override {
        state_.displayModeState = 2;
        return 0;
    }
};

}  // namespace pmk::testsupport

#pragma once
// The display: the DirectDraw and Direct3D layers below it, and the choice of
// monitor and mode before it opens: a device list with one record per
// monitor, the selection of one with the full-screen depth, display-mode
// changes without DirectDraw, and the fit of the logical screen onto a
// physical screen of another aspect with the two bars it leaves uncovered.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/MonitorList.h"
#include "display/device/Direct3DDevice.h"

namespace pmk {

struct DisplayDeviceRecord {
    platform::HMONITOR monitor = nullptr;
    uint8_t bitsPerPixel = 0;  // of the desktop on the monitor
    std::string deviceName;
    std::string description;  // the adapter's, " (Primary)" added when there are several monitors
    platform::GUID adapterGuid{};
    uint32_t supportedDepths = 0;  // depth bits of the chosen mode << 8
    platform::GUID deviceGuid{};   // the adapter's first hardware-rasterising device
    uint32_t renderDepths = 0;
    int32_t modeWidth = 0;  // the full-screen mode for the monitor; 0 when none suits
    int32_t modeHeight = 0;
    uint8_t modeMatches = 0;  // the mode has the logical height
    uint8_t windowedPrimary = 0;
    uint8_t has60Hz = 0;
};

// Rectangles as (x, y, width, height).
struct FitRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    bool operator==(const FitRect&) const = default;
};

class Display : public Direct3DDevice {
public:
    Display() = default;
    ~Display() override;

    // The logical screen size; 1 when a size is not positive.
    int SetScreenSize(int32_t width, int32_t height);

    // 0 ok, 1 no monitor list, -1 the list is empty or a monitor has no adapter.
    int BuildDeviceList(const MonitorList* monitors, int32_t width, int32_t height, bool useDirectDraw);
    // 0 ok, 1 nothing to select, 3 none of 32, 24 and 16 bits offered, 4 the fit found bad sizes.
    int SelectDevice(bool fullScreen, platform::HMONITOR monitor, int32_t index, int32_t bpp,
                     const MonitorList* monitors);
    // 0 fit set (or switched off by keep), -1 same aspect and width (fit off), 1 a size not positive.
    int FitToScreen(int32_t width, int32_t height, bool keepWhenSameAspect);
    void ClearFit();
    // 0 or 1 (the system refused the mode).
    int ChangeMode(int32_t width, int32_t height, const char* deviceName);
    // 0, or 1 when no change is in force.
    int RestoreMode();
    void FreeDeviceList();

    const std::vector<std::unique_ptr<DisplayDeviceRecord>>& DeviceList() const { return devices_; }
    const DisplayDeviceRecord* Selected() const { return selected_; }
    bool ChangeResolution() const { return changeResolution_ != 0; }
    bool ResolutionThroughDirectDraw() const { return resolutionThroughDirectDraw_ != 0; }
    uint8_t FullScreenDepth() const { return fullScreenDepth_; }
    int32_t OutputWidth() const { return outputWidth_; }
    int32_t OutputHeight() const { return outputHeight_; }
    platform::HMONITOR FullScreenMonitor() const { return fullScreenMonitor_; }
    bool SettingsChanged() const { return settingsChanged_ != 0; }
    bool FitActive() const { return fitActive_ != 0; }
    FitRect Fit() const { return fit_; }
    int32_t FitScreenWidth() const { return fitScreenWidth_; }
    int32_t FitScreenHeight() const { return fitScreenHeight_; }
    bool BarsNeeded() const { return barsNeeded_ != 0; }
    const platform::RECT& Bar(int i) const { return bars_[i]; }

private:
    // Appends the record of one monitor; false when no adapter drives it.
    bool AppendDeviceRecord(const MonitorRecord& monitor, size_t monitorCount, int32_t width, int32_t height,
                            bool useDirectDraw);
    // Fills the record's mode among those of the logical width, for a monitor whose fitted height
    // is fitHeight.
    void ChooseMode(DisplayDeviceRecord& record, const std::vector<platform::DisplayModeDesc>& modes, int32_t width,
                    int32_t height, int32_t fitHeight);

    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    std::vector<std::unique_ptr<DisplayDeviceRecord>> devices_;
    DisplayDeviceRecord* selected_ = nullptr;
    uint8_t changeResolution_ = 0;
    uint8_t resolutionThroughDirectDraw_ = 1;
    uint8_t fullScreenDepth_ = 0;
    int32_t outputWidth_ = 0;
    int32_t outputHeight_ = 0;
    platform::HMONITOR fullScreenMonitor_ = nullptr;
    uint8_t settingsChanged_ = 0;
    std::string settingsDevice_;  // a copy, so a rebuilt device list cannot leave it dangling
    bool hasSettingsDevice_ = false;
    uint8_t fitActive_ = 0;
    FitRect fit_;
    int32_t fitScreenWidth_ = 0;
    int32_t fitScreenHeight_ = 0;
    uint8_t barsNeeded_ = 0;
    platform::RECT bars_[2]{};
};

// The adapter of the primary monitor, as the last device list found it.
extern platform::GUID gPrimaryAdapterGuid;
// The display whose DirectDraw object device images are made on.
extern Display* gResourceDisplay;

}  // namespace pmk

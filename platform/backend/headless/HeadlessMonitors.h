#pragma once
// What the display-settings calls were asked to do, and their faults. The
// monitors themselves are the desktop of HeadlessBackend.h.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DisplaySettingsChange {
    std::string device;    // as the call named it resolved ("\\.\DISPLAY1" for null)
    bool restore = false;  // a null mode: back to the registry settings
    int width = 0;
    int height = 0;
    uint32_t fields = 0;
    uint32_t flags = 0;
};

// Every ChangeDisplaySettingsExA that succeeded, in order.
std::vector<DisplaySettingsChange> GetDisplaySettingsChanges();
// While not DISP_CHANGE_SUCCESSFUL, ChangeDisplaySettingsExA answers this and records nothing.
void SetDisplaySettingsFault(int32_t result);
// No changes in force or recorded, no fault.
void ResetDisplaySettings();

}  // namespace platform

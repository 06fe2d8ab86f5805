#pragma once
// Writers of the application data and user settings files, from their layout:
// "QL_APP.SYS" (a 16-bit length, then the window settings bytes),
// "QL_APP.INF" (three version bytes, then five strings each a byte length
// counting the NUL and the bytes) and "USER.CFG" (length-prefixed blocks).
#include <cstdint>
#include <string>
#include <vector>

namespace pmk::testsupport {

struct WindowSettingsFields {
    uint16_t width = 640;
    uint16_t height = 480;
    uint32_t style = 0x00CA0000;
    uint32_t exStyle = 0;
    uint16_t iconId = 0;
    uint16_t menuId = 0;
    uint16_t acceleratorId = 0;
    uint8_t singleInstance = 1;
    uint8_t screenModes = 2;
    uint8_t allowCd = 0;
    uint8_t saveFolderKind = 1;
    uint8_t menuKind = 1;
};

// The 23-byte record behind its length word; lengthOverride stores another length (and pads).
std::vector<uint8_t> WindowSettingsFile(const WindowSettingsFields& f, int lengthOverride = -1);
// Texts in Shift-JIS; an empty save-folder name is written as length 0.
std::vector<uint8_t> AppInfoFile(uint8_t major, uint8_t minor, uint8_t revision, const std::vector<std::string>& texts);
// Four blocks: engine settings (72 bytes, the given leading bytes over zeros), screen state
// (14 bytes), the game's 17 bytes, no custom save folder.
std::vector<uint8_t> UserConfigFile(const std::vector<uint8_t>& engineLead, uint8_t screenMode);

}  // namespace pmk::testsupport

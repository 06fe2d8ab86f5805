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

// USER.CFG from its first three blocks as given (engine, screen state, the game's), no custom save folder.
std::vector<uint8_t> UserConfigFileOf(const std::vector<uint8_t>& engine, const std::vector<uint8_t>& screen,
                                      const std::vector<uint8_t>& game);
// The screen-state (14) and game (17) blocks of USER.CFG with the application's defaults.
std::vector<uint8_t> DefaultScreenStateBlock();
std::vector<uint8_t> DefaultGameUserBlock();
// "APP_CFG.DAT": the 32-bit length word, then the 192-byte settings block.
std::vector<uint8_t> AppConfigFile(const std::vector<uint8_t>& block);
// The settings block with every field at the application's default.
std::vector<uint8_t> DefaultAppConfigBlock();
// The blocks of a USER.CFG file in order (each behind its 16-bit length); empty when cut short.
std::vector<std::vector<uint8_t>> UserConfigBlocks(const std::vector<uint8_t>& file);

}  // namespace pmk::testsupport

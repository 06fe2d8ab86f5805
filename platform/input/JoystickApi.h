#pragma once
// Multimedia-style joysticks: up to 16, axes reported in the device's range
// (0..65535 for most sticks), names as CP932 bytes.
#include <cstdint>

namespace platform {

inline constexpr uint32_t JOYERR_NOERROR = 0;
inline constexpr uint32_t MMSYSERR_NODRIVER = 6;
inline constexpr uint32_t JOYERR_PARMS = 165;
inline constexpr uint32_t JOYERR_UNPLUGGED = 167;
inline constexpr uint32_t JOY_RETURNALL = 0xFF;

struct JOYCAPSA {
    uint16_t wMid = 0;
    uint16_t wPid = 0;
    char szPname[32] = {};  // CP932, cut on a character boundary
    uint32_t wXmin = 0, wXmax = 0;
    uint32_t wYmin = 0, wYmax = 0;
    uint32_t wZmin = 0, wZmax = 0;
    uint32_t wNumButtons = 0;
    uint32_t wPeriodMin = 0, wPeriodMax = 0;
    uint32_t wRmin = 0, wRmax = 0, wUmin = 0, wUmax = 0, wVmin = 0, wVmax = 0;
    uint32_t wCaps = 0;
    uint32_t wMaxAxes = 0;
    uint32_t wNumAxes = 0;
    uint32_t wMaxButtons = 0;
    char szRegKey[32] = {};
    char szOEMVxD[260] = {};
};

struct JOYINFO {
    uint32_t wXpos, wYpos, wZpos;
    uint32_t wButtons;  // buttons 1-4 in bits 0-3
};

struct JOYINFOEX {  // 52 bytes
    uint32_t dwSize = 52;
    uint32_t dwFlags = 0;
    uint32_t dwXpos = 0, dwYpos = 0, dwZpos = 0, dwRpos = 0, dwUpos = 0, dwVpos = 0;
    uint32_t dwButtons = 0;  // buttons 1-32
    uint32_t dwButtonNumber = 0;
    uint32_t dwPOV = 0;
    uint32_t dwReserved1 = 0, dwReserved2 = 0;
};
static_assert(sizeof(JOYINFOEX) == 52);

// The number of joysticks the driver supports (16), attached or not.
uint32_t joyGetNumDevs();
// JOYERR_PARMS for an index >= 16, JOYERR_UNPLUGGED when nothing is attached there.
uint32_t joyGetDevCapsA(uint32_t id, JOYCAPSA* caps, uint32_t size);
uint32_t joyGetPos(uint32_t id, JOYINFO* info);
// dwSize must be 52.
uint32_t joyGetPosEx(uint32_t id, JOYINFOEX* info);

}  // namespace platform

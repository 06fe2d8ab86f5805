#pragma once
// The desktop as the engine sees it: screen size and depth, the work area,
// frame metrics, and the screen-saver and power settings. Sizes and switches
// are the backend's; the frame metrics are a classic theme's.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CMONITORS = 80;

// The metric's value in pixels (0 for an unknown index).
int GetSystemMetrics(int index);

inline constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
inline constexpr UINT SPI_SETSCREENSAVEACTIVE = 0x0011;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr UINT SPI_GETLOWPOWERACTIVE = 0x0053;
inline constexpr UINT SPI_GETPOWEROFFACTIVE = 0x0054;
inline constexpr UINT SPI_SETLOWPOWERACTIVE = 0x0055;
inline constexpr UINT SPI_SETPOWEROFFACTIVE = 0x0056;

// GET forms write a 32-bit BOOL (or a RECT for the work area) through param;
// SET forms take the new state in uiParam. False for an unknown action.
bool SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT winIni);

inline constexpr uint32_t ES_SYSTEM_REQUIRED = 0x00000001;
inline constexpr uint32_t ES_DISPLAY_REQUIRED = 0x00000002;
inline constexpr uint32_t ES_CONTINUOUS = 0x80000000;
// Keeps the system (and display) awake while ES_CONTINUOUS flags are set; returns the previous state.
uint32_t SetThreadExecutionState(uint32_t flags);

// Bits per pixel of the primary monitor.
int GetDesktopBitsPerPixel();

}  // namespace platform

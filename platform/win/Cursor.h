#pragma once
// The system cursor: standard shapes, the show count and the screen position.
// Positions are in screen pixels; the backend feeds the user's moves
// (backend/HostEvents.h) and is told of each change of shape and each warp.
#include <cstdint>

#include "platform/win/Icon.h"

namespace platform {

struct CursorShape;
using HCURSOR = const CursorShape*;

inline constexpr uint32_t IDC_ARROW = 32512;
inline constexpr uint32_t IDC_IBEAM = 32513;
inline constexpr uint32_t IDC_WAIT = 32514;
inline constexpr uint32_t IDC_CROSS = 32515;
inline constexpr uint32_t IDC_UPARROW = 32516;
inline constexpr uint32_t IDC_SIZENWSE = 32642;
inline constexpr uint32_t IDC_SIZENESW = 32643;
inline constexpr uint32_t IDC_SIZEWE = 32644;
inline constexpr uint32_t IDC_SIZENS = 32645;
inline constexpr uint32_t IDC_SIZEALL = 32646;
inline constexpr uint32_t IDC_NO = 32648;
inline constexpr uint32_t IDC_APPSTARTING = 32650;
inline constexpr uint32_t IDC_HELP = 32651;

// A colour cursor's picture and the point of it that is the pointer's place.
struct CursorImage {
    IconImage image;
    int hotX = 0;
    int hotY = 0;
};

struct CursorShape {
    const void* module;  // null for the standard shapes
    uint32_t id;
    const CursorImage* image = nullptr;  // a module's colour cursor; null: the host's standard shape
};

// Without a module: the standard cursor with that id, or null for an unknown
// id. With a module: a cursor the module registered under the id, else null.
HCURSOR LoadCursorA(const void* module, uint32_t id);
// Makes a module's cursor resource known to LoadCursorA (module loading does this).
void RegisterCursorResource(const void* module, uint32_t id);
// The same with its colour picture; false (nothing registered) when the picture's size does not
// match its pixels or the hot spot lies outside it.
bool RegisterCursorResource(const void* module, uint32_t id, const CursorImage& image);
// The shape shown over the client area; returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Adds one to the display count (show) or takes one away; the cursor is
// visible while the count is >= 0. Returns the new count.
int ShowCursor(bool show);
bool IsCursorShown();

bool GetCursorPos(int* x, int* y);
// Warps the cursor (a warp, not a user move); always succeeds here.
bool SetCursorPos(int x, int y);

}  // namespace platform

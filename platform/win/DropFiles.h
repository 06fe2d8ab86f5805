#pragma once
// Files dropped on a window from the desktop. A window that accepts files
// gets each drop as one WM_DROPFILES whose wParam is the drop record; it reads
// the names with DragQueryFileA and frees the record with DragFinish. Names
// are engine paths ("Z:\..."). A record that was finished or never made is
// refused by every call here, never read.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

struct DropRecord;
using HDROP = DropRecord*;

inline constexpr uint32_t WS_EX_ACCEPTFILES = 0x10;
inline constexpr UINT kDragQueryCount = 0xFFFFFFFFu;

// Sets or clears the window's WS_EX_ACCEPTFILES: drops reach only windows that have it.
void DragAcceptFiles(HWND hwnd, bool accept);
// kDragQueryCount: the number of names. Else, with no buffer, the name's length without the NUL;
// with one, the name cut to size - 1 bytes and a NUL, and the bytes copied. 0 for an index past the
// last name or a record that is not live.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
// Where the drop landed, in client pixels; false for a record that is not live.
bool DragQueryPoint(HDROP drop, POINT* point);
// Frees the record.
void DragFinish(HDROP drop);
// Records made and not yet finished.
int CountLiveDrops();

}  // namespace platform

#pragma once
// Natives 770-780: the script message window (UI part kind 111). A handle
// that is 0, stale, forged or of another kind answers each native's
// not-a-message-window result and changes nothing.
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_SetAdvanceOnInput(NativeArgs& args);   // 770
int32_t Native_IsNotMessageWindow(NativeArgs& args);  // 771
int32_t Native_StartMessage(NativeArgs& args);        // 772
int32_t Native_ShowWholeMessage(NativeArgs& args);    // 773
int32_t Native_ControlPrinting(NativeArgs& args);     // 774
int32_t Native_SetWaitCursor(NativeArgs& args);       // 775
int32_t Native_LinkNameWindow(NativeArgs& args);      // 776
int32_t Native_LinkSkipButton(NativeArgs& args);      // 777
int32_t Native_GetPrintState(NativeArgs& args);       // 778
int32_t Native_IsFastPrinting(NativeArgs& args);      // 779
int32_t Native_GetTextTag(NativeArgs& args);          // 780

}  // namespace pmk

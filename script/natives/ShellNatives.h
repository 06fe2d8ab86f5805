#pragma once
// Natives 796-808: message boxes and the game's dialog on the window thread,
// web pages, documents and folders opened through the desktop's opener when
// the player allows it (HostStarts.h), the user's
// special folders, and files extracted from the file manager into the game
// or save folder. The desktop settings natives (wallpaper, screen saver)
// change nothing here and answer 0.
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_ShowMessage(NativeArgs& args);        // 796
int32_t Native_AskYesNo(NativeArgs& args);           // 797
int32_t Native_AskOkCancel(NativeArgs& args);        // 798
int32_t Native_ShowGameDialog(NativeArgs& args);     // 799
int32_t Native_OpenDocument(NativeArgs& args);       // 802
int32_t Native_GetSpecialFolder(NativeArgs& args);   // 803
int32_t Native_OpenInExplorer(NativeArgs& args);     // 804
int32_t Native_ExtractFile(NativeArgs& args);        // 805
int32_t Native_SetWallpaper(NativeArgs& args);       // 806
int32_t Native_SetScreenSaver(NativeArgs& args);     // 807
int32_t Native_StartScreenSaver(NativeArgs& args);   // 808

}  // namespace pmk

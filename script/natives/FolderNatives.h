#pragma once
// Natives 143-157 and 161: the background preloader (its buffers handed out
// as copies in script memory), the directory listing, the files dropped on
// the main window and starting other programs once the player allows it.
#include "resources/FilePreloader.h"
#include "script/natives/NativeArgs.h"

namespace pmk {

// The preloader of the script side, reset with the game script host.
extern FilePreloader gScriptPreloader;
// Drops the preloader's slots and the names it was given.
void ResetScriptPreloader();

int32_t Native_PreloadSetSlots(NativeArgs& args);     // 143
int32_t Native_PreloadFiles(NativeArgs& args);        // 144
int32_t Native_PreloadWait(NativeArgs& args);         // 145
int32_t Native_PreloadRelease(NativeArgs& args);      // 146
int32_t Native_PreloadGetData(NativeArgs& args);      // 147
int32_t Native_PreloadGetSize(NativeArgs& args);      // 148
int32_t Native_ListDirectory(NativeArgs& args);       // 149
int32_t Native_GetListedName(NativeArgs& args);       // 150
int32_t Native_GetListedSize(NativeArgs& args);       // 151
int32_t Native_GetListedFlags(NativeArgs& args);      // 152
int32_t Native_GetListedTime(NativeArgs& args);       // 153
int32_t Native_ClearListing(NativeArgs& args);        // 154
int32_t Native_AcceptDroppedFiles(NativeArgs& args);  // 155
int32_t Native_GetDroppedFile(NativeArgs& args);      // 156
int32_t Native_ClearDroppedFiles(NativeArgs& args);   // 157
int32_t Native_RunProcess(NativeArgs& args);          // 161

}  // namespace pmk

#pragma once
// Natives 42-53: save slot files, their comments and thumbnails, and the
// remembered choice-point state.
#include <cstdint>
#include <string>

#include "script/natives/NativeArgs.h"

namespace pmk {

// The program-wide message string: the path of the save file to load.
void SetGlobalMessageString(const char* text);
const std::string& GlobalMessageString();

int32_t Native_GetSaveFileName(NativeArgs& args);         // 42
int32_t Native_SaveGame(NativeArgs& args);                // 43
int32_t Native_LoadGame(NativeArgs& args);                // 44
int32_t Native_GetSlotComment(NativeArgs& args);          // 45
int32_t Native_GetSlotInfo(NativeArgs& args);             // 46
int32_t Native_SetSlotExcerpt(NativeArgs& args);          // 47
int32_t Native_CopySave(NativeArgs& args);                // 48
int32_t Native_DeleteSave(NativeArgs& args);              // 49
int32_t Native_RememberState(NativeArgs& args);           // 50
int32_t Native_RestoreRememberedState(NativeArgs& args);  // 51
int32_t Native_HasRememberedState(NativeArgs& args);      // 52
int32_t Native_ForgetRememberedState(NativeArgs& args);   // 53

}  // namespace pmk

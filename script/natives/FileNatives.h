#pragma once
// Natives 94-102, 118-123 and 162-165: the base folder, the file manager's
// search folders, file lookups, path strings and plain file and folder
// operations. Paths written back land inside their buffer's block; every
// path a native creates, changes or moves to must lie inside the game or
// save folder (else the native's own failure code, nothing created).
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_SetBaseDirectory(NativeArgs& args);     // 94
int32_t Native_GetBaseDirectory(NativeArgs& args);     // 95
int32_t Native_AddSearchFolder(NativeArgs& args);      // 96
int32_t Native_RemoveSearchFolder(NativeArgs& args);   // 97
int32_t Native_GetSearchFolder(NativeArgs& args);      // 98
int32_t Native_ClearSearchFolders(NativeArgs& args);   // 99
int32_t Native_FindFile(NativeArgs& args);             // 100
int32_t Native_FindCdRomDrive(NativeArgs& args);       // 101
int32_t Native_GetFileSize(NativeArgs& args);          // 102
int32_t Native_RemoveLastPathElement(NativeArgs& args);  // 118
int32_t Native_GetLastPathElement(NativeArgs& args);   // 119
int32_t Native_SplitOffFileName(NativeArgs& args);     // 120
int32_t Native_GetExtension(NativeArgs& args);         // 121
int32_t Native_RemoveExtension(NativeArgs& args);      // 122
int32_t Native_SetCurrentDirectory(NativeArgs& args);  // 123
int32_t Native_CreateDirectory(NativeArgs& args);      // 162
int32_t Native_MoveFile(NativeArgs& args);             // 163
int32_t Native_CopyFile(NativeArgs& args);             // 164
int32_t Native_GetFileTime(NativeArgs& args);          // 165

}  // namespace pmk

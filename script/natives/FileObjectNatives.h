#pragma once
// Natives 124-142 (128 aside): file objects scripts open, read and write by
// handle. A 0, stale or foreign handle gets the native's no-object result;
// data and paths handed out are copies in script memory owned by the file;
// reads land inside their buffer's block; files are created or opened for
// writing only inside the game or save folder.
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_NewFile(NativeArgs& args);            // 124
int32_t Native_ReleaseFile(NativeArgs& args);        // 125
int32_t Native_ReleaseAllFiles(NativeArgs& args);    // 126
int32_t Native_FileOpenRead(NativeArgs& args);       // 127
int32_t Native_FileOpenStream(NativeArgs& args);     // 129
int32_t Native_FileCreate(NativeArgs& args);         // 130
int32_t Native_FileOpenReadWrite(NativeArgs& args);  // 131
int32_t Native_FileClose(NativeArgs& args);          // 132
int32_t Native_FileGetData(NativeArgs& args);        // 133
int32_t Native_FileGetSize(NativeArgs& args);        // 134
int32_t Native_FileGetPath(NativeArgs& args);        // 135
int32_t Native_FileTell(NativeArgs& args);           // 136
int32_t Native_FileSeek(NativeArgs& args);           // 137
int32_t Native_FileSeekRelative(NativeArgs& args);   // 138
int32_t Native_FileRead(NativeArgs& args);           // 139
int32_t Native_FileReadLine(NativeArgs& args);       // 140
int32_t Native_FileWrite(NativeArgs& args);          // 141
int32_t Native_FilePrintf(NativeArgs& args);         // 142

// The longest text native 142 writes (its 512-byte buffer less the NUL).
inline constexpr size_t kFilePrintfLimit = 511;

}  // namespace pmk

#pragma once
// Natives 103-117 and 128: archive plug-ins, mounted
// archives by their place in the mount list and their entries, file lookup
// through the mounts, image plug-ins, and file objects opened on an entry.
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_LoadArchivePlugin(NativeArgs& args);     // 103
int32_t Native_LoadArchivePlugins(NativeArgs& args);    // 104
int32_t Native_UnloadArchivePlugin(NativeArgs& args);   // 105
int32_t Native_ArchivePluginAssist(NativeArgs& args);   // 106
int32_t Native_MountArchive(NativeArgs& args);          // 107
int32_t Native_UnmountArchive(NativeArgs& args);        // 108
int32_t Native_GetArchiveCount(NativeArgs& args);       // 109
int32_t Native_UnmountAllArchives(NativeArgs& args);    // 110
int32_t Native_GetArchiveEntryCount(NativeArgs& args);  // 111
int32_t Native_GetArchiveEntryName(NativeArgs& args);   // 112
int32_t Native_GetArchiveEntryInfo(NativeArgs& args);   // 113
int32_t Native_ArchiveAssist(NativeArgs& args);         // 114
int32_t Native_ResolveFile(NativeArgs& args);           // 115
int32_t Native_LoadSusiePlugin(NativeArgs& args);       // 116
int32_t Native_LoadSusiePlugins(NativeArgs& args);      // 117
int32_t Native_FileOpenArchiveEntry(NativeArgs& args);  // 128

// Seconds since 1970 as an MS-DOS date (high 16 bits) and time (low 16 bits)
// in local time; 0 for no time or a year the format cannot hold.
uint32_t DosDateTime(uint32_t seconds);

}  // namespace pmk

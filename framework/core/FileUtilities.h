#pragma once
// Questions about files through the file manager, comparisons and copies on
// disk, and starting processes.
#include <cstdint>
#include <functional>

#include "platform/files/FindFile.h"
#include "platform/files/Process.h"

namespace pmk {

// Low 32 bits of the size of a loose file, or 0xFFFFFFFF without a manager or file.
uint32_t GetFileSizeByPath(const char* name);
// The last-write time in local time; each out may be null. 0, 3 without a
// manager, or the manager's find code.
int GetPathWriteTime(const char* name, int* year, int* month, int* day, int* hour, int* minute, int* second,
                     int* weekday);
bool FileExists(const char* name);
// 1 when the first last-write time is strictly later, else 0. A path is looked
// up on disk (not through the manager); a null path uses its time argument.
// -1 when the first is unresolvable or missing, 1 likewise for the second.
int CompareWriteTimes(const char* first, const char* second, const platform::FILETIME* firstTime,
                      const platform::FILETIME* secondTime);
// 0 copied; -1 the copy failed; 2 a path is unresolvable or (policy 2) the
// destination exists; 1 (policies other than 1 and 2) the destination exists
// and the source is not strictly newer. Policy 1 always copies.
int CopyFileWithPolicy(const char* destination, const char* source, int policy);
// Asked with the command line as it will run, before anything starts: false, and it does not.
using StartApproval = std::function<bool(const platform::CommandLine&)>;
// 0 started; 1 it could not start, was not approved, or the command line exceeds 255 bytes.
// waitKind 1 waits for the end; x and y are accepted and not used.
int RunProcess(const char* commandLine, int waitKind, int x, int y, const StartApproval& approve);
// 0; 1 the path cannot be resolved; 2 the file browser cannot start or was not approved.
int OpenInExplorer(const char* path, const StartApproval& approve);

}  // namespace pmk

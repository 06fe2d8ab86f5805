#pragma once
// Names of files the scripts write into the save folder (variable files, read
// logs, the host state file) come from script data. A name that would leave
// the folder (a drive, a root, a ".." element) is refused like a file that
// cannot be created.
namespace pmk {

// True for a non-empty relative name with no ':' and no ".." element
// (either slash; Shift-JIS trail bytes are not separators).
bool StaysInFolder(const char* name);

}  // namespace pmk

#pragma once
// Names of files the scripts write into the save folder (variable files, read
// logs, the host state file) come from script data. Only a plain name is
// taken: one naming a drive, a root, another folder or the folder above
// would place the file where the save folder's checks do not reach, and is
// refused like a file that cannot be created.
namespace pmk {

// True for a non-empty name of one element: no separator (either slash), no
// ':', not "." or ".." (Shift-JIS trail bytes are not separators).
bool IsPlainName(const char* name);

}  // namespace pmk

#pragma once
// Keeps writes that untrusted data names (script files, logs) inside one
// folder. Links are followed when deciding, and never followed while the
// write walks down from the folder, so a link put in the way after the
// decision cannot lead the write out either.
#include <string>
#include <string_view>

namespace platform {

// True when the engine path target, every link followed, is the engine
// folder or lies inside it; components that do not exist yet count as named
// (a missing ".." is refused).
bool IsInsideFolder(std::string_view folder, std::string_view target);

// For writing target's last component when IsInsideFolder holds: the folder
// holding it, opened step by step from folder's own place without following
// links; -1 (file error set) otherwise. leaf gets the component's host name.
int OpenFolderInside(std::string_view folder, std::string_view target, std::string* leaf);

}  // namespace platform

#pragma once
// Start-up's archive mounts (MountStartupArchives in FileManager.h), telling
// which archives are there but could not be opened or read: their files are
// left out, and a player should hear which file is at fault.
#include <string>
#include <vector>

#include "resources/FileManager.h"

namespace pmk {

// As MountStartupArchives(manager); the names of archives there but not mounted go to *unreadable
// (when given).
void MountStartupArchives(FileManager& manager, std::vector<std::string>* unreadable);

}  // namespace pmk

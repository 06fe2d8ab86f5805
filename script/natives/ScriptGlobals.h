#pragma once
// Program-wide objects of the native layer, made before the game starts and
// gone at exit in reverse order: the script UI root with its pop-up hint,
// the directory listing of the folder natives and the memory blocks scripts
// allocate.
#include <cstdint>
#include <set>

#include "resources/DirectoryListing.h"
#include "script/natives/PopupHintWindow.h"

namespace pmk {

extern PopupHintWindow gScriptUiContainer;
extern DirectoryListing gScriptDirectoryListing;
// Script addresses of blocks scripts allocated in the host's arena, ordered by address.
extern std::set<uint32_t> gScriptMemoryBlocks;

}  // namespace pmk

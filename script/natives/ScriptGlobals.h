#pragma once
// Program-wide objects of the native layer, made before the game starts and
// gone at exit in reverse order: the script UI root with its pop-up hint,
// the directory listing of the folder natives, the memory blocks scripts
// allocate and the part factory.
#include <cstdint>
#include <set>

#include "resources/DirectoryListing.h"
#include "script/natives/PopupHintWindow.h"
#include "text_ui/PartFactory.h"

namespace pmk {

extern PopupHintWindow gScriptUiContainer;
// The parts scripts create; gone before the container they may sit in.
extern PartFactory gPartFactory;
extern DirectoryListing gScriptDirectoryListing;
// Script addresses of blocks scripts allocated in the host's arena, ordered by address.
extern std::set<uint32_t> gScriptMemoryBlocks;

}  // namespace pmk

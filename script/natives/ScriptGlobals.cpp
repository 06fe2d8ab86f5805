#include "script/natives/ScriptGlobals.h"

namespace pmk {

// Defined together so that their order of construction is this order.
std::set<uint32_t> gScriptMemoryBlocks;
DirectoryListing gScriptDirectoryListing;
PopupHintWindow gScriptUiContainer;
PartFactory gPartFactory;

}  // namespace pmk

#include "script/natives/ScriptGlobals.h"

#include "script/natives/ScriptMessageWindowPart.h"

namespace pmk {

// Defined together so that their order of construction is this order.
std::set<uint32_t> gScriptMemoryBlocks;
DirectoryListing gScriptDirectoryListing;
PopupHintWindow gScriptUiContainer;
PartFactory gPartFactory;

namespace {
// The scripts' message windows are this layer's; the factory below it only calls the maker.
[[maybe_unused]] const bool kMessageWindowMakerInstalled =
    (gPartFactory.SetMessageWindowMaker(&MakeScriptMessageWindow), true);
}  // namespace

}  // namespace pmk

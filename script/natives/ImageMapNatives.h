#pragma once
// The host's image map (scenery sprites on a layer, made through the
// display) and part layout (UI parts from a map), read back by scripts
// (522-531). Values go out as handles;
// the array forms write only inside the blocks the script passed, and a
// range that would leave its block faults the call before anything is
// written.
#include <cstdint>
#include <vector>

#include "resources/GmpImageMap.h"
#include "resources/GmpPartLayout.h"
#include "script/natives/NativeArgs.h"

namespace pmk {

extern GmpImageMap gScriptImageMap;
extern GmpPartLayout gScriptPartLayout;

// Empties the part layout's table (the parts stay with the factory).
void ClearScriptPartLayout();

class PartFactory;
class UiContainer;
class UiElement;
// Makes a map's parts through the factory into the container, leaving the
// scripts' layout table alone: the layout loader's code; the parts made, in
// the file's order, go to *parts (and stay with the factory). firstUserWord
// numbers them from there, so a click reports which one; negative: none.
int LoadPartsFromMap(PartFactory& factory, UiContainer& container, const char* name, int32_t priority,
                     std::vector<UiElement*>* parts, int32_t firstUserWord = -1);

int32_t Native_LoadImageMap(NativeArgs& args);        // 522
int32_t Native_ClearImageMap(NativeArgs& args);       // 523
int32_t Native_GetImageMapCount(NativeArgs& args);    // 524
int32_t Native_GetImageMapPart(NativeArgs& args);     // 525
int32_t Native_GetImageMapParts(NativeArgs& args);    // 526
int32_t Native_LoadPartLayout(NativeArgs& args);      // 527
int32_t Native_ClearPartLayout(NativeArgs& args);     // 528
int32_t Native_GetPartLayoutCount(NativeArgs& args);  // 529
int32_t Native_GetPartLayoutPart(NativeArgs& args);   // 530
int32_t Native_GetPartLayoutParts(NativeArgs& args);  // 531

}  // namespace pmk

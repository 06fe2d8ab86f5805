#pragma once
// Effects, transitions and plug-in assists take blocks of pointer-sized
// ArgWords. Script slots go into them sign-extended; a slot that holds a
// script address stays a 32-bit script address, and the other side reaches
// its bytes only through PmkTranslateScriptAddress, which checks the range
// against the script memory of the running host.
#include <cstdint>
#include <vector>

#include "resources/PluginModuleApi.h"
#include "script/natives/NativeArgs.h"

namespace pmk {

class Drawable;
class ScriptArena;

// count slots from first, each sign-extended.
std::vector<ArgWord> WidenArgs(NativeArgs& args, int first, int count);

// The script memory translations check against (null: none, every translation fails).
void SetTranslationArena(ScriptArena* arena);
ScriptArena* TranslationArena();

// The drawable a script's handle stands for (an effect's drawable word), or null.
Drawable* ResolveScriptDrawable(ArgWord handle);

}  // namespace pmk

// The bytes of [address, address + size) in script memory, or null for 0, an
// address outside script memory, or a range that runs past it.
PMK_PLUGIN_EXPORT void* PmkTranslateScriptAddress(pmk::ArgWord address, uint32_t size);

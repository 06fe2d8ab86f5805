/*
 * Widens script argument slots into pointer-sized words and turns such words back into script
 * memory or drawables. The arena used for translation is one atomic pointer; until
 * SetTranslationArena stores an arena, PmkTranslateScriptAddress returns null.
 */
#include "script/natives/ScriptArgWords.h"

#include <atomic>

#include "display/scene/Drawable.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/vm/ScriptArena.h"

namespace pmk {

namespace {
std::atomic<ScriptArena*> gTranslationArena{nullptr};
}  // namespace

std::vector<ArgWord> WidenArgs(NativeArgs& args, int first, int count) {
    std::vector<ArgWord> out;
    out.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int i = 0; i < count; ++i) out.push_back(static_cast<ArgWord>(args.i32(first + i)));
    return out;
}

void SetTranslationArena(ScriptArena* arena) { gTranslationArena.store(arena); }
ScriptArena* TranslationArena() { return gTranslationArena.load(); }

Drawable* ResolveScriptDrawable(ArgWord handle) {
    return ScriptHandles().Resolve<Drawable>(static_cast<int32_t>(handle));
}

}  // namespace pmk

void* PmkTranslateScriptAddress(pmk::ArgWord address, uint32_t size) {
    pmk::ScriptArena* arena = pmk::TranslationArena();
    // A script address is a 32-bit word; sign extension put a high one below zero.
    const auto word = static_cast<uint32_t>(address);
    // The word must survive the trip through 32 bits: 0xFFFFFFFF80001000 narrows to 0x80001000 and
    // widens back to itself, while 0x180001000 comes back different and is refused instead of
    // being cut to another address.
    if (!arena || word == 0 || static_cast<pmk::ArgWord>(static_cast<int32_t>(word)) != address) return nullptr;
    if (!arena->Valid(word, size)) return nullptr;
    return arena->Ptr(word);
}

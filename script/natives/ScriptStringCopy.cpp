/*
 * Holds one script-memory copy of an engine string and remembers its arena, so that a later change
 * or the owner's end can free the block.
 */
#include "script/natives/ScriptStringCopy.h"

#include <cstring>

#include "script/vm/ScriptArena.h"

namespace pmk {

uint32_t ScriptStringCopy::Set(ScriptArena& arena, const char* text) {
    if (address_ && arena_ == &arena && text) {
        // The size and range checks must precede memcmp, which would otherwise read past a block
        // shorter than the new text.
        const size_t n = std::strlen(text) + 1;
        if (arena.BlockSize(address_) >= n && arena.Valid(address_, static_cast<uint32_t>(n)) &&
            std::memcmp(arena.Ptr(address_), text, n) == 0)
            return address_;
    }
    Clear();
    if (!text) return 0;
    arena_ = &arena;
    address_ = arena.CopyString(text);
    return address_;
}

void ScriptStringCopy::Clear() {
    if (arena_ && address_) arena_->Free(address_);
    address_ = 0;
    arena_ = nullptr;
}

}  // namespace pmk

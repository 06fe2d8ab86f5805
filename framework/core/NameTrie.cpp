/*
 * Walks the packed trie one key byte at a time, on a case-folded copy if asked, scanning each
 * node's entries in turn and following the matching offset until the key's terminating NUL finds
 * the stored value.
 */
#include "framework/core/NameTrie.h"

#include <cstring>

#include "platform/text/ShiftJis.h"

namespace pmk {

int32_t FindInNameTrie(const void* trie, size_t trieSize, bool wideOffsets, const char* key, uint8_t caseMode) {
    if (!trie || !key) return -1;
    char folded[256];
    if (caseMode != 0) {
        size_t n = std::strlen(key);
        if (n > 255) return -1;  // no stored name is that long
        std::memcpy(folded, key, n + 1);
        if (caseMode == 1)
            platform::CharUpperA(folded);
        else
            platform::CharLowerA(folded);
        key = folded;
    }
    const auto* base = static_cast<const uint8_t*>(trie);
    const size_t entrySize = wideOffsets ? 5 : 3;
    size_t node = 0;
    for (const auto* k = reinterpret_cast<const uint8_t*>(key);; ++k) {
        if (node >= trieSize) return -1;
        size_t count = base[node];
        // node is below trieSize here, so the subtraction cannot wrap, and passing keeps all
        // entries of this node in bounds.
        if (count * entrySize > trieSize - node - 1) return -1;
        const uint8_t* entry = base + node + 1;
        const uint8_t* found = nullptr;
        for (size_t i = 0; i < count && !found; ++i, entry += entrySize)
            if (entry[0] == *k) found = entry;
        if (!found) return -1;
        uint32_t value = found[1] | found[2] << 8;
        if (wideOffsets) value |= static_cast<uint32_t>(found[3]) << 16 | static_cast<uint32_t>(found[4]) << 24;
        if (*k == 0) return static_cast<int32_t>(value);
        size_t next = static_cast<size_t>(found - base) + entrySize;
        // next is at most trieSize after the node check; an offset landing exactly on trieSize
        // passes here and is turned away at the top of the loop.
        if (value > trieSize - next) return -1;
        node = next + value;
    }
}

}  // namespace pmk

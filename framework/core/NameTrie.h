#pragma once
// Lookup in the packed name trie of an archive index. A node is a count byte c
// and c entries of {key byte, little-endian offset of 16 (narrow) or 32 (wide)
// bits}. For a key byte other than NUL the child starts at the byte after the
// offset field plus the offset; for NUL the field is the stored value.
#include <cstddef>
#include <cstdint>

namespace pmk {

// The value stored for key, or -1. Every node and entry is checked against
// trieSize, so a damaged trie answers "not found" instead of reading outside.
// caseMode 0 uses the key as it is, 1 upper-cases and other values lower-case
// it first (ASCII letters, never a trail byte); such a key is limited to 255 bytes.
int32_t FindInNameTrie(const void* trie, size_t trieSize, bool wideOffsets, const char* key, uint8_t caseMode);

}  // namespace pmk

// Name lookups in arbitrary trie bytes: the first byte picks width and case
// mode, then a NUL-terminated key, then the trie.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/NameTrie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool wide = data[0] & 1;
    const uint8_t mode = (data[0] >> 1) & 3;
    const uint8_t* rest = data + 1;
    size_t left = size - 1;
    const void* nul = std::memchr(rest, 0, left);
    size_t keyLen = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - rest) : left;
    std::string key(reinterpret_cast<const char*>(rest), keyLen);
    size_t trieStart = nul ? keyLen + 1 : left;
    std::vector<uint8_t> trie(rest + trieStart, rest + left);  // exact size
    pmk::FindInNameTrie(trie.data(), trie.size(), wide, key.c_str(), mode);
    return 0;
}

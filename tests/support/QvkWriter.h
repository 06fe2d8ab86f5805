#pragma once
// Builds QVK archives byte for byte from the format: scrambled header word and
// index, the name-derived key pair, the shared head, entry-byte and head
// scrambling, LZSS-packed entries, narrow and wide name tries or numbered
// entries, 2048-byte units. It also writes the broken archives the reader must
// refuse (see QvkDamage).
#include <cstdint>
#include <string>
#include <vector>

namespace pmk::testsupport {

struct QvkEntrySpec {
    std::string name;           // as stored in the trie: lower case, backslashes
    std::vector<uint8_t> data;  // the entry's bytes as the reader must deliver them
    bool scrambled = false;     // entry-byte scrambling
    bool packed = false;        // LZSS-packed; needs QvkOptions::fullSize
};

enum class QvkDamage {
    None,
    BadMagic,            // "QVK0"
    TruncatedIndex,      // the file ends inside the index
    ShortIndex,          // the header's index length leaves out the last entry record
    EntryOffsetPastEnd,  // entry damageEntry starts past the end of the file
    EntrySizePastEnd,    // entry damageEntry's stored size runs past the end of the file
    TrieOffsetPastEnd,   // the first child offset of the trie root points outside the trie
};

struct QvkOptions {
    std::string archiveName = "SCRIPT.QVK";  // last path element; its base name gives the key
    uint32_t keyPair[2] = {0, 0};
    bool units2048 = false;      // flag bit 0
    bool named = true;           // flag bit 1 (trie); numbered entries otherwise
    bool headScrambled = false;  // flag bit 2
    bool fullSize = false;       // flag bit 3
    uint8_t ignoredFlags = 0;    // written into flag bits 4-7
    bool wideTrie = false;
    int sharedHead = -1;         // bytes; -1: the longest prefix common to all entries (at most 255)
    uint32_t gapBeforeData = 0;  // filler bytes between the index and the first entry
    QvkDamage damage = QvkDamage::None;
    size_t damageEntry = 0;
};

struct QvkImage {
    std::vector<uint8_t> bytes;
    uint32_t indexSize = 0;                // S
    std::vector<uint64_t> entryPositions;  // file position of each entry's data
};

// Throws std::invalid_argument for requests the format cannot hold.
QvkImage BuildQvk(const QvkOptions& options, const std::vector<QvkEntrySpec>& entries);

// The key pair derived from a file name (last element, extension removed,
// ASCII upper case): {data key seed k1, index key k2} before the pair is mixed in.
void QvkNameKeys(const std::string& archiveName, uint32_t& k1, uint32_t& k2);

// Writes bytes to a file; returns false on failure.
bool WriteQvkFile(const std::string& hostPath, const std::vector<uint8_t>& bytes);

}  // namespace pmk::testsupport

/*
 * Assembles a complete archive in memory and can save it to disk. BuildQvk derives two keys from
 * the archive name, builds the name trie, fixes the index size, lays out the entry data, and then
 * writes and scrambles the index, whose records need the data positions. Requested damage is
 * applied to the trie, to single records, to the header or to the finished bytes, while the rest
 * stays well formed. The rotation and little-endian helpers serve both the key derivation and the
 * scrambling.
 */
#include "tests/support/QvkWriter.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/support/LzssPacker.h"

namespace pmk::testsupport {
namespace {

constexpr uint32_t kSchedule = 0x2E9A47C1;
constexpr uint32_t kUnit = 2048;

uint32_t Rol(uint32_t v, uint32_t n) {
    // A count of 0 returns early because shifting a 32-bit value by 32 is undefined.
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}
uint32_t Ror(uint32_t v, uint32_t n) {
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

// First byte of a two-byte Shift-JIS character.
bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void Set32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Inverse of the reader's entry-byte unscrambling: the reader turns b into
// low((b ^ 0xB3)) << 4 | high((b ^ 0xE1)).
uint8_t ScrambleByte(uint8_t x) { return static_cast<uint8_t>((((x & 0x0F) ^ 0x0E) << 4) | ((x >> 4) ^ 0x03)); }

// XOR with a key stream that does not depend on the data, so the same walk
// scrambles and unscrambles.
void ScrambleIndexWords(uint8_t* p, size_t size, uint32_t key) {
    // Each word is XORed with the key before the key rotates, so the first word meets the key
    // unchanged. The schedule's first step gives 0xE9A47C12, whose low five bits rotate the key
    // right by 18. One to three bytes left over at the end stay as they are.
    uint32_t s = kSchedule;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        s = Rol(s, 4);
        Set32(p + i, Get32(p + i) ^ key);
        key = Ror(key, s & 31);
    }
}
void ScrambleHeadWords(uint8_t* p, size_t words, uint32_t key) {
    // Mirror image of the index walk: the schedule turns right and the key left. The first step
    // gives 0x12E9A47C, so the key rotates left by 28.
    uint32_t s = kSchedule;
    for (size_t i = 0; i < words; ++i) {
        s = Ror(s, 4);
        Set32(p + 4 * i, Get32(p + 4 * i) ^ key);
        key = Rol(key, s & 31);
    }
}

// The map keeps children in ascending unsigned byte order. Size calculation and writing both walk
// it, so they agree on the order.
struct TrieNode {
    int64_t index = -1;  // the entry ending here
    std::map<uint8_t, std::unique_ptr<TrieNode>> children;
};

size_t RecordSize(bool wide) { return wide ? 5 : 3; }

// Must count exactly what WriteNode emits, because child distances are computed from it before the
// children exist. For the single name "a" in a narrow trie, the root takes 1 + 3 bytes and its
// child another 1 + 3, so 8 in all.
size_t NodeSize(const TrieNode& node, bool wide) {
    size_t count = node.children.size() + (node.index >= 0 ? 1 : 0);
    size_t size = 1 + count * RecordSize(wide);
    for (const auto& [ch, child] : node.children) size += NodeSize(*child, wide);
    return size;
}

void PutValue(std::vector<uint8_t>& out, uint64_t v, bool wide) {
    // Applies to entry indices and child distances alike, so a large narrow trie throws instead of
    // storing a cut-off value.
    if (!wide && v > 0xFFFF) throw std::invalid_argument("narrow trie value does not fit 16 bits");
    if (wide)
        Put32(out, static_cast<uint32_t>(v));
    else
        Put16(out, static_cast<uint32_t>(v));
}

// A node: its count, its records (the terminal first), then its children in
// record order. A child value is the distance from the end of its record.
void WriteNode(std::vector<uint8_t>& out, const TrieNode& node, bool wide) {
    size_t count = node.children.size() + (node.index >= 0 ? 1 : 0);
    if (count > 255) throw std::invalid_argument("trie node with more than 255 records");
    size_t start = out.size();
    Put8(out, static_cast<uint8_t>(count));
    size_t recordsEnd = start + 1 + count * RecordSize(wide);
    // The terminal record uses character 0 and holds the entry's index in place of a distance.
    if (node.index >= 0) {
        Put8(out, 0);
        PutValue(out, static_cast<uint64_t>(node.index), wide);
    }
    // Children follow the whole record block, each after the full subtree of the one before. For
    // narrow names "a" and "b" the root is 7 bytes: the record for "a" ends at 4 and its child
    // starts at 7, giving 3; the record for "b" ends at 7 and its child starts at 11, giving 4.
    size_t childStart = recordsEnd;
    for (const auto& [ch, child] : node.children) {
        Put8(out, ch);
        size_t recordEnd = out.size() + (wide ? 4 : 2);
        PutValue(out, childStart - recordEnd, wide);
        childStart += NodeSize(*child, wide);
    }
    for (const auto& [ch, child] : node.children) WriteNode(out, *child, wide);
}

std::vector<uint8_t> BuildTrie(const std::vector<QvkEntrySpec>& entries, bool wide) {
    TrieNode root;
    for (size_t i = 0; i < entries.size(); ++i) {
        TrieNode* node = &root;
        for (char c : entries[i].name) {
            auto& child = node->children[static_cast<uint8_t>(c)];
            if (!child) child = std::make_unique<TrieNode>();
            node = child.get();
        }
        // Names that are prefixes of each other may coexist, since "ab" ends on an inner node of
        // "abc"; only an identical name finds the index taken.
        if (node->index >= 0) throw std::invalid_argument("duplicate entry name");
        node->index = static_cast<int64_t>(i);
    }
    std::vector<uint8_t> out;
    WriteNode(out, root, wide);
    return out;
}

size_t SharedHeadLength(const QvkOptions& options, const std::vector<QvkEntrySpec>& entries) {
    if (options.sharedHead >= 0) {
        size_t n = static_cast<size_t>(options.sharedHead);
        if (n > 255) throw std::invalid_argument("shared head longer than 255 bytes");
        for (const auto& e : entries) {
            // With a requested length, empty entries are passed over; in the automatic search
            // below, an empty entry brings the length down to 0.
            if (e.data.empty()) continue;
            if (e.data.size() < n || !std::equal(e.data.begin(), e.data.begin() + n, entries[0].data.begin()))
                throw std::invalid_argument("shared head is not common to every entry");
        }
        return n;
    }
    if (entries.empty()) return 0;
    // Starts from the first entry and can only shrink. The cap is there because the index stores
    // this length in one byte.
    size_t n = std::min<size_t>(255, entries[0].data.size());
    for (const auto& e : entries) {
        size_t k = 0;
        while (k < n && k < e.data.size() && e.data[k] == entries[0].data[k]) ++k;
        n = k;
    }
    return n;
}

}  // namespace

void QvkNameKeys(const std::string& archiveName, uint32_t& k1, uint32_t& k2) {
    // Last path element, Shift-JIS aware so a trail byte 0x5C never splits it.
    size_t start = 0;
    for (size_t i = 0; i < archiveName.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(archiveName[i]);
        if (IsLead(b) && i + 1 < archiveName.size()) {
            ++i;
            continue;
        }
        if (b == '\\' || b == '/') start = i + 1;
    }
    std::string base = archiveName.substr(start);
    // A plain byte search is enough here: Shift-JIS trail bytes start at 0x40, so none can be a
    // dot (0x2E). Only the last extension goes, so "a.b.qvk" leaves "a.b".
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    for (size_t i = 0; i < base.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(base[i]);
        // Two-byte characters are stepped over because a trail byte can fall in the range a-z, and
        // changing it would alter the keys.
        if (IsLead(b) && i + 1 < base.size()) {
            ++i;
            continue;
        }
        if (b >= 'a' && b <= 'z') base[i] = static_cast<char>(b - 32);
    }
    k1 = 0x5D3C9E27;
    k2 = 0x6B81F4A3;
    const size_t n = base.size();
    // k1 takes the name from its last byte and k2 from its first, each XORing into the low byte
    // before rotating. For "SCRIPT", k1 starts with 'T' (0x54), turning 0x27 into 0x73, and k2
    // with 'S' (0x53), turning 0xA3 into 0xF0. An empty base name leaves both constants as they
    // are.
    for (size_t j = 0; j < n; ++j) {
        k1 = (k1 & ~0xFFu) | ((k1 ^ static_cast<uint8_t>(base[n - 1 - j])) & 0xFF);
        k1 = Ror(k1, 7);
        k2 = (k2 & ~0xFFu) | ((k2 ^ static_cast<uint8_t>(base[j])) & 0xFF);
        k2 = Rol(k2, 7);
    }
}

QvkImage BuildQvk(const QvkOptions& o, const std::vector<QvkEntrySpec>& entries) {
    const size_t count = entries.size();
    const size_t n = SharedHeadLength(o, entries);
    // Only the 13-byte record has room for both the packed and the full size.
    for (const auto& e : entries)
        if (e.packed && !o.fullSize) throw std::invalid_argument("packed entries need the full-size flag");

    uint32_t k1, k2;
    QvkNameKeys(o.archiveName, k1, k2);
    // The data key covers entry heads; the index key covers both the index and the header word.
    const uint32_t dataKey = k1 ^ o.keyPair[0];
    const uint32_t indexKey = k2 ^ o.keyPair[1];

    std::vector<uint8_t> trie;
    if (o.named) trie = BuildTrie(entries, o.wideTrie);

    // Index size first: it does not depend on the record values.
    const size_t recordSize = o.fullSize ? 13 : 9;
    // Entry count, head length, head, then for named archives a width byte, the trie size and the
    // trie, then the records. One entry "a" with a narrow trie and no shared head gives 4 + 1 + 0
    // + 5 + 8 + 9 = 27.
    size_t plainSize = 4 + 1 + n + (o.named ? 5 + trie.size() : 0) + count * recordSize;
    uint32_t indexSize, lengthField;
    if (o.units2048) {
        // Rounds up so that the 8-byte header and the index together fill whole units. A plain
        // size of 27 gives a length field of 1 and an index of 2040 bytes.
        lengthField = static_cast<uint32_t>((plainSize + 8 + kUnit - 1) / kUnit);
        indexSize = lengthField * kUnit - 8;
    } else {
        lengthField = indexSize = static_cast<uint32_t>(plainSize);
    }
    // The length shares a 32-bit word with the flags and has 24 bits of it.
    if (lengthField > 0xFFFFFF) throw std::invalid_argument("index too long");

    // Entry data, in index order.
    struct Placed {
        uint64_t position;
        uint32_t stored, full;
    };
    std::vector<Placed> placed;
    std::vector<uint8_t> data;
    const uint64_t dataStart = 8 + static_cast<uint64_t>(indexSize) + o.gapBeforeData;
    // Unit archives store positions divided by 2048, so each entry must start on a multiple of it,
    // measured from the start of the file and not of the data.
    auto align = [&] {
        if (!o.units2048) return;
        while ((dataStart + data.size()) % kUnit) data.push_back(0);
    };
    for (const auto& e : entries) {
        align();
        Placed p{dataStart + data.size(), 0, 0};
        if (!e.data.empty()) {
            std::vector<uint8_t> payload(e.data.begin() + static_cast<std::ptrdiff_t>(n), e.data.end());
            // Order matters: head words first, then single bytes, then packing, so a reader has to
            // undo them in reverse. At most 64 words (256 bytes) after the shared head are
            // touched; a 10-byte payload has 2 words changed and its last 2 bytes left.
            if (o.headScrambled) ScrambleHeadWords(payload.data(), std::min<size_t>(payload.size() / 4, 64), dataKey);
            if (e.scrambled)
                for (auto& b : payload) b = ScrambleByte(b);
            p.full = static_cast<uint32_t>(e.data.size());
            if (e.packed) {
                if (payload.empty()) throw std::invalid_argument("a packed entry needs bytes beyond the shared head");
                payload = PackLzss(payload);
                // The record has no packed mark, as its first byte holds the scrambling alone.
                // Packing shows only in the size fields, so equal sizes are refused.
                if (payload.size() == e.data.size()) throw std::invalid_argument("packed size equals the full size");
                p.stored = static_cast<uint32_t>(payload.size());
            } else {
                // Counts the shared head although those bytes are not written here: 10 bytes of
                // data with a head of 4 puts 6 in the data area but records 10. A packed entry
                // records just its packed payload.
                p.stored = p.full;
            }
            data.insert(data.end(), payload.begin(), payload.end());
        }
        placed.push_back(p);
    }
    const uint64_t fileSize = dataStart + data.size();

    QvkImage image;
    image.indexSize = indexSize;
    // Copied before any damage, so these are the true positions even when a record is made to lie.
    for (const auto& p : placed) image.entryPositions.push_back(p.position);

    std::vector<uint8_t> index;
    Put32(index, static_cast<uint32_t>(count));
    Put8(index, static_cast<uint8_t>(n));
    if (count)
        index.insert(index.end(), entries[0].data.begin(), entries[0].data.begin() + static_cast<std::ptrdiff_t>(n));
    if (o.named) {
        if (o.damage == QvkDamage::TrieOffsetPastEnd) {
            // The root's first child record: make it point past the trie.
            size_t rs = RecordSize(o.wideTrie);
            // Steps over the count byte, then over a terminal record if the root has one. The
            // value counts from the end of its record, so the trie's own size is bound to land
            // outside: in an 8-byte narrow trie, 4 + 8 = 12.
            size_t rec = 1;
            while (rec + rs <= trie.size() && trie[rec] == 0) rec += rs;
            if (rec + rs > trie.size()) throw std::invalid_argument("trie has no child to damage");
            uint32_t far = static_cast<uint32_t>(trie.size());
            if (o.wideTrie)
                Set32(&trie[rec + 1], far);
            else {
                trie[rec + 1] = static_cast<uint8_t>(far);
                trie[rec + 2] = static_cast<uint8_t>(far >> 8);
            }
        }
        Put8(index, o.wideTrie ? 1 : 0);
        Put32(index, static_cast<uint32_t>(trie.size()));
        index.insert(index.end(), trie.begin(), trie.end());
    }
    for (size_t i = 0; i < count; ++i) {
        // A copy, so damage reaches this record alone. A damageEntry beyond the last entry matches
        // nothing and leaves the records intact.
        Placed p = placed[i];
        // Bytes the entry really takes up in the data area; the zero case keeps an empty entry
        // from underflowing when the head length is subtracted.
        uint64_t diskBytes = entries[i].packed ? p.stored : (p.full ? p.full - n : 0);
        if (i == o.damageEntry && o.damage == QvkDamage::EntryOffsetPastEnd) {
            // Stays a multiple of the unit so the division below is exact: a file of 5000 bytes
            // gives (2 + 2) * 2048 = 8192.
            p.position = o.units2048 ? (fileSize / kUnit + 2) * kUnit : fileSize + 16;
        }
        if (i == o.damageEntry && o.damage == QvkDamage::EntrySizePastEnd) {
            // Everything after the entry plus one byte. In a 100-byte file, an entry at 80 taking
            // 10 bytes grows by 11 and ends at 101.
            uint64_t extra = fileSize - p.position - diskBytes + 1;
            p.stored += static_cast<uint32_t>(extra);
            if (!entries[i].packed) p.full = p.stored;
        }
        Put8(index, entries[i].scrambled ? 1 : 0);
        Put32(index, static_cast<uint32_t>(o.units2048 ? p.position / kUnit : p.position));
        Put32(index, p.stored);
        // Stored entries leave the full size 0, which means "the stored size".
        if (o.fullSize) Put32(index, entries[i].packed ? p.full : 0);
    }
    // Pads a unit-sized index with zeros; this comes before the scrambling so that the padding is
    // scrambled too.
    index.resize(indexSize, 0);
    ScrambleIndexWords(index.data(), index.size(), indexKey);

    uint32_t flags = (o.units2048 ? 1u : 0u) | (o.named ? 2u : 0u) | (o.headScrambled ? 4u : 0u) |
                     (o.fullSize ? 8u : 0u) | (static_cast<uint32_t>(o.ignoredFlags) & 0xF0u);
    uint32_t headerLength = lengthField;
    // Only the announced length drops by one; the index bytes and data stay in place, so the last
    // record is one byte short for a reader that trusts the header.
    if (o.damage == QvkDamage::ShortIndex) {
        if (o.units2048) throw std::invalid_argument("a short index needs byte lengths");
        headerLength -= 1;
    }
    std::vector<uint8_t>& out = image.bytes;
    const char* magic = o.damage == QvkDamage::BadMagic ? "QVK0" : "QVK1";
    out.insert(out.end(), magic, magic + 4);
    // Uses the index key unrotated, the same value that covers the first index word.
    Put32(out, ((flags << 24) | headerLength) ^ indexKey);
    out.insert(out.end(), index.begin(), index.end());
    // Fills the requested gap, which the entry positions already include.
    out.resize(static_cast<size_t>(dataStart), 0xEE);
    out.insert(out.end(), data.begin(), data.end());
    // Keeps the header and half of the index, dropping all entry data: an index of 27 leaves 8 +
    // 13 = 21 bytes.
    if (o.damage == QvkDamage::TruncatedIndex) out.resize(8 + indexSize / 2);
    return image;
}

bool WriteQvkFile(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition so that it runs even after a short write, and a
    // failure while flushing counts as a failure too.
    return std::fclose(f) == 0 && ok;
}

}  // namespace pmk::testsupport

/*
 * Builds and applies the file that keeps message marks between runs. Writing lays all entries out
 * in one area, tries to pack it and puts a 16-byte header in front. Applying goes the other way in
 * two phases: it checks the header, unpacks and parses the whole area into stored entries, and
 * only then pairs these with the caller's entries by name and copies marks. The caller's arrays
 * and flags therefore stay as they were on every error return.
 */
#include "script/vm/ReadLog.h"

#include <cstring>
#include <memory>

#include "framework/core/ByteReader.h"
#include "framework/core/Lzss.h"
#include "platform/files/GlobalMemory.h"

namespace pmk {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutBits(std::vector<uint8_t>& out, const BitArray& bits) {
    PutU32(out, bits.BitCount());
    PutU32(out, bits.ByteCount());
    if (bits.ByteCount()) out.insert(out.end(), bits.Bytes(), bits.Bytes() + bits.ByteCount());
}

// Bytes points into the area being parsed and owns nothing, so that buffer must stay alive and
// unresized until the marks are restored.
struct StoredBits {
    uint32_t bitCount = 0;
    uint32_t byteCount = 0;
    const uint8_t* bytes = nullptr;
};

struct StoredEntry {
    std::string name;
    StoredBits first, second;
};

bool ReadBits(ByteReader& r, StoredBits* out) {
    out->bitCount = r.U32();
    out->byteCount = r.U32();
    out->bytes = r.Span(out->byteCount);
    // An empty array may yield a null span and still be valid; null with a nonzero count is not.
    return r.Ok() && (out->bytes || out->byteCount == 0);
}

// LZSS never expands a byte to more than 9 (a flag bit per literal byte).
bool PlausibleUnpackedSize(uint32_t packed, uint32_t unpacked) {
    // Bounds the size a damaged header can request before anything is unpacked: 100 packed bytes
    // allow at most 918. The product is taken in 64 bits because nine times a large 32-bit size
    // would wrap.
    return uint64_t{unpacked} <= uint64_t{packed} * 9 + 18;
}

void Restore(BitArray* target, const StoredBits& stored) {
    if (!target || stored.bitCount != target->BitCount()) return;
    if (stored.byteCount > target->ByteCount()) return;
    if (stored.byteCount == 0) return;
    // Bits past the count would be counted as read messages: a log from another tool may set them.
    std::vector<uint8_t> bytes(stored.bytes, stored.bytes + stored.byteCount);
    // With 13 bits, used is 5 and the mask 0x1F, so the last byte keeps its low five bits. A
    // shorter stored array ends before the partial byte, and its last byte is left whole.
    const uint32_t used = stored.bitCount % 8;
    if (used != 0 && stored.byteCount == target->ByteCount()) bytes.back() &= static_cast<uint8_t>((1u << used) - 1);
    target->CopyBytes(bytes.data(), stored.byteCount);
}

}  // namespace

bool BuildReadLog(const char* magic, const std::vector<ReadLogEntry>& entries, std::vector<uint8_t>* file) {
    std::vector<uint8_t> area;
    for (const ReadLogEntry& e : entries) {
        // The length byte counts the NUL, so 254 characters is the longest name that fits.
        if (e.name->size() + 1 > 255) return false;
        area.push_back(static_cast<uint8_t>(e.name->size() + 1));
        area.insert(area.end(), e.name->begin(), e.name->end());
        area.push_back(0);
        PutBits(area, *e.first);
        PutBits(area, *e.second);
    }
    const auto* stored = area.data();
    uint32_t storedSize = static_cast<uint32_t>(area.size());
    uint32_t unpacked = 0;
    void* packed = nullptr;
    auto lzss = std::make_unique<Lzss>();
    if (lzss->Compress(area.data(), &packed, storedSize, &storedSize, true) == 0) {
        stored = static_cast<const uint8_t*>(packed);
        unpacked = static_cast<uint32_t>(area.size());
    } else {
        // Compress was given the address of storedSize, so the raw size is set again here.
        // Unpacked stays 0, which tells the reader that the area is not packed.
        storedSize = static_cast<uint32_t>(area.size());
    }
    file->assign(16, 0);
    std::memcpy(file->data(), magic, 4);
    file->resize(4);
    PutU32(*file, storedSize);
    PutU32(*file, unpacked);
    PutU32(*file, static_cast<uint32_t>(entries.size()));
    file->insert(file->end(), stored, stored + storedSize);
    // Stored may point into this block, so it is released only after the insert above.
    if (packed) platform::GlobalFree(packed);
    return true;
}

int ApplyReadLog(const char* magic, const uint8_t* file, size_t size, const std::vector<ReadLogEntry>& entries) {
    ByteReader r(file, size);
    const uint8_t* head = r.Span(4);
    if (!head || std::memcmp(head, magic, 4) != 0) return 2;
    const uint32_t storedSize = r.U32();
    const uint32_t unpackedSize = r.U32();
    const uint32_t count = r.U32();
    const uint8_t* stored = r.Span(storedSize);
    // A null span is accepted only for an empty area.
    if (!r.Ok() || (!stored && storedSize)) return 2;

    std::vector<uint8_t> area;
    if (unpackedSize != 0) {
        if (!PlausibleUnpackedSize(storedSize, unpackedSize)) return 2;
        auto lzss = std::make_unique<Lzss>();
        void* out = nullptr;
        if (lzss->Decompress(stored, storedSize, &out, unpackedSize, true) != 0) return 2;
        area.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + unpackedSize);
        platform::GlobalFree(out);
    } else {
        area.assign(stored, stored + storedSize);
    }

    // Read every entry before touching a mark: a log cut short changes nothing.
    ByteReader a(area.data(), area.size());
    // The minimum is a length byte, a NUL and two pairs of 4-byte counts: 1 + 1 + 16. The test
    // comes before the vector is sized, so a 100-byte area admits 5 entries and a wild count
    // allocates nothing.
    if (count > area.size() / 18) return 2;  // each entry takes at least 18 bytes
    std::vector<StoredEntry> stored_entries(count);
    for (StoredEntry& e : stored_entries) {
        const uint8_t n = a.U8();
        const uint8_t* name = a.Span(n);
        // The test for n == 0 must come before name[n - 1], which would otherwise index before the
        // name.
        if (!a.Ok() || n == 0 || !name || name[n - 1] != 0) return 2;
        e.name.assign(reinterpret_cast<const char*>(name), std::strlen(reinterpret_cast<const char*>(name)));
        if (!ReadBits(a, &e.first) || !ReadBits(a, &e.second)) return 2;
    }

    std::vector<bool> matched(entries.size(), false);
    for (const ReadLogEntry& e : entries) {
        if (e.matched) *e.matched = false;
    }
    for (const StoredEntry& s : stored_entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (matched[i] || *entries[i].name != s.name) continue;
            Restore(entries[i].first, s.first);
            Restore(entries[i].second, s.second);
            // Set even when Restore refused the marks over a differing bit count: matched means
            // the name was found. Taking each entry once pairs duplicate names in order, the
            // second stored one with the second in the table.
            matched[i] = true;
            if (entries[i].matched) *entries[i].matched = true;
            break;
        }
    }
    return 0;
}

}  // namespace pmk

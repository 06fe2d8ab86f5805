// ScriptHostBase: the variable files scripts write to and read from the save folder.
#include <cstring>
#include <memory>

#include "framework/core/Lzss.h"
#include "platform/files/GlobalMemory.h"
#include "script/host/ScriptHostBase.h"
#include "script/vm/SaveFolderName.h"
#include "script/vm/ScriptFileAccess.h"

namespace pmk {

namespace {

// The sum wraps at 256: bytes 200 and 100 give 44.
uint8_t Checksum(const uint8_t* bytes, size_t n) {
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

// Lowest byte first: 0x0102 becomes 02 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// LZSS never expands a byte to more than 9 (a flag bit per literal byte,
// 18 bytes per two-byte match); a larger unpacked size is a broken file.
bool PlausibleUnpackedSize(uint32_t packed, uint32_t unpacked) {
    // Worked in 64 bits, as nine times a large packed size would wrap in 32. Ten packed bytes
    // allow at most 108.
    return uint64_t{unpacked} <= uint64_t{packed} * 9 + 18;
}

}  // namespace

int ScriptHostBase::FindHeaderVariables(uint32_t valueVar, uint32_t textVar, uint32_t* valueSize,
                                        uint32_t* textSize) const {
    // Negative on purpose: callers test for results above 0, so a file without header variables
    // passes.
    if (!valueVar && !textVar) return -1;
    const VariableSet& live = LiveVariables();
    if (valueVar) {
        const int i = FindVariableIndex(valueVar);
        if (i < 0) return 3;
        if (live.bindings[static_cast<size_t>(i)].kind != 0) return 1;
        if (valueSize) *valueSize = live.bindings[static_cast<size_t>(i)].size;
    }
    if (textVar) {
        const int i = FindVariableIndex(textVar);
        if (i < 0) return 3;
        const VariableBinding& b = live.bindings[static_cast<size_t>(i)];
        if (b.kind != 1) return 2;
        const uint32_t at = VariableStorage(live, static_cast<size_t>(i));
        if (!at) return 3;
        // The size reported is that of the text now held, not of the variable. "abc" in a 20-byte
        // variable gives 4; 20 bytes without any NUL give 21.
        const void* nul = std::memchr(Arena().Ptr(at), 0, b.size);
        const uint32_t length =
            nul ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - Arena().Ptr(at)) : b.size;
        if (textSize) *textSize = length + 1;
    }
    return 0;
}

// The order in the file is stored size, unpacked size, value size and value, text size and text,
// selector byte, checksum, records. The value and text stay unpacked, so ReadVariableFileHeader
// gets at them without touching the records. They come from the live variables even when the
// records are taken from the snapshot.
int ScriptHostBase::SaveVariableFile(const char* fileName, int selectorB, uint32_t valueVar, uint32_t textVar,
                                     bool fromSnapshot) {
    if (!fileName || !IsPlainName(fileName)) return 1;
    uint32_t valueSize = 0, textSize = 0;
    if (FindHeaderVariables(valueVar, textVar, &valueSize, &textSize) > 0) return 4;
    if (fromSnapshot && !SnapshotVariables().present) return 2;
    std::vector<uint8_t> block;
    SaveVariables(&block, selectorB, fromSnapshot);
    // SaveVariables puts the selector byte first, so a block of one byte holds no records.
    if (block.size() <= 1) return 2;
    const uint8_t* area = block.data() + 1;  // the records, without the selector byte
    const uint32_t areaSize = static_cast<uint32_t>(block.size() - 1);

    std::vector<uint8_t> stored;
    uint32_t unpacked = 0;
    auto lzss = std::make_unique<Lzss>();
    void* packed = nullptr;
    uint32_t packedSize = 0;
    // Any failure to pack falls back to the plain records. The unpacked size then stays 0, which
    // tells LoadVariableFile not to unpack.
    if (lzss->Compress(area, &packed, areaSize, &packedSize, true) == 0) {
        stored.assign(static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + packedSize);
        unpacked = areaSize;
        platform::GlobalFree(packed);
    } else {
        stored.assign(area, area + areaSize);
    }

    std::vector<uint8_t> file;
    PutU32(file, static_cast<uint32_t>(stored.size()));
    PutU32(file, unpacked);
    PutU32(file, valueSize);
    if (valueVar) {
        const uint32_t at = VariableStorage(LiveVariables(), static_cast<size_t>(FindVariableIndex(valueVar)));
        if (!at) return 4;
        file.insert(file.end(), Arena().Ptr(at), Arena().Ptr(at) + valueSize);
    }
    // The size words are written even for absent variables, as 0, so readers can step over both
    // blocks.
    PutU32(file, textSize);
    if (textVar) {
        const uint32_t at = VariableStorage(LiveVariables(), static_cast<size_t>(FindVariableIndex(textVar)));
        // textSize counts the terminator, which is added separately because the variable may hold
        // none: for a size of 21, 20 bytes are copied and a NUL follows.
        file.insert(file.end(), Arena().Ptr(at), Arena().Ptr(at) + textSize - 1);
        file.push_back(0);
    }
    file.push_back(static_cast<uint8_t>(selectorB));
    // Only the stored records are summed; the header blocks lie outside the check.
    file.push_back(Checksum(stored.data(), stored.size()));
    file.insert(file.end(), stored.begin(), stored.end());
    return Files().WriteWhole(SaveFolder(), fileName, file) ? 0 : 1;
}

// The value is copied into its variable before the text block is looked at, so a failure in the
// text does not mean that the value kept its old contents.
int ScriptHostBase::ReadVariableFileHeader(const char* fileName, uint32_t valueVar, uint32_t textVar) {
    // A null name would mean the host state file, which has another layout.
    if (!fileName || !IsPlainName(fileName)) return 1;
    uint32_t valueSize = 0, textSize = 0;
    if (FindHeaderVariables(valueVar, textVar, &valueSize, &textSize) > 0) return 3;
    std::vector<uint8_t> bytes;
    if (!Files().ReadWhole(SavePath(fileName), bytes)) return 1;
    ByteReader r(bytes.data(), bytes.size());
    // Steps over the stored and unpacked sizes, which matter only to LoadVariableFile.
    r.Seek(8);
    const uint32_t v = r.U32();
    if (valueVar) {
        if (v == 0) return 2;
        // A shorter block is accepted and replaces only the front: 4 stored bytes leave the last 4
        // of an 8-byte variable as they were.
        if (v > valueSize) return 3;
        const uint8_t* src = r.Span(v);
        if (!src) return 2;
        const uint32_t at = VariableStorage(LiveVariables(), static_cast<size_t>(FindVariableIndex(valueVar)));
        std::memcpy(Arena().Ptr(at), src, v);
    } else if (!r.Skip(v)) {
        // An unwanted value block that is cut short matters only when the text behind it is
        // wanted.
        return textVar ? 2 : 0;
    }
    if (!textVar) return r.Ok() ? 0 : 2;
    const uint32_t t = r.U32();
    if (t == 0) return 2;
    const uint8_t* src = r.Span(t);
    if (!src) return 2;
    // The text block is bounded by the variable's size, and stays terminated.
    const size_t i = static_cast<size_t>(FindVariableIndex(textVar));
    const uint32_t size = LiveVariables().bindings[i].size;
    const uint32_t at = VariableStorage(LiveVariables(), i);
    if (size == 0) return 0;
    // With 30 stored bytes and a 20-byte variable, 20 are copied and the last becomes the NUL,
    // leaving at most 19 characters.
    const uint32_t n = t < size ? t : size;
    std::memcpy(Arena().Ptr(at), src, n);
    Arena().Ptr(at)[n - 1] = 0;
    return 0;
}

// Everything is checked and unpacked in local buffers, so the live variables are not touched
// before the final LoadVariables.
int ScriptHostBase::LoadVariableFile(const char* fileName) {
    if (!fileName || !IsPlainName(fileName)) return 1;
    std::vector<uint8_t> bytes;
    if (!Files().ReadWhole(SavePath(fileName), bytes)) return 1;
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t storedSize = r.U32();
    const uint32_t unpackedSize = r.U32();
    // Each inner read takes a block's size, and the skip then passes the block itself.
    r.Skip(r.U32());
    r.Skip(r.U32());
    const uint8_t selector = r.U8();
    const uint8_t checksum = r.U8();
    const uint8_t* stored = r.Span(storedSize);
    if (!stored || !r.Ok()) return 2;
    if (Checksum(stored, storedSize) != checksum) return 2;

    // The selector byte, then the variable records.
    std::vector<uint8_t> block;
    // LoadVariables expects the block as SaveVariables made it, but the file keeps the selector
    // apart from the packed records, so the two are joined again here.
    auto assemble = [&](const void* records, size_t size) {
        block.resize(1 + size);
        block[0] = selector;
        std::memcpy(block.data() + 1, records, size);
    };
    if (unpackedSize != 0) {
        // Tested before Decompress is handed the size: 100 stored bytes can stand for 918 at most.
        if (!PlausibleUnpackedSize(storedSize, unpackedSize)) return 2;
        auto lzss = std::make_unique<Lzss>();
        void* out = nullptr;
        if (lzss->Decompress(stored, storedSize, &out, unpackedSize, true) != 0) return 2;
        assemble(out, unpackedSize);
        // The records have been copied into block by now, so the unpacked buffer can go.
        platform::GlobalFree(out);
    } else {
        assemble(stored, storedSize);
    }
    ByteReader cursor(block.data(), block.size());
    return LoadVariables(cursor) == 0 ? 0 : 2;
}

}  // namespace pmk

/*
 * Opens an archive by deriving two keys from its file name and descrambling its index into memory,
 * then serves entries by name or number. QvkDecoder::Open turns exceptions into codes around
 * OpenArchive, which checks the header, loads the index and has ParseIndex note where its parts
 * lie and, if asked, build the name and info tables. Reads then pass from Lookup or a bounds check
 * through LocateEntry to ReadEntry, which fills a caller's block, or OpenEntryStream, which opens
 * a separate handle. Entry data stays on disk until requested.
 */
#include "resources/QvkArchive.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "framework/core/ByteReader.h"
#include "framework/core/Lzss.h"
#include "framework/core/NameTrie.h"
#include "framework/core/PathHelpers.h"
#include "platform/text/ShiftJis.h"
#include "resources/ArchiveEntryStream.h"

namespace pmk {
namespace {

constexpr uint32_t kSchedule = 0x2E9A47C1;
constexpr uint32_t kNameSeed1 = 0x5D3C9E27;
constexpr uint32_t kNameSeed2 = 0x6B81F4A3;
constexpr uint64_t kUnit = 2048;
// Only this much of an entry after the shared head carries the word scrambling.
constexpr uint32_t kScrambledHead = 256;
// Longest name a trie walk builds; longer ways cannot name a file.
constexpr size_t kMaxName = 259;

// Process-wide decoder settings, set by the script through the assist entries.
std::atomic<bool> gBuildTables{false};
// Mixed by XOR into the two name-derived keys at open, so the default of zero leaves those keys as
// they are.
std::atomic<uint32_t> gKeyPair0{0};
std::atomic<uint32_t> gKeyPair1{0};

// A count of zero returns early because the opposite shift would then be by 32 bits, which is
// undefined for a 32-bit value.
uint32_t Rol(uint32_t v, uint32_t n) {
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}
uint32_t Ror(uint32_t v, uint32_t n) {
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

// Copying through memcpy lets p sit at any alignment, which the 5-byte trie records need.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The index and the entry heads use opposite rotation directions.
void DescrambleIndex(uint8_t* p, size_t size, uint32_t key) {
    // Each word is XORed with the running key, which is then rotated right by the low five bits of
    // the schedule. The schedule steps first, to 0xE9A47C12, so the first word uses the key as
    // passed and the second uses it rotated right by 18. One to three bytes left over at the end
    // stay unchanged.
    uint32_t s = kSchedule;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        s = Rol(s, 4);
        Store32(p + i, Load32(p + i) ^ key);
        key = Ror(key, s & 31);
    }
}

void DescrambleHead(uint8_t* p, size_t words, uint32_t key) {
    // The schedule steps to 0x12E9A47C first, so the second word uses the key rotated left by 28.
    // The key is a copy, so each entry starts again from the same value.
    uint32_t s = kSchedule;
    for (size_t i = 0; i < words; ++i) {
        s = Ror(s, 4);
        Store32(p + 4 * i, Load32(p + 4 * i) ^ key);
        key = Rol(key, s & 31);
    }
}

// The key pair from the archive's base name: the last path element without
// its extension, upper-cased on ASCII letters only.
void NameKeys(const char* path, uint32_t& k1, uint32_t& k2) {
    k1 = kNameSeed1;
    k2 = kNameSeed2;
    // Without a path the seeds themselves are the keys.
    if (!path) return;
    char base[260] = {};
    if (!GetLastPathElement(path, base, sizeof base, true)) return;
    RemoveExtension(base, nullptr, 0);
    platform::CharUpperA(base);
    const size_t n = std::strlen(base);
    // k1 takes the name from its last character and k2 from its first: for DATA, k1 sees A, T, A,
    // D and k2 sees D, A, T, A. The rotation after each character makes the keys depend on
    // character order.
    for (size_t j = 0; j < n; ++j) {
        k1 = (k1 & ~0xFFu) | ((k1 ^ static_cast<uint8_t>(base[n - 1 - j])) & 0xFF);
        k1 = Ror(k1, 7);
        k2 = (k2 & ~0xFFu) | ((k2 ^ static_cast<uint8_t>(base[j])) & 0xFF);
        k2 = Rol(k2, 7);
    }
}

// Reads exactly count bytes at offset; a short read is a failure.
bool ReadExactly(platform::HFILE file, uint64_t offset, void* buffer, uint32_t count) {
    // A count of zero succeeds without touching the file; OpenEntryStream relies on this when it
    // needs only the shared head.
    if (count == 0) return true;
    uint32_t got = 0;
    return platform::ReadFileAt(file, offset, buffer, count, &got) && got == count;
}

void SetError(int* error, int code) {
    if (error) *error = code;
}

}  // namespace

QvkArchive::~QvkArchive() {
    if (file_ != platform::HFILE_ERROR) platform::CloseHandle(file_);
}

int QvkArchive::ParseIndex(bool withTables) {
    // The index holds a 32-bit entry count, a one-byte shared head length, the head, then for
    // named archives a width flag, a 32-bit trie size and the trie, and last the records.
    // Positions suffice for these parts because index_ stays in memory.
    ByteReader r(index_.data(), index_.size());
    count_ = r.U32();
    headLength_ = r.U8();
    headPos_ = r.Position();
    if (!r.Skip(headLength_)) return kAdlReadFailed;
    if (named_) {
        wideTrie_ = r.U8() != 0;
        trieSize_ = r.U32();
        triePos_ = r.Position();
        if (!r.Skip(trieSize_) || !r.Ok()) return kAdlReadFailed;
    }
    recordsPos_ = r.Position();
    // One flag byte, a 32-bit offset and a 32-bit stored size make 9 bytes; a 32-bit full size
    // makes 13. The product is 64-bit so a huge count cannot wrap and pass. RecordAt depends on
    // this check for every index below count_.
    const uint64_t recordSize = fullSize_ ? 13 : 9;
    if (static_cast<uint64_t>(count_) * recordSize > r.Remaining()) return kAdlReadFailed;
    // An entry that starts outside the file makes the whole index suspect.
    for (uint32_t i = 0; i < count_; ++i) {
        Entry e = RecordAt(i);
        // Empty entries are let through because both read paths refuse them before using their
        // offset. The end of an entry is checked at each read instead.
        if (e.storedSize != 0 && e.offset > fileSize_) return kAdlReadFailed;
    }
    // Returning here leaves table_ empty, which is what the table-based calls test before
    // answering null. Lookup and entry reads need no tables.
    if (!withTables) return kAdlOk;

    names_.assign(count_, std::string());
    if (named_) {
        WalkTrie();
    } else {
        // Entry 12 becomes 000012.DAT. A ten-digit index still fits, taking 15 bytes with the
        // extension and terminator.
        char name[16];
        for (uint32_t i = 0; i < count_; ++i) {
            std::snprintf(name, sizeof name, "%06u.DAT", i);
            names_[i] = name;
        }
    }
    // The vectors reach their final size before the loop because table_ keeps pointers into names_
    // and infos_; resizing either later would leave them dangling.
    infos_.resize(count_);
    table_.resize(count_);
    for (uint32_t i = 0; i < count_; ++i) {
        Entry e = RecordAt(i);
        ArchiveEntryInfo& info = infos_[i];
        info = ArchiveEntryInfo{};
        info.index = i;
        info.storedSize = e.storedSize;
        info.fullSize = e.fullSize;
        info.offset = static_cast<uint32_t>(e.offset);
        info.kind = 8;
        info.scrambled = e.scrambled ? 1 : 0;
        info.packed = e.storedSize != e.fullSize ? 1 : 0;
        table_[i] = ArchiveEntryRef{names_[i].c_str(), &info};
    }
    return kAdlOk;
}

// Depth first from the root. A way leaving the trie is not followed, and the
// walk stops after as many records as the trie can hold, so a damaged trie
// whose records share children cannot make it run long.
void QvkArchive::WalkTrie() {
    // A node is a child count followed by records of one character and a value, 4 bytes wide or 2.
    // For character 0 the value is an entry index; otherwise it is the distance from the record's
    // end to the child node. In a narrow trie, a value of 3 in the record at 1 leads to 1 + 3 + 3
    // = 7.
    const uint8_t* trie = index_.data() + triePos_;
    const size_t recordSize = wideTrie_ ? 5 : 3;
    size_t budget = trieSize_ / recordSize + 1;
    struct Pending {
        uint64_t node;
        size_t depth;
        uint8_t ch;
    };
    std::vector<Pending> stack{{0, 0, 0}};
    char name[kMaxName + 1];
    while (!stack.empty() && budget) {
        Pending p = stack.back();
        stack.pop_back();
        // One buffer serves all ways: a node's whole subtree is finished before its next sibling
        // is popped, and it writes only from this depth on, so the shared prefix is still intact.
        if (p.depth) name[p.depth - 1] = static_cast<char>(p.ch);
        if (p.node >= trieSize_) continue;
        const size_t children = trie[p.node];
        for (size_t k = 0; k < children && budget; ++k, --budget) {
            uint64_t rec = p.node + 1 + k * recordSize;
            if (rec + recordSize > trieSize_) break;
            uint8_t ch = trie[rec];
            uint32_t value =
                wideTrie_ ? Load32(trie + rec + 1) : static_cast<uint32_t>(trie[rec + 1] | trie[rec + 2] << 8);
            if (ch == 0) {
                // The name is taken by length because the buffer has no terminator. An index
                // outside the archive is ignored, and if two ways end at one index the later
                // walked name stays.
                if (value < count_) names_[value].assign(name, p.depth);
            } else if (p.depth < kMaxName) {
                stack.push_back({rec + recordSize + value, p.depth + 1, ch});
            }
        }
    }
}

int64_t QvkArchive::Lookup(const char* name) const {
    // Numbered archives have no trie, so every lookup by name misses there, whether or not tables
    // were built.
    if (!named_ || !name) return -1;
    std::string key(name);
    platform::CharLowerA(key.data());
    int64_t value = FindInNameTrie(index_.data() + triePos_, trieSize_, wideTrie_, key.c_str(), 0);
    return value >= 0 && value < count_ ? value : -1;
}

QvkArchive::Entry QvkArchive::RecordAt(uint32_t index) const {
    const size_t recordSize = fullSize_ ? 13 : 9;
    ByteReader r(index_.data() + recordsPos_ + static_cast<size_t>(index) * recordSize, recordSize);
    Entry e;
    e.scrambled = r.U8() != 0;
    e.offset = r.U32();
    // Only the offset is scaled; the sizes are bytes either way. A recorded 3 means byte 6144, and
    // the 64-bit field keeps the product from wrapping.
    if (units_) e.offset *= kUnit;
    e.storedSize = r.U32();
    e.fullSize = fullSize_ ? r.U32() : 0;
    // Zero or absent means the entry is not packed; callers recognise packing by the two sizes
    // differing.
    if (e.fullSize == 0) e.fullSize = e.storedSize;
    return e;
}

QvkArchive::Entry QvkArchive::LocateEntry(uint32_t index) const {
    if (table_.empty()) return RecordAt(index);
    const ArchiveEntryInfo& info = infos_[index];
    // The offset is read again from the record because the table's copy is cut to 32 bits, while a
    // scaled offset can exceed that.
    return Entry{info.scrambled != 0, info.storedSize, info.fullSize, RecordAt(index).offset};
}

const ArchiveEntryRef* QvkArchive::GetEntryTable() { return table_.empty() ? nullptr : table_.data(); }

bool QvkArchive::HasEntry(const char* name) { return Lookup(name) >= 0; }

ArchiveEntryInfo* QvkArchive::FindEntry(const char* name) {
    if (table_.empty() || !name) return nullptr;
    std::string key(name);
    platform::CharLowerA(key.data());
    // The scan runs in index order, so of equal names the lowest index wins.
    for (uint32_t i = 0; i < count_; ++i)
        if (names_[i] == key) return &infos_[i];
    return nullptr;
}

ArchiveEntryInfo* QvkArchive::GetEntryInfo(uint32_t index, const char** name) {
    // Without tables even a valid index gives null. On failure name is left unwritten.
    if (table_.empty() || index >= count_) return nullptr;
    if (name) *name = names_[index].c_str();
    return &infos_[index];
}

int QvkArchive::ReadEntryByName(const char* name, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                                void* progressContext) {
    int64_t index = Lookup(name);
    if (index < 0) return kAdlNotFound;
    return ReadEntry(static_cast<uint32_t>(index), alloc, context, progress, progressContext);
}

int QvkArchive::ReadEntryByIndex(uint32_t index, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                                 void* progressContext) {
    // ReadEntry does no index check of its own, so a bad index must stop here.
    if (index >= count_) return kAdlNotFound;
    return ReadEntry(index, alloc, context, progress, progressContext);
}

int QvkArchive::ReadEntry(uint32_t index, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                          void* progressContext) {
    if (!alloc) return kAdlMissingArgument;
    const Entry e = LocateEntry(index);
    if (e.storedSize == 0) return kAdlEmpty;
    // Sizes come from the file: check them before anything is allocated.
    if (e.fullSize < headLength_) return kAdlReadFailed;
    const uint32_t body = e.fullSize - headLength_;
    const bool packed = e.storedSize != e.fullSize;
    // An unpacked entry's stored size counts the shared head, which is not at its offset: with a
    // 16-byte head and both sizes 1000, 984 bytes are read. A packed entry's stored size is
    // exactly what lies on disk.
    const uint64_t onDisk = packed ? e.storedSize : body;
    if (e.offset + onDisk > fileSize_) return kAdlReadFailed;
    // An LZSS stream yields at most 144 bytes per 17.
    if (packed && body > static_cast<uint64_t>(e.storedSize) * 9) return kAdlUnpackFailed;

    auto* block = static_cast<uint8_t*>(alloc(e.fullSize, context, nullptr));
    if (!block) return kAdlOutOfMemory;
    if (progress) progress(0, 1, progressContext);
    uint8_t* out = block + headLength_;
    if (packed) {
        std::unique_ptr<uint8_t[]> packedBytes(new (std::nothrow) uint8_t[e.storedSize]);
        std::unique_ptr<Lzss> lzss(new (std::nothrow) Lzss);
        if (!packedBytes || !lzss) return kAdlOutOfMemory;
        if (!ReadExactly(file_, e.offset, packedBytes.get(), e.storedSize)) return kAdlReadFailed;
        void* target = out;
        // A packed entry may consist of the shared head alone; there is then nothing to unpack.
        if (body && lzss->Decompress(packedBytes.get(), e.storedSize, &target, body, false) != 0)
            return kAdlUnpackFailed;
    } else if (!ReadExactly(file_, e.offset, out, body)) {
        return kAdlReadFailed;
    }
    // Both steps work on unpacked bytes, in the same order as in OpenEntryStream, so a read and a
    // stream agree. DescrambleHead takes whole words only: a 10-byte body has 2 words changed and
    // its last 2 bytes left.
    if (e.scrambled) UnscrambleEntryBytes(out, body);
    if (headScrambled_) DescrambleHead(out, std::min<uint32_t>(body / 4, kScrambledHead / 4), dataKey_);
    std::memcpy(block, index_.data() + headPos_, headLength_);
    if (progress) progress(1, 1, progressContext);
    return kAdlOk;
}

StreamBase* QvkArchive::OpenEntryStreamByName(const char* name, int* error) {
    int64_t index = Lookup(name);
    if (index < 0) {
        SetError(error, kAdlNotFound);
        return nullptr;
    }
    return OpenEntryStream(static_cast<uint32_t>(index), error);
}

StreamBase* QvkArchive::OpenEntryStreamByIndex(uint32_t index, int* error) {
    if (index >= count_) {
        SetError(error, kAdlNotFound);
        return nullptr;
    }
    return OpenEntryStream(index, error);
}

StreamBase* QvkArchive::OpenEntryStream(uint32_t index, int* error) {
    const Entry e = LocateEntry(index);
    // Equal sizes are required because the stream delivers file bytes and does no unpacking.
    if (e.storedSize == 0 || e.storedSize != e.fullSize) {
        SetError(error, kAdlCannotStream);
        return nullptr;
    }
    // A stream would deliver short reads past the end of the file: refuse it here.
    if (e.fullSize < headLength_ || e.offset + (e.fullSize - headLength_) > fileSize_) {
        SetError(error, kAdlReadFailed);
        return nullptr;
    }
    platform::HFILE handle = platform::CreateFileA(path_.c_str(), platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                                   platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
    if (handle == platform::HFILE_ERROR) {
        SetError(error, kAdlNotFound);
        return nullptr;
    }
    auto* stream = new (std::nothrow) ArchiveEntryStream;
    if (!stream) {
        platform::CloseHandle(handle);
        SetError(error, kAdlOutOfMemory);
        return nullptr;
    }
    uint32_t headLength = headLength_;
    // The stream gets its first bytes ready in memory: the shared head plus up to 256 of the
    // entry's own, already descrambled. With a 16-byte shared head, an entry of 1000 gives 272 and
    // one of 100 gives 100. The most possible is 255 + 256 = 511, which fits the 16-bit length
    // passed to Setup.
    if (headScrambled_) headLength = std::min<uint32_t>(headLength_ + kScrambledHead, e.storedSize);
    std::unique_ptr<uint8_t[]> head;
    int code = kAdlOk;
    if (headLength) {
        head.reset(new (std::nothrow) uint8_t[headLength]);
        if (!head) {
            code = kAdlOutOfMemory;
        } else {
            std::memcpy(head.get(), index_.data() + headPos_, headLength_);
            uint8_t* own = head.get() + headLength_;
            const uint32_t ownLength = headLength - headLength_;
            if (!ReadExactly(file_, e.offset, own, ownLength)) {
                code = kAdlOutOfMemory;
            } else {
                if (e.scrambled) UnscrambleEntryBytes(own, ownLength);
                if (headScrambled_) DescrambleHead(own, ownLength / 4, dataKey_);
            }
        }
    }
    if (code != kAdlOk) {
        platform::CloseHandle(handle);
        delete stream;
        SetError(error, code);
        return nullptr;
    }
    // File data continues after the entry's own bytes already loaded; the shared head takes no
    // room there. With 272 bytes in memory, 16 of them shared, this is offset + 256.
    const uint64_t dataOffset = e.offset + (headLength - headLength_);
    if (!stream->Setup(handle, dataOffset, e.fullSize, std::move(head), static_cast<uint16_t>(headLength),
                       e.scrambled)) {
        stream->Release();
        SetError(error, kAdlSeekFailed);
        return nullptr;
    }
    SetError(error, kAdlOk);
    return stream;
}

namespace {

// Closes a handle the decoder opened itself, unless the archive took it.
class OpenedHandle {
public:
    ~OpenedHandle() {
        if (handle != platform::HFILE_ERROR) platform::CloseHandle(handle);
    }
    platform::HFILE handle = platform::HFILE_ERROR;
};

}  // namespace

QvkArchive* QvkDecoder::OpenArchive(const char* path, platform::HFILE handle, int* code) {
    // Any return or exception before the handover near the end closes a handle opened here.
    OpenedHandle opened;
    if (handle == platform::HFILE_ERROR) {
        if (!path) return *code = kAdlMissingArgument, nullptr;
        opened.handle = platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                              platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
        if (opened.handle == platform::HFILE_ERROR) return *code = kAdlNotFound, nullptr;
        handle = opened.handle;
    }
    uint8_t header[8];
    uint32_t got = 0;
    if (!platform::ReadFileAt(handle, 0, header, sizeof header, &got)) return *code = kAdlReadFailed, nullptr;
    // The signature is tested before the length, so a 5-byte file with another signature is
    // unrecognised, while one starting with QVK1 is a read failure.
    if (got >= 4 && std::memcmp(header, "QVK1", 4) != 0) return *code = kAdlUnrecognised, nullptr;
    if (got < sizeof header) return *code = kAdlReadFailed, nullptr;

    uint32_t k1, k2;
    // The path matters even when a handle is given: under another base name the keys differ and
    // the header word decodes to other flags and another length.
    NameKeys(path, k1, k2);
    std::unique_ptr<QvkArchive> archive(new QvkArchive);
    archive->dataKey_ = k1 ^ gKeyPair0.load();
    k2 ^= gKeyPair1.load();

    uint32_t high = 0;
    uint32_t low = platform::GetFileSize(handle, &high);
    // The low half of a valid size may equal INVALID_FILE_SIZE, so the error code decides.
    if (low == platform::INVALID_FILE_SIZE && platform::GetFileError() != 0) return *code = kAdlReadFailed, nullptr;
    archive->fileSize_ = static_cast<uint64_t>(high) << 32 | low;

    const uint32_t word = Load32(header + 4) ^ k2;
    const uint32_t flags = word >> 24;
    const uint64_t length = word & 0xFFFFFF;
    archive->units_ = flags & 1;
    archive->named_ = flags & 2;
    archive->headScrambled_ = flags & 4;
    archive->fullSize_ = flags & 8;
    // In units the length includes the 8-byte header: 3 gives 6144 - 8 = 6136. Otherwise it is the
    // index alone in bytes. The result is signed because a length of 0 units gives -8, which the
    // next check refuses.
    const int64_t indexSize = archive->units_ ? static_cast<int64_t>(length * kUnit) - 8 : static_cast<int64_t>(length);
    // The index must at least hold the count and the shared head length, and lie in the file.
    if (indexSize < 5 || 8 + static_cast<uint64_t>(indexSize) > archive->fileSize_)
        return *code = kAdlReadFailed, nullptr;
    if (static_cast<uint64_t>(indexSize) > UINT32_MAX) return *code = kAdlOutOfMemory, nullptr;
    archive->index_.resize(static_cast<size_t>(indexSize));
    if (!ReadExactly(handle, 8, archive->index_.data(), static_cast<uint32_t>(indexSize)))
        return *code = kAdlReadFailed, nullptr;
    DescrambleIndex(archive->index_.data(), archive->index_.size(), k2);

    const int parsed = archive->ParseIndex(gBuildTables.load());
    if (parsed != kAdlOk) return *code = parsed, nullptr;
    archive->path_ = path ? path : "";
    // Set only after parsing succeeds: the archive's destructor closes file_, and on failure a
    // given handle must stay open for the caller.
    archive->file_ = handle;
    opened.handle = platform::HFILE_ERROR;  // the archive closes it now
    *code = kAdlOk;
    return archive.release();
}

Archive* QvkDecoder::Open(const char* path, platform::HFILE handle, int* error) {
    int code = kAdlOk;
    QvkArchive* archive = nullptr;
    try {
        archive = OpenArchive(path, handle, &code);
    } catch (const std::bad_alloc&) {
        code = kAdlOutOfMemory;
    } catch (...) {
        code = kAdlOther;
    }
    SetError(error, code);
    return archive;
}

int QvkDecoder::Assist(int mode, intptr_t value1, intptr_t value2) {
    switch (mode) {
    // Only the low byte counts, so 256 switches the tables off.
    case 0: gBuildTables = (value1 & 0xFF) != 0; return kAdlOk;
    case 1:
        gKeyPair0 = static_cast<uint32_t>(value1);
        gKeyPair1 = static_cast<uint32_t>(value2);
        return kAdlOk;
    default: return kAdlMissingArgument;
    }
}

int QvkAssistFunc2(const ArgWord* args) {
    if (!args) return kAdlMissingArgument;
    // A temporary decoder is enough because Assist changes only process-wide settings.
    return QvkDecoder().Assist(ArgInt(args, 0), args[1], args[2]);
}

}  // namespace pmk

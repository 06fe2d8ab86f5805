#pragma once
// The engine's own archive format: a scrambled index at the front (names in a
// character trie, or numbered entries), entries stored or LZSS-packed, a byte
// run shared by all entries kept once in the index, and scrambled entry bytes.
// Entry reads are positional, so several threads may read one archive at once.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/Archive.h"
#include "platform/files/FileApi.h"
#include "resources/ArchiveDecoder.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class QvkArchive : public Archive {
public:
    ~QvkArchive() override;

    uint32_t GetEntryCount() override { return count_; }
    const ArchiveEntryRef* GetEntryTable() override;
    bool HasEntry(const char* name) override;
    ArchiveEntryInfo* FindEntry(const char* name) override;
    ArchiveEntryInfo* GetEntryInfo(uint32_t index, const char** name) override;
    int ReadEntryByName(const char* name, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                        void* progressContext) override;
    int ReadEntryByIndex(uint32_t index, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                         void* progressContext) override;
    StreamBase* OpenEntryStreamByName(const char* name, int* error) override;
    StreamBase* OpenEntryStreamByIndex(uint32_t index, int* error) override;

private:
    friend class QvkDecoder;

    struct Entry {
        bool scrambled;
        uint32_t storedSize;  // A
        uint32_t fullSize;    // B, the shared head included
        uint64_t offset;      // file position
    };

    QvkArchive() = default;
    int ParseIndex(bool withTables);
    void WalkTrie();
    // The entry's index, or -1 for a name the archive does not hold.
    int64_t Lookup(const char* name) const;
    Entry LocateEntry(uint32_t index) const;
    Entry RecordAt(uint32_t index) const;
    int ReadEntry(uint32_t index, AllocBlockFunc alloc, void* context, ProgressFunc progress, void* progressContext);
    StreamBase* OpenEntryStream(uint32_t index, int* error);

    platform::HFILE file_ = platform::HFILE_ERROR;
    uint64_t fileSize_ = 0;
    bool units_ = false;          // sizes and offsets in 2048-byte units
    bool named_ = false;          // a name trie; numbered entries otherwise
    bool headScrambled_ = false;  // the first 256 bytes after the shared head
    bool fullSize_ = false;       // records carry the full size
    uint32_t dataKey_ = 0;
    uint32_t count_ = 0;
    std::vector<uint8_t> index_;  // descrambled
    size_t headPos_ = 0;
    uint8_t headLength_ = 0;
    size_t triePos_ = 0;
    uint32_t trieSize_ = 0;
    bool wideTrie_ = false;
    size_t recordsPos_ = 0;
    std::string path_;  // for the streams' own handles
    std::vector<std::string> names_;
    std::vector<ArchiveEntryInfo> infos_;
    std::vector<ArchiveEntryRef> table_;
};

// The built-in decoder of QVK archives (type id 1, "QVK format", "QVK").
class QvkDecoder : public ArchiveDecoder {
public:
    // On success the archive owns the handle, given or opened here; on failure
    // a handle opened here is closed and a given one left to the caller.
    Archive* Open(const char* path, platform::HFILE handle, int* error) override;

    // Mode 0: by-index tables on or off (low byte of value1); mode 1: the
    // archive key pair. 5 for any other mode. Process-wide, read at each open.
    int Assist(int mode, intptr_t value1, intptr_t value2) override;

private:
    // Open's work; sets *code and answers null on every failure.
    static QvkArchive* OpenArchive(const char* path, platform::HFILE handle, int* code);
};

// The decoder's second assist entry: args point at {mode, value1, value2}.
int QvkAssistFunc2(const ArgWord* args);

}  // namespace pmk

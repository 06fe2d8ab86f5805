#pragma once
// The archive contract between the file manager and every archive
// implementation (the built-in QVK reader, Susie adapters, *.ADL modules):
// the per-entry record, the caller-side memory and progress callbacks, the
// result codes and the abstract Archive.
#include <atomic>
#include <cstdint>

namespace pmk {

class StreamBase;

// Results of archive and file-manager operations; 0 is success.
enum EAdlErrorCode : int {
    kAdlCannotStream = -3,  // the entry exists but must be read whole
    kAdlUnsupported = -2,
    kAdlOk = 0,
    kAdlUnrecognised = 1,     // bad magic; Susie: the plug-in delivered nothing
    kAdlEmpty = 2,            // the entry or the whole archive is empty
    kAdlNotFound = 3,         // no such entry or index; a file cannot be opened
    kAdlMissingArgument = 5,  // no allocation callback, path or destination; bad name
    kAdlSeekFailed = 6,
    kAdlReadFailed = 7,
    kAdlOutOfMemory = 8,       // also: the allocation callback refused
    kAdlSizeUnavailable = 10,  // Susie: a name that cannot enter the name table
    kAdlUnpackFailed = 12,
    kAdlOther = 14,  // any other exception
};

// Returns a block of at least size bytes for an entry read, or null to refuse
// (the read fails with 8). A reader that already holds the data passes it as
// readyBlock; the callback adopts it and only needs to answer non-null.
using AllocBlockFunc = void* (*)(uint32_t size, void* context, void* readyBlock);
// Releases what the allocation callback handed out for that context.
using FreeBlockFunc = void (*)(void* context);
// Progress of an entry read; null is allowed everywhere.
using ProgressFunc = int (*)(int step, int total, void* context);

// The context of the default callback pair.
struct GlobalBlock {
    void* pointer = nullptr;
    uint32_t size = 0;
};
// Null for size 0; otherwise records the size and the ready block or a new
// platform::GlobalAlloc block, and returns it. context is a GlobalBlock.
void* GlobalAllocBlock(uint32_t size, void* context, void* readyBlock);
// Frees the recorded block (when any) and clears the record.
void GlobalFreeBlock(void* context);

// One per entry, held by the archive; 36 bytes, shared with plug-in modules.
struct ArchiveEntryInfo {
    uint32_t index;
    uint32_t storedSize;  // bytes in the archive (the packed size when packed)
    uint32_t fullSize;    // bytes once read
    uint32_t timeStamp;   // seconds since 1970
    uint32_t checksum;
    uint32_t offset;  // where the entry's data lies in the archive file
    uint32_t reserved0;
    uint8_t kind;  // always 8
    uint8_t scrambled;
    uint8_t packed;  // 1 when storedSize and fullSize differ
    uint8_t reserved1;
    int32_t refCount;  // 0 = one owner
};
static_assert(sizeof(ArchiveEntryInfo) == 36);

// One row of the by-index table.
struct ArchiveEntryRef {
    const char* name;
    ArchiveEntryInfo* info;
};

class Archive {
public:
    virtual ~Archive() = default;

    virtual uint32_t GetEntryCount() = 0;
    // Rows in index order, or null when the archive was opened without them.
    virtual const ArchiveEntryRef* GetEntryTable() = 0;
    virtual bool HasEntry(const char* name) = 0;
    virtual ArchiveEntryInfo* FindEntry(const char* name) = 0;
    // Null when the index is not below the count; the name goes to *name when given.
    virtual ArchiveEntryInfo* GetEntryInfo(uint32_t index, const char** name) = 0;
    // Whole-entry reads into a block from alloc; codes of EAdlErrorCode.
    virtual int ReadEntryByName(const char* name, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                                void* progressContext) = 0;
    // 3 when the index is not below the count.
    virtual int ReadEntryByIndex(uint32_t index, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                                 void* progressContext) = 0;
    // Writes the entry as a file into the folder of the destination path.
    virtual int ExtractEntryByName(const char* name, const char* destination, ProgressFunc progress,
                                   void* progressContext) {
        return kAdlUnsupported;
    }
    virtual int ExtractEntryByIndex(uint32_t index, const char* destination, ProgressFunc progress,
                                    void* progressContext) {
        return kAdlUnsupported;
    }
    // A stream the caller owns one reference of, or null with the code in *error.
    virtual StreamBase* OpenEntryStreamByName(const char* name, int* error) = 0;
    // Error 3 when the index is not below the count.
    virtual StreamBase* OpenEntryStreamByIndex(uint32_t index, int* error) = 0;
    virtual int Reserved() { return kAdlUnsupported; }
    // A script native passes its argument words here.
    virtual int Reserved2(void* arguments) { return kAdlUnsupported; }

    // The count is 0 for one owner; releasing at 0 destroys the archive.
    void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 0) delete this;
    }
    int32_t RefCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

private:
    std::atomic<int32_t> refCount_{0};
};

}  // namespace pmk

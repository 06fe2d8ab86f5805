/*
 * Loads files into numbered slots on one background thread, so that a caller can queue a batch and
 * collect the data later. SetSlotCount must come first; QueueFiles then marks its slots pending
 * and starts the thread, which runs LoadBatch. Each slot's flag hands it over: the thread owns the
 * slot while the flag is 1, and the getters and ReleaseSlots touch it only once it is 0.
 */
#include "resources/FilePreloader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

// The last character of a Shift-JIS text, skipping trail bytes (0x5C occurs there).
const char* LastChar(const char* text) {
    const char* last = nullptr;
    // For the bytes 41 83 5C the result points at 83, so the 5C is not taken for a backslash. A
    // lead byte right before the terminator counts as one byte, which keeps the scan inside the
    // text.
    for (const char* p = text; *p;) {
        last = p;
        p += (platform::IsDBCSLeadByte(*p) && p[1]) ? 2 : 1;
    }
    return last;
}

}  // namespace

void FilePreloaderThread::Run() { owner_->LoadBatch(); }

FilePreloader::~FilePreloader() {
    Reset();
    FreeFolder();
}

int FilePreloader::SetSlotCount(uint16_t n) {
    Reset();
    if (n == 0) return 0;
    slots_.reset(new (std::nothrow) File[n]);
    names_.reset(new (std::nothrow) const char*[n]());
    pending_.reset(new (std::nothrow) std::atomic<uint8_t>[n]());
    if (!slots_ || !names_ || !pending_) {
        Reset();
        return 1;
    }
    slotCount_ = n;
    return 0;
}

void FilePreloader::Reset() {
    // The thread uses these arrays without a lock, so it must have ended before they are freed.
    thread_.Join();
    slots_.reset();
    pending_.reset();
    names_.reset();
    slotCount_ = 0;
    batchStart_ = batchLength_ = 0;
}

void FilePreloader::FreeFolder() {
    folder_.reset();
    bufferRoom_ = folderLength_ = 0;
}

int FilePreloader::SetBaseFolder(const char* folder) {
    thread_.Join();
    FreeFolder();
    if (!folder) return 0;
    size_t length = std::strlen(folder);
    const char* last = LastChar(folder);
    bool separator = last && last[1] == '\0' && (*last == '\\' || *last == '/');
    // Both "data" and "data\" give a total of 5; a final slash is overwritten with a backslash.
    size_t total = separator ? length : length + 1;
    folder_.reset(new char[total + 1]);
    std::memcpy(folder_.get(), folder, length);
    folder_[total - 1] = '\\';
    folder_[total] = '\0';
    bufferRoom_ = folderLength_ = total;
    return 0;
}

int FilePreloader::QueueFiles(uint16_t first, uint16_t count, const char* const* names) {
    // In 32 bits: a range past 65535 must not wrap back under the slot count.
    uint32_t last = uint32_t{first} + count - 1;
    if (slotCount_ == 0 || count == 0 || !names || last >= slotCount_) return 1;
    if (thread_.IsRunning()) return 2;
    size_t longest = 0;
    for (uint16_t i = 0; i < count; ++i) {
        // Only the pointer is kept, so the caller's strings must live until the batch has ended.
        names_[first + i] = names[i];
        pending_[first + i].store(1, std::memory_order_relaxed);
        if (names[i]) longest = std::max(longest, std::strlen(names[i]));
    }
    // LoadBatch appends names here unchecked, so the room must fit the longest before the thread
    // starts. With "data\" and a longest name of 8, the room becomes 13, plus one byte for the
    // terminator.
    if (folder_ && folderLength_ + longest > bufferRoom_) {
        std::unique_ptr<char[]> grown(new char[folderLength_ + longest + 1]);
        std::memcpy(grown.get(), folder_.get(), folderLength_);
        grown[folderLength_] = '\0';
        folder_ = std::move(grown);
        bufferRoom_ = folderLength_ + longest;
    }
    batchStart_ = first;
    batchLength_ = count;
    if (thread_.Start() != 0) {
        // Nothing will load them, so they must not wait for ever.
        for (uint16_t i = 0; i < count; ++i) pending_[first + i].store(0, std::memory_order_relaxed);
        return 3;
    }
    return 0;
}

void FilePreloader::LoadBatch() {
    for (uint16_t i = 0; i < batchLength_; ++i) {
        if (!thread_.ShouldContinue()) return;
        size_t slot = size_t{batchStart_} + i;
        const char* name = names_[slot];
        if (name) {
            const char* path = name;
            if (folder_) {
                std::strcpy(folder_.get() + folderLength_, name);
                path = folder_.get();
            }
            slots_[slot].OpenRead(path);
        } else {
            slots_[slot].Close();
        }
        // Cleared whatever OpenRead returned, so 0 means finished, not loaded. The release order
        // makes the slot's contents visible to a reader that sees the 0.
        pending_[slot].store(0, std::memory_order_release);
    }
}

// True only if there was a running batch to wait for.
bool FilePreloader::WaitIdle() {
    if (!thread_.IsRunning()) return false;
    while (thread_.IsRunning()) thread_.WaitForStopRequest(50);
    return true;
}

File* FilePreloader::LoadedSlot(uint16_t slot) {
    if (slotCount_ == 0 || slot >= slotCount_) return nullptr;
    if (pending_[slot].load(std::memory_order_acquire) != 0) return nullptr;
    return &slots_[slot];
}

// Closes the finished slots and returns how many were still pending and left alone, or -1 without
// slots. A range past the end is cut short.
int FilePreloader::ReleaseSlots(uint16_t first, uint16_t count) {
    if (slotCount_ == 0) return -1;
    int pending = 0;
    for (uint32_t slot = first; slot < uint32_t{first} + count && slot < slotCount_; ++slot) {
        if (pending_[slot].load(std::memory_order_acquire) != 0)
            ++pending;
        else
            slots_[slot].Close();
    }
    return pending;
}

void* FilePreloader::GetSlotData(uint16_t slot) {
    File* file = LoadedSlot(slot);
    return file ? file->GetData() : nullptr;
}

uint32_t FilePreloader::GetSlotSize(uint16_t slot) {
    File* file = LoadedSlot(slot);
    return file ? file->GetSize() : 0;
}

}  // namespace pmk

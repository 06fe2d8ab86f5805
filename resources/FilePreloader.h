#pragma once
// Reads a batch of files into memory slots on a thread of its own while the
// game goes on; a scene later takes a slot's bytes without waiting for the
// disk. Reads go through File::OpenRead, so archives serve them too.
//
// Two threads share a preloader without a lock: the loading thread fills a
// slot whole before it clears the slot's pending flag (release), and the
// owner touches a slot only after seeing its flag clear (acquire). Names and
// the folder change only while no batch runs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/core/File.h"
#include "framework/core/WorkerThread.h"

namespace pmk {

class FilePreloader;

class FilePreloaderThread : public WorkerThread {
public:
    explicit FilePreloaderThread(FilePreloader* owner) : owner_(owner) {}
    ~FilePreloaderThread() override { Join(); }
    void Run() override;

private:
    FilePreloader* owner_;
};

class FilePreloader {
public:
    FilePreloader() : thread_(this) {}
    virtual ~FilePreloader();
    FilePreloader(const FilePreloader&) = delete;
    FilePreloader& operator=(const FilePreloader&) = delete;

    // 0 (also for n = 0, leaving no slots), 1 out of memory, 2 other failure.
    // Stops a running batch first.
    int SetSlotCount(uint16_t n);
    // Stops a running batch and drops every slot; the folder stays.
    void Reset();
    // Names are read from this folder (null: none); a final backslash is
    // made sure of. Stops a running batch first. Always 0.
    int SetBaseFolder(const char* folder);
    // Loads names[0..count-1] into slots first.. on the loading thread. The
    // names are not copied: they must live until their slots are loaded.
    // 0 started, 1 no slots or a range past the last slot, 2 a batch still
    // runs, 3 the thread did not start.
    int QueueFiles(uint16_t first, uint16_t count, const char* const* names);
    // False at once when no batch runs; otherwise waits for it to end, true.
    bool WaitIdle();
    // Closes the loaded slots of the range; -1 without slots, else the number
    // of pending slots met (left alone).
    int ReleaseSlots(uint16_t first, uint16_t count);
    // Null (0) without slots, past the last slot, or while the slot is pending.
    void* GetSlotData(uint16_t slot);
    uint32_t GetSlotSize(uint16_t slot);

    uint16_t GetSlotCount() const { return slotCount_; }

private:
    friend class FilePreloaderThread;
    void LoadBatch();
    // The slot when it exists and is not pending.
    File* LoadedSlot(uint16_t slot);
    void FreeFolder();

    FilePreloaderThread thread_;
    std::unique_ptr<File[]> slots_;
    std::unique_ptr<const char*[]> names_;
    std::unique_ptr<std::atomic<uint8_t>[]> pending_;
    uint16_t slotCount_ = 0;
    // Folder text with its final backslash, then room for the longest name.
    std::unique_ptr<char[]> folder_;
    size_t bufferRoom_ = 0;    // characters besides the final NUL
    size_t folderLength_ = 0;  // including the final backslash
    uint16_t batchStart_ = 0;
    uint16_t batchLength_ = 0;
};

}  // namespace pmk

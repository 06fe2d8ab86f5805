#pragma once
// The reference-counted read stream the file layer hands out: a loose file
// (FileStream), a block in memory (MemoryStream) or a stored archive entry
// (ArchiveEntryStream).
#include <atomic>
#include <cstdint>

namespace pmk {

class StreamBase {
public:
    virtual ~StreamBase() = default;

    virtual uint32_t GetSize() = 0;
    virtual uint32_t Tell() = 0;
    virtual bool IsEof() = 0;
    // Absolute seek, clamped to the size. 0 done, 1 failed, 2 no file handle.
    virtual int Seek(uint32_t offset) = 0;
    // Relative seek, clamped to 0..size.
    virtual int SeekRelative(int32_t delta) = 0;
    // Every stream reads the argument as the distance back from the end: the
    // position becomes size - distance, or 0 when the distance exceeds the size.
    virtual int SeekFromEnd(uint32_t distance) = 0;
    // Bytes read (0 at the end or when nothing can be read).
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // The whole content in memory, or null. With detach the caller takes the
    // block (free it with platform::GlobalFree) and the stream reads nothing more.
    virtual void* GetData(bool detach) { return nullptr; }

    // The count is 0 for one owner; releasing at 0 destroys the stream.
    void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 0) delete this;
    }
    int32_t RefCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    StreamBase() = default;
    StreamBase(const StreamBase&) = delete;
    StreamBase& operator=(const StreamBase&) = delete;

private:
    std::atomic<int32_t> refCount_{0};
};

// A stream that keeps its own size and position (0..size); the seeks move the
// position through the helpers below, which clamp it alike for every kind.
class SizedStream : public StreamBase {
public:
    uint32_t GetSize() override { return size_; }
    uint32_t Tell() override { return position_; }
    bool IsEof() override { return position_ == size_; }

protected:
    void MoveTo(uint32_t offset) { position_ = offset < size_ ? offset : size_; }
    void MoveBy(int32_t delta) {
        const int64_t target = int64_t{position_} + delta;
        position_ = static_cast<uint32_t>(target < 0 ? 0 : target > size_ ? size_ : target);
    }
    void MoveBackFromEnd(uint32_t distance) { position_ = distance > size_ ? 0 : size_ - distance; }

    uint32_t size_ = 0;
    uint32_t position_ = 0;
};

}  // namespace pmk

#include "resources/ArchiveEntryStream.h"

#include <algorithm>
#include <cstring>

namespace pmk {

void UnscrambleEntryBytes(uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = data[i];
        data[i] = static_cast<uint8_t>(((b ^ 0xB3) & 0x0F) << 4 | (b ^ 0xE1) >> 4);
    }
}

ArchiveEntryStream::~ArchiveEntryStream() {
    if (handle_ != platform::HFILE_ERROR) platform::CloseHandle(handle_);
}

bool ArchiveEntryStream::Setup(platform::HFILE handle, uint64_t dataOffset, uint32_t size,
                               std::unique_ptr<uint8_t[]> head, uint16_t headLength, bool scrambled) {
    if (handle_ != platform::HFILE_ERROR) platform::CloseHandle(handle_);
    handle_ = handle;
    dataOffset_ = dataOffset;
    size_ = size;
    head_ = std::move(head);
    headLength_ = head_ ? std::min<uint32_t>(headLength, size) : 0;
    scrambled_ = scrambled;
    position_ = 0;
    return PositionFile() == 0;
}

int ArchiveEntryStream::PositionFile() {
    platform::SetFileError(0);
    uint64_t pos = dataOffset_ + (position_ >= headLength_ ? position_ - headLength_ : 0);
    int32_t high = static_cast<int32_t>(pos >> 32);
    uint32_t low = platform::SetFilePointer(handle_, static_cast<int32_t>(static_cast<uint32_t>(pos)), &high,
                                            platform::FILE_BEGIN);
    return (low == platform::INVALID_SET_FILE_POINTER && platform::GetFileError() != 0) ? 1 : 0;
}

int ArchiveEntryStream::Seek(uint32_t offset) {
    MoveTo(offset);
    return PositionFile();
}

int ArchiveEntryStream::SeekRelative(int32_t delta) {
    MoveBy(delta);
    return PositionFile();
}

int ArchiveEntryStream::SeekFromEnd(uint32_t distance) {
    MoveBackFromEnd(distance);
    return PositionFile();
}

uint32_t ArchiveEntryStream::Read(void* buffer, uint32_t count) {
    if (position_ >= size_ || !buffer) return 0;
    count = std::min(count, size_ - position_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t fromHead = 0;
    if (position_ < headLength_) {
        fromHead = std::min<uint32_t>(count, headLength_ - position_);
        std::memcpy(out, head_.get() + position_, fromHead);
        position_ += fromHead;
        if (fromHead == count) return count;
        // The handle still points at the first file byte: it moves only with file reads.
    }
    uint32_t read = 0;
    if (handle_ == platform::HFILE_ERROR || !platform::ReadFile(handle_, out + fromHead, count - fromHead, &read))
        return fromHead;
    if (scrambled_) UnscrambleEntryBytes(out + fromHead, read);
    position_ += read;
    return fromHead + read;
}

}  // namespace pmk

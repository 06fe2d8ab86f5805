/*
 * Reads from a file handle that the stream closes when destroyed. position_ is kept beside the
 * system's own file pointer, and each seek settles position_ first and then moves the pointer to
 * match.
 */
#include "framework/core/FileStream.h"

namespace pmk {

FileStream::~FileStream() {
    if (handle_ != platform::HFILE_ERROR) platform::CloseHandle(handle_);
}

int FileStream::Attach(platform::HFILE handle) {
    if (handle_ != platform::HFILE_ERROR) return 10;
    // Stored before the size is checked, so the destructor closes the handle even when Attach
    // fails.
    handle_ = handle;
    uint32_t high = 0;
    uint32_t size = platform::GetFileSize(handle, &high);
    if (size == platform::INVALID_FILE_SIZE || high != 0) {
        size_ = 0;  // files of 4 GB and more are not streams of this engine
        return 10;
    }
    size_ = size;
    return 0;
}

int FileStream::Seek(uint32_t offset) {
    if (handle_ == platform::HFILE_ERROR) return 2;
    MoveTo(offset);
    // With a high half of 0, an offset above 2 GB is not taken as negative.
    int32_t high = 0;
    return platform::SetFilePointer(handle_, static_cast<int32_t>(position_), &high, platform::FILE_BEGIN) ==
                   platform::INVALID_SET_FILE_POINTER
               ? 1
               : 0;
}

int FileStream::SeekRelative(int32_t delta) {
    if (handle_ == platform::HFILE_ERROR) return 2;
    const uint32_t before = position_;
    MoveBy(delta);
    // Uses the distance position_ really moved, which keeps both positions together: from 100 to
    // 40 gives -60.
    const int32_t move = static_cast<int32_t>(int64_t{position_} - before);
    return platform::SetFilePointer(handle_, move, nullptr, platform::FILE_CURRENT) ==
                   platform::INVALID_SET_FILE_POINTER
               ? 1
               : 0;
}

int FileStream::SeekFromEnd(uint32_t distance) {
    if (handle_ == platform::HFILE_ERROR) return 2;
    return Seek(distance > size_ ? 0 : size_ - distance);
}

uint32_t FileStream::Read(void* buffer, uint32_t count) {
    if (handle_ == platform::HFILE_ERROR || !buffer) return 0;
    uint32_t read = 0;
    if (!platform::ReadFile(handle_, buffer, count, &read)) return 0;
    // Advances by the bytes delivered, which may be fewer than count near the end.
    position_ += read;
    return read;
}

}  // namespace pmk

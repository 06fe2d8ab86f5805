/*
 * Gives one interface to two back ends: a stream for reading and a Windows file handle for writing
 * or updating. Each open starts with Close, so at most one of the two is set, and the positioning
 * and read calls try the stream first and then the handle. Whole-file reads get a global memory
 * block from gFileSource and pass it through AdoptBlock into a MemoryStream. Writing goes to the
 * handle alone. CopyToTemp joins both sides, reading through this object and writing through a
 * second one.
 */
#include "framework/core/File.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "framework/core/Archive.h"
#include "framework/core/FileSource.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/ObjectRevocation.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Folders.h"
#include "platform/files/GlobalMemory.h"

namespace pmk {

FileSource* gFileSource = nullptr;

File::~File() {
    Close();
    RevokeObjectHandle(this);
}

// Can be repeated, since each step resets its own field. It empties path_, so a name passed to an
// open must not be this object's own GetPath().
void File::Close() {
    if (stream_) {
        stream_->Release();
        stream_ = nullptr;
    }
    if (handle_ != platform::HFILE_ERROR) {
        platform::CloseHandle(handle_);
        handle_ = platform::HFILE_ERROR;
    }
    // Comes after the handle is closed, as Windows can refuse to delete an open file, and before
    // path_ is cleared, as that still holds the name to delete.
    if (deleteOnClose_) {
        platform::DeleteFileA(path_);
        deleteOnClose_ = false;
    }
    path_[0] = '\0';
    size_ = 0;
}

// Owns the block from here on, whatever the outcome: it is freed on an error or attached to the
// stream. The error paths also call Close, which clears a path the file source may have written.
int File::AdoptBlock(int result, void* block, uint32_t size) {
    if (result != 0) {
        platform::GlobalFree(block);
        Close();
        return result;
    }
    auto* stream = new (std::nothrow) MemoryStream;
    if (!stream) {
        platform::GlobalFree(block);
        Close();
        return 8;
    }
    stream->Attach(block, size);
    stream_ = stream;
    size_ = size;
    return 0;
}

int File::OpenRead(const char* name) {
    Close();
    if (!gFileSource) return 1;
    GlobalBlock block;
    int r = gFileSource->ReadWholeFile(name, GlobalAllocBlock, GlobalFreeBlock, &block, path_);
    return AdoptBlock(r, block.pointer, block.size);
}

int File::OpenArchiveEntry(int mountKey, const char* entryName, int index) {
    Close();
    if (!gFileSource) return 1;
    GlobalBlock block;
    int r =
        gFileSource->ExtractArchiveEntry(mountKey, index, entryName, GlobalAllocBlock, GlobalFreeBlock, &block, path_);
    return AdoptBlock(r, block.pointer, block.size);
}

int File::OpenStream(const char* name) {
    Close();
    if (!gFileSource) return 1;
    int error = 0;
    stream_ = gFileSource->OpenFile(name, path_, &error, true);
    if (!stream_) {
        path_[0] = '\0';
        // Falls back to 3 when the source gave no stream and no reason, so a failure is never
        // reported as 0.
        return error != 0 ? error : 3;
    }
    size_ = stream_->GetSize();
    return 0;
}

void* File::GetData() { return stream_ ? stream_->GetData(false) : nullptr; }

void* File::DetachData() {
    if (!stream_) return nullptr;
    // Ownership has to be taken before Release, while the stream still exists. size_ is left as it
    // was, so GetSize still tells the length of the detached block.
    void* data = stream_->GetData(true);
    stream_->Release();
    stream_ = nullptr;
    return data;
}

uint32_t File::Tell() {
    if (stream_) return stream_->Tell();
    if (handle_ != platform::HFILE_ERROR) return platform::SetFilePointer(handle_, 0, nullptr, platform::FILE_CURRENT);
    return 0xFFFFFFFFu;
}

bool File::IsEof() {
    if (stream_) return stream_->IsEof();
    if (handle_ != platform::HFILE_ERROR)
        return platform::SetFilePointer(handle_, 0, nullptr, platform::FILE_CURRENT) ==
               platform::GetFileSize(handle_, nullptr);
    // With nothing open the answer is false, so a loop that waits for true needs an open file.
    return false;
}

int File::Seek(int32_t offset) {
    if (stream_) return stream_->Seek(static_cast<uint32_t>(offset));
    if (handle_ == platform::HFILE_ERROR) return 3;
    return platform::SetFilePointer(handle_, offset, nullptr, platform::FILE_BEGIN) ==
                   platform::INVALID_SET_FILE_POINTER
               ? 6
               : 0;
}

int File::SeekRelative(int32_t delta) {
    if (stream_) return stream_->SeekRelative(delta);
    if (handle_ == platform::HFILE_ERROR) return 3;
    return platform::SetFilePointer(handle_, delta, nullptr, platform::FILE_CURRENT) ==
                   platform::INVALID_SET_FILE_POINTER
               ? 6
               : 0;
}

int File::SeekFromEnd(int32_t distance) {
    if (stream_) return stream_->SeekFromEnd(static_cast<uint32_t>(distance));
    if (handle_ == platform::HFILE_ERROR) return 3;
    // The sign is turned because FILE_END counts forward: a distance of 10 in a 100-byte file
    // moves by -10 to position 90.
    return platform::SetFilePointer(handle_, -distance, nullptr, platform::FILE_END) ==
                   platform::INVALID_SET_FILE_POINTER
               ? 6
               : 0;
}

uint32_t File::Read(void* buffer, uint32_t count) {
    if (stream_) return stream_->Read(buffer, count);
    uint32_t read = 0;
    if (handle_ != platform::HFILE_ERROR && buffer) platform::ReadFile(handle_, buffer, count, &read);
    return read;
}

// Works only on a stream that can show its data in memory; otherwise it returns 0. The returned
// count includes the line break, so an empty line gives 2 and differs from the 0 at the end.
int File::ReadLine(char* buffer, uint32_t size) {
    const auto* data = static_cast<const uint8_t*>(GetData());
    if (!data) return 0;
    const uint32_t end = stream_->GetSize();
    const uint32_t start = stream_->Tell();
    // Both bytes must lie inside the data; a lone CR or LF is ordinary text.
    auto atBreak = [&](uint32_t i) { return i + 1 < end && data[i] == '\r' && data[i + 1] == '\n'; };

    if (!buffer) {
        uint32_t i = start;
        while (i < end && !atBreak(i)) ++i;
        // The extra 1 is for the terminator: "ab" before CR LF needs 3. At the end of the data the
        // result is 1, not 0.
        uint32_t need = i - start + 1;
        if (i > start && data[i - 1] == 0x1A) --need;
        return static_cast<int>(need);
    }
    if (size == 0) return 0;
    // Stops at size - 1 characters to keep room for the terminator. With size 3, "ab" CR LF stops
    // on the break and fits, while "abc" stops on the c and is turned down below.
    uint32_t i = start;
    while (i < end && !atBreak(i) && i - start < size - 1) ++i;
    if (i < end && !atBreak(i)) return 0;  // no room for the whole line: ask again with more
    uint32_t len = i - start;
    std::memcpy(buffer, data + start, len);
    if (len > 0 && static_cast<uint8_t>(buffer[len - 1]) == 0x1A) --len;
    buffer[len] = '\0';
    // Skips the two break bytes; a last line without a break ends at the end of the data.
    uint32_t next = atBreak(i) ? i + 2 : i;
    stream_->Seek(next);
    return static_cast<int>(next - start);
}

int File::Create(const char* name, bool overwrite) {
    Close();
    if (JoinPath(path_, sizeof path_, name, nullptr) == 0) {
        path_[0] = '\0';
        return 5;
    }
    if (overwrite) {
        // A new file takes the name's place: a link a game folder put there is replaced, not written through.
        platform::AtomicFile fresh;
        handle_ = fresh.Begin(path_) ? fresh.CommitKeepingOpen() : platform::HFILE_ERROR;
    } else {
        // CREATE_NEW makes an existing name fail, and share mode 0 keeps other opens out until the
        // handle is closed.
        handle_ = platform::CreateFileA(path_, platform::GENERIC_WRITE, 0, platform::CREATE_NEW,
                                        platform::FILE_ATTRIBUTE_NORMAL);
    }
    if (handle_ == platform::HFILE_ERROR) {
        path_[0] = '\0';
        return 3;
    }
    return 0;
}

// Never creates a file. The position starts at 0, so a first Write replaces bytes from the
// beginning.
int File::OpenReadWrite(const char* name) {
    Close();
    if (JoinPath(path_, sizeof path_, name, nullptr) == 0) {
        path_[0] = '\0';
        return 5;
    }
    handle_ = platform::CreateFileA(path_, platform::GENERIC_READ | platform::GENERIC_WRITE, 0, platform::OPEN_EXISTING,
                                    platform::FILE_ATTRIBUTE_NORMAL);
    if (handle_ == platform::HFILE_ERROR) {
        path_[0] = '\0';
        return 3;
    }
    uint32_t size = platform::GetFileSize(handle_, nullptr);
    if (size == platform::INVALID_FILE_SIZE) {
        Close();
        return 10;
    }
    size_ = size;
    return 0;
}

uint32_t File::Write(const void* buffer, uint32_t count) {
    if (handle_ == platform::HFILE_ERROR || !buffer) return 0;
    uint32_t written = 0;
    platform::WriteFile(handle_, buffer, count, &written);
    return written;
}

uint32_t File::Printf(const char* format, ...) {
    if (handle_ == platform::HFILE_ERROR || !format) return 0;
    va_list args;
    va_start(args, format);
    char small[512];
    va_list copy;
    va_copy(copy, args);
    // Formats from a copy because vsnprintf uses up its argument list and a long text needs a
    // second pass. n is the full length without the terminator, even when small was too short.
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    uint32_t written = 0;
    if (n < 0) {
        va_end(args);
        return 0;
    }
    // 511 characters plus the terminator just fit; 512 take the heap buffer of 513 bytes. The
    // terminator is not written to the file.
    if (static_cast<size_t>(n) < sizeof small) {
        written = Write(small, static_cast<uint32_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        written = Write(big.data(), static_cast<uint32_t>(n));
    }
    va_end(args);
    return written;
}

int File::CopyToTemp(const char* name) {
    int r = OpenRead(name);
    if (r != 0) return r;
    char folder[kMaxPath];
    char temp[kMaxPath];
    // GetTempFileNameA with 0 creates an empty file under the name it picks. That is why the
    // failure paths below delete it and why Create must be told to overwrite.
    if (platform::GetTempPathA(sizeof folder, folder) == 0 || platform::GetTempFileNameA(folder, "QLF", 0, temp) == 0) {
        Close();
        return 10;
    }
    {
        File copy;
        if (copy.Create(temp, true) != 0) {
            platform::DeleteFileA(temp);
            Close();
            return 3;
        }
        if (size_ > 0 && copy.Write(GetData(), size_) != size_) {
            // The copy's handle has to be closed before its file can be deleted.
            copy.Close();
            platform::DeleteFileA(temp);
            Close();
            return 10;
        }
    }
    // Close zeroes size_ and path_, so the size is saved first and the path set afterwards.
    // deleteOnClose_ is set once path_ names the copy. On success neither stream nor handle is
    // open: the caller gets a path and a size, and the file lasts until the next Close or open.
    const uint32_t size = size_;
    Close();
    std::strcpy(path_, temp);
    size_ = size;
    deleteOnClose_ = true;
    return 0;
}

}  // namespace pmk

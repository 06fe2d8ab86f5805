#pragma once
// The file object: for reading a stream (a whole file read into memory through
// the file manager, or a stream opened without reading it whole), for writing
// a handle on a path resolved against the base folder. Every open closes first.
#include <atomic>
#include <cstdint>

#include "framework/core/PathHelpers.h"
#include "platform/files/FileApi.h"

namespace pmk {

class StreamBase;

// Result codes: 0 ok; 1 no file manager; 3 open or create failed, or nothing
// open (seeks); 5 the path cannot be resolved; 6 positioning failed; 8 out of
// memory; 10 size or temporary-file failure; the file manager's own codes pass
// through.
class FileInterface {
public:
    virtual ~FileInterface() = default;
    virtual void* GetData() = 0;
    virtual const char* GetPath() = 0;
    virtual uint32_t GetSize() = 0;
    virtual void CallClose() = 0;
    virtual void Close() = 0;
    virtual int OpenRead(const char* name) = 0;
    virtual int OpenArchiveEntry(int mountKey, const char* entryName, int index) = 0;
    virtual int OpenStream(const char* name) = 0;
    virtual uint32_t Tell() = 0;
    virtual bool IsEof() = 0;
    virtual int Seek(int32_t offset) = 0;
    virtual int SeekRelative(int32_t delta) = 0;
    virtual int SeekFromEnd(int32_t distance) = 0;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual void* DetachData() = 0;
    virtual int ReadLine(char* buffer, uint32_t size) = 0;
    virtual int Create(const char* name, bool overwrite) = 0;
    virtual int OpenReadWrite(const char* name) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual uint32_t Printf(const char* format, ...) = 0;
    virtual int CopyToTemp(const char* name) = 0;
};

class File : public FileInterface {
public:
    File() = default;
    // Closes the file and revokes its script handle.
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The memory stream's whole data (still owned by the file), or null.
    void* GetData() override;
    // The open stream (still owned by the file), or null.
    StreamBase* GetStream() const { return stream_; }
    const char* GetPath() override { return path_; }
    uint32_t GetSize() override { return size_; }
    void CallClose() override { Close(); }
    // Releases the stream, closes the handle, deletes a temporary copy.
    void Close() override;
    // The whole file into memory through the file manager.
    int OpenRead(const char* name) override;
    // One entry of a mounted archive (by name with index -1, else by index).
    int OpenArchiveEntry(int mountKey, const char* entryName, int index) override;
    // A stream without reading the file whole; a packed archive entry still
    // opens (read whole into memory).
    int OpenStream(const char* name) override;
    // 0xFFFFFFFF with nothing open.
    uint32_t Tell() override;
    bool IsEof() override;
    int Seek(int32_t offset) override;
    int SeekRelative(int32_t delta) override;
    // The distance back from the end, for streams and handles alike.
    int SeekFromEnd(int32_t distance) override;
    uint32_t Read(void* buffer, uint32_t count) override;
    // Hands the data to the caller (free with platform::GlobalFree) and drops the stream.
    void* DetachData() override;
    // Without a buffer: the size a buffer needs for the next line. With one:
    // the next line up to CR LF (a trailing 0x1A dropped), the bytes consumed;
    // 0 at the end, or when the line does not fit (nothing moves, no terminator).
    int ReadLine(char* buffer, uint32_t size) override;
    // With overwrite a new file replaces whatever file or link held the name; without, an
    // existing name fails.
    int Create(const char* name, bool overwrite) override;
    int OpenReadWrite(const char* name) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    // vsnprintf formatting (so "%.3f" works), any length; the bytes written.
    uint32_t Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // A real file in the temp folder ("QLF" prefix) with the content of a name
    // that may live in an archive; deleted again by Close.
    int CopyToTemp(const char* name) override;

    // The count is 0 for one owner; releasing at 0 destroys the object.
    void AddRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (refCount_.fetch_sub(1, std::memory_order_acq_rel) == 0) delete this;
    }

private:
    // Takes a block read through the file manager into a memory stream.
    int AdoptBlock(int result, void* block, uint32_t size);

    std::atomic<int32_t> refCount_{0};
    char path_[kMaxPath] = "";
    uint32_t size_ = 0;
    StreamBase* stream_ = nullptr;
    platform::HFILE handle_ = platform::HFILE_ERROR;
    bool deleteOnClose_ = false;
};

}  // namespace pmk

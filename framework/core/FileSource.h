#pragma once
// What the file object and the file utilities need of the file manager; the
// FileManager implements it and publishes itself in gFileSource.
#include <cstdint>

#include "framework/core/Archive.h"
#include "platform/files/FindFile.h"

namespace pmk {

class StreamBase;

class FileSource {
public:
    virtual ~FileSource() = default;
    // A stream over the named file without reading it whole; with
    // memoryFallback an archive entry that cannot be streamed comes back in a
    // MemoryStream. The caller owns one reference; null with the code in *error.
    virtual StreamBase* OpenFile(const char* name, char* resolvedPath, int* error, bool memoryFallback) = 0;
    // The whole file into a block from alloc; release is called when a read
    // fails after the allocation. resolvedPath (260 bytes) may be null.
    virtual int ReadWholeFile(const char* name, AllocBlockFunc alloc, FreeBlockFunc release, void* context,
                              char* resolvedPath) = 0;
    // Loose files only: 0 found (path to resolvedPath, 260 bytes), else a code.
    virtual int FindFile(char* resolvedPath, const char* name, platform::WIN32_FIND_DATAA* findData) = 0;
    // An entry of the first mount with mountKey, by name (index -1) or index;
    // resolvedPath receives the mount's prefix and the name.
    virtual int ExtractArchiveEntry(int mountKey, int index, const char* entryName, AllocBlockFunc alloc,
                                    FreeBlockFunc release, void* context, char* resolvedPath) = 0;
};

// The program's file manager, or null before it exists.
extern FileSource* gFileSource;

}  // namespace pmk

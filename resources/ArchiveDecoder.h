#pragma once
// Recognises and opens archive files; implemented by the built-in QVK reader,
// the Susie adapter and *.ADL modules.
#include <cstdint>

#include "framework/core/Archive.h"
#include "platform/files/FileApi.h"

namespace pmk {

class ArchiveDecoder {
public:
    virtual ~ArchiveDecoder() = default;
    // Opens the archive at path; with HFILE_ERROR the decoder opens the path
    // itself. Null with the code in *error (when given); the caller then closes
    // a handle it passed. The caller owns one reference of the result.
    virtual Archive* Open(const char* path, platform::HFILE handle, int* error) = 0;
    // Decoder settings; the base supports none.
    virtual int Assist(int mode, intptr_t value1, intptr_t value2) { return kAdlUnsupported; }
    virtual int Reserved2(intptr_t argument) { return kAdlUnsupported; }
};

}  // namespace pmk

#pragma once
// A read stream over an open file handle, which it owns.
#include "framework/core/StreamBase.h"
#include "platform/files/FileApi.h"

namespace pmk {

class FileStream : public SizedStream {
public:
    FileStream() = default;
    ~FileStream() override;

    // 10 when a handle is already attached, or when the size is unavailable
    // (the handle stays attached with size 0); else 0.
    int Attach(platform::HFILE handle);

    int Seek(uint32_t offset) override;
    int SeekRelative(int32_t delta) override;
    int SeekFromEnd(uint32_t distance) override;
    uint32_t Read(void* buffer, uint32_t count) override;

private:
    platform::HFILE handle_ = platform::HFILE_ERROR;
};

}  // namespace pmk

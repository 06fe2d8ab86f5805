#pragma once
// A read stream over one stored (unpacked) archive entry through a file handle
// of its own, so it stays independent of the archive's shared handle. The
// first headLength bytes come from a buffer (already unscrambled); the rest
// from the file at dataOffset onwards.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/core/StreamBase.h"
#include "platform/files/FileApi.h"

namespace pmk {

// In place: each byte b becomes (low half of b ^ 0xB3) << 4 | high half of (b ^ 0xE1).
void UnscrambleEntryBytes(uint8_t* data, size_t count);
// 1 where the processor has AVX2: UnscrambleEntryBytes then takes twice the
// bytes a step, with the same result. Tests clear it to prove the SSE2 steps.
extern uint8_t gUnscrambleAvx2;

class ArchiveEntryStream : public SizedStream {
public:
    ArchiveEntryStream() = default;
    ~ArchiveEntryStream() override;

    // Takes the handle and the head, and positions the handle at the entry's
    // first file byte. dataOffset is the file position of entry byte headLength.
    // False (everything still taken, and released by the destructor) when the
    // handle cannot be positioned.
    bool Setup(platform::HFILE handle, uint64_t dataOffset, uint32_t size, std::unique_ptr<uint8_t[]> head,
               uint16_t headLength, bool scrambled);

    // 0, or 1 when the file cannot be positioned (the position has moved all the same).
    int Seek(uint32_t offset) override;
    int SeekRelative(int32_t delta) override;
    int SeekFromEnd(uint32_t distance) override;
    uint32_t Read(void* buffer, uint32_t count) override;

private:
    int PositionFile();

    platform::HFILE handle_ = platform::HFILE_ERROR;
    uint64_t dataOffset_ = 0;
    std::unique_ptr<uint8_t[]> head_;
    uint16_t headLength_ = 0;
    bool scrambled_ = false;
};

}  // namespace pmk

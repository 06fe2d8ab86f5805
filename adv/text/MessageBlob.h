#pragma once
// Reads a message blob: Shift-JIS characters ("@@" a literal '@', '@' and up
// to six digits a picture) interleaved with queued command records (0, '[',
// a 32-bit length counted from the length field, then the record). The blob
// ends at a 0 not followed by '[', at its last byte, or at a record whose
// length runs past it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace pmk {

struct MessageBlobItem {
    enum Kind : uint8_t { kEnd, kCharacter, kRecord };
    Kind kind = kEnd;
    const char* text = nullptr;  // the character's bytes (not terminated)
    size_t length = 0;           // 1 to 7
    std::span<const uint8_t> record;
};

class MessageBlobReader {
public:
    explicit MessageBlobReader(std::span<const uint8_t> blob) : blob_(blob) {}
    MessageBlobItem Next();
    size_t Position() const { return pos_; }

private:
    std::span<const uint8_t> blob_;
    size_t pos_ = 0;
};

}  // namespace pmk

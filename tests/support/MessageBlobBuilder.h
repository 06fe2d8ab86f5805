#pragma once
// Message blobs as the frame queues them: text bytes with command records
// (0, '[', 32-bit length from the length field, opcode, argument count, then
// per argument a flag byte and a word, or for a text flag 3, its length with
// the NUL and the bytes).
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace pmk::testsupport {

class MessageBlobBuilder {
public:
    using Arg = std::variant<int32_t, std::string>;
    MessageBlobBuilder& Text(const std::string& bytes);
    MessageBlobBuilder& Record(int32_t opcode, const std::vector<Arg>& args = {});
    // A record header whose length claims more bytes than follow.
    MessageBlobBuilder& BrokenRecord(uint32_t claimedLength);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A record's opcode and its first text argument (empty when none), read back
// from the bytes a window hands over.
struct DecodedRecord {
    int32_t opcode = -1;
    std::string text;
};
DecodedRecord DecodeRecord(std::span<const uint8_t> record);

}  // namespace pmk::testsupport

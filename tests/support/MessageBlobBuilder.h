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
// from the bytes a window hands over (inline: the fuzz targets use it too).
struct DecodedRecord {
    int32_t opcode = -1;
    std::string text;
};
inline DecodedRecord DecodeRecord(std::span<const uint8_t> record) {
    auto get32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{record[at + static_cast<size_t>(i)]} << (8 * i);
        return v;
    };
    DecodedRecord d;
    if (record.size() < 12) return d;
    d.opcode = static_cast<int32_t>(get32(4));
    const uint32_t count = get32(8);
    size_t pos = 12;
    for (uint32_t k = 0; k < count && pos + 5 <= record.size(); ++k) {
        const uint8_t flag = record[pos];
        const uint32_t v = get32(pos + 1);
        pos += 5;
        if ((flag & 2) != 0) {
            if (v == 0 || v > record.size() - pos) break;
            if (d.text.empty()) d.text.assign(reinterpret_cast<const char*>(record.data() + pos), v - 1);
            pos += v;
        }
    }
    return d;
}

}  // namespace pmk::testsupport

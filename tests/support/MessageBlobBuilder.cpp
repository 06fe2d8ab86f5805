/*
 * Appends text and command records to one growing byte buffer. Each call returns the builder, so
 * calls chain, and their order is the order of the bytes. Words are stored lowest byte first.
 */
#include "tests/support/MessageBlobBuilder.h"

namespace pmk::testsupport {

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

MessageBlobBuilder& MessageBlobBuilder::Text(const std::string& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

MessageBlobBuilder& MessageBlobBuilder::Record(int32_t opcode, const std::vector<Arg>& args) {
    std::vector<uint8_t> rec;
    // Holds the place of the length, which is known only once the arguments are in.
    Put32(rec, 0);
    Put32(rec, static_cast<uint32_t>(opcode));
    Put32(rec, static_cast<uint32_t>(args.size()));
    for (const Arg& a : args) {
        if (const auto* v = std::get_if<int32_t>(&a)) {
            rec.push_back(1);
            Put32(rec, static_cast<uint32_t>(*v));
        } else {
            const std::string& t = std::get<std::string>(a);
            rec.push_back(3);
            Put32(rec, static_cast<uint32_t>(t.size() + 1));
            rec.insert(rec.end(), t.begin(), t.end());
            rec.push_back(0);
        }
    }
    // Counts from the length field itself, without the 0 and '[' before it: 12 with no arguments,
    // 20 with the one text "ab" (12 + 1 + 4 + 3).
    const auto length = static_cast<uint32_t>(rec.size());
    for (int i = 0; i < 4; ++i) rec[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    bytes_.push_back(0);
    bytes_.push_back('[');
    bytes_.insert(bytes_.end(), rec.begin(), rec.end());
    return *this;
}

MessageBlobBuilder& MessageBlobBuilder::BrokenRecord(uint32_t claimedLength) {
    bytes_.push_back(0);
    bytes_.push_back('[');
    // The header is 12 bytes from here, this word included, so a larger claim overshoots unless
    // more is appended.
    Put32(bytes_, claimedLength);
    Put32(bytes_, 14);
    Put32(bytes_, 0);
    return *this;
}

}  // namespace pmk::testsupport

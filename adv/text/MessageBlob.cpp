/*
 * Cuts a blob into characters and records, one for each call of Next. After an end item the
 * position no longer moves, so further calls return the end again.
 */
#include "adv/text/MessageBlob.h"

#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {
constexpr uint32_t kSmallestRecord = 12;  // length, opcode, argument count
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
}  // namespace

MessageBlobItem MessageBlobReader::Next() {
    MessageBlobItem item;
    const size_t n = blob_.size();
    if (pos_ >= n) return item;
    const uint8_t* p = blob_.data() + pos_;
    const size_t left = n - pos_;
    if (p[0] == 0) {
        // A record needs at least six bytes here: the 0, the '[' and the four length bytes.
        if (left < 2 || p[1] != '[' || left - 2 < 4) return item;
        const uint32_t length = uint32_t{p[2]} | uint32_t{p[3]} << 8 | uint32_t{p[4]} << 16 | uint32_t{p[5]} << 24;
        // A record that claims more than the blob holds ends the text there.
        if (length < kSmallestRecord || length > left - 2) {
            pos_ = n;
            return item;
        }
        item.kind = MessageBlobItem::kRecord;
        item.record = blob_.subspan(pos_ + 2, length);
        // The length excludes the two marker bytes, so a length of 12 advances by 14.
        pos_ += 2 + length;
        return item;
    }
    size_t len = 1;
    // A lead byte before a 0 stands alone, so the 0 can still end the blob.
    if (platform::IsDBCSLeadByte(p[0]) && left > 1 && p[1] != 0) {
        len = 2;
    } else if (p[0] == '@' && left > 1 && p[1] == '@') {
        len = 2;
    } else if (p[0] == '@') {
        while (len < 7 && len < left && IsDigit(p[len])) ++len;
    }
    item.kind = MessageBlobItem::kCharacter;
    item.text = reinterpret_cast<const char*>(p);
    item.length = len;
    pos_ += len;
    return item;
}

}  // namespace pmk

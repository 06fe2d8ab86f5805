/*
 * Builds a history stream by appending entries to a body while counting them; Finish puts the
 * count in front. Each entry method raises the count and writes its kind byte first, then its
 * fields, and returns the writer so that calls can be chained.
 */
#include "tests/support/HistoryStreamWriter.h"

namespace pmk::testsupport {

void HistoryStreamWriter::U32(uint32_t v) {
    // Lowest byte first: 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) body_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void HistoryStreamWriter::Short(const std::string& s) {
    if (s.empty()) {
        U8(0);
        return;
    }
    // The length includes the NUL, so "ab" gives 3, 'a', 'b', 0. One byte holds it, which limits
    // the text to 254 bytes.
    U8(static_cast<uint8_t>(s.size() + 1));
    body_.insert(body_.end(), s.begin(), s.end());
    U8(0);
}

HistoryStreamWriter& HistoryStreamWriter::Text(const std::string& speaker, const std::string& voice,
                                               const std::vector<uint8_t>& blob, int32_t height, uint8_t group) {
    ++count_;
    U8(0);
    Short(speaker);
    Short(voice);
    U32(static_cast<uint32_t>(blob.size()));
    body_.insert(body_.end(), blob.begin(), blob.end());
    U32(static_cast<uint32_t>(height));
    U8(group);
    return *this;
}

HistoryStreamWriter& HistoryStreamWriter::Choices(int32_t selected,
                                                  const std::vector<std::pair<uint8_t, std::string>>& items) {
    ++count_;
    U8(1);
    U32(static_cast<uint32_t>(items.size()));
    U32(static_cast<uint32_t>(selected));
    for (const auto& [attribute, text] : items) {
        // Counts the attribute, the text and the NUL: "Yes" gives 5. Unlike in Short, an empty
        // text is still written out, as 2, the attribute and 0.
        U8(static_cast<uint8_t>(text.size() + 2));
        U8(attribute);
        body_.insert(body_.end(), text.begin(), text.end());
        U8(0);
    }
    return *this;
}

HistoryStreamWriter& HistoryStreamWriter::Snapshot(const std::string& background, const std::array<uint8_t, 44>& state,
                                                   const std::vector<HistorySpriteFields>& sprites) {
    ++count_;
    U8(2);
    Short(background);
    body_.insert(body_.end(), state.begin(), state.end());
    // The sprite count is a single byte, so a snapshot holds at most 255.
    U8(static_cast<uint8_t>(sprites.size()));
    for (const HistorySpriteFields& s : sprites) {
        Short(s.name);
        U32(static_cast<uint32_t>(s.x));
        U32(static_cast<uint32_t>(s.y));
        body_.insert(body_.end(), s.state.begin(), s.state.end());
    }
    return *this;
}

HistoryStreamWriter& HistoryStreamWriter::Kind(uint8_t kind) {
    ++count_;
    U8(kind);
    return *this;
}

std::vector<uint8_t> HistoryStreamWriter::Finish() const {
    // Works on a copy, so the writer can take more entries and be finished again.
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(count_ >> (8 * i)));
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

}  // namespace pmk::testsupport

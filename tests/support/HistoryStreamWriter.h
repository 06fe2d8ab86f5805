#pragma once
// History-log streams written from the stream's own table, independent of the
// engine's writer: a count, then per entry a kind byte and its fields.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pmk::testsupport {

struct HistorySpriteFields {
    std::string name;
    int32_t x = 0, y = 0;
    std::array<uint8_t, 28> state{};
};

class HistoryStreamWriter {
public:
    // Empty texts are written as none (a zero length byte).
    HistoryStreamWriter& Text(const std::string& speaker, const std::string& voice, const std::vector<uint8_t>& blob,
                              int32_t height, uint8_t group);
    HistoryStreamWriter& Choices(int32_t selected, const std::vector<std::pair<uint8_t, std::string>>& items);
    HistoryStreamWriter& Snapshot(const std::string& background, const std::array<uint8_t, 44>& state,
                                  const std::vector<HistorySpriteFields>& sprites);
    // A kind byte the log does not know, counted as an entry.
    HistoryStreamWriter& Kind(uint8_t kind);
    std::vector<uint8_t> Finish() const;

private:
    void U8(uint8_t v) { body_.push_back(v); }
    void U32(uint32_t v);
    void Short(const std::string& s);

    uint32_t count_ = 0;
    std::vector<uint8_t> body_;
};

}  // namespace pmk::testsupport

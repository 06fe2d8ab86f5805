/*
 * Writes whole BMP files into byte vectors. Both builders share one header helper, which needs the
 * pixel data's size, so the data is settled first and appended after the headers. The data offset
 * is computed from the spec, not measured, so it must agree with what the helper emits.
 */
#include "tests/support/BmpFixtures.h"

#include <cstdlib>

namespace pmk::testsupport {
namespace {

// Low byte first, whatever the host's byte order: 54 in 4 bytes gives 36 00 00 00.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Headers(const BmpSpec& s, uint32_t dataSize) {
    std::vector<uint8_t> out;
    const uint32_t offset = BmpDataOffset(s);
    out.push_back('B');
    out.push_back('M');
    Put(out, offset + dataSize, 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    Put(out, s.infoSize, 4);
    Put(out, static_cast<uint32_t>(s.width), 4);
    // A negative height goes out as two's complement: -5 becomes FB FF FF FF.
    Put(out, static_cast<uint32_t>(s.height), 4);
    Put(out, 1, 2);
    Put(out, static_cast<uint32_t>(s.bitCount), 2);
    Put(out, s.compression, 4);
    Put(out, dataSize, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, s.clrUsed, 4);
    Put(out, 0, 4);
    if (s.compression == 3) {
        for (uint32_t m : s.masks) Put(out, m, 4);
    } else {
        for (uint32_t c : s.table) Put(out, c, 4);
    }
    return out;
}

}  // namespace

uint32_t BmpDataOffset(const BmpSpec& s) {
    // 14 + 40 header bytes, then three masks or the table: 16 entries give 118. infoSize does not
    // change it.
    return 54 + static_cast<uint32_t>(s.compression == 3 ? 12 : s.table.size() * 4);
}

std::vector<uint8_t> BuildBmp(const BmpSpec& s, const std::vector<uint32_t>& values) {
    const int rows = std::abs(s.height);
    // Rounds up to whole 32-bit words: 3 pixels at 24 bits take 12 bytes, not 9.
    const size_t rowBytes = ((static_cast<size_t>(s.width) * s.bitCount + 31) / 32) * 4;
    // Zero fill matters: the 1- and 4-bit cases OR into it, and padding stays 0.
    std::vector<uint8_t> data(rowBytes * static_cast<size_t>(rows), 0);
    for (int y = 0; y < rows; ++y) {
        const int fileRow = s.height < 0 ? y : rows - 1 - y;
        uint8_t* row = &data[static_cast<size_t>(fileRow) * rowBytes];
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = values[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
            switch (s.bitCount) {
            // Leftmost pixel in the highest bit: x = 9 lands in byte 1, bit 6.
            case 1: row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
            case 4: row[x / 2] |= static_cast<uint8_t>((v & 0xF) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = static_cast<uint8_t>(v); break;
            default:
                for (int i = 0; i < s.bitCount / 8; ++i)
                    row[x * (s.bitCount / 8) + i] = static_cast<uint8_t>(v >> (8 * i));
                break;
            }
        }
    }
    std::vector<uint8_t> out = Headers(s, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> BuildRleBmp(const BmpSpec& s, const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> out = Headers(s, static_cast<uint32_t>(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<uint8_t> BuildRegionMapBmp() {
    BmpSpec spec;
    spec.bitCount = 8;
    spec.width = 8;
    spec.height = 2;
    // Entry 9 is 0x999999; clrUsed must match this short table.
    for (uint32_t i = 0; i < 16; ++i) spec.table.push_back(i * 0x111111u);
    spec.clrUsed = 16;
    const std::vector<uint32_t> row = {0, 0, 1, 1, 2, 3, 4, 9};
    std::vector<uint32_t> pixels = row;
    pixels.insert(pixels.end(), row.begin(), row.end());
    return BuildBmp(spec, pixels);
}

}  // namespace pmk::testsupport

/*
 * Encodes pixel rows as PNG bytes in memory, and optionally saves them. EncodePng copies the
 * colours into filtered rows, stores those in a zlib stream, closes the stream with its Adler-32,
 * and has Chunk frame each part with length and CRC. The file-writing function only saves the
 * finished result, so a caller can also use the bytes without a file.
 */
#include "tests/support/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace pmk::testsupport {
namespace {

uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The CRC starts at the type, after the length, and gets its final inversion here because Crc
// returns the running value.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height, int pitch) {
    // Filled by index, not byte by byte: plays write a picture at each step, and the test code is
    // unoptimised.
    const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(height));  // filter byte 0, then RGB
    for (int y = 0; y < height; ++y) {
        uint8_t* to = raw.data() + static_cast<size_t>(y) * rowBytes;
        *to++ = 0;
        // The pitch may exceed width * 4; the padding is skipped.
        const uint8_t* row = pixels + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x, to += 3, row += 4) {
            // Pixels lie in memory as B, G, R, A: the word 0x80102030 is stored as 30 20 10 80 and
            // comes out as 10 20 30, its alpha dropped.
            to[0] = row[2];
            to[1] = row[1];
            to[2] = row[0];
        }
    }
    // Stored deflate blocks of up to 65535 bytes, then the Adler-32 of the raw bytes.
    std::vector<uint8_t> z(2 + raw.size() + 5 * (raw.size() / 65535 + 1) + 4);
    size_t used = 0;
    z[used++] = 0x78;
    z[used++] = 0x01;
    // The test for 0 lets empty input still emit one final block, which the format needs; the
    // break below then ends the loop, since the position would not move.
    for (size_t at = 0; at == 0 || at < raw.size();) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        // Final flag, then the length and its complement, low byte first. A 100 x 300 picture has
        // 90300 raw bytes: the second block holds 24765 (0x60BD), so its header is 01 BD 60 42 9F.
        const uint8_t header[5] = {static_cast<uint8_t>(at + n == raw.size() ? 1 : 0), static_cast<uint8_t>(n),
                                   static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                                   static_cast<uint8_t>(~n >> 8)};
        std::memcpy(z.data() + used, header, 5);
        std::memcpy(z.data() + used + 5, raw.data() + at, n);
        used += 5 + n;
        at += n;
        if (n == 0) break;
    }
    // The buffer was sized with four spare bytes, and one block header too many when the raw size
    // is a nonzero multiple of 65535. Trimming puts the checksum directly after the last block.
    z.resize(used);
    uint32_t a = 1, b = 0;
    // The sums stay below 2^32 for 5552 bytes between reductions.
    for (size_t at = 0; at < raw.size();) {
        const size_t end = std::min(raw.size(), at + 5552);
        for (; at < end; ++at) {
            a += raw[at];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    // The second sum takes the high half: raw bytes 0, 1, 2 give a = 4 and b = 7, stored as 00 07
    // 00 04.
    Put32(z, b << 16 | a);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height, int pitch) {
    const std::vector<uint8_t> bytes = EncodePng(pixels, width, height, pitch);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed, so the write does nothing and this returns false.
    return static_cast<bool>(file);
}

}  // namespace pmk::testsupport

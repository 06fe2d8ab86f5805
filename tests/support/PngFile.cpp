/*
 * Turns a 32-bit surface into a complete PNG in memory before opening the file, and hashes surface
 * pixels. WritePng lays out the rows, wraps them in a zlib stream of stored blocks and hands that
 * to Chunk, which frames it with a length and the value from Crc. PixelChecksum takes no part in
 * that path and reads the surface directly.
 */
#include "tests/support/PngFile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/ImageSurface.h"

namespace pmk::testsupport {

namespace {

// Returns the running value without the final inversion, which Chunk applies.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Be32(out, static_cast<uint32_t>(data.size()));
    // The length counts the data alone but the CRC covers type and data, so the start is taken
    // after the length is written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Be32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

bool WritePng(const ImageSurface& surface, const std::string& path) {
    if (surface.GetBitsPerPixel() != 32 || !surface.GetBits()) return false;
    const int32_t w = surface.GetWidth(), h = surface.GetHeight();
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        const uint8_t* row = surface.GetRowPointer(y);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + 4 * x;  // B G R A
            raw.insert(raw.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    std::vector<uint8_t> z{0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block states its length in 16 bits, hence 65535: 70000 raw bytes make blocks of
    // 65535 and 4465, and only the second carries the final flag.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.insert(z.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(~n),
                           static_cast<uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (raw.empty()) break;
    }
    // The sum covers the raw rows, not the block headers, and goes in big-endian, unlike the block
    // lengths.
    Be32(z, b << 16 | a);
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> head;
    Be32(head, static_cast<uint32_t>(w));
    Be32(head, static_cast<uint32_t>(h));
    head.insert(head.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", head);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closing comes first so that the file is closed after a short write too, and a failed flush
    // also counts as failure.
    return std::fclose(f) == 0 && ok;
}

// Reads four bytes per pixel, so the surface must be 32-bit; bytes beyond the width in a row stay
// out.
uint64_t PixelChecksum(const ImageSurface& surface) {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t y = 0; y < surface.GetHeight(); ++y) {
        const uint8_t* row = surface.GetRowPointer(y);
        for (int32_t i = 0; i < surface.GetWidth() * 4; ++i) {
            hash = (hash ^ row[i]) * 1099511628211ull;
        }
    }
    return hash;
}

}  // namespace pmk::testsupport

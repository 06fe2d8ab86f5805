/*
 * Keeps 192 bytes of settings in the same layout they have on disk, so loading and saving are
 * block copies behind a four-byte length. Defaults go in first, and a later load replaces either
 * the whole block or nothing. Words are put together from single bytes, so neither the machine's
 * byte order nor an unaligned offset matters.
 */
#include "adv/AppConfigBlock.h"

#include <cstring>

namespace pmk {

void AppConfigBlock::SetDefaults() {
    // Clearing first makes a repeated call a full reset: bytes not set below end as 0.
    bytes_.fill(0);
    const uint8_t flags[] = {0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1};  // bytes 3-16
    std::memcpy(&bytes_[3], flags, sizeof flags);
    SetWord(20, 750);                                  // pop-up hint delay
    const uint8_t text[] = {0, 30, 1, 30, 0, 100, 1};  // bytes 24-30
    std::memcpy(&bytes_[24], text, sizeof text);
    SetWord(32, 1000);
    // The literal is split after \x83 because b is a hex digit and would otherwise join the
    // escape.
    const char face[] =
        "\x82l\x82r \x83S\x83V\x83"
        "b\x83N";  // "ＭＳ ゴシック"
    std::memcpy(&bytes_[36], face, sizeof face);
    const uint8_t font[] = {1, 0, 2, 0, 0, 1, 255};  // bytes 68-74
    std::memcpy(&bytes_[68], font, sizeof font);
    SetWord(76, 0x00FD95A4);
    const uint8_t sound[] = {1, 1, 1, 1, 1};  // bytes 81-85
    std::memcpy(&bytes_[81], sound, sizeof sound);
    SetWord(88, 256);
    SetWord(92, 150);
    SetWord(96, 160);
    SetWord(100, 170);
    SetWord(104, 256);
    bytes_[113] = 65;
    const uint8_t keys[] = {0x2C, 0x2D, 0x1E, 0x41, 0x42, 0x43, 0x44, 0x39,
                            0x32, 0x2E, 0xD2, 0x1F, 0x0E, 0x14, 0xC9, 0xD1};
    std::memcpy(&bytes_[kKeyboardKeys], keys, sizeof keys);
    bytes_[130] = 1;
    bytes_[149] = 1;
    bytes_[153] = 1;
    bytes_[159] = 1;
    bytes_[165] = 1;
    bytes_[166] = 1;
    SetWord(168, 256);
    bytes_[172] = 1;
    bytes_[173] = 1;
    bytes_[190] = 1;
    bytes_[191] = 1;
}

bool AppConfigBlock::Load(const uint8_t* data, size_t size) {
    if (!data || size < 4 + kSize) return false;
    const uint32_t length = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                            static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    if (length != kSize) return false;
    std::memcpy(bytes_.data(), data + 4, kSize);
    return true;
}

std::vector<uint8_t> AppConfigBlock::File() const {
    std::vector<uint8_t> out(4 + kSize, 0);
    // 192 fits in one byte, so the other three length bytes keep the 0 they were built with.
    out[0] = static_cast<uint8_t>(kSize);
    std::memcpy(out.data() + 4, bytes_.data(), kSize);
    return out;
}

int32_t AppConfigBlock::Word(size_t offset) const {
    // 188 is the last offset with four bytes left; 189 reads as 0.
    if (offset + 4 > kSize) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(bytes_[offset]) | static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
                                static_cast<uint32_t>(bytes_[offset + 2]) << 16 |
                                static_cast<uint32_t>(bytes_[offset + 3]) << 24);
}

void AppConfigBlock::SetWord(size_t offset, int32_t v) {
    if (offset + 4 > kSize) return;
    // Low byte first: 750 (0x2EE) is stored as EE 02 00 00.
    for (int i = 0; i < 4; ++i)
        bytes_[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

}  // namespace pmk

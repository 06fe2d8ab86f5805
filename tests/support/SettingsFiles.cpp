/*
 * Builds settings files as byte vectors in memory, little-endian throughout, and splits a block
 * file back into its parts. Most writers put a record together and then set its length in front,
 * either the real one or one the caller chooses. The default blocks start as zeros or a literal
 * list, so a field's place is its byte offset and a shifted value changes the meaning of those
 * after it.
 */
#include "tests/support/SettingsFiles.h"

namespace pmk::testsupport {
namespace {

// Keeps the low 16 bits, low byte first: 640 (0x0280) becomes 80 02.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The length word does not count itself. It holds 16 bits, so a block must stay below 65536 bytes
// for its length to be true.
void PutBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& block) {
    Put16(out, static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
}

}  // namespace

std::vector<uint8_t> WindowSettingsFile(const WindowSettingsFields& f, int lengthOverride) {
    std::vector<uint8_t> rec;
    Put16(rec, f.width);
    Put16(rec, f.height);
    Put32(rec, f.style);
    Put32(rec, f.exStyle);
    Put16(rec, f.iconId);
    Put16(rec, f.menuId);
    Put16(rec, f.acceleratorId);
    for (uint8_t b : {f.singleInstance, f.screenModes, f.allowCd, f.saveFolderKind, f.menuKind}) rec.push_back(b);
    // Cuts the record or pads it with 0xCC before PutBlock measures it, so the length word still
    // agrees with the bytes that follow. An override of 0 leaves just the two zero bytes of the
    // length.
    if (lengthOverride >= 0) rec.resize(static_cast<size_t>(lengthOverride), 0xCC);
    std::vector<uint8_t> out;
    PutBlock(out, rec);
    return out;
}

std::vector<uint8_t> AppInfoFile(uint8_t major, uint8_t minor, uint8_t revision,
                                 const std::vector<std::string>& texts) {
    std::vector<uint8_t> out{major, minor, revision};
    // Five strings are written however many are given; absent ones count as empty and extra ones
    // are ignored.
    for (size_t i = 0; i < 5; ++i) {
        std::string t = i < texts.size() ? texts[i] : "";
        // Only the last string has this short form, a lone 0. An empty string in the first four
        // places is written as 1 and then its NUL.
        if (i == 4 && t.empty()) {
            out.push_back(0);
            continue;
        }
        // The length counts the NUL, so "AB" is stored as 3, 'A', 'B', 0. One byte holds it, which
        // limits a text to 254 bytes.
        out.push_back(static_cast<uint8_t>(t.size() + 1));
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> UserConfigFile(const std::vector<uint8_t>& engineLead, uint8_t screenMode) {
    std::vector<uint8_t> engine(72, 0);
    // Lead bytes past the 72nd are dropped, so the block keeps its size.
    for (size_t i = 0; i < engineLead.size() && i < engine.size(); ++i) engine[i] = engineLead[i];
    std::vector<uint8_t> screen{screenMode, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    std::vector<uint8_t> out;
    PutBlock(out, engine);
    PutBlock(out, screen);
    PutBlock(out, std::vector<uint8_t>(17, 0));
    // A zero length with no bytes behind it is the fourth block.
    Put16(out, 0);
    return out;
}

std::vector<uint8_t> UserConfigFileOf(const std::vector<uint8_t>& engine, const std::vector<uint8_t>& screen,
                                      const std::vector<uint8_t>& game) {
    std::vector<uint8_t> out;
    PutBlock(out, engine);
    PutBlock(out, screen);
    PutBlock(out, game);
    Put16(out, 0);
    return out;
}

std::vector<uint8_t> DefaultScreenStateBlock() {
    // Byte 10 moves the cursor to the default button; the menu delay word at 11 and byte 13 are 0.
    return {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
}

std::vector<uint8_t> DefaultGameUserBlock() {
    // Bytes not set below stay 0. The limit at 11 and 12 is one word, low byte first: 0x02 * 256 +
    // 0x00 = 512.
    std::vector<uint8_t> game(17, 0);
    game[7] = 1;  // movie plug-ins at start-up
    game[9] = 1;
    game[11] = 0x00;  // glyph-cache limit 512
    game[12] = 0x02;
    game[14] = 1;
    return game;
}

std::vector<uint8_t> AppConfigFile(const std::vector<uint8_t>& block) { return AppConfigFileWithLength(block); }

std::vector<uint8_t> UserConfigBlocks(const std::vector<std::vector<uint8_t>>& blocks,
                                      const std::vector<int>& lengths) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // A given length replaces only the length word; the block's bytes are written unchanged. A
        // 5-byte block with length 9 thus claims four bytes more than it has. A negative or absent
        // entry means the real size.
        const int length = i < lengths.size() && lengths[i] >= 0 ? lengths[i] : static_cast<int>(blocks[i].size());
        Put16(out, static_cast<uint16_t>(length));
        out.insert(out.end(), blocks[i].begin(), blocks[i].end());
    }
    return out;
}

std::vector<uint8_t> AppConfigFileWithLength(const std::vector<uint8_t>& block, int64_t length) {
    // A negative length means the block's own size; another value is stored as given, whether or
    // not it matches the bytes behind it.
    const auto n = static_cast<uint32_t>(length < 0 ? static_cast<int64_t>(block.size()) : length);
    std::vector<uint8_t> out = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 24)};
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<uint8_t> DefaultAppConfigBlock() {
    std::vector<uint8_t> b(192, 0);
    // Writes consecutive bytes from an offset without a bounds check, so a run must end within the
    // 192 bytes.
    auto bytes = [&](size_t at, std::initializer_list<uint8_t> values) {
        for (uint8_t v : values) b[at++] = v;
    };
    // Low byte first: 750 (0x02EE) at 20 gives EE 02 00 00.
    auto word = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes(3, {0, 1, 1, 0, 1, 1, 1});
    bytes(10, {0, 1, 0, 1, 0, 1});
    bytes(16, {1});
    word(20, 750);
    bytes(24, {0, 30, 1, 30, 0, 100, 1});
    word(32, 1000);
    const char face[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";
    // Stops before the literal's NUL; the zero fill already ends the text.
    for (size_t i = 0; i + 1 < sizeof face; ++i) b[36 + i] = static_cast<uint8_t>(face[i]);
    bytes(68, {1, 0, 2, 0, 0, 1, 255});
    word(76, 0x00FD95A4);
    bytes(80, {0, 1, 1, 1, 1, 1, 0});
    word(88, 256);
    word(92, 150);
    word(96, 160);
    word(100, 170);
    word(104, 256);
    bytes(113, {65});
    bytes(114, {0x2C, 0x2D, 0x1E, 0x41, 0x42, 0x43, 0x44, 0x39, 0x32, 0x2E, 0xD2, 0x1F, 0x0E, 0x14, 0xC9, 0xD1});
    bytes(130, {1, 0});
    bytes(149, {1, 0, 0, 0, 1});
    bytes(158, {0, 1});
    bytes(165, {1, 1});
    word(168, 256);
    bytes(172, {1, 1});
    bytes(178, {5});  // nextAutoSlotKind11: quick saves go round slots 5 to 9
    // These five values fill 187 to 191, the last bytes of the block.
    bytes(187, {0, 0, 0, 1, 1});
    return b;
}

std::vector<std::vector<uint8_t>> SplitUserConfigBlocks(const std::vector<uint8_t>& file) {
    std::vector<std::vector<uint8_t>> blocks;
    size_t at = 0;
    while (at + 2 <= file.size()) {
        const size_t n = file[at] | (size_t{file[at + 1]} << 8);
        at += 2;
        // Compared with what is left after the length word, which cannot underflow since at never
        // passes the end. One overlong block discards those already read. The bytes 02 00 AA BB 00
        // 00 give one block of two bytes and one empty block, while a single byte left at the end
        // is ignored.
        if (n > file.size() - at) return {};
        blocks.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                            file.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return blocks;
}

std::vector<uint8_t> InstallRecordFile(const std::string& magic, const std::string& key, uint8_t perUser, int keyLength,
                                       int cutAt) {
    std::vector<uint8_t> out(magic.begin(), magic.end());
    // A negative keyLength stores the real length including the NUL, 3 for "AB"; another value
    // changes this byte alone, not the key written after it.
    out.push_back(static_cast<uint8_t>(keyLength < 0 ? static_cast<int>(key.size()) + 1 : keyLength));
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(0);
    out.push_back(perUser);
    // Cuts the finished record short; a cutAt at or past its end leaves it whole.
    if (cutAt >= 0 && static_cast<size_t>(cutAt) < out.size()) out.resize(static_cast<size_t>(cutAt));
    return out;
}

}  // namespace pmk::testsupport

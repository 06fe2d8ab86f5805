/*
 * Holds a settings block whose fields are reached by a (group, index) key: a table built once
 * gives each key an offset and width, and keyed reads and writes go through it. A second part
 * reads and writes the user configuration, three length-prefixed records and then the custom save
 * folder, in an order that reader and writer share. The reader checks the block lengths before it
 * touches a record, so a file with a length that overruns changes nothing.
 */
#include "adv/app/AppConfig.h"

#include <cstring>

namespace pmk {

namespace {

constexpr uint8_t kByte = 1, kWord = 4, kText = 32;
// (0, 7) is a key without a field: width 0.
constexpr uint8_t kNoField = 0;
constexpr size_t kFaceLimit = 31;

std::vector<AppConfigKey> BuildKeys() {
    std::vector<AppConfigKey> keys;
    auto add = [&keys](uint8_t group, uint8_t index, uint16_t offset, uint8_t width) {
        keys.push_back({group, index, offset, width});
    };
    for (uint8_t i = 0; i <= 6; ++i) add(0, i, static_cast<uint16_t>(3 + i), kByte);
    add(0, 7, 0, kNoField);
    // Key 7 has no byte of its own, so offsets from here on run one lower: key 6 is at 9 and key 8
    // at 10.
    for (uint8_t i = 8; i <= 14; ++i) add(0, i, static_cast<uint16_t>(2 + i), kByte);
    add(0, 15, 20, kWord);
    for (uint8_t i = 0; i <= 6; ++i) add(1, i, static_cast<uint16_t>(24 + i), kByte);
    add(1, 7, 32, kWord);
    add(2, 0, 36, kText);
    for (uint8_t i = 1; i <= 7; ++i) add(2, i, static_cast<uint16_t>(67 + i), kByte);
    add(2, 8, 76, kWord);
    // Group 3 does not follow the byte order, so its offsets are listed by index: 16 is the byte
    // at 81, 17 the word at 88.
    const uint16_t group3[18][2] = {{80, kByte},  {82, kByte},  {83, kByte},  {84, kByte},  {85, kByte},  {92, kWord},
                                    {96, kWord},  {100, kWord}, {104, kWord}, {108, kByte}, {109, kByte}, {110, kByte},
                                    {111, kByte}, {112, kByte}, {113, kByte}, {86, kByte},  {81, kByte},  {88, kWord}};
    for (uint8_t i = 0; i < 18; ++i) add(3, i, group3[i][0], static_cast<uint8_t>(group3[i][1]));
    add(4, 0, 130, kByte);
    add(4, 1, 131, kByte);
    for (uint8_t i = 2; i <= 17; ++i) add(4, i, static_cast<uint16_t>(112 + i), kByte);
    const uint16_t group5[6] = {132, 149, 150, 151, 152, 153};
    for (uint8_t i = 0; i < 6; ++i) add(5, i, group5[i], kByte);
    for (uint8_t i = 6; i <= 21; ++i) add(5, i, static_cast<uint16_t>(127 + i), kByte);
    const uint16_t group6[7][2] = {{172, kByte}, {173, kByte}, {158, kByte}, {159, kByte},
                                   {165, kByte}, {168, kWord}, {166, kByte}};
    for (uint8_t i = 0; i < 7; ++i) add(6, i, group6[i][0], static_cast<uint8_t>(group6[i][1]));
    add(7, 0, 186, kByte);
    for (uint8_t i = 0; i <= 4; ++i) add(8, i, static_cast<uint16_t>(187 + i), kByte);
    return keys;
}

uint32_t LittleU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

const std::vector<AppConfigKey>& AppConfig::Keys() {
    // Built on the first call and not changed afterwards, so the pointers FindKey returns stay
    // valid.
    static const std::vector<AppConfigKey> keys = BuildKeys();
    return keys;
}

const AppConfigKey* AppConfig::FindKey(int32_t group, int32_t index) {
    for (const AppConfigKey& k : Keys()) {
        if (k.group == group && k.index == index) return k.width == kNoField ? nullptr : &k;
    }
    return nullptr;
}

void AppConfig::SetDefaults() {
    bytes_.fill(0);
    const uint8_t head[] = {1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1};  // bytes 0-16
    std::memcpy(&bytes_[0], head, sizeof head);
    SetWord(20, 750);
    const uint8_t text[] = {0, 30, 1, 30, 0, 100, 1};  // bytes 24-30
    std::memcpy(&bytes_[24], text, sizeof text);
    SetWord(32, 1000);
    const char face[] =
        "\x82l\x82r \x83S\x83V\x83"
        "b\x83N";  // "ＭＳ ゴシック"
    std::memcpy(&bytes_[kFontFace], face, sizeof face);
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
    bytes_[155] = 1;
    bytes_[159] = 1;
    const uint8_t display[] = {1, 1, 1, 1, 1};  // bytes 162-166
    std::memcpy(&bytes_[162], display, sizeof display);
    SetWord(168, 256);
    const uint8_t tail[] = {1, 1, 2, 0, 0, 0, 5, 1, 0, 1, 1, 1};  // bytes 172-183
    std::memcpy(&bytes_[172], tail, sizeof tail);
    bytes_[190] = 1;
    bytes_[191] = 1;
}

bool AppConfig::Load(const uint8_t* data, size_t size) {
    if (!data || size < 4) return false;
    const size_t stored = LittleU32(data);
    // The smallest of the stored length, the bytes present and kSize is copied. A length word of
    // 192 with 100 bytes behind it fills bytes 0-99 and leaves the rest as they were.
    size_t length = stored < size - 4 ? stored : size - 4;
    if (length > kSize) length = kSize;
    std::memcpy(bytes_.data(), data + 4, length);
    return true;
}

std::vector<uint8_t> AppConfig::File() const {
    std::vector<uint8_t> out(4 + kSize, 0);
    out[0] = static_cast<uint8_t>(kSize);
    std::memcpy(out.data() + 4, bytes_.data(), kSize);
    return out;
}

intptr_t AppConfig::ReadKey(int32_t group, int32_t index) const {
    const AppConfigKey* k = FindKey(group, index);
    if (!k) return 0;
    // A text key returns the address of the bytes inside this object, so it is good only while the
    // object lives, and it shows later writes.
    if (k->width == kText) return reinterpret_cast<intptr_t>(&bytes_[k->offset]);
    return k->width == kWord ? Word(k->offset) : Byte(k->offset);
}

int32_t AppConfig::WriteKey(int32_t group, int32_t index, intptr_t value) {
    // Tested before the lookup, because FindKey answers null for this key too and the write would
    // then report -1 like an unknown one.
    if (group == 0 && index == 7) return 1;
    const AppConfigKey* k = FindKey(group, index);
    if (!k) return -1;
    if (k->width == kText) {
        const char* text = reinterpret_cast<const char*>(value);
        char* face = reinterpret_cast<char*>(&bytes_[k->offset]);
        size_t n = 0;
        while (text && n < kFaceLimit && text[n]) ++n;
        // memmove, because the value may be the pointer ReadKey gave out for this very field. Null
        // text leaves n at 0 and stores an empty string.
        if (n) std::memmove(face, text, n);
        face[n] = 0;
    } else if (k->width == kWord) {
        SetWord(k->offset, static_cast<int32_t>(value));
    } else {
        SetByte(k->offset, static_cast<uint8_t>(value));
    }
    return 0;
}

GameUserOptions::GameUserOptions() {
    const uint8_t defaults[kSize] = {0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 2, 1, 1, 0, 1};  // 512 at 11
    std::memcpy(bytes_.data(), defaults, kSize);
}

namespace {

// One block: a u16 length, then the bytes; returns where the next block starts.
template <size_t N>
size_t ReadBlock(PackedRecord<N>* record, const uint8_t* data, size_t size, size_t at) {
    // Data that ends before this block leaves its record as it was, and passing size on does the
    // same for the blocks after it.
    if (at >= size) return size;
    return at + record->Load(data + at, size - at);
}

template <size_t N>
void AppendBlock(std::vector<uint8_t>* out, const PackedRecord<N>& record) {
    out->push_back(static_cast<uint8_t>(N));
    out->push_back(static_cast<uint8_t>(N >> 8));
    out->insert(out->end(), record.Bytes().begin(), record.Bytes().end());
}

// Every block that starts fits: random bytes would otherwise fill the records
// with values no settings sheet offers (an unknown input kind, for one).
bool BlocksFit(const uint8_t* data, size_t size) {
    size_t at = 0;
    // Ending exactly on a block boundary is accepted, so fewer than four blocks, or none, still
    // pass; a lone byte in place of a length does not.
    for (int block = 0; block < 4 && at < size; ++block) {
        if (size - at < 2) return false;
        const size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8);
        // At least two bytes remain here, so the subtraction cannot wrap. With 10 bytes left, a
        // length of 8 fits and 9 fails.
        if (length > size - at - 2) return false;
        at += 2 + length;
    }
    return true;
}

}  // namespace

bool ReadUserConfig(const uint8_t* data, size_t size, const UserConfigRecords& records) {
    if (!data) return true;
    if (!BlocksFit(data, size)) return false;
    size_t at = ReadBlock(records.framework, data, size, 0);
    at = ReadBlock(records.placement, data, size, at);
    at = ReadBlock(records.game, data, size, at);
    if (at + 2 > size) return true;
    const size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8);
    at += 2;
    // A length of 0 keeps the folder the caller already has; it does not clear it.
    if (length == 0) return true;
    const char* text = reinterpret_cast<const char*>(data + at);
    // The stored length counts the terminator, so "abc" arrives as 4 and strnlen cuts it to 3.
    // Text without a terminator is taken whole.
    records.customSaveFolder->assign(text, strnlen(text, length));
    return true;
}

std::vector<uint8_t> UserConfigFile(const UserConfigRecords& records) {
    std::vector<uint8_t> out;
    AppendBlock(&out, *records.framework);
    AppendBlock(&out, *records.placement);
    AppendBlock(&out, *records.game);
    const std::string& folder = *records.customSaveFolder;
    // An empty folder is written as a bare length of 0; otherwise the terminator is counted, and
    // the total has to fit the 16-bit length.
    const size_t n = folder.empty() ? 0 : folder.size() + 1;
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.insert(out.end(), folder.begin(), folder.end());
    if (n) out.push_back(0);
    return out;
}

int32_t ImageCacheBudget(uint8_t stored) {
    // 0 is kept apart as -1; other values count from 1 in steps of 4, so 1 gives 0, 5 gives 16 and
    // 255 gives 1016.
    if (stored == 0) return -1;
    return (static_cast<int32_t>(stored) - 1) * 4;
}

}  // namespace pmk

/*
 * Builds save files byte by byte, reads them back and breaks them in chosen ways. Writer, reader
 * and damage all use the same offsets: a fixed header with thumbnail, texts, sizes and checksum,
 * then the stored state. WriteSaveFileBytes can put false sizes in the header, and DamageSaveFile
 * changes a finished file. ReadSaveFileBytes only splits the file into fields; it neither unpacks
 * the state nor compares the checksum.
 */
#include "tests/support/SaveFileFixtures.h"

#include <cstring>

#include "tests/support/LzssPacker.h"

namespace pmk::testsupport {

namespace {

// Each offset builds on the one before, so changing one field's size moves all that follow. The
// thumbnail takes 16170 bytes, which puts the title at 16178, the excerpt at 16222, the sizes at
// 16367 and the state at 16376.
constexpr size_t kThumb = 98 * 55 * 3;
constexpr size_t kTitle = 8 + kThumb;
constexpr size_t kExcerpt = kTitle + 44;
constexpr size_t kReserved = kExcerpt + 144;
constexpr size_t kSizes = kReserved + 1;
constexpr size_t kState = kSizes + 9;

// Lowest byte first: 0x01020304 is written as 04 03 02 01.
void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Does no bounds check; the four bytes from at must exist.
uint32_t GetU32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
           static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}
// Shorter text is filled up with zeros; longer text is cut at size and then has no closing zero.
void Field(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    std::vector<uint8_t> field(size, 0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), size));
    out.insert(out.end(), field.begin(), field.end());
}
// Stops at the first zero or at the field's end, so a completely filled field reads back whole.
std::string Text(const std::vector<uint8_t>& in, size_t at, size_t size) {
    size_t n = 0;
    while (n < size && in[at + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(in.data() + at), n);
}

}  // namespace

std::vector<uint8_t> WriteSaveFileBytes(const SaveFileFields& f) {
    std::vector<uint8_t> out;
    U32(out, f.magic);
    U32(out, f.format);
    std::vector<uint8_t> thumb = f.thumbnail;
    // Pads or cuts the picture to its fixed size, so the later offsets hold for whatever was
    // given.
    thumb.resize(kThumb, 0);
    out.insert(out.end(), thumb.begin(), thumb.end());
    Field(out, f.title, 44);
    Field(out, f.excerpt, 144);
    out.push_back(f.reserved);
    const std::vector<uint8_t> stored = f.pack ? PackLzss(f.state) : f.state;
    // A given storedSize replaces only the number in the header; the bytes and the checksum stay
    // those of the real state.
    U32(out, f.storedSize.value_or(static_cast<uint32_t>(stored.size())));
    // An unpacked size of 0 goes with a state stored without packing.
    U32(out, f.unpackedSize.value_or(f.pack ? static_cast<uint32_t>(f.state.size()) : 0));
    uint32_t sum = 0;
    for (uint8_t b : stored) sum += b;
    // Keeps the sum's low byte: stored bytes 200 and 100 add up to 300 and give 44.
    out.push_back(static_cast<uint8_t>(sum));
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

SaveFileRead ReadSaveFileBytes(const std::vector<uint8_t>& file) {
    SaveFileRead r;
    // Too short for the header: the result keeps its defaults.
    if (file.size() < kState) return r;
    r.magic = GetU32(file, 0);
    r.format = GetU32(file, 4);
    r.thumbnail.assign(file.begin() + 8, file.begin() + static_cast<std::ptrdiff_t>(kTitle));
    r.title = Text(file, kTitle, 44);
    r.excerpt = Text(file, kExcerpt, 144);
    r.reserved = file[kReserved];
    r.storedSize = GetU32(file, kSizes);
    r.unpackedSize = GetU32(file, kSizes + 4);
    r.checksum = file[kSizes + 8];
    // Subtracting cannot wrap after the length test above. The header fields are already filled
    // here, but complete is not set; bytes beyond the stored size are ignored.
    if (file.size() - kState < r.storedSize) return r;
    r.stored.assign(file.begin() + static_cast<std::ptrdiff_t>(kState),
                    file.begin() + static_cast<std::ptrdiff_t>(kState + r.storedSize));
    r.complete = true;
    return r;
}

std::vector<uint8_t> DamageSaveFile(std::vector<uint8_t> file, SaveFileDamage damage) {
    switch (damage) {
    case SaveFileDamage::Cut: file.resize(file.size() - 1); break;
    // Hits the middle of the stored bytes, the sixth of ten. One changed bit moves the sum by 16,
    // so the checksum no longer matches. At least one stored byte is needed.
    case SaveFileDamage::FlipStoredByte: file[kState + (file.size() - kState) / 2] ^= 0x10; break;
    case SaveFileDamage::WrongMagic: file[3] ^= 0x01; break;
    case SaveFileDamage::WrongFormat: file[4] = 1; break;
    case SaveFileDamage::StoredPastEnd: {
        // One more than the header's size, so a correct file now claims a byte it does not have.
        const uint32_t s = GetU32(file, kSizes) + 1;
        for (int i = 0; i < 4; ++i) file[kSizes + static_cast<size_t>(i)] = static_cast<uint8_t>(s >> (8 * i));
        break;
    }
    case SaveFileDamage::UnpackedTooLarge:
        // Sets the size to 0xFFFFFFFF; the checksum covers only the stored bytes and still
        // matches.
        for (int i = 0; i < 4; ++i) file[kSizes + 4 + static_cast<size_t>(i)] = 0xFF;
        break;
    }
    return file;
}

const char* DamageName(SaveFileDamage damage) {
    switch (damage) {
    case SaveFileDamage::Cut: return "cut";
    case SaveFileDamage::FlipStoredByte: return "flipped";
    case SaveFileDamage::WrongMagic: return "magic";
    case SaveFileDamage::WrongFormat: return "format";
    case SaveFileDamage::StoredPastEnd: return "stored size";
    case SaveFileDamage::UnpackedTooLarge: return "unpacked size";
    }
    return "?";
}

}  // namespace pmk::testsupport

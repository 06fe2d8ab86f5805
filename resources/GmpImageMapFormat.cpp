/*
 * Walks the map from front to back. The reader's position is the only record of what comes next,
 * so the calls must run Open, ReadBasePicture, ReadCount, then ReadEntry once per entry. Need
 * follows a group of reads and throws -1 if one of them failed.
 */
#include "resources/GmpImageMapFormat.h"

#include <cstring>

namespace pmk {

namespace {

// The file starts with the bytes 51 47 4D 00, read little-endian as 0x004D4751.
constexpr uint32_t kSignature = 'Q' | 'G' << 8 | 'M' << 16;

}  // namespace

void GmpImageMapFormat::Need() const {
    if (!reader_.Ok()) throw -1;
}

void GmpImageMapFormat::Open(const char* name) {
    if (file_.OpenRead(name) != 0) throw 2;
    reader_ = ByteReader(file_.GetData(), file_.GetSize());
    std::strcpy(folder_, file_.GetPath());
    SplitOffFileName(folder_, nullptr, 0);
    const uint32_t signature = reader_.U32();
    Need();
    if (signature != kSignature) throw 3;
}

void GmpImageMapFormat::ReadPath(char* path) {
    const uint8_t length = reader_.U8();
    const uint8_t* bytes = reader_.Span(length);
    Need();
    // A length byte reaches 255 at most, which leaves room for the NUL.
    char name[256];
    if (length) std::memcpy(name, bytes, length);
    name[length] = '\0';
    if (JoinPath(path, kMaxPath, name, folder_) == 0) throw -1;
}

bool GmpImageMapFormat::ReadBasePicture(char* path) {
    const size_t lengthAt = reader_.Position();
    if (reader_.U8() == 0) {
        Need();
        return false;
    }
    // ReadPath expects to read the length byte itself, so the peek is undone.
    reader_.Seek(lengthAt);
    ReadPath(path);
    return true;
}

uint16_t GmpImageMapFormat::ReadCount(size_t entryBytes) {
    const uint16_t count = reader_.U16();
    Need();
    // With 80 bytes left and 7 per plain entry, 80 / 8 allows 10; a count of 11 throws before a
    // loader sizes its tables by it.
    if (count > reader_.Remaining() / (1 + entryBytes)) throw -1;
    return count;
}

void GmpImageMapFormat::ReadEntry(GmpEntry& entry, bool allSized) {
    ReadPath(entry.path);
    entry.kind = reader_.U8();
    entry.x = reader_.I16();
    entry.y = reader_.I16();
    entry.attribute = reader_.U8();
    entry.visible = reader_.U8();
    if (allSized || entry.kind != 0) {
        entry.width = reader_.I16();
        entry.height = reader_.I16();
        entry.selector = reader_.U8();
    } else {
        entry.width = entry.height = 0;
        entry.selector = 0;
    }
    Need();
}

}  // namespace pmk

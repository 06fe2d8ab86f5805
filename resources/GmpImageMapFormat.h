#pragma once
// The QGM image-map file both map loaders read: the signature, the base
// picture's name, the entry count and the entries, little-endian, every name
// relative to the map's own folder. Every read is checked against what the
// file still holds; failures are thrown as the loaders' codes.
#include <cstdint>

#include "framework/core/ByteReader.h"
#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"

namespace pmk {

struct GmpEntry {
    char path[kMaxPath] = "";  // the picture's name joined to the map's folder
    uint8_t kind = 0;          // 0 plain picture, 1..9 part kinds
    int16_t x = 0;
    int16_t y = 0;
    uint8_t attribute = 0;
    uint8_t visible = 0;
    int16_t width = 0;  // width, height and selector only with a sized entry
    int16_t height = 0;
    uint8_t selector = 0;
};

class GmpImageMapFormat {
public:
    // An entry's bytes after its name: plain (kind 0) and sized.
    static constexpr size_t kPlainEntryBytes = 7;
    static constexpr size_t kSizedEntryBytes = 12;

    // Reads the whole map. Throws 2 when it cannot be read, 3 for a wrong
    // signature, -1 when it ends inside the signature.
    void Open(const char* name);
    // The base picture's path into path; false when the map names none.
    bool ReadBasePicture(char* path);
    // Throws -1 when the count is more entries than the rest of the file can
    // hold at entryBytes after each name (and the name's length byte).
    uint16_t ReadCount(size_t entryBytes);
    // allSized: every entry carries width, height and selector, whatever its kind.
    void ReadEntry(GmpEntry& entry, bool allSized);

private:
    void Need() const;
    // A length byte and that many name bytes, joined to the folder.
    void ReadPath(char* path);

    File file_;
    ByteReader reader_;
    char folder_[kMaxPath] = "";
};

}  // namespace pmk

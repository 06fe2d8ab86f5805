// A Susie plug-in stand-in: image ("00IN") or archive ("00AM") by the
// compile definitions, with canned answers. Variants give a wrong API text,
// leave out an export or hand back a pixel block too small for its header.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/files/GlobalMemory.h"
#include "resources/PluginModuleApi.h"
#include "resources/SusiePluginApi.h"

#if defined(JPEG_FILTER)
// Answers the Susie calls from fixed data, so a host can be tested without real files. In image
// builds IsSupported records what it was shown and GetPicture builds a tiny bitmap. In archive
// builds GetArchiveInfo picks a listing by file name, and GetFile derives an entry's content from
// the position in that listing. Results go out in blocks from GlobalAlloc that pass to the caller,
// while the PmkSpi hooks expose what the module recorded.
#define FILTER "*.jpg;*.jpeg"
#elif defined(ARCHIVE_MODULE)
#define FILTER "*.arc"
#else
#define FILTER "*.spx"
#endif

namespace {

uint8_t gProbe[2048];
int gProbeCalls = 0;
std::string gLastFolder;

// GPTR zero-fills the block, so null bytes give a block of zeros.
[[maybe_unused]] void* Block(const void* bytes, size_t size) {
    void* b = platform::GlobalAlloc(platform::GPTR, size);
    if (b && bytes) std::memcpy(b, bytes, size);
    return b;
}

}  // namespace

#ifndef OMIT_INFO
// An unknown number gives 0 and leaves the buffer untouched. Otherwise the result is the length of
// the copied text, such as 10 for "Test files".
PMK_PLUGIN_EXPORT int GetPluginInfo(int number, char* buffer, int length) {
    const char* text = "";
    switch (number) {
    case 0: text = API_TEXT; break;
    case 1: text = "Pellmark test plug-in"; break;
    case 2: text = FILTER; break;
    case 3: text = "Test files"; break;
    default: return 0;
    }
    std::strncpy(buffer, text, static_cast<size_t>(length));
    return static_cast<int>(std::strlen(buffer));
}
#endif

// Test hooks.
PMK_PLUGIN_EXPORT const uint8_t* PmkSpiProbe(int* calls) {
    *calls = gProbeCalls;
    // Points at the live buffer, which the next IsSupported call overwrites.
    return gProbe;
}
PMK_PLUGIN_EXPORT const char* PmkSpiLastFolder() { return gLastFolder.c_str(); }

#ifdef IMAGE_MODULE
PMK_PLUGIN_EXPORT int IsSupported(const char*, const void* data) {
    ++gProbeCalls;
    // Copies the full 2048 bytes whatever the data holds, so the caller must supply at least that
    // many. The call is counted and recorded before the check, so refused data shows up too.
    std::memcpy(gProbe, data, sizeof gProbe);
    return std::memcmp(data, "SP", 2) == 0;
}

#ifndef OMIT_GETPICTURE
// "SP" data decodes to a 3 x 2 picture of 24 bits (pitch 12).
PMK_PLUGIN_EXPORT int GetPicture(const char* data, intptr_t length, uint32_t flag, void** info, void** pixels,
                                 pmk::SpiProgressCallback progress, intptr_t callbackData) {
    // The length test comes before memcmp so that two bytes are there to compare.
    if (flag != pmk::kSpiFromMemory || length < 2 || std::memcmp(data, "SP", 2) != 0) return 2;
    // A non-zero answer cancels with 1 before anything is allocated, so there is nothing to
    // release.
    if (progress && progress(0, 2, callbackData)) return 1;
    uint8_t header[40] = {};
    // A BITMAPINFOHEADER written byte by byte: size 40, width 3, height 2, one plane, 24 bits. A
    // row takes 3 * 3 = 9 bytes, padded to 12, so two rows need 24; the short variant provides 20.
    header[0] = 40;
    header[4] = 3;
    header[8] = 2;
    header[12] = 1;
    header[14] = 24;
    *info = Block(header, sizeof header);
#ifdef SHORT_PIXELS
    *pixels = Block(nullptr, 20);
#else
    *pixels = Block(nullptr, 24);
#endif
    // Marks the first pixel byte; the others stay zero.
    static_cast<uint8_t*>(*pixels)[0] = 0x5A;
    if (progress) progress(2, 2, callbackData);
    return 0;
}
#endif
#endif

#ifdef ARCHIVE_MODULE
namespace {

struct Entry {
    const char* folder;
    const char* name;
    uint32_t position;
    uint32_t stored;
    uint32_t full;
};

// Fills one record in place. The name field runs from 224 to 424, where the sum begins; the sum is
// three times the position, so position 200 gives 600.
void Put(uint8_t* r, const Entry& e) {
    std::memcpy(r, "LZ", 2);
    std::memcpy(r + 8, &e.position, 4);
    std::memcpy(r + 12, &e.stored, 4);
    std::memcpy(r + 16, &e.full, 4);
    const uint32_t time = 1700000000, sum = e.position * 3;
    std::memcpy(r + 20, &time, 4);
    std::memcpy(r + 424, &sum, 4);
    std::strncpy(reinterpret_cast<char*>(r + 24), e.folder, 200);
    std::strncpy(reinterpret_cast<char*>(r + 224), e.name, 200);
}

// count records and, with end, the ending one.
void* Records(const Entry* entries, size_t count, bool end) {
    // The ending record is never written: it is the zeroed space after the last entry. With count
    // 0 and end set, the block is that one record.
    const size_t size = (count + (end ? 1 : 0)) * pmk::kSpiRecordSize;
    auto* block = static_cast<uint8_t*>(platform::GlobalAlloc(platform::GPTR, size));
    for (size_t i = 0; i < count; ++i) Put(block + i * pmk::kSpiRecordSize, entries[i]);
    return block;
}

bool EndsWith(const char* s, const char* tail) {
    const size_t n = std::strlen(s), t = std::strlen(tail);
    // The length test keeps s + n - t from pointing before the start of s.
    return n >= t && std::strcmp(s + n - t, tail) == 0;
}

}  // namespace

// The archive's name picks what it lists.
PMK_PLUGIN_EXPORT int GetArchiveInfo(const char* fileName, intptr_t, uint32_t flag, void** info) {
    if (flag != 0) return 2;
    // The position of broken.bin is the one GetFile refuses, so it is listed normally but fails on
    // extraction.
    static const Entry good[] = {{"", "readme.txt", 100, 5, 5},
                                 {"img/", "A.bmp", 200, 3, 6},
                                 {"\x83\x5C/", "empty.txt", 300, 0, 0},
                                 {"", "broken.bin", 0xDEAD, 4, 4}};
    static const Entry dupCase[] = {{"", "Readme.TXT", 1, 1, 1}, {"", "readme.txt", 2, 1, 1}};
    static const Entry dupSlash[] = {{"img/", "a.bmp", 1, 1, 1}, {"img\\", "a.bmp", 2, 1, 1}};
    static const Entry dupWide[] = {{"", "\x82\x60.txt", 1, 1, 1}, {"", "\x82\x81.txt", 2, 1, 1}};
    static const Entry dupNumeral[] = {{"", "\x87\x54", 1, 1, 1}, {"", "\xFA\x40", 2, 1, 1}};
    if (EndsWith(fileName, "good.arc"))
        *info = Records(good, 4, true);
    else if (EndsWith(fileName, "dupcase.arc"))
        *info = Records(dupCase, 2, true);
    else if (EndsWith(fileName, "dupslash.arc"))
        *info = Records(dupSlash, 2, true);
    else if (EndsWith(fileName, "dupwide.arc"))
        *info = Records(dupWide, 2, true);
    else if (EndsWith(fileName, "dupnumeral.arc"))
        *info = Records(dupNumeral, 2, true);
    else if (EndsWith(fileName, "noend.arc"))
        *info = Records(good, 2, false);
    else if (EndsWith(fileName, "empty.arc"))
        *info = Records(good, 0, true);
    else if (EndsWith(fileName, "long.arc")) {
        // Both 200-byte fields full, without a NUL.
        auto* r = static_cast<uint8_t*>(Records(good, 1, true));
        // Covers 24 up to 424, both text fields in one go, and stops short of the sum.
        std::memset(r + 24, 'f', 400);
        *info = r;
    } else if (EndsWith(fileName, "fits.arc")) {
        // 200 + 59 bytes: the longest name that fits.
        auto* r = static_cast<uint8_t*>(Records(good, 1, true));
        std::memset(r + 24, 'f', 200);
        std::memset(r + 224, 'n', 59);
        r[224 + 59] = 0;
        *info = r;
    } else {
        return 2;
    }
    return 0;
}

#ifndef OMIT_GETFILE
PMK_PLUGIN_EXPORT int GetFile(const char*, intptr_t position, char* destination, uint32_t flag,
                              pmk::SpiProgressCallback progress, intptr_t callbackData) {
    if (position == 0xDEAD) return 1;
    if (progress && progress(1, 1, callbackData)) return 1;
    if (flag & pmk::kSpiToMemory) {
        // Position 100 gives "entry@100", a block of 9 bytes without a NUL. The sizes in the
        // listing play no part.
        const std::string text = "entry@" + std::to_string(position);
        *reinterpret_cast<void**>(destination) = Block(text.data(), text.size());
        return 0;
    }
    // Without the memory flag the destination is a folder path; it is only remembered, and no file
    // is written.
    gLastFolder = destination;
    return 0;
}
#endif
#endif

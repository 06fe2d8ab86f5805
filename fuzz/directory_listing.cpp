// A folder tree a game folder might hold, listed as the scripts list it. The
// input builds the tree (names of any bytes, nested folders, links back up
// and across) and gives the pattern and the mode: each entry is something
// made, names stay within a path's length, and folders end in a backslash.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/ShiftJis.h"
#include "resources/DirectoryListing.h"
#include "tests/support/TempFolder.h"

namespace {

// The next name from the input: up to 40 bytes, never a slash or NUL, never "." or "..".
std::string NextName(const uint8_t*& p, const uint8_t* end) {
    if (p == end) return "x";
    size_t n = *p++ % 41;
    std::string name;
    while (n-- && p != end) {
        const char c = static_cast<char>(*p++);
        name += (c == '/' || c == 0) ? '_' : c;
    }
    if (name.empty() || name == "." || name == "..") name += "n";
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::testsupport::TempFolder* folder = new pmk::testsupport::TempFolder;
    if (size < 3) return 0;
    const std::string top = folder->Host() + "/L";
    std::error_code ec;
    std::filesystem::remove_all(top, ec);
    ::mkdir(top.c_str(), 0755);
    const uint8_t mode = data[0] % 3, recurse = data[1] & 1;
    const size_t patternLength = data[2] % 8;
    const uint8_t* p = data + 3;
    const uint8_t* end = data + size;
    std::string pattern;
    while (pattern.size() < patternLength && p != end) pattern += static_cast<char>(*p++ | 0x20);
    std::string here = top;
    size_t made = 0;
    while (p != end && made < 64) {
        const uint8_t kind = *p++ % 5;
        const std::string path = here + "/" + NextName(p, end);
        if (kind == 0) {
            made += ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644)) == 0;
        } else if (kind == 1) {
            if (::mkdir(path.c_str(), 0755) == 0) {
                ++made;
                here = path;
            }
        } else if (kind == 2) {
            if (here != top) here = here.substr(0, here.rfind('/'));
        } else {
            // A link back up to the top, or across to the folder the input stands in.
            made += ::symlink(kind == 3 ? top.c_str() : here.c_str(), path.c_str()) == 0;
        }
    }
    pmk::DirectoryListing listing;
    const std::string engine = folder->EnginePath("L");
    const int count = listing.List(engine.c_str(), pattern.empty() ? nullptr : pattern.c_str(), mode, recurse);
    if (count < 0 || static_cast<size_t>(count) > made || count != listing.GetCount()) __builtin_trap();
    for (int i = 0; i < count; ++i) {
        const pmk::DirectoryEntry* e = listing.GetEntry(i);
        if (!e || !e->name) __builtin_trap();
        const size_t length = std::strlen(e->name.get());
        if (length == 0 || length >= 260) __builtin_trap();
        // Shift-JIS: a trail byte 0x5C is no backslash.
        bool folderName = false;
        for (size_t k = 0; k < length; k += platform::IsDBCSLeadByte(e->name[k]) && k + 1 < length ? 2 : 1)
            folderName = e->name[k] == '\\';
        if (folderName != ((e->attributes & pmk::kEntryFolder) != 0)) __builtin_trap();
    }
    if (listing.GetEntry(count) || listing.GetEntryName(count)) __builtin_trap();
    return 0;
}

/*
 * Joins, cuts and splits paths while stepping over two-byte characters whole. The splitting
 * helpers take their offsets from ScanSeparators or LastDot and write through CopyText, which
 * leaves an empty string when the text does not fit. JoinPath falls back on gBaseDirectory, so
 * InitModuleDirectory or SetBaseDirectory must have succeeded before a relative name resolves
 * without an explicit base.
 */
#include "framework/core/PathHelpers.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Drives.h"
#include "platform/files/FindFile.h"
#include "platform/files/PathModel.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

char gBaseDirectory[kMaxPath] = "";

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }
// The s[1] test keeps a lone lead byte at the end of a string from carrying a scan past the
// terminator.
size_t CharLen(const char* s) { return (platform::IsDBCSLeadByte(s[0]) && s[1]) ? 2 : 1; }
bool IsUnc(const char* p) { return p[0] == '\\' && p[1] == '\\'; }

// Byte offsets of the separators in p, skipping trail bytes and a UNC prefix.
struct Seps {
    size_t last = SIZE_MAX;      // last separator
    size_t previous = SIZE_MAX;  // the one before it
    size_t length = 0;
};
// "D:\dir\sub\" gives previous 6, last 10 and length 11; last + 1 == length is how callers
// recognise a path that ends in a separator.
Seps ScanSeparators(const char* p) {
    Seps s;
    size_t i = IsUnc(p) ? 2 : 0;
    while (p[i]) {
        if (IsSep(p[i])) {
            s.previous = s.last;
            s.last = i;
        }
        i += CharLen(p + i);
    }
    s.length = i;
    return s;
}

bool CopyText(char* out, size_t outSize, const char* text, size_t n) {
    if (!out || outSize == 0) return false;
    if (n + 1 > outSize) {
        out[0] = '\0';
        return false;
    }
    // memmove, because text may overlap out, as when JoinPath is given the same buffer for both.
    std::memmove(out, text, n);
    out[n] = '\0';
    return true;
}

// Forward slashes to backslashes from byte 'from' on, leaving trail bytes alone.
void Backslashes(char* p, size_t from) {
    // The walk starts at 0 even when from is larger, since starting mid-string could mistake a
    // trail byte for a whole character.
    for (size_t i = 0; p[i];) {
        if (i >= from && p[i] == '/') p[i] = '\\';
        i += CharLen(p + i);
    }
}

size_t LastDot(const char* p) {
    size_t dot = SIZE_MAX;
    for (size_t i = 0; p[i]; i += CharLen(p + i))
        if (p[i] == '.') dot = i;
    return dot;
}

}  // namespace

// No separator is inserted between base and path, so a base passed in must already end in one.
int JoinPath(char* out, size_t outSize, const char* path, const char* base) {
    if (!out || !path) return 0;
    size_t len = std::strlen(path);
    bool absolute = IsUnc(path);
    for (size_t i = 0; path[i] && !absolute; i += CharLen(path + i)) absolute = path[i] == ':';
    if (absolute) {
        if (!CopyText(out, outSize, path, len)) return 0;
        Backslashes(out, IsUnc(path) ? 2 : 0);
        return 1;
    }
    // The ".." cuts work on this copy, so the base itself stays unchanged and out may even be the
    // base buffer.
    char joined[kMaxPath];
    const char* from = base ? base : gBaseDirectory;
    if (std::strlen(from) + 1 > sizeof joined) return 0;
    std::strcpy(joined, from);
    const char* rest = path;
    // With base "D:\game\data\", the path "..\.\pic\a.png" cuts the base to "D:\game\", skips ".\"
    // and joins to "D:\game\pic\a.png". At "D:\" a further "..\" changes nothing and still
    // succeeds.
    for (;;) {
        if (rest[0] == '.' && IsSep(rest[1])) {
            rest += 2;
        } else if (rest[0] == '.' && rest[1] == '.' && IsSep(rest[2])) {
            if (RemoveLastPathElement(joined) != 0) return 0;
            rest += 3;
        } else {
            break;
        }
    }
    if (joined[0] == '\0') return 0;
    if (IsSep(rest[0])) ++rest;
    size_t head = std::strlen(joined), tail = std::strlen(rest);
    if (head + tail + 1 > outSize) {
        if (outSize) out[0] = '\0';
        return 0;
    }
    // The tail has to move before the head is written, or the head could overwrite it.
    std::memmove(out + head, rest, tail + 1);  // rest may lie inside out
    std::memcpy(out, joined, head);
    Backslashes(out, head);
    return 2;
}

int RemoveLastPathElement(char* path) {
    if (!path) return 1;
    Seps s = ScanSeparators(path);
    if (s.length <= 2 || s.last == SIZE_MAX) return 1;
    if (s.last + 1 < s.length) {
        path[s.last + 1] = '\0';
        return 0;
    }
    // The path ends in a separator, so the cut goes behind the one before it; "D:\" has none and
    // stays whole.
    if (s.previous != SIZE_MAX) path[s.previous + 1] = '\0';
    return 0;
}

bool GetLastPathElement(const char* path, char* out, size_t outSize, bool keepDirectory) {
    if (!path) return CopyText(out, outSize, "", 0);
    Seps s = ScanSeparators(path);
    if (s.last == SIZE_MAX) {
        // A bare UNC name counts as a folder; anything else without a separator is a name.
        if (IsUnc(path) && !keepDirectory) return CopyText(out, outSize, "", 0);
        return CopyText(out, outSize, path, s.length);
    }
    if (s.last + 1 < s.length) return CopyText(out, outSize, path + s.last + 1, s.length - s.last - 1);
    if (!keepDirectory) return CopyText(out, outSize, "", 0);
    // A root such as "D:\" has no folder name to isolate and is returned whole.
    if (s.previous == SIZE_MAX) return CopyText(out, outSize, path, s.length);
    return CopyText(out, outSize, path + s.previous + 1, s.last - s.previous - 1);
}

bool SplitOffFileName(char* path, char* name, size_t nameSize) {
    if (!path) return name ? CopyText(name, nameSize, "", 0) : true;
    Seps s = ScanSeparators(path);
    if (s.last == SIZE_MAX || s.last + 1 >= s.length) return name ? CopyText(name, nameSize, "", 0) : true;
    // Copy before cutting: the terminator below overwrites the name's first byte, and a failed
    // copy must leave path as it was.
    if (name && !CopyText(name, nameSize, path + s.last + 1, s.length - s.last - 1)) return false;
    path[s.last + 1] = '\0';
    return true;
}

bool GetExtensionPart(const char* path, char* out, size_t outSize) {
    size_t dot = path ? LastDot(path) : SIZE_MAX;
    if (dot == SIZE_MAX) return CopyText(out, outSize, "", 0);
    return CopyText(out, outSize, path + dot + 1, std::strlen(path + dot + 1));
}

bool RemoveExtension(char* path, char* extension, size_t extensionSize) {
    size_t dot = path ? LastDot(path) : SIZE_MAX;
    if (dot == SIZE_MAX) return extension ? CopyText(extension, extensionSize, "", 0) : true;
    // The copy comes first so that an extension that does not fit leaves the path uncut.
    if (extension && !CopyText(extension, extensionSize, path + dot + 1, std::strlen(path + dot + 1))) return false;
    path[dot] = '\0';
    return true;
}

bool InitModuleDirectory(void* module) {
    char path[kMaxPath];
    if (platform::GetModuleFileNameA(module, path, sizeof path) == 0) return false;
    RemoveLastPathElement(path);
    std::strcpy(gBaseDirectory, path);
    return true;
}

int SetBaseDirectory(const char* path) {
    char joined[kMaxPath];
    // One byte is held back for the final backslash: at most 258 characters come out, and with the
    // backslash and NUL they fill all 260. Working in joined leaves the current base intact on
    // failure.
    if (JoinPath(joined, sizeof joined - 1, path, nullptr) == 0) return 1;
    size_t n = std::strlen(joined);
    Seps s = ScanSeparators(joined);
    // The scan is used instead of testing the last byte, which may be a trail byte equal to a
    // backslash. Without any separator, last + 1 wraps to 0 and the backslash is added.
    if (n == 0 || s.last + 1 != n) {
        joined[n++] = '\\';
        joined[n] = '\0';
    }
    std::strcpy(gBaseDirectory, joined);
    return 0;
}

int FindCdRomDrive(const char* fileName, char* root, size_t rootSize) {
    if (root && rootSize) root[0] = '\0';
    const std::vector<std::string> roots = platform::GetCdRomRoots();
    if (roots.empty()) return 1;
    for (const auto& r : roots) {
        // Without a file name the first root is taken unprobed.
        if (fileName) {
            std::string probe = r + fileName;
            platform::WIN32_FIND_DATAA data;
            platform::HFIND find = platform::FindFirstFileA(probe.c_str(), &data);
            if (!find) continue;
            platform::FindClose(find);
        }
        if (root) CopyText(root, rootSize, r.c_str(), r.size());
        return 0;
    }
    return 2;
}

}  // namespace pmk

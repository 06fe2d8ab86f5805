/*
 * Serves folder searches from a snapshot: FindFirstFileA resolves the folder, gathers the matching
 * entries into a heap-allocated FindState, sorts them and hands out the first. FindNextFileA then
 * only steps an index through that list, so changes on disk after the first call are not seen, and
 * FindClose frees it. Names are matched and returned as CP932 while the host calls use the host's
 * own spelling. The remaining functions convert between Unix times and FILETIME ticks, and read or
 * set a file's write time through ResolveHostPath.
 */
#include "platform/files/FindFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files/FileApi.h"
#include "platform/files/PathModel.h"
#include "platform/text/CodePage.h"
#include "platform/text/ShiftJis.h"

namespace platform {

// One search's results. next is the index of the entry FindNextFileA hands out; it is 1 once
// FindFirstFileA returns, because entry 0 went out with that call.
struct FindState {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

namespace {

// 369 years with 89 leap days are 134774 days, times 86400 seconds.
constexpr int64_t kEpochDiff = 11644473600;  // seconds from 1601 to 1970

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Length in bytes of the character at s (a lead byte before the NUL counts alone).
size_t CharLen(const char* s) { return (IsDBCSLeadByte(s[0]) && s[1]) ? 2 : 1; }

// Two-byte characters must match exactly: a trail byte can fall in the ASCII letter range, so
// folding it would make 0x83 0x41 equal 0x83 0x61, which are different characters.
bool CharEquals(const char* a, const char* b, size_t len) {
    if (len == 2) return a[0] == b[0] && a[1] == b[1];
    return Fold(a[0]) == Fold(b[0]);
}

// On a mismatch the last '*' swallows one more character and matching resumes after it. "*ab" on
// "aab" first pairs 'a' with 'a', fails on 'b' against 'a', moves starN on by one and then matches
// "ab". Earlier stars need no retry, since the last one can absorb whatever they would have.
bool Match(const char* p, const char* n) {
    // Iterative glob with one backtrack point for the last '*'.
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*n) {
        if (*p == '*') {
            starP = ++p;
            starN = n;
            continue;
        }
        size_t ln = CharLen(n);
        // '?' is one pattern byte but takes a whole name character, so n may advance by two while
        // p advances by one.
        if (*p == '?' || (*p && CharLen(p) == ln && CharEquals(p, n, ln))) {
            p += (*p == '?') ? 1 : ln;
            n += ln;
            continue;
        }
        if (!starP) return false;
        p = starP;
        // Stepping by whole characters keeps a retry from starting on a trail byte.
        starN += CharLen(starN);
        n = starN;
    }
    while (*p == '*') ++p;
    // The name is used up, so whatever pattern is left must have been stars: "a*" matches "a",
    // "a?" does not.
    return *p == '\0';
}

// The creation slot gets st_ctim, the inode's last status change, which a chmod also moves.
void FillTimes(const struct stat& st, WIN32_FIND_DATAA* d) {
    d->ftCreationTime = UnixTimeToFileTime(st.st_ctim.tv_sec, static_cast<uint32_t>(st.st_ctim.tv_nsec));
    d->ftLastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, static_cast<uint32_t>(st.st_atim.tv_nsec));
    d->ftLastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
}

// False means the entry cannot be listed. The folder listing then skips it, while the single-name
// lookup goes on to the full listing.
bool MakeEntry(const std::string& dir, const char* hostName, const std::string& name, WIN32_FIND_DATAA* d) {
    // cFileName holds 260 bytes with the NUL, so 259 is the longest name; the copy at the end
    // relies on this check.
    if (name.size() >= sizeof d->cFileName) return false;
    std::string full = dir == "/" ? "/" + std::string(hostName) : dir + "/" + hostName;
    struct stat st;
    // lstat comes first because only it sees the link itself; for a link, stat then overwrites st
    // so that attributes, size and times are the target's.
    if (::lstat(full.c_str(), &st) != 0) return false;
    bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(full.c_str(), &st) != 0) return false;  // a dangling link
    // Clears the reserved fields, the alternate name and the bytes behind the name, as callers
    // copy the record whole. A folder's size also stays 0 from here.
    std::memset(d, 0, sizeof *d);
    d->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (link) d->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!(st.st_mode & S_IWUSR)) d->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    if (hostName[0] == '.' && std::strcmp(hostName, ".") && std::strcmp(hostName, ".."))
        d->dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
    if (!S_ISDIR(st.st_mode)) {
        auto size = static_cast<uint64_t>(st.st_size);
        // A 5 GiB file, 5368709120 bytes, gives high 1 and low 1073741824.
        d->nFileSizeHigh = static_cast<uint32_t>(size >> 32);
        d->nFileSizeLow = static_cast<uint32_t>(size);
    }
    FillTimes(st, d);
    std::memcpy(d->cFileName, name.c_str(), name.size() + 1);
    return true;
}

}  // namespace

bool MatchWildcard(const char* pattern, const char* name) {
    if (!pattern || !name) return false;
    // Match alone would demand a dot and so miss "README". Only the exact pattern "*.*" is
    // special; "a*.*" still needs the dot.
    if (std::strcmp(pattern, "*.*") == 0) return true;
    return Match(pattern, name);
}

HFIND FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) {
        SetFileError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The last separator not inside a two-byte character splits folder and pattern.
    size_t split = std::string::npos;
    for (size_t i = 0; pattern[i]; i += CharLen(pattern + i))
        if (pattern[i] == '\\' || pattern[i] == '/') split = i;
    // The folder keeps its separator, so a pattern directly under the root still names the root:
    // "save\*.dat" splits into "save\" and "*.dat".
    std::string folder = split == std::string::npos ? "." : std::string(pattern, split + 1);
    const char* mask = split == std::string::npos ? pattern : pattern + split + 1;
    if (!*mask) {
        SetFileError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::string dir;
    uint32_t e = ResolveHostPath(folder, PathLookup::Existing, &dir);
    if (e != ERROR_SUCCESS) {
        // A missing folder is told apart from a folder without matches, which reports
        // ERROR_FILE_NOT_FOUND.
        SetFileError(e == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : e);
        return nullptr;
    }
    // A name without wildcards that is on disk as written is the entry opening it would reach: one
    // stat, where listing the folder costs a read of every entry, and games keep thousands in one.
    if (!std::strpbrk(mask, "*?") && std::strcmp(mask, ".") != 0 && std::strcmp(mask, "..") != 0) {
        std::string hostName, name;
        WIN32_FIND_DATAA entry;
        // Failure here is not final: a name in different letter case misses the direct lookup but
        // can still match in the listing below.
        if (Cp932ToUtf8(mask, &hostName) && Utf8ToCp932(hostName, &name) &&
            MakeEntry(dir, hostName.c_str(), name, &entry)) {
            *data = entry;
            // With next already at 1, the following FindNextFileA reports ERROR_NO_MORE_FILES.
            return new FindState{{entry}, 1};
        }
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        SetFileError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto* state = new FindState;
    while (dirent* ent = ::readdir(d)) {
        bool dots = !std::strcmp(ent->d_name, ".") || !std::strcmp(ent->d_name, "..");
        if (dots && dir == "/") continue;
        std::string name;
        // A backslash in a host name would read as a separator in an engine path, so such a name
        // is left out.
        if (std::strchr(ent->d_name, '\\') || !Utf8ToCp932(ent->d_name, &name)) continue;
        if (!MatchWildcard(mask, name.c_str())) continue;
        WIN32_FIND_DATAA entry;
        if (MakeEntry(dir, ent->d_name, name, &entry)) state->entries.push_back(entry);
    }
    ::closedir(d);
    // readdir returns names in no set order. The second comparison fixes the order of names that
    // lstrcmpiA finds equal, such as two differing only in case.
    std::sort(state->entries.begin(), state->entries.end(), [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
        int c = lstrcmpiA(a.cFileName, b.cFileName);
        return c != 0 ? c < 0 : lstrcmpA(a.cFileName, b.cFileName) < 0;
    });
    if (state->entries.empty()) {
        delete state;
        SetFileError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    *data = state->entries[0];
    state->next = 1;
    return state;
}

bool FindNextFileA(HFIND find, WIN32_FIND_DATAA* data) {
    if (!find || !data) {
        SetFileError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Reaching the end leaves *data untouched and the state alive; FindClose is still needed.
    if (find->next >= find->entries.size()) {
        SetFileError(ERROR_NO_MORE_FILES);
        return false;
    }
    *data = find->entries[find->next++];
    return true;
}

bool FindClose(HFIND find) {
    if (!find) {
        SetFileError(ERROR_INVALID_HANDLE);
        return false;
    }
    delete find;
    return true;
}

// Times before 1601 clamp to 0. Unix second 0 gives 116444736000000000 ticks, stored as high
// 0x019DB1DE and low 0xD53E8000.
FILETIME UnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds) {
    int64_t t = (seconds + kEpochDiff) * 10000000 + nanoseconds / 100;
    if (t < 0) t = 0;
    return FILETIME{static_cast<uint32_t>(t), static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32)};
}

namespace {
int64_t Ticks(const FILETIME* t) {
    return static_cast<int64_t>(static_cast<uint64_t>(t->dwHighDateTime) << 32 | t->dwLowDateTime);
}
FILETIME FromTicks(int64_t t) {
    return FILETIME{static_cast<uint32_t>(t), static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32)};
}
}  // namespace

bool FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    if (!utc || !local) return false;
    int64_t ticks = Ticks(utc);
    // Whole seconds are enough to look up the zone offset; the fraction survives because the
    // offset is added to the full tick count. At UTC+9 that adds 32400 * 10000000.
    time_t secs = static_cast<time_t>(ticks / 10000000 - kEpochDiff);
    tm parts;
    if (!localtime_r(&secs, &parts)) return false;
    *local = FromTicks(ticks + static_cast<int64_t>(parts.tm_gmtoff) * 10000000);
    return true;
}

bool FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* out) {
    if (!time || !out) return false;
    int64_t ticks = Ticks(time);
    // Ticks yields a negative number when the top bit of the high word is set.
    if (ticks < 0) return false;
    time_t secs = static_cast<time_t>(ticks / 10000000 - kEpochDiff);
    tm parts;
    if (!gmtime_r(&secs, &parts)) return false;
    out->wYear = static_cast<uint16_t>(parts.tm_year + 1900);
    out->wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    out->wDay = static_cast<uint16_t>(parts.tm_mday);
    out->wHour = static_cast<uint16_t>(parts.tm_hour);
    out->wMinute = static_cast<uint16_t>(parts.tm_min);
    out->wSecond = static_cast<uint16_t>(parts.tm_sec);
    // The remainder is in 100 ns units: 1234567 becomes 123 ms.
    out->wMilliseconds = static_cast<uint16_t>(ticks % 10000000 / 10000);
    return true;
}

bool GetFileWriteTime(const char* path, FILETIME* out) {
    std::string host;
    uint32_t e = path ? ResolveHostPath(path, PathLookup::Existing, &host) : ERROR_INVALID_PARAMETER;
    struct stat st;
    if (e == ERROR_SUCCESS && ::stat(host.c_str(), &st) != 0) e = ERROR_FILE_NOT_FOUND;
    if (e != ERROR_SUCCESS || !out) {
        // A path error takes precedence; e is 0 here only when out is null.
        SetFileError(e ? e : ERROR_INVALID_PARAMETER);
        return false;
    }
    *out = UnixTimeToFileTime(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
    return true;
}

bool SetFileWriteTime(const char* path, const FILETIME* time) {
    std::string host;
    uint32_t e = path && time ? ResolveHostPath(path, PathLookup::Existing, &host) : ERROR_INVALID_PARAMETER;
    if (e != ERROR_SUCCESS) {
        SetFileError(e);
        return false;
    }
    int64_t ticks = Ticks(time);
    timespec times[2];
    // UTIME_OMIT leaves the access time as it is, so only the second slot, the write time,
    // changes.
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    times[1].tv_sec = static_cast<time_t>(ticks / 10000000 - kEpochDiff);
    times[1].tv_nsec = static_cast<long>(ticks % 10000000 * 100);
    if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) {
        SetFileError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

}  // namespace platform

#pragma once
// Folder enumeration with wildcards, and file times.
#include <cstdint>

namespace platform {

// 100-nanosecond units since 1601-01-01 UTC.
struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;  // 0 = Sunday
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// The 320-byte record callers copy whole.
struct WIN32_FIND_DATAA {
    uint32_t dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh;
    uint32_t nFileSizeLow;
    uint32_t dwReserved0;
    uint32_t dwReserved1;
    char cFileName[260];  // Shift-JIS name, without the folder
    char cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAA) == 320);

struct FindState;
using HFIND = FindState*;  // null = failed

// Starts an enumeration of "folder\pattern" ('*' and '?' wildcards, matched
// case-insensitively on ASCII letters, a trail byte never taken for one; "*.*"
// matches every name). Names come sorted; "." and ".." are listed for folders
// other than the root; names without a CP932 form are skipped. A symbolic link
// carries FILE_ATTRIBUTE_REPARSE_POINT beside its target's attributes; a
// dangling one is skipped. Null with
// ERROR_FILE_NOT_FOUND when nothing matches.
HFIND FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// The next match; false with ERROR_NO_MORE_FILES at the end.
bool FindNextFileA(HFIND find, WIN32_FIND_DATAA* data);
bool FindClose(HFIND find);

// Wildcard match of a Shift-JIS name as FindFirstFileA does it.
bool MatchWildcard(const char* pattern, const char* name);

// Seconds since 1970 (UTC) with nanoseconds <-> FILETIME.
FILETIME UnixTimeToFileTime(int64_t seconds, uint32_t nanoseconds);
// UTC -> local time by the host's time zone at that instant.
bool FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
bool FileTimeToSystemTime(const FILETIME* time, SYSTEMTIME* out);
// The file's last-write time (UTC), through the path model.
bool GetFileWriteTime(const char* path, FILETIME* out);
// Sets the last-write time (UTC) of a file.
bool SetFileWriteTime(const char* path, const FILETIME* time);

}  // namespace platform

/*
 * Answers questions about files, copies them and starts processes. Size, time and existence
 * queries ask gFileSource and report failure while it is null, whereas comparing and copying
 * resolve paths with JoinPath and go straight to the disk. CopyFileWithPolicy relies on
 * CompareWriteTimes to decide whether a source is newer, and OpenInExplorer builds a command line
 * for RunProcess, where the approval callback is asked.
 */
#include "framework/core/FileUtilities.h"

#include <cstring>
#include <string>

#include "framework/core/FileSource.h"
#include "framework/core/PathHelpers.h"
#include "platform/files/FileApi.h"
#include "platform/files/Process.h"

namespace pmk {
namespace {

constexpr size_t kMaxCommandLine = 255;

// Last-write time of a path on disk; false when unresolvable or missing.
bool DiskWriteTime(const char* path, platform::FILETIME* out) {
    char full[kMaxPath];
    if (JoinPath(full, sizeof full, path, nullptr) == 0) return false;
    platform::WIN32_FIND_DATAA data;
    platform::HFIND find = platform::FindFirstFileA(full, &data);
    if (!find) return false;
    platform::FindClose(find);
    *out = data.ftLastWriteTime;
    return true;
}

// Joins both halves so that times compare as one number: high 1, low 0 is later than high 0, low
// 0xFFFFFFFF.
uint64_t Ticks(const platform::FILETIME& t) { return uint64_t{t.dwHighDateTime} << 32 | t.dwLowDateTime; }

}  // namespace

uint32_t GetFileSizeByPath(const char* name) {
    if (!gFileSource) return 0xFFFFFFFFu;
    char path[kMaxPath];
    platform::WIN32_FIND_DATAA data;
    if (gFileSource->FindFile(path, name, &data) != 0) return 0xFFFFFFFFu;
    return data.nFileSizeLow;
}

int GetPathWriteTime(const char* name, int* year, int* month, int* day, int* hour, int* minute, int* second,
                     int* weekday) {
    if (!gFileSource) return 3;
    char path[kMaxPath];
    platform::WIN32_FIND_DATAA data;
    int r = gFileSource->FindFile(path, name, &data);
    if (r != 0) return r;
    platform::FILETIME local;
    platform::SYSTEMTIME t{};
    // The conversion applies the current daylight-saving offset, not the one in force on the
    // file's date.
    platform::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    platform::FileTimeToSystemTime(&local, &t);
    if (year) *year = t.wYear;
    if (month) *month = t.wMonth;
    if (day) *day = t.wDay;
    if (hour) *hour = t.wHour;
    if (minute) *minute = t.wMinute;
    if (second) *second = t.wSecond;
    if (weekday) *weekday = t.wDayOfWeek;
    return 0;
}

bool FileExists(const char* name) {
    if (!gFileSource) return false;
    char path[kMaxPath];
    return gFileSource->FindFile(path, name, nullptr) == 0;
}

int CompareWriteTimes(const char* first, const char* second, const platform::FILETIME* firstTime,
                      const platform::FILETIME* secondTime) {
    platform::FILETIME a, b;
    // The first side is settled before the second, so -1 is also the answer when both are missing.
    if (first ? !DiskWriteTime(first, &a) : !firstTime) return -1;
    if (!first) a = *firstTime;
    // A missing second file counts as older, which makes the first one the newer.
    if (second ? !DiskWriteTime(second, &b) : !secondTime) return 1;
    if (!second) b = *secondTime;
    return Ticks(a) > Ticks(b) ? 1 : 0;
}

int CopyFileWithPolicy(const char* destination, const char* source, int policy) {
    char to[kMaxPath], from[kMaxPath];
    if (JoinPath(to, sizeof to, destination, nullptr) == 0 || JoinPath(from, sizeof from, source, nullptr) == 0)
        return 2;
    const bool exists = platform::GetFileAttributesA(to) != platform::INVALID_FILE_ATTRIBUTES;
    if (exists && policy == 2) return 2;
    // Only a result of 1 lets the copy go on: equal times, or a source that is missing (-1), end
    // here with 1.
    if (exists && policy != 1 && CompareWriteTimes(from, to, nullptr, nullptr) != 1) return 1;
    // CopyFileA refuses to overwrite a read-only file, so the attributes are cleared first.
    if (exists) platform::SetFileAttributesA(to, platform::FILE_ATTRIBUTE_NORMAL);
    return platform::CopyFileA(from, to, false) ? 0 : -1;
}

int RunProcess(const char* commandLine, int waitKind, int x, int y, const StartApproval& approve) {
    if (!commandLine || std::strlen(commandLine) > kMaxCommandLine) return 1;
    uint32_t wait = waitKind == 1   ? platform::kWaitForExit
                    : waitKind == 2 ? platform::kWaitForInputIdle
                                    : platform::kWaitNone;
    platform::CommandLine line;
    // The order matters: approve sees the parsed line, and that same object is started. An empty
    // approve would throw here.
    if (!platform::ParseCommandLine(commandLine, &line) || !approve(line)) return 1;
    return platform::StartProcess(line, wait) ? 0 : 1;
}

int OpenInExplorer(const char* path, const StartApproval& approve) {
    char full[kMaxPath];
    if (JoinPath(full, sizeof full, path, nullptr) == 0) return 1;
    // The quotes keep a path with spaces in one argument. They and "explorer " take 11 bytes, so a
    // path over 244 bytes exceeds the limit in RunProcess and gives 2.
    std::string line = std::string("explorer \"") + full + "\"";
    return RunProcess(line.c_str(), 0, 0, 0, approve) == 0 ? 0 : 2;
}

}  // namespace pmk

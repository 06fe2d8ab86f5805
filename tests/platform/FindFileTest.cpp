/*
 * Tests wildcard matching, folder enumeration and file times. Matching is checked first on plain
 * strings, then through FindFirstFileA and FindNextFileA on temporary folders. Names are
 * Shift-JIS, where the second byte of a character can equal a backslash or a letter, so matching
 * must go by characters and not bytes. Results are expected in sorted order, and a search that
 * finds nothing must tell a missing file from a missing folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "tests/support/TempFolder.h"

namespace {

using pmk::testsupport::TempFolder;
using namespace platform;

// Collects names in the order the search gives them. A search without a match returns a null
// handle and gives an empty list.
std::vector<std::string> FindAll(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HFIND find = FindFirstFileA(pattern.c_str(), &data);
    if (!find) return names;
    do names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    // Tells a normal end from a search that broke off. It is read before FindClose so that it
    // still belongs to the last FindNextFileA.
    EXPECT_EQ(GetFileError(), ERROR_NO_MORE_FILES);
    FindClose(find);
    return names;
}

TEST(FindFile, WildcardMatching) {
    // Some literals are split because a hex escape would swallow a following a, b or c as more
    // digits. The pattern *a*b on xxaxxbxb needs backtracking: the first b after the a is not the
    // end of the name, so the second star must stretch on to the last b.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.ADL", "qvk.adl", true},
        {"*.ADL", "qvk.adl.bak", false},
        {"*.*", "noext", true},
        {"*", "", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"?.txt", "\x83\x5C.txt", true},  // '?' takes a whole two-byte character
        {"*\\*", "\x83\x5C", false},      // a trail byte 0x5C is not a backslash
        {"\x83\x5C*",
         "\x83\x5C"
         "abc",
         true},
        {"\x83"
         "a",
         "\x83"
         "A",
         false},  // trail bytes are compared exactly
        {"BGM??.OGG", "bgm01.ogg", true},
        {"*a*b", "xxaxxbxb", true},
        {"*a*b", "xxaxxbxc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(FindFile, EnumeratesSortedMatchesWithDataAndDots) {
    TempFolder dir;
    dir.WriteHostFile("b.ogg", "12345");
    dir.WriteHostFile("A.OGG", "1");
    dir.WriteHostFile("c.txt", "1");
    dir.WriteHostFile("sub/d.ogg", "1");
    // Only the folder itself is searched, so sub/d.ogg stays out, and the dot entries appear only
    // when the pattern matches them.
    EXPECT_EQ(FindAll(dir.EnginePath("*.ogg")), (std::vector<std::string>{"A.OGG", "b.ogg"}));
    EXPECT_EQ(FindAll(dir.EnginePath("*.*")), (std::vector<std::string>{".", "..", "A.OGG", "b.ogg", "c.txt", "sub"}));
    // The folder part is matched without regard to case, and a forward slash works as a separator.
    EXPECT_EQ(FindAll(dir.EnginePath("SUB/*")), (std::vector<std::string>{".", "..", "d.ogg"}));

    WIN32_FIND_DATAA data;
    HFIND find = FindFirstFileA(dir.EnginePath("B.OGG").c_str(), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    FindClose(find);
    find = FindFirstFileA(dir.EnginePath("sub").c_str(), &data);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(find);

    // The folder exists but nothing in it matches, so the error is file not found. In the next
    // search the folder itself is missing, which is path not found.
    EXPECT_EQ(FindFirstFileA(dir.EnginePath("*.wav").c_str(), &data), nullptr);
    EXPECT_EQ(GetFileError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA(dir.EnginePath("none\\*").c_str(), &data), nullptr);
    EXPECT_EQ(GetFileError(), ERROR_PATH_NOT_FOUND);
}

TEST(FindFile, ANameWithoutWildcardsFindsTheEntryOpeningItReaches) {
    TempFolder dir;
    dir.WriteHostFile("a.txt", "1");
    dir.WriteHostFile("A.TXT", "22");
    dir.WriteHostFile("Mixed.Ogg", "333");
    dir.WriteHostFile("sub/x", "1");
    const struct Case {
        const char* name;
        std::vector<std::string> found;
    } cases[] = {
        {"a.txt", {"a.txt"}},             // on disk as written: that one, not its other spellings
        {"A.TXT", {"A.TXT"}},
        {"A.txt", {"A.TXT", "a.txt"}},    // written otherwise: every spelling, sorted
        {"MIXED.OGG", {"Mixed.Ogg"}},
        {"sub", {"sub"}},
        {".", {"."}},
        {"..", {".."}},
        {"gone.txt", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FindAll(dir.EnginePath(c.name)), c.found) << c.name;

    WIN32_FIND_DATAA data;
    HFIND find = FindFirstFileA(dir.EnginePath("a.txt").c_str(), &data);
    ASSERT_NE(find, nullptr);
    // The sizes tell the spellings apart: a.txt has 1 byte and A.TXT has 2. Only the exact one is
    // found, so the next step is already the end.
    EXPECT_EQ(data.nFileSizeLow, 1u);
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetFileError(), ERROR_NO_MORE_FILES);
    FindClose(find);
    EXPECT_EQ(FindFirstFileA(dir.EnginePath("gone.txt").c_str(), &data), nullptr);
    EXPECT_EQ(GetFileError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA(dir.EnginePath("none\\a.txt").c_str(), &data), nullptr);
    EXPECT_EQ(GetFileError(), ERROR_PATH_NOT_FOUND);
}

TEST(FindFile, SymbolicLinksAreMarkedAndDanglingOnesSkipped) {
    TempFolder dir;
    dir.WriteHostFile("real/f.txt", "12345");
    dir.MakeHostLink("to_folder", "real");
    dir.MakeHostLink("to_file", "real/f.txt");
    // Its target does not exist, so there is nothing to take attributes from, and it must not
    // appear in the list.
    dir.MakeHostLink("dangling", "missing");
    std::vector<std::pair<std::string, uint32_t>> found;
    WIN32_FIND_DATAA data;
    HFIND find = FindFirstFileA(dir.EnginePath("*.*").c_str(), &data);
    ASSERT_NE(find, nullptr);
    // Attributes are kept with the names because a link is described by its target, folder or
    // file, plus the reparse bit. Code that walks folders can use the bit to avoid following links
    // in circles.
    do found.emplace_back(data.cFileName, data.dwFileAttributes);
    while (FindNextFileA(find, &data));
    FindClose(find);
    std::vector<std::pair<std::string, uint32_t>> expected{
        {".", FILE_ATTRIBUTE_DIRECTORY},
        {"..", FILE_ATTRIBUTE_DIRECTORY},
        {"real", FILE_ATTRIBUTE_DIRECTORY},
        {"to_file", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
        {"to_folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(FILE_ATTRIBUTE_REPARSE_POINT, 0x400u);
}

TEST(FindFile, TimesConvertToCalendarFields) {
    // 2001-09-09 01:46:40 UTC, a Sunday.
    FILETIME t = UnixTimeToFileTime(1000000000, 500000000);
    SYSTEMTIME s;
    ASSERT_TRUE(FileTimeToSystemTime(&t, &s));
    EXPECT_EQ(s.wYear, 2001);
    EXPECT_EQ(s.wMonth, 9);
    EXPECT_EQ(s.wDay, 9);
    EXPECT_EQ(s.wDayOfWeek, 0);
    EXPECT_EQ(s.wHour, 1);
    EXPECT_EQ(s.wMinute, 46);
    EXPECT_EQ(s.wSecond, 40);
    // The second argument is in nanoseconds: 500000000 is half a second, or 500 milliseconds.
    EXPECT_EQ(s.wMilliseconds, 500);
    // 1970-01-01 in FILETIME units, a published constant.
    FILETIME epoch = UnixTimeToFileTime(0, 0);
    // FILETIME counts 100 ns steps from 1601 in two 32-bit halves, so the high half is widened
    // before the shift to keep its bits.
    EXPECT_EQ((uint64_t{epoch.dwHighDateTime} << 32) | epoch.dwLowDateTime, 116444736000000000ull);

    TempFolder dir;
    dir.WriteHostFile("f", "x");
    // Writing the time and reading it back must keep the half second, which is 5000000 steps in
    // the low half.
    ASSERT_TRUE(SetFileWriteTime(dir.EnginePath("f").c_str(), &t));
    FILETIME back;
    ASSERT_TRUE(GetFileWriteTime(dir.EnginePath("F").c_str(), &back));
    EXPECT_EQ(back.dwLowDateTime, t.dwLowDateTime);
}

}  // namespace

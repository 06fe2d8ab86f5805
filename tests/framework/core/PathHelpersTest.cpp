/*
 * Checks the helpers that join, split and shorten Windows paths, the global base folder, and the
 * search for a mounted CD. Four tests run tables of paths through the helpers and compare both the
 * result code and the text. The two-byte character SO appears throughout because its second byte
 * equals a backslash, so a search for separators byte by byte would cut it in half. The last two
 * tests change global state, the base folder and the mount table, and have to put it back
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/PathHelpers.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/files/Drives.h"
#include "platform/files/FileApi.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace pmk;
using pmk::testsupport::TempFolder;

// "ソ": its trail byte is 0x5C.
#define SO "\x83\x5C"

TEST(PathHelpers, JoinPath) {
    const struct {
        // A single leading slash does not make a path absolute: "/x/y.txt" still goes below the
        // base. A drive or a leading pair of backslashes does, and the base is then ignored.
        const char* path;
        const char* base;
        // 0 means failure, 1 that the path was already absolute and 2 that it was joined to the
        // base.
        int result;
        // Null for the rows that fail, where the buffer's contents are not checked.
        const char* out;
    } cases[] = {
        {"..\\data\\a.bin", "D:\\game\\bin\\", 2, "D:\\game\\data\\a.bin"},
        {"/x/y.txt", "D:\\g\\", 2, "D:\\g\\x\\y.txt"},
        {"E:\\a/b", "D:\\g\\", 1, "E:\\a\\b"},
        {"../x", "D:", 0, nullptr},
        {".\\.\\x", "D:\\g\\", 2, "D:\\g\\x"},
        {"..\\..\\..\\x", "D:\\a\\", 2, "D:\\x"},  // the root stays the root
        {".hidden", "D:\\g\\", 2, "D:\\g\\.hidden"},
        {"\\\\srv/share/f", nullptr, 1, "\\\\srv\\share\\f"},
        {"x", "", 0, nullptr},
        {SO "\\" SO ".txt", "Z:\\" SO "\\", 2, "Z:\\" SO "\\" SO "\\" SO ".txt"},
        {"..\\f", "Z:\\" SO "\\" SO "\\", 2, "Z:\\" SO "\\f"},  // 0x5C trail bytes are no cut points
        {"a/" SO "/b", "Z:\\", 2, "Z:\\a\\" SO "\\b"},
    };
    for (const auto& c : cases) {
        char out[kMaxPath];
        EXPECT_EQ(JoinPath(out, sizeof out, c.path, c.base), c.result) << c.path;
        if (c.out) {
            EXPECT_STREQ(out, c.out) << c.path;
        }
    }
    char out[kMaxPath];
    EXPECT_EQ(JoinPath(nullptr, 10, "x", "D:\\"), 0);
    EXPECT_EQ(JoinPath(out, sizeof out, nullptr, "D:\\"), 0);
}

TEST(PathHelpers, JoinPathFailsWhenResultDoesNotFit) {
    char out[8];
    EXPECT_EQ(JoinPath(out, sizeof out, "ab", "D:\\x\\"), 2);  // 8 bytes with the NUL
    EXPECT_STREQ(out, "D:\\x\\ab");
    // One letter more needs nine bytes. The call fails instead of cutting the name short.
    EXPECT_EQ(JoinPath(out, sizeof out, "abc", "D:\\x\\"), 0);
    EXPECT_EQ(JoinPath(out, sizeof out, "C:\\longer", nullptr), 0);
    // Too long for a path, whether it comes in as the name or as the base.
    const std::string longName(300, 'a');
    char big[kMaxPath];
    EXPECT_EQ(JoinPath(big, sizeof big, longName.c_str(), "D:\\"), 0);
    EXPECT_EQ(JoinPath(big, sizeof big, "x", longName.c_str()), 0);
    // The output may be the input buffer itself.
    char same[kMaxPath] = "sub/file";
    // The base goes in front of the text, so the input must be taken out of the buffer before the
    // result is written over it.
    EXPECT_EQ(JoinPath(same, sizeof same, same, "D:\\g\\"), 2);
    EXPECT_STREQ(same, "D:\\g\\sub\\file");
}

TEST(PathHelpers, RemoveLastPathElement) {
    const struct {
        const char* in;
        int result;
        const char* out;
    } cases[] = {
        {"D:\\dir\\file.txt", 0, "D:\\dir\\"},
        {"D:\\dir\\sub\\", 0, "D:\\dir\\"},
        {"D:\\", 0, "D:\\"},
        {"D:", 1, "D:"},
        {"", 1, ""},
        {"file", 1, "file"},
        {"\\\\server\\", 0, "\\\\server\\"},
        {"\\\\server", 1, "\\\\server"},
        {"\\\\server\\share", 0, "\\\\server\\"},
        {"D:\\" SO, 0, "D:\\"},
        {"D:\\a\\" SO "\\", 0, "D:\\a\\"},
        {"a/b/", 0, "a/"},
    };
    for (const auto& c : cases) {
        char buf[64];
        // The function edits its argument in place, so it needs a copy that can be written to.
        std::strcpy(buf, c.in);
        EXPECT_EQ(RemoveLastPathElement(buf), c.result) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    EXPECT_EQ(RemoveLastPathElement(nullptr), 1);
}

TEST(PathHelpers, GetLastPathElement) {
    const struct {
        const char* in;
        bool keep;
        const char* out;
    } cases[] = {
        {"D:\\dir\\file.txt", false, "file.txt"},
        {"D:\\dir\\file.txt", true, "file.txt"},
        {"D:\\dir\\sub\\", true, "sub"},
        {"D:\\dir\\sub\\", false, ""},
        {"D:\\", true, "D:\\"},
        {"name", false, "name"},
        {"\\\\server", true, "\\\\server"},
        {"\\\\server", false, ""},
        {"D:\\x\\" SO, false, SO},
        {"D:\\x\\" SO "\\", true, SO},
    };
    for (const auto& c : cases) {
        char out[64];
        EXPECT_TRUE(GetLastPathElement(c.in, out, sizeof out, c.keep)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in << " keep " << c.keep;
    }
    char tiny[4];
    // "file.txt" needs nine bytes with its terminator. The failure leaves an empty string, not a
    // shortened name.
    EXPECT_FALSE(GetLastPathElement("D:\\file.txt", tiny, sizeof tiny, false));
    EXPECT_STREQ(tiny, "");
}

TEST(PathHelpers, SplitExtensionAndRemove) {
    const struct {
        const char* in;
        // Without a separator nothing is split off: "plain" stays in the path and the name comes
        // out empty.
        const char* pathAfterSplit;
        const char* name;
        // Taken from after the last dot of the whole text, even across a separator: "a.b\c" gives
        // "b\c" and leaves "a".
        const char* extension;
        const char* pathWithoutExtension;
    } cases[] = {
        {"D:\\dir\\file.txt", "D:\\dir\\", "file.txt", "txt", "D:\\dir\\file"},
        {"D:\\dir\\", "D:\\dir\\", "", "", "D:\\dir\\"},
        {"a.b\\c", "a.b\\", "c", "b\\c", "a"},
        {"plain", "plain", "", "", "plain"},
        {"\\\\server", "\\\\server", "", "", "\\\\server"},
        {"D:\\" SO ".ogg", "D:\\", SO ".ogg", "ogg", "D:\\" SO},
        {"SCRIPT.QVK", "SCRIPT.QVK", "", "QVK", "SCRIPT"},
    };
    for (const auto& c : cases) {
        char path[64], out[64];
        std::strcpy(path, c.in);
        EXPECT_TRUE(SplitOffFileName(path, out, sizeof out)) << c.in;
        EXPECT_STREQ(path, c.pathAfterSplit) << c.in;
        EXPECT_STREQ(out, c.name) << c.in;
        EXPECT_TRUE(GetExtensionPart(c.in, out, sizeof out));
        EXPECT_STREQ(out, c.extension) << c.in;
        // The split has already shortened path, so it is filled again before the next function
        // changes it.
        std::strcpy(path, c.in);
        EXPECT_TRUE(RemoveExtension(path, out, sizeof out));
        EXPECT_STREQ(path, c.pathWithoutExtension) << c.in;
        EXPECT_STREQ(out, c.extension) << c.in;
    }
    char path[32] = "D:\\dir\\longname.txt";
    char small[4];
    EXPECT_FALSE(SplitOffFileName(path, small, sizeof small));
    EXPECT_STREQ(path, "D:\\dir\\longname.txt");  // unchanged when the name does not fit
    // A caller that does not want the removed extension can pass null with size 0.
    EXPECT_TRUE(RemoveExtension(path, nullptr, 0));
    EXPECT_STREQ(path, "D:\\dir\\longname");
}

TEST(PathHelpers, BaseDirectory) {
    char saved[kMaxPath];
    std::strcpy(saved, gBaseDirectory);
    ASSERT_TRUE(InitModuleDirectory(nullptr));
    size_t n = std::strlen(gBaseDirectory);
    ASSERT_GT(n, 3u);
    // The final backslash is part of the base folder's form, since names are put straight after
    // it.
    EXPECT_EQ(gBaseDirectory[n - 1], '\\');
    EXPECT_EQ(std::strncmp(gBaseDirectory, "Z:\\", 3), 0);
    EXPECT_NE(platform::GetFileAttributesA(gBaseDirectory) & platform::FILE_ATTRIBUTE_DIRECTORY, 0u);

    std::strcpy(gBaseDirectory, "Z:\\games\\one\\");
    EXPECT_EQ(SetBaseDirectory("..\\two"), 0);
    EXPECT_STREQ(gBaseDirectory, "Z:\\games\\two\\");
    EXPECT_EQ(SetBaseDirectory("D:/data/"), 0);
    EXPECT_STREQ(gBaseDirectory, "D:\\data\\");
    // The name ends in the byte 0x5C, so looking at the last byte alone would wrongly take the
    // closing backslash as present.
    EXPECT_EQ(SetBaseDirectory("Z:\\" SO), 0);
    EXPECT_STREQ(gBaseDirectory, "Z:\\" SO "\\");
    // A folder that is too long gives 1 and leaves the base as it was.
    EXPECT_EQ(SetBaseDirectory(std::string(300, 'x').c_str()), 1);
    EXPECT_STREQ(gBaseDirectory, "Z:\\" SO "\\");
    std::strcpy(gBaseDirectory, saved);
}

TEST(PathHelpers, FindCdRomDriveWalksMountedDiscs) {
    TempFolder dir;
    dir.WriteHostFile("cd rom/SETUP.DAT", "x");
    // Written in the form of the Linux mount table, where a blank in a folder name appears as the
    // octal escape \040 and has to be decoded. Only the iso9660 line counts as a disc.
    dir.WriteHostFile("mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + dir.Host() + "/cd\\040rom iso9660 ro 0 0\n");
    dir.WriteHostFile("no-discs", "/dev/sda1 / ext4 rw 0 0\n");
    const std::string table = dir.Host() + "/mounts";
    platform::SetMountTableForTesting(table.c_str());
    char root[kMaxPath];
    // A null name accepts a disc without looking for a file. A given name must exist on the disc,
    // in any case of letters; 2 means that there is a disc but not the file, and 1 that there is
    // no disc.
    EXPECT_EQ(FindCdRomDrive(nullptr, root, sizeof root), 0);
    EXPECT_EQ(std::string(root), dir.EnginePath("cd rom\\"));
    EXPECT_EQ(FindCdRomDrive("setup.dat", root, sizeof root), 0);
    EXPECT_EQ(FindCdRomDrive("missing.dat", root, sizeof root), 2);
    EXPECT_STREQ(root, "");
    const std::string none = dir.Host() + "/no-discs";
    platform::SetMountTableForTesting(none.c_str());
    EXPECT_EQ(FindCdRomDrive(nullptr, root, sizeof root), 1);
    // Null ends the override, so later lookups no longer use this test's table.
    platform::SetMountTableForTesting(nullptr);
}

}  // namespace

/*
 * Checks DirectoryListing against real folders created on disk by TempFolder. ListingTree points
 * the global base folder at a small tree, so List can be called with no folder or a relative one,
 * and puts the old base back afterwards. The tests cover which entries List returns and in what
 * order, what an entry records, and how links and overlong paths are handled. A listing object is
 * reused across calls, so a successful List has to replace the earlier entries.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "framework/core/PathHelpers.h"
#include "resources/DirectoryListing.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace pmk;
using pmk::testsupport::TempFolder;

std::vector<std::string> Names(const DirectoryListing& listing) {
    std::vector<std::string> names;
    for (int i = 0; i < listing.GetCount(); ++i) names.emplace_back(listing.GetEntryName(i));
    return names;
}

// A tree as the base folder:
//   a.txt b.dat sub1\c.txt sub1\deep\d.txt sub2\ (empty)
class ListingTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The old base has to be saved before it is changed: TearDown runs even if the next
        // assertion fails, and would otherwise restore uninitialised bytes.
        std::memcpy(savedBase_, gBaseDirectory, sizeof savedBase_);
        ASSERT_EQ(SetBaseDirectory(dir.Engine().c_str()), 0);
        dir.WriteHostFile("a.txt", "abc");
        dir.WriteHostFile("b.dat", "12345");
        dir.WriteHostFile("sub1/c.txt", "c");
        dir.WriteHostFile("sub1/deep/d.txt", "d");
        dir.MakeHostFolder("sub2");
    }
    // The base folder is shared by the whole process, so tests that run later would see a
    // temporary folder without this.
    void TearDown() override { std::memcpy(gBaseDirectory, savedBase_, sizeof savedBase_); }

    TempFolder dir;
    DirectoryListing listing;

private:
    char savedBase_[kMaxPath];
};

// Folder mode 0 lists files, 1 folders and files, 2 folders alone. At each level folders come
// before files, and a folder is followed at once by its own contents. The pattern filters files
// but neither hides folders nor stops recursion, which is why *.txt with mode 2 still returns the
// whole folder tree.
TEST_F(ListingTree, ModesPatternsAndRecursionGiveDepthFirstOrder) {
    struct Case {
        const char* label;
        const char* pattern;
        uint8_t folderMode;
        uint8_t recurse;
        std::vector<std::string> names;
    } cases[] = {
        {"files here", nullptr, 0, 0, {"a.txt", "b.dat"}},
        {"folders and files here", "*.*", 1, 0, {"sub1\\", "sub2\\", "a.txt", "b.dat"}},
        {"files of the tree", "*.txt", 0, 1, {"sub1\\deep\\d.txt", "sub1\\c.txt", "a.txt"}},
        {"folder tree only", "*.txt", 2, 1, {"sub1\\", "sub1\\deep\\", "sub2\\"}},
        {"whole tree",
         nullptr,
         1,
         1,
         {"sub1\\", "sub1\\deep\\", "sub1\\deep\\d.txt", "sub1\\c.txt", "sub2\\", "a.txt", "b.dat"}},
        {"no file matches", "*.zzz", 1, 1, {"sub1\\", "sub1\\deep\\", "sub2\\"}},
        {"folders only, no recursion", nullptr, 2, 0, {"sub1\\", "sub2\\"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listing.List(nullptr, c.pattern, c.folderMode, c.recurse), static_cast<int>(c.names.size()))
            << c.label;
        EXPECT_EQ(Names(listing), c.names) << c.label;
    }
}

TEST_F(ListingTree, FolderArgumentResolvesAgainstBaseAndBadOneKeepsEntries) {
    EXPECT_EQ(listing.List("sub1", nullptr, 1, 0), 2);
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"deep\\", "c.txt"}));
    // The folder name is matched without regard to case and with a forward slash at its end; names
    // in the result are relative to the listed folder.
    EXPECT_EQ(listing.List("SUB1/", nullptr, 0, 1), 2);
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"deep\\d.txt", "c.txt"}));
    EXPECT_EQ(listing.List(dir.EnginePath("sub1\\deep").c_str(), nullptr, 0, 0), 1);

    // Too long to resolve: nothing listed, the previous entries stay.
    EXPECT_EQ(listing.List(std::string(300, 'x').c_str(), nullptr, 1, 1), 0);
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"d.txt"}));
    // A missing folder resolves but lists nothing.
    EXPECT_EQ(listing.List("none", nullptr, 1, 1), 0);
    EXPECT_EQ(listing.GetCount(), 0);
}

TEST_F(ListingTree, EntriesCarrySizeTimeAndAttributes) {
    const int64_t seconds = 1000000000;  // 2001-09-09 01:46:40 UTC
    dir.SetHostTime("b.dat", seconds);
    ASSERT_EQ(listing.List(nullptr, nullptr, 1, 0), 4);
    const DirectoryEntry* folder = listing.GetEntry(0);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->size, 0u);
    EXPECT_EQ(folder->attributes, kEntryFolder);
    // Two folders and a.txt come first, so b.dat is entry 3.
    const DirectoryEntry* file = listing.GetEntry(3);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file->name.get(), "b.dat");
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->attributes, kEntryArchive);
    time_t t = seconds;
    tm local;
    ASSERT_NE(localtime_r(&t, &local), nullptr);
    // tm counts years from 1900 and months from 0, whereas an entry holds the calendar numbers.
    // The expected time is local, so the check holds in any time zone.
    EXPECT_EQ(file->year, local.tm_year + 1900);
    EXPECT_EQ(file->month, local.tm_mon + 1);
    EXPECT_EQ(file->day, local.tm_mday);
    EXPECT_EQ(file->dayOfWeek, local.tm_wday);
    EXPECT_EQ(file->hour, local.tm_hour);
    EXPECT_EQ(file->minute, local.tm_min);
    EXPECT_EQ(file->second, local.tm_sec);

    EXPECT_EQ(listing.GetEntry(4), nullptr);
    EXPECT_EQ(listing.GetEntry(-1), nullptr);
    EXPECT_EQ(listing.GetEntryName(4), nullptr);
    listing.Clear();
    EXPECT_EQ(listing.GetEntry(0), nullptr);
}

TEST_F(ListingTree, ReadOnlyHiddenFileOnDisk) {
    dir.WriteHostFile(".secret", "x");
    // Mode 0444 takes away the write permission, which becomes the read-only bit; the leading dot
    // makes the file hidden.
    ASSERT_EQ(::chmod((dir.Host() + "/.secret").c_str(), 0444), 0);
    ASSERT_EQ(listing.List(nullptr, ".s*", 0, 0), 1);
    EXPECT_EQ(listing.GetEntry(0)->attributes, kEntryArchive | kEntryReadOnly | kEntryHidden);
}

TEST(DirectoryListing, EmptyFolderListsNothing) {
    TempFolder dir;
    DirectoryListing listing;
    EXPECT_EQ(listing.List(dir.Engine().c_str(), nullptr, 1, 1), 0);
    EXPECT_EQ(listing.GetEntry(0), nullptr);
}

TEST(DirectoryListing, FindAttributesMapToEntryBits) {
    struct Case {
        uint32_t find;
        uint8_t entry;
    } cases[] = {
        {0x01, 1},   // read-only
        {0x02, 2},   // hidden
        {0x03, 3},   // read-only hidden file without the archive bit
        {0x04, 4},   // system
        {0x20, 8},   // archive
        {0x10, 16},  // folder
        {0x30, 24},  // folder with the archive bit
        {0x80, 0},   // normal
        {0x400, 0},  // a link's mark is not an entry bit
        {0x437, 31},
    };
    // The low three bits stay where they are, 0x20 becomes 8 and 0x10 becomes 16; other bits are
    // dropped. So 0x437 gives 7 + 8 + 16 = 31.
    for (const auto& c : cases) EXPECT_EQ(EntryAttributes(c.find), c.entry) << std::hex << c.find;
}

TEST(DirectoryListing, LinkedFolderIsListedButNeverEntered) {
    TempFolder dir;
    dir.WriteHostFile("sub/f.txt", "x");
    dir.MakeHostLink("sub/loop", "..");  // leads back to the listed folder
    DirectoryListing listing;
    // Following the link would list sub again below itself, so a count of 3 shows that it was
    // recorded but not entered.
    ASSERT_EQ(listing.List(dir.Engine().c_str(), nullptr, 1, 1), 3);
    EXPECT_EQ(Names(listing), (std::vector<std::string>{"sub\\", "sub\\loop\\", "sub\\f.txt"}));
    EXPECT_EQ(listing.GetEntry(1)->attributes, kEntryFolder);
}

TEST(DirectoryListing, PathsOverTheLimitAreSkippedInADeepTree) {
    TempFolder dir;
    const std::string level(50, 'n');
    std::string host;
    // Each round adds a 50-letter folder and its separator, 51 bytes, and puts one file in it,
    // which makes 12 entries in total.
    for (int i = 0; i < 6; ++i) {
        host += level + "/";
        dir.WriteHostFile(host + "f", "x");
    }
    DirectoryListing listing;
    int count = listing.List(dir.Engine().c_str(), nullptr, 1, 1);
    // Stops the test here if the list is too short, because entries 0 and 1 are read below.
    ASSERT_GT(count, 2);
    const std::string root = dir.Engine();
    // The limit of 259 is for root and name together, leaving room for a terminator in 260 bytes.
    for (const auto& name : Names(listing)) EXPECT_LE(root.size() + name.size(), 259u) << name;
    EXPECT_EQ(Names(listing)[0], level + "\\");
    EXPECT_EQ(Names(listing)[1], level + "\\" + level + "\\");
    // Six levels reach past 300 bytes, so the deepest folders are left out.
    EXPECT_LT(count, 12);
}

}  // namespace

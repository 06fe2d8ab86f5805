/*
 * Tests the Windows-style file calls and the global memory blocks on top of the host system. Each
 * file test makes its own temporary folder, prepares files through the host side, acts through the
 * engine-side path, and checks the result on either side. Many paths differ in case from the name
 * on disk, because lookups must ignore case. Errors are read from GetFileError directly after the
 * failing call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessFiles.h"
#include "platform/files/Drives.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/TempFolder.h"

namespace {

using pmk::testsupport::TempFolder;
using namespace platform;

// Opens with no sharing and normal attributes. Gives HFILE_ERROR on failure; otherwise the caller
// must close the handle.
HFILE Open(const std::string& path, uint32_t access, uint32_t disposition) {
    return CreateFileA(path.c_str(), access, 0, disposition, FILE_ATTRIBUTE_NORMAL);
}

TEST(FileApi, CreateDispositions) {
    TempFolder dir;
    dir.WriteHostFile("old.bin", "12345");
    // The rows run in order on the same old.bin, so those that expect its 5 bytes must come before
    // the one that truncates it. The size is not looked at in rows that fail to open.
    struct Case {
        const char* label;
        const char* name;
        uint32_t disposition;
        bool opens;
        uint32_t sizeAfter;
    } cases[] = {
        {"new over existing", "old.bin", CREATE_NEW, false, 0},
        {"open missing", "none.bin", OPEN_EXISTING, false, 0},
        {"open existing keeps content", "old.bin", OPEN_EXISTING, true, 5},
        {"open always keeps content", "old.bin", OPEN_ALWAYS, true, 5},
        {"always truncates", "old.bin", CREATE_ALWAYS, true, 0},
        {"new creates", "fresh.bin", CREATE_NEW, true, 0},
    };
    for (const auto& c : cases) {
        HFILE f = Open(dir.EnginePath(c.name), GENERIC_READ | GENERIC_WRITE, c.disposition);
        EXPECT_EQ(f != HFILE_ERROR, c.opens) << c.label;
        if (f == HFILE_ERROR) continue;
        EXPECT_EQ(GetFileSize(f, nullptr), c.sizeAfter) << c.label;
        CloseHandle(f);
    }
    EXPECT_EQ(Open(dir.EnginePath("old.bin"), GENERIC_READ, CREATE_NEW), HFILE_ERROR);
    EXPECT_EQ(GetFileError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Open(dir.Engine(), GENERIC_READ, OPEN_EXISTING), HFILE_ERROR);  // a folder
}

TEST(FileApi, PointerMovesAndRefusesNegativePositions) {
    TempFolder dir;
    dir.WriteHostFile("f.bin", "0123456789");
    HFILE f = Open(dir.EnginePath("f.bin"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(SetFilePointer(f, 4, nullptr, FILE_BEGIN), 4u);
    // Two back from the end of ten bytes is 8. Nine back from there would be -1, which is refused.
    EXPECT_EQ(SetFilePointer(f, -2, nullptr, FILE_END), 8u);
    EXPECT_EQ(SetFilePointer(f, -9, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetFileError(), ERROR_NEGATIVE_SEEK);
    char c = 0;
    uint32_t n = 0;
    ASSERT_TRUE(ReadFile(f, &c, 1, &n));
    EXPECT_EQ(c, '8');  // the failed move left the position alone
    int32_t high = 1;   // a 64-bit position: 4 GB + 3 lies past the end but is valid
    // The position is split into halves: the high word goes in through the pointer and comes back
    // through it, while the return value is only the low word.
    EXPECT_EQ(SetFilePointer(f, 3, &high, FILE_BEGIN), 3u);
    EXPECT_EQ(high, 1);
    CloseHandle(f);
}

TEST(FileApi, PositionalReadLeavesPositionAlone) {
    TempFolder dir;
    dir.WriteHostFile("f.bin", "abcdefgh");
    HFILE f = Open(dir.EnginePath("f.bin"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(f, HFILE_ERROR);
    SetFilePointer(f, 1, nullptr, FILE_BEGIN);
    char buf[8] = {};
    uint32_t n = 0;
    // Asks for 8 bytes at offset 5 of an 8-byte file and gets the 3 that exist. A short read at
    // the end counts as success, so callers must check the count.
    ASSERT_TRUE(ReadFileAt(f, 5, buf, 8, &n));
    EXPECT_EQ(std::string(buf, n), "fgh");
    // Reading goes on from offset 1, where the pointer was put before the positional read.
    ASSERT_TRUE(ReadFile(f, buf, 2, &n));
    EXPECT_EQ(std::string(buf, n), "bc");
    CloseHandle(f);
    EXPECT_FALSE(ReadFile(HFILE_ERROR, buf, 1, &n));
    EXPECT_FALSE(CloseHandle(HFILE_ERROR));
}

TEST(FileApi, CopyKeepsContentAndWriteTime) {
    TempFolder dir;
    dir.WriteHostFile("src.dat", "payload");
    // A fixed time in the past, so a copy that merely got the current time would not match.
    dir.SetHostTime("src.dat", 1000000000);
    dir.WriteHostFile("dst.dat", "other");
    // The last argument forbids overwriting. DST.DAT has to be recognised as the existing dst.dat,
    // or a second file would appear beside it.
    EXPECT_FALSE(CopyFileA(dir.EnginePath("src.dat").c_str(), dir.EnginePath("DST.DAT").c_str(), true));
    EXPECT_EQ(dir.ReadHostFile("dst.dat").size(), 5u);
    ASSERT_TRUE(CopyFileA(dir.EnginePath("src.dat").c_str(), dir.EnginePath("DST.DAT").c_str(), false));
    // The overwrite must go into dst.dat under its name on disk, although the call spelled it in
    // capitals.
    EXPECT_EQ(dir.ReadHostFile("dst.dat"), dir.ReadHostFile("src.dat"));
    FILETIME a, b;
    ASSERT_TRUE(GetFileWriteTime(dir.EnginePath("src.dat").c_str(), &a));
    ASSERT_TRUE(GetFileWriteTime(dir.EnginePath("dst.dat").c_str(), &b));
    EXPECT_EQ(a.dwLowDateTime, b.dwLowDateTime);
    EXPECT_EQ(a.dwHighDateTime, b.dwHighDateTime);
    EXPECT_FALSE(CopyFileA(dir.EnginePath("none").c_str(), dir.EnginePath("x").c_str(), false));
}

TEST(FileApi, CopyOntoItselfFailsAndKeepsTheContent) {
    TempFolder dir;
    dir.WriteHostFile("self.dat", "payload");
    // The same file under its own name and under another case of it.
    for (const char* target : {"self.dat", "SELF.DAT"}) {
        // Opening the target for writing first would empty the source as well, so the copy has to
        // notice that both names reach one file.
        EXPECT_FALSE(CopyFileA(dir.EnginePath("self.dat").c_str(), dir.EnginePath(target).c_str(), false)) << target;
        EXPECT_EQ(dir.ReadHostFile("self.dat").size(), 7u) << target;
    }
}

// A copy goes to a temp file beside the target and is renamed over it: one
// that runs out of room leaves the old target and says the disk is full.
TEST(FileApi, CopyOnAFullDiskKeepsTheOldTarget) {
    TempFolder dir;
    const std::string big(200000, 'n');
    dir.WriteHostFile("src.dat", big);
    dir.WriteHostFile("dst.dat", "old content");
    {
        // Room for half of the 200000 bytes, so the copy fails partway and not at the start. The
        // limit ends with the block.
        ScopedDiskSpace space(100000);
        EXPECT_FALSE(CopyFileA(dir.EnginePath("src.dat").c_str(), dir.EnginePath("dst.dat").c_str(), false));
        EXPECT_EQ(GetFileError(), ERROR_DISK_FULL);
    }
    const std::vector<uint8_t> old{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};
    EXPECT_EQ(dir.ReadHostFile("dst.dat"), old);
    {
        ScopedDiskSpace space(0);
        // With no room at all, not even an empty target may remain. A leftover would look like a
        // finished copy.
        EXPECT_FALSE(CopyFileA(dir.EnginePath("src.dat").c_str(), dir.EnginePath("fresh.dat").c_str(), true));
    }
    EXPECT_FALSE(dir.HostExists("fresh.dat"));
    // With space back, the same copy goes through, so the failed attempt left nothing that blocks
    // a new one.
    ASSERT_TRUE(CopyFileA(dir.EnginePath("src.dat").c_str(), dir.EnginePath("dst.dat").c_str(), false));
    EXPECT_EQ(dir.ReadHostFile("dst.dat").size(), big.size());
}

// A FIFO where a file belongs would block an open until a writer came: it is
// refused at once, as are other files that are not regular.
TEST(FileApi, FifoIsRefusedWithoutBlocking) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo((dir.Host() + "/pipe.qvk").c_str(), 0644), 0);
    dir.WriteHostFile("plain.dat", "x");
    // The capitals make the lookup find the FIFO by ignoring case, so the check has to apply to
    // the file found, not just to the name as given.
    const std::string fifo = dir.EnginePath("PIPE.QVK");
    for (uint32_t access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE}) {
        EXPECT_EQ(Open(fifo, access, OPEN_EXISTING), HFILE_ERROR) << access;
        EXPECT_EQ(GetFileError(), ERROR_ACCESS_DENIED) << access;
    }
    // The creating dispositions need the same check, since the name already exists as a FIFO.
    EXPECT_EQ(Open(fifo, GENERIC_WRITE, CREATE_ALWAYS), HFILE_ERROR);
    EXPECT_FALSE(CopyFileA(fifo.c_str(), dir.EnginePath("copy.dat").c_str(), false));
    EXPECT_FALSE(dir.HostExists("copy.dat"));
    // The FIFO is refused as a target as well as a source.
    EXPECT_FALSE(CopyFileA(dir.EnginePath("plain.dat").c_str(), fifo.c_str(), false));
    // A regular file still opens and reads after the non-blocking open.
    HFILE f = Open(dir.EnginePath("plain.dat"), GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(f, HFILE_ERROR);
    char c = 0;
    uint32_t n = 0;
    EXPECT_TRUE(ReadFile(f, &c, 1, &n));
    EXPECT_EQ(c, 'x');
    CloseHandle(f);
}

TEST(FileApi, AttributesDeleteMoveAndFolders) {
    TempFolder dir;
    dir.WriteHostFile("f.txt", "x");
    dir.WriteHostFile(".hidden", "x");
    const std::string f = dir.EnginePath("F.TXT");
    EXPECT_EQ(GetFileAttributesA(f.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    // A leading dot on the host name shows up as the hidden attribute.
    EXPECT_EQ(GetFileAttributesA(dir.EnginePath(".hidden").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesA(dir.Engine().c_str()), FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(f.c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    // Setting the normal attribute clears read-only again. The archive bit is reported either way.
    ASSERT_TRUE(SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(f.c_str()), FILE_ATTRIBUTE_ARCHIVE);

    ASSERT_TRUE(CreateDirectoryA(dir.EnginePath("sub").c_str()));
    EXPECT_FALSE(CreateDirectoryA(dir.EnginePath("SUB").c_str()));
    EXPECT_EQ(GetFileError(), ERROR_ALREADY_EXISTS);
    dir.WriteHostFile("g.txt", "y");
    // Without the replace flag an existing target stops the move, and f.txt stays where it was for
    // the next call.
    EXPECT_FALSE(MoveFileExA(f.c_str(), dir.EnginePath("g.txt").c_str(), 0));
    ASSERT_TRUE(MoveFileExA(f.c_str(), dir.EnginePath("sub\\g.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(dir.HostExists("sub/g.txt"));
    EXPECT_FALSE(RemoveDirectoryA(dir.EnginePath("sub").c_str()));  // not empty
    ASSERT_TRUE(DeleteFileA(dir.EnginePath("Sub\\G.txt").c_str()));
    // The file was just deleted, so the second attempt must say that it is not found.
    EXPECT_FALSE(DeleteFileA(dir.EnginePath("sub\\g.txt").c_str()));
    EXPECT_EQ(GetFileError(), ERROR_FILE_NOT_FOUND);
    // The same call failed above while the folder still held a file. It succeeds now that the
    // folder is empty.
    EXPECT_TRUE(RemoveDirectoryA(dir.EnginePath("sub").c_str()));
}

TEST(FileApi, DiskSpaceOfAFolder) {
    TempFolder dir;
    uint64_t avail = 0, total = 0, free = 0;
    ASSERT_TRUE(GetDiskFreeSpaceExA(dir.Engine().c_str(), &avail, &total, &free));
    EXPECT_GT(total, 0u);
    // What the caller may use can be less than what is free, because a file system may hold some
    // back, so the checks allow equality but no other order.
    EXPECT_LE(avail, free);
    EXPECT_LE(free, total);
    EXPECT_FALSE(GetDiskFreeSpaceExA(dir.EnginePath("none\\x").c_str(), &avail, nullptr, nullptr));
}

TEST(GlobalMemory, BlocksKnowTheirSizeAndZeroOnRequest) {
    // Small blocks come from the heap, large ones are mapped. The second round gets the memory
    // the first one dirtied and freed.
    for (int round = 0; round < 2; ++round) {
        // 100 bytes and 3 MB fall on either side of the limit between heap and mapped blocks.
        for (size_t size : {size_t{100}, size_t{3} << 20}) {
            auto* p = static_cast<unsigned char*>(GlobalAlloc(GPTR, size));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(GlobalSize(p), size);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
            // Probes every 997th byte, at least four in each 4096-byte page, which finds a page
            // that was not cleared without checking each byte.
            for (size_t i = 0; i < size; i += 997) ASSERT_EQ(p[i], 0) << size << " round " << round;
            // Dirties the whole block, so a reused one in the second round is zero only if it was
            // cleared again.
            std::memset(p, 0xAA, size);
            // Null is the success value of GlobalFree.
            EXPECT_EQ(GlobalFree(p), nullptr);
        }
    }
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}

// A mapped block ends at an inaccessible page: a run past its end stops there.
TEST(GlobalMemoryDeathTest, RunPastALargeBlockStopsAtItsEnd) {
    // 2 MB + 16 is not a whole number of pages, so the block must be placed with its end, not its
    // start, against the guard page. The extra 16 still allows a 16-byte aligned start.
    const size_t size = (size_t{2} << 20) + 16;
    // Also when the block's memory was another block's, freed.
    GlobalFree(GlobalAlloc(GMEM_FIXED, size));
    // Volatile keeps the compiler from dropping the stores, whose values are never read.
    auto* p = static_cast<volatile unsigned char*>(GlobalAlloc(GMEM_FIXED, size));
    ASSERT_NE(p, nullptr);
    p[size - 1] = 1;
    // The death check runs the store in a child process, so this process goes on and still has to
    // free the block.
    EXPECT_DEATH(p[size] = 1, "");
    GlobalFree(const_cast<unsigned char*>(p));
}

}  // namespace

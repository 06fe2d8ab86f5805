/*
 * Tests that a file written through AtomicFile, or through WriteFileAtomically, appears whole
 * under its name or not at all. The tests set up a temporary folder, write by engine path and read
 * back by host path, then count the folder's entries to find temp files left behind. Failures are
 * provoked by limited disk space, permissions and a folder in the way. Interrupted saves are made
 * by forking a child and killing it, and the last test races two threads on one target.
 */
#include "platform/files/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessFiles.h"
#include "platform/files/PathModel.h"
#include "tests/support/HostConditions.h"
#include "tests/support/TempFolder.h"

namespace {

using pmk::testsupport::TempFolder;
using namespace platform;

// Byte i is seed + i * 7, cut to eight bits: seed 1 gives 1, 8, 15 and so on. Different seeds
// differ at each position, so a file mixed from two patterns equals neither.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// Counts dot-files and subfolders too, but does not descend into them. A leftover temp file
// therefore raises the count.
size_t EntriesIn(const TempFolder& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Host())) ++n;
    return n;
}

TEST(AtomicFile, WritesWholeAndReplacesTheOldFile) {
    TempFolder dir;
    dir.WriteHostFile("save.dat", Pattern(50, 1));
    const auto fresh = Pattern(70000, 9);
    // The name differs in case from the file on disk. Reading save.dat back, and the count of two
    // entries at the end, show that the existing file was replaced and no second one made beside
    // it.
    ASSERT_TRUE(WriteFileAtomically(dir.EnginePath("SAVE.DAT").c_str(), fresh.data(), fresh.size()));
    EXPECT_EQ(dir.ReadHostFile("save.dat"), fresh);
    ASSERT_TRUE(WriteFileAtomically(dir.EnginePath("new.dat").c_str(), fresh.data(), 3));
    EXPECT_EQ(dir.ReadHostFile("new.dat").size(), 3u);
    EXPECT_EQ(EntriesIn(dir), 2u);  // no temp file left behind
}

TEST(AtomicFile, FailuresLeaveTheOldFileByteForByte) {
    const auto old = Pattern(300, 1);
    const auto fresh = Pattern(5000, 2);
    struct Case {
        const char* label;
        std::function<bool(const TempFolder&, const std::function<bool()>&)> run;
        uint32_t error;
    } cases[] = {
        {"disk full part way",
         [](const TempFolder&, const std::function<bool()>& write) {
             // Room for 1000 of the 5000 bytes, so the write fails after it has begun; the next
             // case has no room from the start.
             ScopedDiskSpace space(1000);
             return write();
         },
         ERROR_DISK_FULL},
        {"disk already full",
         [](const TempFolder&, const std::function<bool()>& write) {
             ScopedDiskSpace space(0);
             return write();
         },
         ERROR_DISK_FULL},
        {"read-only folder",
         [](const TempFolder& dir, const std::function<bool()>& write) {
             // The error code crosses from the child process that runs unprivileged.
             const int r = pmk::testsupport::WithReadOnlyFolder(
                 dir.Host(), [&] { return write() ? 0 : static_cast<int>(GetFileError()); });
             // The child's error code came back as its result. It is set again in this process so
             // that the shared check of GetFileError below works for this case as for the others.
             SetFileError(static_cast<uint32_t>(r));
             return r == 0;
         },
         ERROR_ACCESS_DENIED},
        {"read-only file",
         [](const TempFolder& dir, const std::function<bool()>& write) {
             ::chmod((dir.Host() + "/old.dat").c_str(), 0444);
             // On POSIX a rename over a file needs write permission on the folder, not on the
             // file, so this mode alone would not stop a replacement. The test demands a refusal
             // all the same.
             return write();
         },
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        dir.WriteHostFile("old.dat", old);
        const std::string target = dir.EnginePath("old.dat");
        // The write is handed over as a callable, so each case can hold its condition around it. A
        // disk limit has ended again by the time the folder is checked.
        EXPECT_FALSE(c.run(dir, [&] { return WriteFileAtomically(target.c_str(), fresh.data(), fresh.size()); }))
            << c.label;
        EXPECT_EQ(GetFileError(), c.error) << c.label;
        EXPECT_EQ(dir.ReadHostFile("old.dat"), old) << c.label;
        EXPECT_EQ(EntriesIn(dir), 1u) << c.label;
    }
}

TEST(AtomicFile, FolderInTheWayAndNoReplaceAreRefused) {
    TempFolder dir;
    dir.WriteHostFile("sub/x", "x");
    const char one = '1';
    EXPECT_FALSE(WriteFileAtomically(dir.EnginePath("sub").c_str(), &one, 1));
    EXPECT_EQ(GetFileError(), ERROR_ACCESS_DENIED);
    dir.WriteHostFile("kept.dat", "kept");
    AtomicFile file;
    ASSERT_TRUE(file.Begin(dir.EnginePath("kept.dat").c_str()));
    ASSERT_TRUE(file.Write(&one, 1));
    // The target's existence is refused at Commit, not at Begin or Write. The file object is still
    // alive when the entries are counted below, so the failed Commit itself must have removed the
    // temp file; sub and kept.dat make two.
    EXPECT_FALSE(file.Commit(false));
    EXPECT_EQ(GetFileError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(dir.ReadHostFile("kept.dat"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
    EXPECT_EQ(EntriesIn(dir), 2u);
}

// A writer killed at any point leaves the old file or the new one, never a mix.
TEST(AtomicFile, KilledWriterLeavesTheOldFileOrTheNewOne) {
    // Old and new differ in both length and seed, so a truncated or mixed file matches neither.
    const auto old = Pattern(100000, 3);
    const auto fresh = Pattern(300000, 4);
    struct Case {
        const char* label;
        int stopAfter;  // steps done before the writer is killed: begin, first half, second half, commit
        bool expectNew;
    } cases[] = {
        {"after begin", 1, false},
        {"half written", 2, false},
        {"written, not committed", 3, false},
        {"committed", 4, true},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        dir.WriteHostFile("save.dat", old);
        const std::string target = dir.EnginePath("save.dat");
        // One pipe tells the parent that the child has done its steps; the other is never written
        // to and only holds the child in place.
        int toParent[2], toChild[2];
        ASSERT_EQ(::pipe(toParent), 0);
        ASSERT_EQ(::pipe(toChild), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile file;
            const size_t half = fresh.size() / 2;
            const std::function<bool()> steps[] = {
                [&] { return file.Begin(target.c_str()); },
                [&] { return file.Write(fresh.data(), half); },
                [&] { return file.Write(fresh.data() + half, fresh.size() - half); },
                [&] { return file.Commit(); },
            };
            // With stopAfter 2, for example, Begin and the first Write of 150000 bytes run, and
            // the child then stops with the target not yet replaced.
            for (int i = 0; i < c.stopAfter; ++i)
                if (!steps[i]()) ::_exit(1);
            (void)!::write(toParent[1], "s", 1);
            // Blocks until the signal comes, so file is never destroyed and cannot tidy up after
            // itself.
            char wait;
            (void)!::read(toChild[0], &wait, 1);  // killed here
            ::_exit(0);
        }
        // Waiting for this byte keeps the kill from landing before the steps are done.
        char stopped = 0;
        EXPECT_EQ(::read(toParent[0], &stopped, 1), 1) << c.label;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
        EXPECT_EQ(dir.ReadHostFile("save.dat"), c.expectNew ? fresh : old) << c.label;
    }
}

// A save killed part way leaves its temp file; the next start clears those, and
// only those, out of the save folder.
TEST(AtomicFile, StaleTempFilesOfKilledWritersAreRemovedAndNothingElse) {
    TempFolder dir;
    dir.WriteHostFile("save.dat", Pattern(10, 1));
    const std::string target = dir.EnginePath("save.dat");
    for (int i = 0; i < 3; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile file;
            // The child dies with the file begun and one byte written. SIGKILL cannot be caught
            // and no destructor runs, so the temp file stays in the folder.
            if (!file.Begin(target.c_str()) || !file.Write("x", 1)) ::_exit(1);
            ::raise(SIGKILL);
        }
        ::waitpid(child, nullptr, 0);
    }
    // Near misses of a temp file's name: a single dot, five characters after the last dot, a
    // hyphen among six, no leading dot, and nothing between the dots. The folder made below has a
    // fitting name but is not a file.
    const std::vector<std::string> kept = {
        ".hidden", ".save.dat.abc12", ".save.dat.abc-12", "save.dat.abc123", "..abc12",
    };
    for (const std::string& name : kept) dir.WriteHostFile(name, Pattern(4, 2));
    std::filesystem::create_directory(dir.Host() + "/.folder.abc123");
    // One save, five near misses, one folder and three temp files make ten. This also proves that
    // the three killed writers used three different names. After the removal seven must remain.
    ASSERT_EQ(EntriesIn(dir), 1 + kept.size() + 1 + 3);

    EXPECT_EQ(RemoveStaleTempFiles(dir.EnginePath("").c_str()), 3);
    EXPECT_EQ(EntriesIn(dir), 1 + kept.size() + 1);
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir.Host() + "/" + name)) << name;
    EXPECT_EQ(dir.ReadHostFile("save.dat"), Pattern(10, 1));
    EXPECT_EQ(RemoveStaleTempFiles(dir.EnginePath("no-such-folder").c_str()), 0);
}

// Each write has a temp file of its own: writers racing on one target never
// write into each other's temp file.
TEST(AtomicFile, RacingWritersEachLeaveAWholeFile) {
    TempFolder dir;
    const std::string target = dir.EnginePath("race.dat");
    // The lengths differ as well as the seeds, so a result joined from both writers equals
    // neither. Which of the two wins depends on the last commit, so either is accepted.
    const auto a = Pattern(200000, 5);
    const auto b = Pattern(150000, 6);
    auto writer = [&](const std::vector<uint8_t>& bytes) {
        for (int i = 0; i < 20; ++i) EXPECT_TRUE(WriteFileAtomically(target.c_str(), bytes.data(), bytes.size()));
    };
    // std::cref keeps std::thread from copying the vectors; a and b outlive both joins.
    std::thread first(writer, std::cref(a));
    std::thread second(writer, std::cref(b));
    first.join();
    second.join();
    const auto result = dir.ReadHostFile("race.dat");
    EXPECT_TRUE(result == a || result == b);
    EXPECT_EQ(EntriesIn(dir), 1u);
}

}  // namespace

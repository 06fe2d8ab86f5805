/*
 * Drives File and the free functions around it (copying, write times, sizes, starting a process)
 * against a fake file source and a temporary base folder. The fixture points the global
 * gFileSource at tables in memory and gBaseDirectory at the temp folder, so named reads come from
 * the tables while created and copied files land on the disk. Tests may clear or redirect either
 * global midway, because both are set up again for the next test. The link test also reseeds the
 * temp name generator, so that it knows which name a write will try first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/File.h"
#include "framework/core/FileSource.h"
#include "framework/core/FileUtilities.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/PathHelpers.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/GlobalMemory.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace pmk;
using pmk::testsupport::ScopedEnv;
using pmk::testsupport::TempFolder;

// A file manager stand-in: named contents in memory, "packed" ones only
// readable whole, find data from the disk under the base folder.
class FakeFileSource : public FileSource {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> packed;
    // A non-zero value makes ReadWholeFile return it before the name is looked up, so even a known
    // name fails with that code.
    int failWith = 0;
    // The memoryFallback flag of the latest OpenFile call, recorded even when that call then
    // fails.
    bool lastFallback = false;

    // Gives a stream over a fresh copy of the contents and keeps no pointer to it. On failure the
    // stream is null and the reason goes out through error: 3 for an unknown name, -3 for a packed
    // one opened without the fallback.
    StreamBase* OpenFile(const char* name, char* resolvedPath, int* error, bool memoryFallback) override {
        lastFallback = memoryFallback;
        const std::string* content = Find(name);
        bool isPacked = packed.count(name) != 0;
        if (!content || (isPacked && !memoryFallback)) {
            *error = content ? -3 : 3;
            return nullptr;
        }
        auto* s = new MemoryStream;
        // One byte more than the contents, so an empty entry still asks for a non-zero block.
        // Attach is told the true size, and the spare byte stays out of the stream.
        void* block = platform::GlobalAlloc(platform::GMEM_FIXED, content->size() + 1);
        std::memcpy(block, content->data(), content->size());
        s->Attach(block, static_cast<uint32_t>(content->size()));
        // The invented folder lets a test tell a path filled in by the source from the bare name
        // it passed in.
        std::strcpy(resolvedPath, (std::string("Z:\\res\\") + name).c_str());
        *error = 0;
        return s;
    }
    // Copies an entry into a block from the caller's allocator. Packed entries are found here too,
    // without a flag. The release callback goes unused, since nothing can fail once the block has
    // been obtained.
    int ReadWholeFile(const char* name, AllocBlockFunc alloc, FreeBlockFunc release, void* context,
                      char* resolvedPath) override {
        if (failWith) return failWith;
        const std::string* content = Find(name);
        if (!content) return 3;
        // An empty entry asks for zero bytes. The allocator that OpenRead hands in gives no block
        // for that, and so opening an empty file ends in 8.
        void* block = alloc(static_cast<uint32_t>(content->size()), context, nullptr);
        if (!block) return 8;
        std::memcpy(block, content->data(), content->size());
        if (resolvedPath) std::strcpy(resolvedPath, (std::string("Z:\\res\\") + name).c_str());
        return 0;
    }
    // Unlike the readers above, this one ignores the tables and looks on the disk. A name that
    // cannot be joined gives 1 and one that is not there gives 3; resolvedPath is already filled
    // in the second case.
    int FindFile(char* resolvedPath, const char* name, platform::WIN32_FIND_DATAA* findData) override {
        if (JoinPath(resolvedPath, kMaxPath, name, nullptr) == 0) return 1;
        platform::WIN32_FIND_DATAA data;
        platform::HFIND h = platform::FindFirstFileA(resolvedPath, &data);
        if (!h) return 3;
        platform::FindClose(h);
        // Callers that only want the path or the result pass null here.
        if (findData) *findData = data;
        return 0;
    }
    // Knows one mount, key 7, and finds the entry by name alone, so index has no effect.
    // ReadWholeFile gets a null path to keep it from writing its own folder; the script path is
    // written here, and only on success.
    int ExtractArchiveEntry(int mountKey, int index, const char* entryName, AllocBlockFunc alloc, FreeBlockFunc release,
                            void* context, char* resolvedPath) override {
        if (mountKey != 7) return 3;
        int r = ReadWholeFile(entryName, alloc, release, context, nullptr);
        if (r == 0) std::strcpy(resolvedPath, (std::string("Z:\\game\\script\\") + entryName).c_str());
        return r;
    }

private:
    // The plain table is searched first, so a name in both yields the plain contents. The result
    // points into the map and stays good until that entry is erased.
    const std::string* Find(const std::string& name) {
        if (auto it = files.find(name); it != files.end()) return &it->second;
        if (auto it = packed.find(name); it != packed.end()) return &it->second;
        return nullptr;
    }
};

// Installs the fake and a temp base folder for one test.
class FileTest : public ::testing::Test {
protected:
    // The old base folder must be saved before the second copy overwrites it.
    void SetUp() override {
        std::strcpy(savedBase_, gBaseDirectory);
        std::strcpy(gBaseDirectory, dir.Engine().c_str());
        gFileSource = &fake;
    }
    // The source pointer leads into this fixture, which is destroyed next, so it may not stay set.
    // Restoring the folder also undoes what a test did to it.
    void TearDown() override {
        gFileSource = nullptr;
        std::strcpy(gBaseDirectory, savedBase_);
    }
    TempFolder dir;
    FakeFileSource fake;

private:
    char savedBase_[kMaxPath];
};

// Every case reads one content through a list of steps. "AB\r\nC" with a 16-byte buffer gives "AB"
// and 4, then "C" and 1, then an empty line and 0 at the end.
TEST_F(FileTest, ReadLine) {
    struct Step {
        uint32_t size;
        // Bytes consumed from the file, not the length of the line. A removed CR LF or end mark
        // counts as well, so "last\x1A" gives 5 for a line of four characters.
        int result;
        const char* line;  // null: the buffer must stay unterminated
    };
    const struct {
        const char* label;
        std::string content;
        // Run in order on one open file, each step starting where the one before stopped. "ABC"
        // with room for 3 is refused because the terminator needs a fourth byte; the retry with 4
        // then reads the same line and returns 5.
        std::vector<Step> steps;
    } cases[] = {
        {"lines", "AB\r\nC", {{16, 4, "AB"}, {16, 1, "C"}, {16, 0, ""}}},
        {"no room", "ABC\r\n", {{3, 0, nullptr}, {4, 5, "ABC"}}},
        {"end of file mark", "last\x1A", {{16, 5, "last"}, {16, 0, ""}}},
        {"lone CR and LF stay", "a\rb\nc\r", {{16, 6, "a\rb\nc\r"}}},
        {"empty lines", "\r\n\r\nx", {{2, 2, ""}, {2, 2, ""}, {2, 1, "x"}}},
        {"exact fit", "AB\r\n", {{3, 4, "AB"}}},
    };
    for (const auto& c : cases) {
        fake.files["t.txt"] = c.content;
        File f;
        ASSERT_EQ(f.OpenRead("t.txt"), 0);
        for (const auto& s : c.steps) {
            char buf[32];
            // The filler shows whether a terminator was written: after a refused read the last
            // byte of the given size must still be '#'.
            std::memset(buf, '#', sizeof buf);
            uint32_t before = f.Tell();
            EXPECT_EQ(f.ReadLine(buf, s.size), s.result) << c.label;
            // A result of 0 has two meanings. At the end of the file the buffer holds an empty
            // string; when the line does not fit, the buffer is unterminated and the position has
            // not moved, so a caller can retry with more room.
            if (s.line) {
                EXPECT_STREQ(buf, s.line) << c.label;
            } else {
                EXPECT_EQ(buf[s.size - 1], '#') << c.label;
                EXPECT_EQ(f.Tell(), before) << c.label;
            }
        }
    }
}

// With a null buffer ReadLine only measures. It returns the line's length plus one for the
// terminator, leaving out the line end or end mark, and does not move: "AB\r\nC" needs 3 and a
// bare "\r\n" needs 1.
TEST_F(FileTest, ReadLineWithoutBufferGivesSizeNeeded) {
    const struct {
        std::string content;
        int need;
    } cases[] = {{"AB\r\nC", 3}, {"ABC", 4}, {"AB\x1A", 3}, {"", 1}, {"\r\n", 1}};
    for (const auto& c : cases) {
        fake.files["t.txt"] = c.content;
        File f;
        ASSERT_EQ(f.OpenRead("t.txt"), c.content.empty() ? 8 : 0);  // an empty file gets no block
        if (!c.content.empty()) {
            EXPECT_EQ(f.ReadLine(nullptr, 0), c.need) << c.content;
            EXPECT_EQ(f.Tell(), 0u);
        }
    }
}

TEST_F(FileTest, OpenReadThroughManagerAndSeekTable) {
    fake.files["data.bin"] = "0123456789";
    File f;
    ASSERT_EQ(f.OpenRead("data.bin"), 0);
    EXPECT_STREQ(f.GetPath(), "Z:\\res\\data.bin");
    EXPECT_EQ(f.GetSize(), 10u);
    // The letters stand for absolute, relative and from the end. The rows run in sequence on ten
    // bytes: 4, then 4 + 3 = 7, then 7 - 20 held at 0, then 10 - 2 = 8, then 10 - 20 held at 0,
    // and 50 held at the size, 10. A target outside the data is clamped and still returns 0.
    const struct {
        char op;
        int32_t arg;
        uint32_t position;
    } seeks[] = {{'a', 4, 4}, {'r', 3, 7}, {'r', -20, 0}, {'e', 2, 8}, {'e', 20, 0}, {'a', 50, 10}};
    for (const auto& s : seeks) {
        int r = s.op == 'a' ? f.Seek(s.arg) : s.op == 'r' ? f.SeekRelative(s.arg) : f.SeekFromEnd(s.arg);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(f.Tell(), s.position) << s.op << s.arg;
    }
    EXPECT_TRUE(f.IsEof());
    // Detaching passes the block to the caller, who must release it with GlobalFree. The File then
    // acts as if closed: no data, reads of 0 and seeks that return 3.
    void* data = f.DetachData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "0123456789", 10), 0);
    platform::GlobalFree(data);
    EXPECT_EQ(f.GetData(), nullptr);
    EXPECT_EQ(f.Read(data, 1), 0u);
    EXPECT_EQ(f.Seek(0), 3);  // nothing open

    // A failed open leaves an empty path, not the one from the earlier success.
    EXPECT_EQ(f.OpenRead("missing"), 3);
    EXPECT_STREQ(f.GetPath(), "");
    // The source's own code comes back unchanged, while having no source at all gives 1 from both
    // kinds of open.
    fake.failWith = 7;
    EXPECT_EQ(f.OpenRead("data.bin"), 7);
    gFileSource = nullptr;
    EXPECT_EQ(f.OpenRead("data.bin"), 1);
    EXPECT_EQ(f.OpenStream("data.bin"), 1);
}

// OpenStream has to pass the fallback flag as true, or the fake would refuse a packed entry with
// -3. The size is that of the unpacked text, 16 characters.
TEST_F(FileTest, OpenStreamAsksForMemoryFallback) {
    fake.packed["packed.dat"] = "unpacked content";
    File f;
    ASSERT_EQ(f.OpenStream("packed.dat"), 0);
    EXPECT_TRUE(fake.lastFallback);
    EXPECT_EQ(f.GetSize(), 16u);
    char buf[8];
    EXPECT_EQ(f.Read(buf, 8), 8u);
    EXPECT_EQ(f.OpenStream("nothing"), 3);
}

// The path and the codes come from the source: key 7 is the mount the fake knows, and the 3 for
// key 8 is handed on as it is.
TEST_F(FileTest, OpenArchiveEntryTakesPrefixedPath) {
    fake.files["QL_APP.SYS"] = "sys";
    File f;
    ASSERT_EQ(f.OpenArchiveEntry(7, "QL_APP.SYS", -1), 0);
    EXPECT_STREQ(f.GetPath(), "Z:\\game\\script\\QL_APP.SYS");
    EXPECT_EQ(f.GetSize(), 3u);
    EXPECT_EQ(f.OpenArchiveEntry(8, "QL_APP.SYS", -1), 3);
}

// CopyToTemp writes the entry to a file of its own and keeps only its path and size. Close then
// deletes that file, so the path must not be used afterwards.
TEST_F(FileTest, CopyToTempLeavesQlfFileUntilClose) {
    // The placeholder is there so that tmp exists as a folder before TMPDIR names it.
    dir.WriteHostFile("tmp/.keep", "");
    fake.files["movie.mpg"] = std::string(3000, 'm');
    File f;
    {
        // The override is needed only while the temp name is made. The checks below and Close work
        // from the stored path.
        ScopedEnv tmp("TMPDIR", dir.Host() + "/tmp");
        ASSERT_EQ(f.CopyToTemp("movie.mpg"), 0);
    }
    const std::string path = f.GetPath();
    const std::string tempFolder = dir.EnginePath("tmp\\");
    // An assertion and not an expectation, because the substr calls below need a path at least as
    // long as this prefix.
    ASSERT_EQ(path.compare(0, tempFolder.size(), tempFolder), 0) << path;
    EXPECT_EQ(path.substr(tempFolder.size(), 3), "QLF");
    EXPECT_EQ(f.GetSize(), 3000u);
    EXPECT_EQ(f.GetData(), nullptr);  // neither stream nor handle
    std::string host = "tmp/" + path.substr(tempFolder.size());
    EXPECT_EQ(dir.ReadHostFile(host).size(), 3000u);
    f.Close();
    EXPECT_FALSE(dir.HostExists(host));
    EXPECT_EQ(f.CopyToTemp("missing"), 3);
}

TEST_F(FileTest, WritingCreatePrintfAndHandleSeeks) {
    File f;
    ASSERT_EQ(f.Create("log.txt", false), 0);
    // "start 1.250 s 50%" has 17 characters, and CR LF makes it 19.
    EXPECT_EQ(f.Printf("start %.3f s %d%%\r\n", 1.25, 50), 19u);
    const std::string longLine(700, 'x');
    EXPECT_EQ(f.Printf("%s", longLine.c_str()), 700u);  // not cut at 511
    EXPECT_EQ(f.Write("!", 1), 1u);
    EXPECT_EQ(f.Write(nullptr, 1), 0u);
    // 19 + 700 + 1 = 720; the write from a null pointer added nothing.
    EXPECT_EQ(f.Tell(), 720u);
    f.Close();
    auto bytes = dir.ReadHostFile("log.txt");
    ASSERT_EQ(bytes.size(), 720u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 19), "start 1.250 s 50%\r\n");

    // The name meets the existing log.txt because case does not matter, and with false as its
    // second argument Create refuses a file that is already there.
    EXPECT_EQ(f.Create("LOG.TXT", false), 3);
    EXPECT_STREQ(f.GetPath(), "");
    ASSERT_EQ(f.OpenReadWrite("log.txt"), 0);
    EXPECT_EQ(f.GetSize(), 720u);
    EXPECT_EQ(f.SeekFromEnd(20), 0);
    EXPECT_EQ(f.Tell(), 700u);
    // From 700 this would lead to -1. A file on disk reports that as error 6, unlike the data in
    // memory, where the same kind of seek stops at 0.
    EXPECT_EQ(f.SeekRelative(-701), 6);
    // Offset 6 skips "start ", so the five bytes read next are the number.
    EXPECT_EQ(f.Seek(6), 0);
    char buf[5] = {};
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "1.250");
    EXPECT_FALSE(f.IsEof());
    f.SeekFromEnd(0);
    EXPECT_TRUE(f.IsEof());
    f.Close();
    // On a closed File, writing gives 0 and the position reads as all bits set, which cannot be
    // mistaken for the start of a file.
    EXPECT_EQ(f.Printf("x"), 0u);
    EXPECT_EQ(f.Tell(), 0xFFFFFFFFu);
    EXPECT_EQ(f.OpenReadWrite("none.txt"), 3);
    // Without a base folder a relative name cannot be made into a full path, and Create reports 5.
    gBaseDirectory[0] = '\0';
    EXPECT_EQ(f.Create("rel.txt", true), 5);
}

// The engine's own files in a game or save folder (the start-up log, settings, saves, read logs)
// with a link planted at their name or at the temp name the write takes first: the link is replaced
// or the write refused, and nothing the link leads to changes.
TEST_F(FileTest, WritesReplaceOrRefuseALinkNeverWriteThroughIt) {
    const struct {
        const char* writer;
        // Takes an engine path and tells whether the whole write went through.
        std::function<bool(const std::string&)> write;
        bool replacesLink;  // else refuses one
    } writers[] = {
        {"start-up log (created, then written)",
         [](const std::string& path) {
             File f;
             return f.Create(path.c_str(), true) == 0 && f.Printf("new") == 3;
         },
         true},
        {"settings and saves (atomic write)",
         [](const std::string& path) { return platform::WriteFileAtomically(path.c_str(), "new", 3); }, true},
        {"read logs and variable files (kept inside the save folder)",
         [this](const std::string& path) {
             // The folder passed first is the one the write has to stay inside. The && chain stops
             // at the first failure, so a refused begin never reaches Commit.
             platform::AtomicFile f;
             return f.BeginInside(dir.Engine().c_str(), path.c_str()) && f.Write("new", 3) && f.Commit();
         },
         false},
    };
    // The first kind points at an existing victim. The second points at a name that does not
    // exist, where following the link would create a file. The third leaves the target an ordinary
    // file and puts the link where the temp file would go.
    enum Plant { kLinkToFile, kLinkToNothing, kLinkAtTempName };
    const struct {
        const char* plant;
        Plant kind;
    } plants[] = {{"a link to a file outside", kLinkToFile},
                  {"a link to a name outside", kLinkToNothing},
                  {"a link at the temp name", kLinkAtTempName}};
    constexpr uint64_t kSeed = 105;
    for (const auto& w : writers) {
        for (const auto& p : plants) {
            SCOPED_TRACE(std::string(w.writer) + ", " + p.plant);
            TempFolder outside;
            outside.WriteHostFile("victim", "old");
            const auto before = outside.Snapshot();
            // The same three names come round for each writer, so every round has to remove what
            // it left before the next can plant its link.
            const std::string name = std::string("F") + std::to_string(static_cast<int>(p.kind)) + ".DAT";
            const std::string path = dir.EnginePath(name);
            std::string tempName;
            if (p.kind == kLinkAtTempName) {
                dir.WriteHostFile(name, "was");
                // The name the write will try first: the same seed gives the same names.
                platform::SeedTempNames(kSeed);
                platform::AtomicFile probe;
                ASSERT_TRUE(probe.Begin(path.c_str()));
                // On Linux the entry in /proc/self/fd is a link to the open file's path, and the
                // last part of that path is the temp name. It must be read while the probe is
                // still open.
                tempName = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(probe.HostDescriptor()))
                               .filename()
                               .string();
                // The probe has to let go of its temp name before a link can be planted there.
                probe.Abandon();
                dir.MakeHostLink(tempName, outside.Host() + "/victim");
                // The probe used up the first name. Seeding again rewinds the sequence, so the
                // write under test meets the planted link instead of passing it by with a later
                // name.
                platform::SeedTempNames(kSeed);
            } else {
                dir.MakeHostLink(name, outside.Host() + (p.kind == kLinkToFile ? "/victim" : "/made"));
            }
            const bool wrote = w.write(path);
            EXPECT_EQ(outside.Snapshot(), before);
            // A link stays at the target only where the writer refuses it. With the link at the
            // temp name the target is an ordinary file, and each writer is expected to succeed and
            // leave the planted link alone.
            const bool linkStays = p.kind != kLinkAtTempName && !w.replacesLink;
            EXPECT_EQ(wrote, !linkStays);
            EXPECT_EQ(std::filesystem::is_symlink(dir.Host() + "/" + name), linkStays);
            if (!linkStays) EXPECT_EQ(dir.ReadHostFile(name), std::vector<uint8_t>({'n', 'e', 'w'}));
            if (!tempName.empty()) EXPECT_TRUE(std::filesystem::is_symlink(dir.Host() + "/" + tempName));
            // Removing a link deletes the link itself and not what it points to, so this cannot
            // touch the outside folder.
            std::filesystem::remove(dir.Host() + "/" + name);
            if (!tempName.empty()) std::filesystem::remove(dir.Host() + "/" + tempName);
        }
    }
}

// The source is always stamped 1500. Policy 0 copies only over a strictly older destination, so
// 1500 against 1500 is refused with 1. Policy 1 copies regardless, and policy 2 refuses with 2 as
// soon as a destination exists.
TEST_F(FileTest, CopyFileWithPolicy) {
    const struct {
        const char* label;
        bool destExists;
        // Read only when destExists is true; the rows without a destination leave it 0.
        int64_t destTime;
        int policy;
        int result;
        bool copied;
    } cases[] = {
        {"policy 0, older source", true, 2000, 0, 1, false},
        {"policy 0, same time", true, 1500, 0, 1, false},
        {"policy 0, newer source", true, 1000, 0, 0, true},
        {"policy 0, no destination", false, 0, 0, 0, true},
        {"policy 1 always copies", true, 2000, 1, 0, true},
        {"policy 2 keeps an existing one", true, 1000, 2, 2, false},
        {"policy 2, no destination", false, 0, 2, 0, true},
    };
    for (const auto& c : cases) {
        TempFolder d;
        // The copy gets relative names, so the base folder has to follow each case's own folder.
        // It is set back to the fixture's after the loop.
        std::strcpy(gBaseDirectory, d.Engine().c_str());
        d.WriteHostFile("src.dat", "new");
        d.SetHostTime("src.dat", 1500);
        if (c.destExists) {
            d.WriteHostFile("dst.dat", "old");
            d.SetHostTime("dst.dat", c.destTime);
            // Read-only, so the rows that copy also show that this attribute does not stop a
            // replacement.
            platform::SetFileAttributesA(d.EnginePath("dst.dat").c_str(), platform::FILE_ATTRIBUTE_READONLY);
        }
        EXPECT_EQ(CopyFileWithPolicy("dst.dat", "src.dat", c.policy), c.result) << c.label;
        auto got = d.ReadHostFile("dst.dat");
        EXPECT_EQ(std::string(got.begin(), got.end()), c.copied ? "new" : (c.destExists ? "old" : "")) << c.label;
    }
    std::strcpy(gBaseDirectory, dir.Engine().c_str());
    EXPECT_EQ(CopyFileWithPolicy("dst.dat", "missing.dat", 1), -1);
    // With no base folder the names cannot be resolved. The code is 2, the same as policy 2's
    // refusal.
    gBaseDirectory[0] = '\0';
    EXPECT_EQ(CopyFileWithPolicy("dst.dat", "src.dat", 1), 2);
}

// The result is 1 when the first side is strictly newer and 0 when it is older or equal, so 0 does
// not mean that the times match.
TEST_F(FileTest, CompareWriteTimes) {
    dir.WriteHostFile("old", "");
    dir.SetHostTime("old", 1000);
    dir.WriteHostFile("new", "");
    dir.SetHostTime("new", 2000);
    // Lies between the two files. A time passed in this way takes the place of the side whose path
    // is null.
    platform::FILETIME t1500 = platform::UnixTimeToFileTime(1500, 0);
    EXPECT_EQ(CompareWriteTimes("new", "old", nullptr, nullptr), 1);
    EXPECT_EQ(CompareWriteTimes("old", "new", nullptr, nullptr), 0);
    EXPECT_EQ(CompareWriteTimes("old", "old", nullptr, nullptr), 0);
    EXPECT_EQ(CompareWriteTimes(nullptr, "old", &t1500, nullptr), 1);
    EXPECT_EQ(CompareWriteTimes("old", nullptr, nullptr, &t1500), 0);
    // A first side without a time gives -1. A second side without one counts as older and gives 1,
    // whether its file is gone or both its path and its time are null.
    EXPECT_EQ(CompareWriteTimes("gone", "old", nullptr, nullptr), -1);
    EXPECT_EQ(CompareWriteTimes(nullptr, "old", nullptr, nullptr), -1);
    EXPECT_EQ(CompareWriteTimes("old", "gone", nullptr, nullptr), 1);
    EXPECT_EQ(CompareWriteTimes("old", nullptr, nullptr, nullptr), 1);
}

// These functions go through the source's FindFile, which looks on the disk, so the file is
// written to the folder and not to the fake's tables.
TEST_F(FileTest, QuestionsThroughManager) {
    dir.WriteHostFile("a.bin", "12345");
    dir.SetHostTime("a.bin", 1000000000);  // 2001-09-09 01:46:40 UTC, a Sunday
    EXPECT_EQ(GetFileSizeByPath("a.bin"), 5u);
    EXPECT_EQ(GetFileSizeByPath("b.bin"), 0xFFFFFFFFu);
    EXPECT_TRUE(FileExists("A.BIN"));
    EXPECT_FALSE(FileExists("b.bin"));
    int year = 0, minute = 0, second = 0;
    // Fields the caller does not need are passed as null and skipped.
    EXPECT_EQ(GetPathWriteTime("a.bin", &year, nullptr, nullptr, nullptr, &minute, &second, nullptr), 0);
    EXPECT_GE(year, 2001);  // local time: the day may shift, minutes and seconds do not in whole-hour zones
    EXPECT_EQ(second, 40);
    EXPECT_EQ(GetPathWriteTime("b.bin", &year, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 3);
    // Without a source the answers are the same as for a missing file.
    gFileSource = nullptr;
    EXPECT_EQ(GetPathWriteTime("a.bin", &year, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(GetFileSizeByPath("a.bin"), 0xFFFFFFFFu);
    (void)minute;
}

TEST_F(FileTest, RunProcessStartsOnlyWhatItsApprovalAllows) {
    const std::string target = dir.EnginePath("made by child.txt");
    const std::string line = "touch \"" + target + "\"";
    std::vector<std::string> asked;
    bool allow = false;
    // Captures allow by reference, so setting it later changes the answer of this same callback.
    const StartApproval approve = [&](const platform::CommandLine& l) {
        asked.push_back(l.shown);
        return allow;
    };
    // Asked with the line as it runs: the host path, quoted for its blank.
    const std::string shown = "touch \"" + dir.Host() + "/made by child.txt\"";
    EXPECT_EQ(RunProcess(line.c_str(), 1, 0, 0, approve), 1);
    EXPECT_FALSE(dir.HostExists("made by child.txt"));
    allow = true;
    EXPECT_EQ(RunProcess(line.c_str(), 1, 0, 0, approve), 0);
    EXPECT_TRUE(dir.HostExists("made by child.txt"));
    // Two entries, because the refused attempt was asked about as well.
    EXPECT_EQ(asked, (std::vector<std::string>{shown, shown}));
    // Lines that cannot run are not asked about.
    asked.clear();
    EXPECT_EQ(RunProcess(("true " + std::string(260, 'a')).c_str(), 1, 0, 0, approve), 1);  // longer than 255
    EXPECT_EQ(RunProcess("", 0, 0, 0, approve), 1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(RunProcess("no-such-program-pmk", 1, 0, 0, approve), 1);
}

}  // namespace

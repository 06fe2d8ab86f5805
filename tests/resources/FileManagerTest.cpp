/*
 * Runs a FileManager against a temporary folder of loose files and freshly built QVK archives, and
 * checks which source answers a name, with which code and path. GameFolder ties the parts
 * together: it makes the folder the global base directory, registers the decoder, writes the
 * input, and turns one lookup into a comparable Result. Archives have to be on disk before the
 * mount call that names them. Several tests also hand the mount list to ExpectValidGroups, which
 * walks the group markers the list keeps beside its search order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/MemoryStream.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/StreamBase.h"
#include "platform/files/FileApi.h"
#include "platform/text/ShiftJis.h"
#include "resources/ArchiveEntryStream.h"
#include "resources/FileManager.h"
#include "resources/QvkArchive.h"
#include "tests/support/QvkWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBytes.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;

using Bytes = std::vector<uint8_t>;

// Works on its own by-value copy, so the caller's string stays as it was while the platform call
// changes the characters in place.
std::string Lower(std::string s) {
    platform::CharLowerA(s.data());
    return s;
}

// Streams are given back through Release and not delete, so a plain unique_ptr would end them the
// wrong way.
struct StreamDeleter {
    void operator()(StreamBase* s) const {
        if (s) s->Release();
    }
};
using StreamPtr = std::unique_ptr<StreamBase, StreamDeleter>;

// The code starts at -99 so that a call which never writes it shows up in a comparison. Bytes and
// path are filled on success alone, so a failed read compares as empty.
struct Result {
    int code = -99;
    Bytes bytes;
    std::string path;
};

// A game folder as the base folder, with a file manager that knows QVK.
class GameFolder {
public:
    // The base directory is state of the whole process, so the old one is saved before it is
    // replaced. The decoder must be registered before a test mounts anything, since a manager
    // without decoders answers kAdlUnrecognised. dir and fm are declared as members and so are
    // already built here.
    GameFolder() {
        std::memcpy(savedBase_, gBaseDirectory, sizeof savedBase_);
        EXPECT_EQ(SetBaseDirectory(dir.Engine().c_str()), 0);
        EXPECT_EQ(RegisterQvkDecoder(fm), 0);
    }
    // A destructor body runs before the members are destroyed, so the global stops naming the
    // folder while dir still exists.
    ~GameFolder() { std::memcpy(gBaseDirectory, savedBase_, sizeof savedBase_); }

    // relative: host path below the folder with '/'; the key follows its file name.
    void Archive(const std::string& relative, const std::vector<QvkEntrySpec>& entries, QvkOptions o = {}) {
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so "PATCH.QVK" is kept
        // whole, while "sub/SUB.QVK" gives "SUB.QVK". A name the caller had set in the options is
        // replaced.
        o.archiveName = relative.substr(relative.find_last_of('/') + 1);
        dir.WriteHostFile(relative, BuildQvk(o, entries).bytes);
    }
    void Damaged(const std::string& relative, QvkDamage damage) {
        QvkOptions o;
        o.damage = damage;
        Archive(relative, {{"a.txt", Text("aaaa"), false, false}, {"b.txt", Text("bbbb"), false, false}}, o);
    }
    // The folder's engine path lower-cased, as prefixes and archive hits show it.
    std::string LowerBase() const { return Lower(dir.Engine()); }

    // Looks a name up and reads it whole. The bytes are copied out before the block is freed, so
    // the Result owns its data, and the free runs after a failed read too.
    Result Read(const std::string& name) {
        Result r;
        GlobalBlock block;
        char path[260] = "untouched";
        r.code = fm.ReadWholeFile(name.c_str(), &GlobalAllocBlock, &GlobalFreeBlock, &block, path);
        if (r.code == 0) {
            auto* p = static_cast<uint8_t*>(block.pointer);
            r.bytes.assign(p, p + block.size);
            r.path = path;
        }
        GlobalFreeBlock(&block);
        return r;
    }
    // Reads the same lookup through a stream, in one Read that must deliver the full size. With
    // keep the caller takes over the stream to inspect it; a failed open sets keep to null and so
    // releases what it held before. Without keep the stream is released on return.
    Result Stream(const std::string& name, bool fallback, StreamPtr* keep = nullptr) {
        Result r;
        char path[260] = "untouched";
        StreamPtr s(fm.OpenFile(name.c_str(), path, &r.code, fallback));
        if (s) {
            r.bytes.resize(s->GetSize());
            EXPECT_EQ(s->Read(r.bytes.data(), static_cast<uint32_t>(r.bytes.size())), r.bytes.size());
            r.path = path;
        }
        if (keep) *keep = std::move(s);
        return r;
    }

    TempFolder dir;
    FileManager fm;

private:
    // Both copies move sizeof savedBase_ bytes, so gBaseDirectory has to be at least kMaxPath
    // bytes long.
    char savedBase_[kMaxPath];
};

// Key -1 counts over all mounts whatever their own key, so the prefixes come out in the order in
// which lookups try them.
std::vector<std::string> MountOrder(FileManager& fm) {
    std::vector<std::string> out;
    for (int i = 0; i < fm.GetMountedArchiveCount(); ++i) out.push_back(fm.GetArchivePrefix(-1, i));
    return out;
}

// The group structure every mount list must keep.
void ExpectValidGroups(const FileManager::MountList& mounts) {
    // Walks the markers: a positive n opens a group whose members share the first n bytes of their
    // prefix, 0 inside it continues it, -1 closes it, and 0 outside a group is a record of its
    // own. Markers 7, 0, -1, 0 give the group numbers 0, 0, 0, 1.
    std::vector<size_t> group(mounts.size());
    size_t i = 0, id = 0;
    while (i < mounts.size()) {
        int32_t n = mounts[i].groupMarker;
        // The ASSERT macros return from this helper only, so the calling test goes on with the
        // failure recorded.
        ASSERT_GE(n, 0) << "record " << i << " starts with a group's last marker";
        if (n == 0) {
            group[i++] = id++;
            continue;
        }
        const std::string& head = mounts[i].mount->prefix;
        size_t k = i + 1;
        while (k < mounts.size() && mounts[k].groupMarker == 0) ++k;
        // Must come before the next check, which would read past the end of a list that stops
        // inside a group.
        ASSERT_LT(k, mounts.size()) << "group at " << i << " has no last record";
        // Another positive marker here would mean that one group opens inside another.
        ASSERT_EQ(mounts[k].groupMarker, -1);
        for (size_t m = i; m <= k; ++m) {
            group[m] = id;
            // A prefix shorter than n could not share n bytes with the head, so the length is
            // settled before the bytes are compared.
            ASSERT_GE(mounts[m].mount->prefix.size(), static_cast<size_t>(n));
            EXPECT_EQ(mounts[m].mount->prefix.compare(0, n, head, 0, n), 0) << "member " << m;
        }
        ++id;
        i = k + 1;
    }
    // Prefixes sharing a first byte lie in one group.
    for (size_t a = 0; a < mounts.size(); ++a) {
        // Comparing each pair catches groups that are well formed one by one but split: two
        // separate groups under the same drive letter pass the walk above and fail here.
        for (size_t b = a + 1; b < mounts.size(); ++b) {
            if (mounts[a].mount->prefix[0] == mounts[b].mount->prefix[0]) {
                EXPECT_EQ(group[a], group[b]) << "records " << a << " and " << b;
            }
        }
    }
}

// The text of common.txt tells which patch answered, since all patches use that name, while the
// other two names carry the number and exist in one patch only. The packed entry repeats its tag
// 50 times: "patch1" is 6 bytes, so it holds 300.
std::vector<QvkEntrySpec> PatchEntries(int n) {
    std::string tag = "patch" + std::to_string(n);
    QvkEntrySpec packed{"data\\packed" + std::to_string(n) + ".txt", {}, true, true};
    for (int i = 0; i < 50; ++i) packed.data.insert(packed.data.end(), tag.begin(), tag.end());
    return {
        {"data\\common.txt", Text("from " + tag), false, false},
        {"data\\only" + std::to_string(n) + ".bin", Noise(700 + n, n), true, false},
        packed,
    };
}

QvkOptions PackedOptions() {
    QvkOptions o;
    o.fullSize = true;
    o.headScrambled = true;
    return o;
}

void WriteStartupFolder(GameFolder& g) {
    g.Archive("PATCH.QVK", PatchEntries(1), PackedOptions());
    g.Archive("PATCH2.QVK", PatchEntries(2), PackedOptions());
    g.Archive("PATCH3.QVK", PatchEntries(3), PackedOptions());
    g.Archive("SCRIPT.QVK", {{"main.sob", Text("MAIN script"), true, false},
                             {"data\\common.txt", Text("from script"), false, false},
                             {"ql_app.sys", Noise(3000, 77), true, false}});
}

// Each newer patch goes in front of the older ones, which gives the order PATCH3, PATCH2, PATCH,
// SCRIPT. The patches have the base folder as prefix, and SCRIPT.QVK a folder of its own name. The
// loose files are written last, once the archives have been seen to answer.
TEST(FileManager, StartupMountsLetTheNewestPatchWinAndLooseFilesWinOverAll) {
    GameFolder g;
    WriteStartupFolder(g);
    MountStartupArchives(g.fm);
    const std::string base = g.LowerBase();
    EXPECT_EQ(MountOrder(g.fm), (std::vector<std::string>{base, base, base, base + "script\\"}));
    // The three patch prefixes are equal, so the order can be told only by an entry that a single
    // patch holds.
    const struct {
        int32_t index;
        const char* onlyEntry;
    } newestFirst[] = {{0, "data\\only3.bin"}, {1, "data\\only2.bin"}, {2, "data\\only1.bin"}};
    for (const auto& c : newestFirst) {
        Archive* archive = g.fm.GetArchive(-1, c.index);
        ASSERT_NE(archive, nullptr) << c.index;
        EXPECT_TRUE(archive->HasEntry(c.onlyEntry)) << c.index;
    }
    EXPECT_EQ(g.fm.GetArchive(-1, 0)->GetEntryCount(), 3u);

    // Case and slashes differ from the stored name on purpose. The path comes back lower-cased and
    // with backslashes, not as it was asked for.
    Result r = g.Read("Data/Common.TXT");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.bytes, Text("from patch3"));
    EXPECT_EQ(r.path, base + "data\\common.txt");
    // The size 701 is the 700 + n of PatchEntries with n = 1. The entry lies in the oldest patch,
    // so the lookup has to go past two mounts that share the prefix but lack the name.
    EXPECT_EQ(g.Read("data\\only1.bin").bytes, Noise(701, 1));

    EXPECT_EQ(g.Read("SCRIPT\\MAIN.SOB").bytes, Text("MAIN script"));
    // The entry belongs to the folder script\, so the bare name finds nothing.
    EXPECT_EQ(g.Read("main.sob").code, kAdlNotFound);
    EXPECT_EQ(g.Read("script\\data\\common.txt").bytes, Text("from script"));

    // Every entry: whole, as a stream (or from memory when packed), and the source agree.
    struct Named {
        std::string name;
        Bytes data;
        bool packed;
    };
    std::vector<Named> all;
    // common.txt is left out because its name reaches PATCH3's copy only, and the data of the two
    // older patches would compare unequal.
    for (int n = 1; n <= 3; ++n)
        for (const auto& e : PatchEntries(n))
            if (e.name != "data\\common.txt") all.push_back({e.name, e.data, e.packed});
    all.push_back({"script\\main.sob", Text("MAIN script"), false});
    all.push_back({"script\\ql_app.sys", Noise(3000, 77), false});
    for (const Named& e : all) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(g.Read(e.name).bytes, e.data);
        Result streamed = g.Stream(e.name, false);
        // A packed entry cannot be streamed directly, so the first call must fail, and only the
        // call with the fallback delivers its bytes.
        if (e.packed) {
            EXPECT_EQ(streamed.code, kAdlNotFound);
            streamed = g.Stream(e.name, true);
        }
        EXPECT_EQ(streamed.code, 0);
        EXPECT_EQ(streamed.bytes, e.data);
        EXPECT_EQ(streamed.path, base + e.name);
    }

    // A loose file takes the place of every archive's entry.
    g.dir.WriteHostFile("data/common.txt", "loose");
    r = g.Read("DATA/COMMON.TXT");
    EXPECT_EQ(r.bytes, Text("loose"));
    // A loose hit keeps the spelling of the request and of the base folder and only turns the
    // slashes, unlike an archive hit, whose path is lower-cased.
    EXPECT_EQ(r.path, g.dir.Engine() + "DATA\\COMMON.TXT");
    EXPECT_EQ(g.Stream("data\\common.txt", false).bytes, Text("loose"));
    g.dir.WriteHostFile("script/main.sob", "loose main");
    EXPECT_EQ(g.Read("script/main.sob").bytes, Text("loose main"));
}

// Patches are mounted in number order until one fails, so a gap hides the later ones: with
// PATCH.QVK and PATCH3.QVK on disk but no PATCH2.QVK, only the first is mounted. SCRIPT.QVK does
// not belong to the series and is mounted in each case.
TEST(FileManager, PatchSeriesStopsAtTheFirstMountThatFails) {
    struct Case {
        const char* name;
        bool patch1, patch2, patch3;
        bool damagedPatch2;
        std::vector<std::string> wantTexts;  // "data\common.txt" of each mount in order
    };
    const Case cases[] = {
        {"all three", true, true, true, false, {"from patch3", "from patch2", "from patch1", "from script"}},
        {"no PATCH.QVK", false, true, true, false, {"from script"}},
        {"no PATCH2.QVK", true, false, true, false, {"from patch1", "from script"}},
        {"damaged PATCH2.QVK", true, true, true, true, {"from patch1", "from script"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder g;
        WriteStartupFolder(g);
        if (!c.patch1) std::remove((g.dir.Host() + "/PATCH.QVK").c_str());
        if (!c.patch2) std::remove((g.dir.Host() + "/PATCH2.QVK").c_str());
        // Replaces the archive written a moment ago, so the file exists and the mount fails on its
        // contents instead.
        if (c.damagedPatch2) g.Damaged("PATCH2.QVK", QvkDamage::TruncatedIndex);
        if (!c.patch3) std::remove((g.dir.Host() + "/PATCH3.QVK").c_str());
        MountStartupArchives(g.fm);
        ASSERT_EQ(g.fm.GetMountedArchiveCount(), static_cast<int>(c.wantTexts.size()));
        for (size_t i = 0; i < c.wantTexts.size(); ++i) {
            // Asks each archive directly by its position. A lookup by name would give the first
            // patch's copy only, as the patches share one path.
            GlobalBlock block;
            ASSERT_EQ(g.fm.GetArchive(-1, static_cast<int32_t>(i))
                          ->ReadEntryByName("data\\common.txt", &GlobalAllocBlock, &block, nullptr, nullptr),
                      0);
            EXPECT_EQ(std::string(static_cast<char*>(block.pointer), block.size), c.wantTexts[i]);
            GlobalFreeBlock(&block);
        }
        ExpectValidGroups(*g.fm.Mounts());
    }
}

// A failed mount must change neither the mount list nor the caller's pointer. A file that is not
// there gives kAdlMissingArgument, while a file that is there but damaged gives kAdlUnrecognised
// or kAdlReadFailed.
TEST(FileManager, MountFailuresLeaveNothingMounted) {
    struct Case {
        const char* name;
        QvkDamage damage;  // None with an empty file name: the file is missing
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"missing file", QvkDamage::None, "", kAdlMissingArgument},
        {"bad magic", QvkDamage::BadMagic, "A.QVK", kAdlUnrecognised},
        {"truncated index", QvkDamage::TruncatedIndex, "A.QVK", kAdlReadFailed},
        {"records past the index", QvkDamage::ShortIndex, "A.QVK", kAdlReadFailed},
        {"entry offset past the end", QvkDamage::EntryOffsetPastEnd, "A.QVK", kAdlReadFailed},
        {"no decoder claims it and none accepts it", QvkDamage::BadMagic, "A.BIN", kAdlUnrecognised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder g;
        if (*c.file) g.Damaged(c.file, c.damage);
        // A marker value that is compared and never dereferenced. Starting from null would not
        // show whether the failed mount had cleared the pointer.
        Archive* out = reinterpret_cast<Archive*>(1);
        EXPECT_EQ(g.fm.MountArchive(*c.file ? c.file : "NONE.QVK", 5, 0, true, &out), c.code);
        EXPECT_EQ(out, reinterpret_cast<Archive*>(1));
        EXPECT_EQ(g.fm.GetMountedArchiveCount(), 0);
    }

    // An extension no decoder claims: every decoder is asked, and QVK accepts it.
    GameFolder g;
    g.Archive("DATA.BIN", {{"x.txt", Text("x"), false, false}});
    Archive* out = nullptr;
    // The third argument 1 puts the contents in a folder named after the archive without its
    // extension, so x.txt in DATA.BIN is read as data\x.txt below.
    EXPECT_EQ(g.fm.MountArchive("data.bin", 5, 1, true, &out), 0);
    EXPECT_EQ(out, g.fm.GetArchive(5, 0));
    EXPECT_EQ(g.Read("DATA/X.TXT").bytes, Text("x"));

    // Without decoders nothing mounts.
    g.fm.UnloadAllArchivePlugins();
    EXPECT_EQ(g.fm.MountArchive("DATA.BIN", 6, 1, true, nullptr), kAdlUnrecognised);
    // The archive mounted before the decoders were unloaded stays in the list.
    EXPECT_EQ(g.fm.GetMountedArchiveCount(), 1);
}

// Covers adding, finding, opening and removing by search folder. The same file name lies in two
// folders to show that the earlier folder wins.
TEST(FileManager, SearchFoldersAreTriedInOrderForRelativeNames) {
    GameFolder g;
    g.dir.WriteHostFile("one/only1.txt", "first folder");
    g.dir.WriteHostFile("two/both.txt", "second folder");
    g.dir.WriteHostFile("one/both.txt", "first wins");
    g.dir.WriteHostFile("two/Upper.TXT", "found by case-insensitive lookup");
    // One folder is given in another case and without a backslash, the next with one; both are
    // kept below the base folder, lower-cased and ending in a single backslash.
    EXPECT_EQ(g.fm.AddSearchFolder("ONE", true), 0);
    EXPECT_EQ(g.fm.AddSearchFolder("two\\", true), 0);
    EXPECT_EQ(g.fm.GetSearchFolderCount(), 2);
    EXPECT_EQ(std::string(g.fm.GetSearchFolder(0)), g.LowerBase() + "one\\");
    // Index -1 means the last folder, and gives null once the list is empty.
    EXPECT_EQ(std::string(g.fm.GetSearchFolder(-1)), g.LowerBase() + "two\\");
    EXPECT_EQ(g.fm.GetSearchFolder(2), nullptr);

    Result r = g.Read("both.txt");
    EXPECT_EQ(r.bytes, Text("first wins"));
    EXPECT_EQ(r.path, g.LowerBase() + "one\\both.txt");
    // The path is built from the name asked for, so it ends in upper.txt although the file on disk
    // is spelled Upper.TXT.
    r = g.Read("upper.txt");
    EXPECT_EQ(r.bytes, Text("found by case-insensitive lookup"));
    EXPECT_EQ(r.path, g.LowerBase() + "two\\upper.txt");
    // An absolute name is not looked for in the search folders.
    EXPECT_EQ(g.Read(g.dir.Engine() + "both.txt").code, kAdlNotFound);

    char path[260];
    platform::WIN32_FIND_DATAA fd;
    EXPECT_EQ(g.fm.FindFile(path, "only1.txt", &fd), 0);
    EXPECT_EQ(std::string(path), g.LowerBase() + "one\\only1.txt");
    // "first folder" is 12 characters long, so the find data describes the file and not its
    // folder.
    EXPECT_EQ(fd.nFileSizeLow, 12u);
    // FindFile tells its failures apart: 3 for a relative name that no folder holds, 2 for an
    // absolute name that does not exist, and 1 for a name too long for a path.
    EXPECT_EQ(g.fm.FindFile(path, "nowhere.txt", nullptr), 3);
    EXPECT_EQ(g.fm.FindFile(path, (g.dir.Engine() + "only1.txt").c_str(), nullptr), 2);
    EXPECT_EQ(g.fm.FindFile(path, std::string(300, 'x').c_str(), nullptr), 1);

    // The start value is no result: the call must overwrite it with a handle, or with HFILE_ERROR
    // when it fails.
    platform::HFILE h = 12345;
    EXPECT_EQ(g.fm.OpenFileHandle(&h, "both.txt", true, path), 0);
    ASSERT_NE(h, platform::HFILE_ERROR);
    EXPECT_EQ(std::string(path), g.LowerBase() + "one\\both.txt");
    // The handle belongs to the caller once the call returns 0, so it has to be closed here.
    platform::CloseHandle(h);
    EXPECT_EQ(g.fm.OpenFileHandle(&h, "nowhere.txt", true, nullptr), 2);
    EXPECT_EQ(h, platform::HFILE_ERROR);
    EXPECT_EQ(g.fm.OpenFileHandle(&h, (g.dir.Engine() + "nowhere.txt").c_str(), false, nullptr), 1);

    EXPECT_EQ(g.fm.RemoveSearchFolder(nullptr, 5), -1);
    EXPECT_EQ(g.fm.RemoveSearchFolder("elsewhere", 0), -1);
    EXPECT_EQ(g.fm.RemoveSearchFolder("One", 0), 0);
    EXPECT_EQ(std::string(g.fm.GetSearchFolder(0)), g.LowerBase() + "two\\");
    EXPECT_EQ(g.fm.RemoveSearchFolder(nullptr, -1), 0);
    EXPECT_EQ(g.fm.GetSearchFolder(-1), nullptr);
    EXPECT_EQ(g.fm.RemoveSearchFolder(nullptr, -1), -1);
    EXPECT_EQ(g.fm.AddSearchFolder(std::string(300, 'x').c_str(), true), 1);
}

TEST(FileManager, SearchFoldersAlsoReachArchives) {
    GameFolder g;
    g.Archive("sub/SUB.QVK", {{"inside.txt", Text("in sub archive"), false, false}});
    ASSERT_EQ(g.fm.MountArchive("SUB/SUB.QVK", 3, 0, true, nullptr), 0);
    // The archive's contents live in the folder sub\: reached by its path, or
    // by the bare name once sub is a search folder.
    EXPECT_EQ(g.Read("sub/inside.txt").bytes, Text("in sub archive"));
    EXPECT_EQ(g.Read("inside.txt").code, kAdlNotFound);
    ASSERT_EQ(g.fm.AddSearchFolder("sub", true), 0);
    Result r = g.Read("INSIDE.TXT");
    EXPECT_EQ(r.bytes, Text("in sub archive"));
    EXPECT_EQ(r.path, g.LowerBase() + "sub\\inside.txt");
    char path[260];
    EXPECT_EQ(g.fm.ResolveFile(path, "inside.txt", nullptr), -1);
    EXPECT_EQ(std::string(path), g.LowerBase() + "sub\\inside.txt");
}

// ResolveFile returns 0 for a loose file, -1 for an archive entry, 2 when neither exists and 1
// when the name is too long. Its path follows the same rule as a read: as asked for when loose,
// lower-cased when archived.
TEST(FileManager, ResolveFileTellsLooseFromArchived) {
    GameFolder g;
    g.Archive("SCRIPT.QVK", {{"in.txt", Text("archived"), false, false}, {"empty.txt", {}, false, false}});
    g.dir.WriteHostFile("Loose.txt", "loose!");
    MountStartupArchives(g.fm);
    char path[260];
    platform::WIN32_FIND_DATAA fd{};
    EXPECT_EQ(g.fm.ResolveFile(path, "loose.TXT", &fd), 0);
    EXPECT_EQ(fd.nFileSizeLow, 6u);
    EXPECT_EQ(std::string(path), g.dir.Engine() + "loose.TXT");
    EXPECT_EQ(g.fm.ResolveFile(path, "Script/IN.txt", nullptr), -1);
    EXPECT_EQ(std::string(path), g.LowerBase() + "script\\in.txt");
    EXPECT_EQ(g.fm.ResolveFile(path, "script\\missing.txt", nullptr), 2);
    EXPECT_EQ(g.fm.ResolveFile(path, std::string(300, 'x').c_str(), nullptr), 1);
    // An empty entry is there, but reading it finds nothing.
    EXPECT_EQ(g.fm.ResolveFile(path, "script\\empty.txt", nullptr), -1);
    // A result of -1 is therefore no promise that a read succeeds, and callers still have to check
    // the read's own code.
    EXPECT_EQ(g.Read("script\\empty.txt").code, kAdlNotFound);
    EXPECT_EQ(g.Stream("script\\empty.txt", true).code, kAdlNotFound);
}

TEST(FileManager, WholeReadsReportAllocationAndNameFailures) {
    GameFolder g;
    g.Archive("SCRIPT.QVK", {{"in.txt", Text("archived"), false, false}});
    g.dir.WriteHostFile("zero.bin", Bytes{});
    g.dir.WriteHostFile("some.bin", "12345");
    MountStartupArchives(g.fm);

    // The two lambdas capture nothing and reach these counters through the context pointer, in the
    // place where other calls pass their block.
    struct Counts {
        int allocs = 0;
        int releases = 0;
    } counts;
    auto refuse = [](uint32_t, void* c, void*) -> void* {
        ++static_cast<Counts*>(c)->allocs;
        return nullptr;
    };
    auto release = [](void* c) { ++static_cast<Counts*>(c)->releases; };
    EXPECT_EQ(g.fm.ReadWholeFile("some.bin", refuse, release, &counts, nullptr), kAdlOutOfMemory);
    // In an archive a refused block is the archive's failure: the lookup goes on and finds nothing.
    EXPECT_EQ(g.fm.ReadWholeFile("script\\in.txt", refuse, release, &counts, nullptr), kAdlNotFound);
    // Each of the two reads asks once for a block, but only one of them calls the release function
    // after the refusal, so an allocator must not rely on a release for each failed request.
    EXPECT_EQ(counts.allocs, 2);
    EXPECT_EQ(counts.releases, 1);

    GlobalBlock block;
    // An empty loose file is reported as kAdlOutOfMemory and does not give an empty block.
    EXPECT_EQ(g.fm.ReadWholeFile("zero.bin", &GlobalAllocBlock, &GlobalFreeBlock, &block, nullptr), kAdlOutOfMemory);
    EXPECT_EQ(g.fm.ReadWholeFile(std::string(300, 'x').c_str(), &GlobalAllocBlock, &GlobalFreeBlock, &block, nullptr),
              kAdlMissingArgument);
    // The file exists, so the code comes from the null functions and not from the lookup.
    EXPECT_EQ(g.fm.ReadWholeFile("some.bin", nullptr, nullptr, nullptr, nullptr), kAdlMissingArgument);
    int error = -99;
    EXPECT_EQ(g.fm.OpenFile(std::string(300, 'x').c_str(), nullptr, &error, true), nullptr);
    EXPECT_EQ(error, kAdlMissingArgument);
    EXPECT_EQ(g.fm.OpenFile("nothing.bin", nullptr, &error, true), nullptr);
    EXPECT_EQ(error, kAdlNotFound);
}

// Shows the kind of stream behind each source. Every Stream call here replaces the stream held in
// s, so the checks after it look at the newest one.
TEST(FileManager, StreamsAreFileEntryOrMemoryStreams) {
    GameFolder g;
    QvkEntrySpec packed{"packed.txt", {}, false, true};
    for (int i = 0; i < 100; ++i) packed.data.insert(packed.data.end(), {'a', 'b', 'c'});
    QvkOptions o;
    o.fullSize = true;
    g.Archive("SCRIPT.QVK", {{"stored.txt", Text("stored entry"), true, false}, packed}, o);
    g.dir.WriteHostFile("loose.txt", "loose file");
    MountStartupArchives(g.fm);

    StreamPtr s;
    EXPECT_EQ(g.Stream("loose.txt", false, &s).bytes, Text("loose file"));
    // A stream on a loose file has no data pointer to offer and must be read, while the memory
    // stream at the end of the test does have one.
    EXPECT_EQ(s->GetData(false), nullptr);
    EXPECT_EQ(g.Stream("script\\stored.txt", false, &s).bytes, Text("stored entry"));
    EXPECT_NE(dynamic_cast<ArchiveEntryStream*>(s.get()), nullptr);
    // The failed open also leaves s null, so the checks below see the stream of the next call and
    // not an older one.
    EXPECT_EQ(g.Stream("script\\packed.txt", false, &s).code, kAdlNotFound);
    Result r = g.Stream("script\\packed.txt", true, &s);
    EXPECT_EQ(r.bytes, packed.data);
    // Has to be an ASSERT, because the next check dereferences s.
    ASSERT_NE(dynamic_cast<MemoryStream*>(s.get()), nullptr);
    EXPECT_NE(s->GetData(false), nullptr);
}

// Unmounting by folder takes every mount with exactly that prefix: one call removes all three
// patches, while SCRIPT.QVK stays, although its longer prefix begins with the same folder.
TEST(FileManager, UnmountingByFolderKeepsTheOthersFindable) {
    GameFolder g;
    WriteStartupFolder(g);
    MountStartupArchives(g.fm);
    ASSERT_EQ(g.fm.GetMountedArchiveCount(), 4);
    // The base folder is where the patches' contents live.
    g.fm.UnmountArchive(g.dir.Engine().c_str(), 0, 0);
    EXPECT_EQ(MountOrder(g.fm), (std::vector<std::string>{g.LowerBase() + "script\\"}));
    ExpectValidGroups(*g.fm.Mounts());
    EXPECT_EQ(g.Read("data\\common.txt").code, kAdlNotFound);
    EXPECT_EQ(g.Read("script\\main.sob").bytes, Text("MAIN script"));

    MountStartupArchives(g.fm);  // again: SCRIPT.QVK twice now
    // A second startup mount does not look for duplicates: the one mount left plus four new ones
    // make 5.
    EXPECT_EQ(g.fm.GetMountedArchiveCount(), 5);
    g.fm.UnmountArchive("script", 0, 0);
    // Both copies of SCRIPT.QVK go in one call, 5 - 2 = 3, and the name "script" is taken relative
    // to the base folder.
    EXPECT_EQ(g.fm.GetMountedArchiveCount(), 3);
    ExpectValidGroups(*g.fm.Mounts());
    EXPECT_EQ(g.Read("data\\common.txt").bytes, Text("from patch3"));
    EXPECT_EQ(g.Read("script\\main.sob").code, kAdlNotFound);
}

// Fixes how key and index pick a mount. Two archives share key 7 to show which one a key alone
// reaches, and a third is mounted under -1, the value that also selects over all mounts.
TEST(FileManager, MountsAreSelectedByKeyOrIndex) {
    GameFolder g;
    g.Archive("A.QVK", {{"a.txt", Text("A"), false, false}});
    g.Archive("B.QVK", {{"b.txt", Text("B"), false, false}});
    QvkOptions numbered;
    numbered.named = false;
    g.Archive("N.QVK",
              {{"", Text("zero"), false, false}, {"", Text("one"), false, false}, {"", Text("two"), false, false}},
              numbered);
    ASSERT_EQ(g.fm.MountArchive("A.QVK", 7, 1, true, nullptr), 0);
    ASSERT_EQ(g.fm.MountArchive("B.QVK", 7, 1, true, nullptr), 0);
    Archive* n = nullptr;
    ASSERT_EQ(g.fm.MountArchive("N.QVK", -1, 1, true, &n), 0);
    EXPECT_EQ(g.fm.GetArchive(-1, -1), n);
    EXPECT_EQ(g.fm.GetArchive(-1, 3), nullptr);
    EXPECT_TRUE(g.fm.GetArchive(7, 0)->HasEntry("a.txt"));
    EXPECT_EQ(g.fm.GetArchive(8, 0), nullptr);
    // Key 7 has only two mounts, so index 99 fits neither, yet the answer is the prefix of the
    // first.
    EXPECT_EQ(std::string(g.fm.GetArchivePrefix(7, 99)), g.LowerBase() + "a\\");
    EXPECT_EQ(std::string(g.fm.GetArchivePrefix(-1, 1)), g.LowerBase() + "b\\");

    char path[260];
    GlobalBlock block;
    // The second argument counts entries here, not mounts. Entry 2 holds "two", and as it has no
    // name the path gets one made from its number, 000002.DAT.
    EXPECT_EQ(g.fm.ExtractArchiveEntry(-1, 2, nullptr, &GlobalAllocBlock, &GlobalFreeBlock, &block, path), 0);
    EXPECT_EQ(std::string(static_cast<char*>(block.pointer), block.size), "two");
    EXPECT_EQ(std::string(path), g.LowerBase() + "n\\000002.DAT");
    GlobalFreeBlock(&block);
    EXPECT_EQ(g.fm.ExtractArchiveEntry(7, -1, "a.txt", &GlobalAllocBlock, &GlobalFreeBlock, &block, path), 0);
    EXPECT_EQ(std::string(path), g.LowerBase() + "a\\a.txt");
    GlobalFreeBlock(&block);
    // B.QVK has key 7 as well and holds b.txt, but only the first mount with the key is searched,
    // so the entry is not found.
    EXPECT_EQ(g.fm.ExtractArchiveEntry(7, -1, "b.txt", &GlobalAllocBlock, &GlobalFreeBlock, &block, path),
              kAdlNotFound);
    EXPECT_EQ(g.fm.ExtractArchiveEntry(9, 0, nullptr, &GlobalAllocBlock, &GlobalFreeBlock, &block, path), kAdlNotFound);

    g.fm.UnmountArchive(nullptr, 7, 0);  // the first mount with key 7
    EXPECT_EQ(std::string(g.fm.GetArchivePrefix(7, 0)), g.LowerBase() + "b\\");
    // Key -2 selects by position in the whole list, with -1 for the last. This removes N.QVK and
    // leaves B.QVK, and the position that does not exist changes nothing.
    g.fm.UnmountArchive(nullptr, -2, -1);  // the last
    g.fm.UnmountArchive(nullptr, -2, 5);   // no such index
    EXPECT_EQ(g.fm.GetMountedArchiveCount(), 1);
    ExpectValidGroups(*g.fm.Mounts());
}

// Makes 300 random changes to the mount list and repeats them on a plain deque. After each step
// the order, the group markers and ten lookups must agree with what the deque says.
TEST(FileManager, GroupMarkersFollowEveryMountAndUnmount) {
    GameFolder g;
    // Prefixes that share more or less: base\, base\a\, base\a\b\, base\c\ and
    // folder-named ones beside them.
    const char* files[] = {"X.QVK", "a/X.QVK", "a/b/X.QVK", "c/X.QVK", "a/Y.QVK"};
    // Each archive holds one tag.txt whose text is its index in files, so the bytes read tell
    // which archive answered.
    for (int i = 0; i < 5; ++i) {
        std::string f = files[i];
        g.Archive(f, {{"tag.txt", Text(std::to_string(i)), false, false}});
    }
    // The fixed seed gives the same steps on every run, so a failure can be repeated by its step
    // number.
    std::mt19937 rng(1234);
    struct Model {
        int file;
        int key;
        bool folderMode;
    };
    std::deque<Model> model;  // all prefixes share "z:\": one group, in search order
    // Each mount gets a key of its own, so unmounting by key removes exactly one record, and
    // comparing keys compares the order.
    int nextKey = 100;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        int op = static_cast<int>(rng() % 4);
        // Half of the draws mount. An empty model must mount too, because the other branches take
        // a remainder by model.size(), which would then be zero.
        if (op < 2 || model.empty()) {
            Model m{static_cast<int>(rng() % 5), nextKey++, rng() % 2 == 0};
            bool append = rng() % 2 == 0;
            ASSERT_EQ(g.fm.MountArchive(files[m.file], m.key, m.folderMode ? 1 : 0, append, nullptr), 0);
            if (append)
                model.push_back(m);
            else
                model.push_front(m);
        } else if (op == 2) {
            size_t at = rng() % model.size();
            g.fm.UnmountArchive(nullptr, model[at].key, 0);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            size_t at = rng() % model.size();
            // Removing by position hits the same record as in the model only while both lists have
            // the same order.
            g.fm.UnmountArchive(nullptr, -2, static_cast<int32_t>(at));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        auto mounts = g.fm.Mounts();
        ASSERT_EQ(mounts->size(), model.size());
        for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ((*mounts)[i].mount->key, model[i].key) << i;
        ExpectValidGroups(*mounts);
        // Every lookup answers as the first mount in search order that holds the path.
        for (int f = 0; f < 5; ++f) {
            std::string dirPart = std::string(files[f]).substr(0, std::string(files[f]).find_last_of('/') + 1);
            for (bool folderMode : {false, true}) {
                // The archive names have one letter, so a single character stands for the name
                // without its extension: "a/X.QVK" gives "a/X/tag.txt" in folder mode and
                // "a/tag.txt" otherwise.
                std::string name =
                    dirPart + (folderMode ? std::string(files[f]).substr(dirPart.size(), 1) + "/" : "") + "tag.txt";
                std::string want;
                // The expected answer comes from a plain walk in search order that uses no group
                // markers, so a wrong marker cannot hide by misleading both sides.
                for (const Model& m : model) {
                    std::string mDir =
                        std::string(files[m.file]).substr(0, std::string(files[m.file]).find_last_of('/') + 1);
                    std::string mPrefix =
                        mDir + (m.folderMode ? std::string(files[m.file]).substr(mDir.size(), 1) + "/" : "");
                    // Different archives can claim one path: a/X.QVK and a/Y.QVK outside folder
                    // mode both hold a/tag.txt, and the one mounted further forward must answer.
                    if (Lower(mPrefix) + "tag.txt" == Lower(name)) {
                        want = std::to_string(m.file);
                        break;
                    }
                }
                Result r = g.Read(name);
                if (want.empty()) {
                    EXPECT_EQ(r.code, kAdlNotFound) << name;
                } else {
                    EXPECT_EQ(r.bytes, Text(want)) << name;
                }
            }
        }
    }
}

// The decoder can be found by extension in any case, or by its type number, which is 1 for QVK; a
// name without an extension finds none.
TEST(FileManager, ArchiveDecodersAreFoundByExtensionAndType) {
    GameFolder g;
    EXPECT_NE(dynamic_cast<QvkDecoder*>(g.fm.FindArchivePluginByExtension("x\\script.qvk")), nullptr);
    EXPECT_EQ(g.fm.FindArchivePluginByExtension("script"), nullptr);
    EXPECT_EQ(g.fm.GetArchivePluginAssistFunc2(1), &QvkAssistFunc2);
    EXPECT_EQ(g.fm.GetArchivePluginAssistFunc2(2), nullptr);
    g.Archive("SCRIPT.QVK", {{"a", Text("a"), false, false}});
    g.fm.UnregisterArchivePlugin(1);
    EXPECT_EQ(g.fm.FindArchivePluginByExtension("script.qvk"), nullptr);
    // The archive is on disk, so this code comes from the removed decoder; a file that is not
    // there would give kAdlMissingArgument.
    EXPECT_EQ(g.fm.MountArchive("SCRIPT.QVK", -2, 1, true, nullptr), kAdlUnrecognised);
}

// Two threads read while this one changes the mounts and search folders. EXTRA.QVK holds no name
// the readers ask for, so a wrong answer can only come from a lookup disturbed by the change.
TEST(FileManager, ReadsGoOnWhileTheGameThreadMounts) {
    GameFolder g;
    WriteStartupFolder(g);
    g.Archive("EXTRA.QVK", {{"extra.txt", Text("extra"), false, false}});
    MountStartupArchives(g.fm);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    auto reader = [&] {
        while (!stop) {
            if (g.Read("data\\common.txt").bytes != Text("from patch3")) ++bad;
            if (g.Stream("script\\main.sob", false).bytes != Text("MAIN script")) ++bad;
        }
    };
    // A failed mount leaves only the lambda, so the readers are still stopped and joined.
    auto mountAndUnmount = [&] {
        for (int i = 0; i < 200; ++i) {
            // Mounting by turns at the back and at the front shifts the records the readers are
            // going through in both ways.
            ASSERT_EQ(g.fm.MountArchive("EXTRA.QVK", 42, 1, i % 2 == 0, nullptr), 0) << i;
            g.fm.AddSearchFolder("extra", true);
            g.fm.UnmountArchive(nullptr, 42, 0);
            // Index -1 is the folder added two lines up, so the list does not grow over the 200
            // rounds.
            g.fm.RemoveSearchFolder(nullptr, -1);
        }
    };
    std::thread r1(reader), r2(reader);
    mountAndUnmount();
    // Must be set before the joins, since the readers loop until they see it.
    stop = true;
    r1.join();
    r2.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace

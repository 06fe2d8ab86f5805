/*
 * Checks on real temporary folders how script data is written to disk. WriteWhole must put a
 * complete new file in place of the old one, or fail and leave the old one as it was. The last
 * test sends the same names through the four writers a script can reach, three on the host and one
 * on the scenario machine, and compares the save folder before and after. Refused names must leave
 * no trace in it or in a second folder that a link points to.
 */
#include "script/vm/ScriptFileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/backend/headless/HeadlessFiles.h"
#include "platform/files/PathModel.h"
#include "script/host/ScriptHostBase.h"
#include "script/tgs/TgsScriptVm.h"
#include "script/vm/ScriptArena.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TobWriter.h"

namespace pmk {
namespace {

// Counts files, links and folders alike, without going into subfolders. The iterator throws if the
// folder does not exist.
size_t EntriesIn(const std::string& host) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(host)) ++n;
    return n;
}

size_t EntriesIn(const testsupport::TempFolder& folder) { return EntriesIn(folder.Host()); }

TEST(ScriptFileAccess, WritesReplaceTheOldFileAndLeaveNoTemporary) {
    testsupport::TempFolder folder;
    // Longer than the three bytes written next, so a write over the old contents that did not
    // shorten the file would leave a tail of nines.
    folder.WriteHostFile("VAR.DAT", std::vector<uint8_t>{9, 9, 9, 9, 9, 9});
    ScriptFileAccess& files = DefaultScriptFiles();
    ASSERT_TRUE(files.WriteWhole(folder.Engine(), "VAR.DAT", {1, 2, 3}));
    EXPECT_EQ(folder.ReadHostFile("VAR.DAT"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(EntriesIn(folder), 1u);
    // Folders on the way are not created; the write simply fails.
    EXPECT_FALSE(files.WriteWhole(folder.Engine(), "NO\\SUCH\\FOLDER\\X", {1}));
}

TEST(ScriptFileAccess, FullDiskKeepsTheOldVariableFile) {
    testsupport::TempFolder folder;
    folder.WriteHostFile("VAR.DAT", std::vector<uint8_t>{9, 9, 9});
    {
        // Room for 2 of the 5 bytes, so the write has to give up partway. The limit ends with this
        // block, before the folder is examined.
        platform::ScopedDiskSpace space(2);
        EXPECT_FALSE(DefaultScriptFiles().WriteWhole(folder.Engine(), "VAR.DAT", {1, 2, 3, 4, 5}));
    }
    EXPECT_EQ(folder.ReadHostFile("VAR.DAT"), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_EQ(EntriesIn(folder), 1u);
}

// Every file a script names in the save folder, on real files: only a plain name is taken, so
// neither a link in the save folder nor a folder of it leads a write elsewhere.
TEST(ScriptFileAccess, ScriptWritersTakePlainNamesOnly) {
    using namespace testsupport;
    TempFolder save, outside;
    save.MakeHostFolder("sub");
    save.MakeHostLink("lnk", outside.Host());
    // This link stays inside the save folder, yet names that go through it are refused as well:
    // the rule is about the form of the name, not where it ends up.
    save.MakeHostLink("in", save.Host() + "/sub");

    ScriptTestRunner runner;
    runner.Add("N", BuildNameTable({{"MAIN", 10, 3}}));
    SobVariablesFile variables;
    variables.data = {7, 0, 0, 0};
    variables.variables = {{0, 1, 0, 4}};
    runner.Add("V", BuildVariablesFile(variables));
    ScriptHostBase& host = runner.Host();
    ASSERT_EQ(host.LoadProgram("N", "V", nullptr, true, true), 0);
    // Done after LoadProgram, because N and V exist only among the runner's files and not on disk.
    host.SetFileAccess(&DefaultScriptFiles());
    host.SetSaveFolder(save.Engine());
    // The scenario machine reads its table from memory and writes through the engine's files.
    struct TableInMemory : ScriptFileAccess {
        // Reads come from memory, so the save folder holds no table file that would disturb the
        // snapshots.
        bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) override {
            return memory.ReadWhole(path, out);
        }
        bool WriteWhole(const std::string& folder, const std::string& name,
                        const std::vector<uint8_t>& bytes) override {
            return DefaultScriptFiles().WriteWhole(folder, name, bytes);
        }
        MemoryScriptFiles memory;
    } tgsFiles;
    // The key is the script directory joined with the name given to LoadInitData, which is why
    // SetScriptDirectory has to come first.
    tgsFiles.memory.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 10, 4}}).bytes;
    ScriptArena arena;
    TgsScriptVm tgs(arena, tgsFiles);
    ASSERT_EQ(tgs.SetScriptDirectory("SCRIPT"), 0);
    ASSERT_EQ(tgs.LoadInitData("TGS_INIT.DAT"), 0);
    tgs.SetLogFolder(save.Engine());

    // Brings the four calls to one form: a name goes in, 0 means written and anything else means
    // refused.
    const struct {
        const char* writer;
        std::function<int(const char*)> write;
    } writers[] = {
        {"read log", [&](const char* name) { return host.SaveReadLog(name); }},
        {"variable file", [&](const char* name) { return host.SaveVariableFile(name, 0, 0, 0, false); }},
        {"host state", [&](const char* name) { return host.WriteHostStateFile(name); }},
        {"scenario log", [&](const char* name) { return tgs.SaveLog(name); }},
    };
    const char* const refused[] = {"lnk\\OUT_F", "lnk/OUT_F",          "in\\OK",  "in/OK",   "..", ".",
                                   "..\\OUT_F",  "sub\\..\\..\\OUT_F", "C:OUT_F", "\\OUT_F", ""};
    // Taken once for all writers, so each of them must leave the folder as it found it.
    const auto saveBefore = save.Snapshot();
    for (const auto& w : writers) {
        for (const char* name : refused) EXPECT_NE(w.write(name), 0) << w.writer << ": " << name;
        EXPECT_EQ(save.Snapshot(), saveBefore) << w.writer;
        // A Shift-JIS trail byte that looks like a backslash is part of a plain name ("ソ").
        for (const char* name : {"OK", "\x83\x5C.DAT"}) {
            EXPECT_EQ(w.write(name), 0) << w.writer << ": " << name;
            // Hides the script host of the same name inside this loop only; the writers captured
            // the outer one.
            std::string host;
            // The name on disk need not have the same bytes as the script's name, so the path
            // model is asked for it. Looking for an existing file also proves that the write
            // landed in the save folder.
            ASSERT_EQ(platform::ResolveHostPath(save.EnginePath(name), platform::PathLookup::Existing, &host), 0u);
            // Without this the next writer's comparison with saveBefore would fail on a file left
            // by this one.
            std::filesystem::remove(host);
        }
    }
    // Checked once at the end, this covers every writer and every name that leads through lnk.
    EXPECT_EQ(EntriesIn(outside), 0u);
}

}  // namespace
}  // namespace pmk

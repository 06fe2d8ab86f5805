// Message-read logs of both machines: "TSLG" for the scenarios, "TLOG" for
// the main script.
#include <gtest/gtest.h>

#include "script/host/ScriptHostBase.h"
#include "script/tgs/TgsScriptVm.h"
#include "script/vm/ScriptArena.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

// Ends in a separator because file names are appended to it directly to form the keys of the
// in-memory files.
const std::string kSave = "Z:\\SAVE\\";

class TgsLog : public ::testing::Test {
protected:
    void SetUp() override {
        Table({{"A", 10, 4}, {"B", 12, 0}, {"C", 3, 1}});
        vm->SetLogFolder(kSave);
    }
    // Replaces the machine with a new one that has no read marks, while the files stay. Calling it
    // between saving and loading therefore proves that marks came from the log. Each entry also
    // gets a small script file under its name, since a script has to be loaded before its messages
    // can be marked.
    void Table(const std::vector<TgsInitEntry>& entries) {
        files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit(entries).bytes;
        vm = std::make_unique<TgsScriptVm>(arena, files);
        vm->SetScriptDirectory("SCRIPT");
        ASSERT_EQ(vm->LoadInitData("TGS_INIT.DAT"), 0);
        vm->SetLogFolder(kSave);
        TobSpec s;
        s.code = CountingCode(4);
        for (const auto& e : entries) files.files["SCRIPT\\" + e.name + ".TOB"] = WriteTob(s).bytes;
    }
    // Marks go to the entry of the loaded script, so others are unloaded first. The marks belong
    // to the name table and survive unloading, which lets several calls build up one log.
    void Mark(const char* script, std::initializer_list<uint32_t> marks) {
        vm->UnloadAll();
        ASSERT_EQ(vm->LoadScript(script), 0);
        for (uint32_t m : marks) ASSERT_EQ(vm->MarkMessageRead(m), 0);
    }
    bool Read(const char* script, uint32_t n) {
        vm->UnloadAll();
        EXPECT_EQ(vm->LoadScript(script), 0);
        return vm->IsMessageRead(n);
    }
    // Creates an empty file when the name is not there yet, so it serves for writing as well as
    // for reading.
    std::vector<uint8_t>& File(const std::string& name) { return files.files[kSave + name]; }

    ScriptArena arena;
    MemoryScriptFiles files;
    // Declared last so that it is destroyed first: its destructor can still write a log into
    // files.
    std::unique_ptr<TgsScriptVm> vm;
};

TEST_F(TgsLog, WrittenLogIsTheLayoutAndReadsBack) {
    Mark("A", {0, 9});
    Mark("C", {2});
    ASSERT_EQ(vm->SaveLog("TEXT_LOG.DAT"), 0);
    ReadLogSpec expect;
    expect.entries = {
        {"A", Marks(10, {0, 9}), Marks(4, {})}, {"B", Marks(12, {}), Marks(0, {})}, {"C", Marks(3, {2}), Marks(1, {})}};
    const auto written = File("TEXT_LOG.DAT");
    ASSERT_GE(written.size(), 16u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "TSLG");
    // Starts again without marks, so those read below can only come from the saved file.
    Table({{"A", 10, 4}, {"B", 12, 0}, {"C", 3, 1}});
    ASSERT_EQ(vm->LoadLog("TEXT_LOG.DAT"), 0);
    EXPECT_TRUE(Read("A", 9));
    EXPECT_FALSE(Read("A", 8));
    EXPECT_TRUE(Read("C", 2));
    // The same marks are written by the test's own writer, plain and packed, so loading is also
    // checked against a file the machine did not write itself.
    for (bool packed : {false, true}) {
        expect.packed = packed;
        File("X") = WriteReadLog(expect);
        Table({{"A", 10, 4}, {"B", 12, 0}, {"C", 3, 1}});
        ASSERT_EQ(vm->LoadLog("X"), 0) << packed;
        EXPECT_TRUE(Read("A", 0)) << packed;
        EXPECT_TRUE(Read("C", 2)) << packed;
    }
}

TEST_F(TgsLog, AnEntryWhoseCountGrewRestoresNothing) {
    ReadLogSpec log;
    // A has the same count in the file and the table and is restored. B has 10 in the file but 12
    // in the table, so its marks are dropped while the load as a whole still succeeds.
    log.entries = {{"A", Marks(10, {1}), Marks(4, {})}, {"B", Marks(10, {1}), Marks(0, {})}};
    File("L") = WriteReadLog(log);
    ASSERT_EQ(vm->LoadLog("L"), 0);  // B now holds 12 messages
    EXPECT_TRUE(Read("A", 1));
    EXPECT_FALSE(Read("B", 1));
}

// A log from another tool may set the unused bits of an entry's last byte.
TEST_F(TgsLog, BitsPastAnEntrysCountAreClearedOnLoad) {
    ReadLogSpec log;
    // A has 10 messages in two bytes, so 6 of the 16 set bits are surplus. Its second field holds
    // 4 bits, and 0xF1 leaves only bit 0. For C, 0xFC cut to 3 bits leaves bit 2, and 0xFE cut to
    // 1 bit leaves nothing. The total of read messages is 10 + 1 = 11.
    log.entries = {{"A", {10, {0xFF, 0xFF}}, {4, {0xF1}}}, {"C", {3, {0xFC}}, {1, {0xFE}}}};
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        log.packed = packed;
        File("L") = WriteReadLog(log);
        Table({{"A", 10, 4}, {"B", 12, 0}, {"C", 3, 1}});
        ASSERT_EQ(vm->LoadLog("L"), 0);
        EXPECT_EQ(vm->GetReadMessageCount("A"), 10u);
        EXPECT_TRUE(vm->IsAllRead("A"));
        EXPECT_EQ(vm->GetReadMessageCount("C"), 1u);  // only bit 2 of its three
        EXPECT_EQ(vm->GetReadMessageCount(nullptr), 11u);
        EXPECT_EQ(vm->NameTable()[0].second.CountSet(), 1);
        EXPECT_EQ(vm->NameTable()[2].second.CountSet(), 0);
    }
}

TEST_F(TgsLog, DuplicateNamesTakeTheFileEntriesInOrder) {
    // A search by name alone would find the first D both times. An entry already matched has to be
    // passed over, so that the second file entry reaches the second table entry.
    Table({{"D", 8, 0}, {"D", 8, 0}});
    ReadLogSpec log;
    log.entries = {{"D", Marks(8, {1}), Marks(0, {})}, {"D", Marks(8, {2}), Marks(0, {})}};
    File("L") = WriteReadLog(log);
    ASSERT_EQ(vm->LoadLog("L"), 0);
    EXPECT_TRUE(vm->NameTable()[0].messageRead.Test(1));
    EXPECT_FALSE(vm->NameTable()[0].messageRead.Test(2));
    EXPECT_TRUE(vm->NameTable()[1].messageRead.Test(2));
    EXPECT_TRUE(vm->NameTable()[1].logMatched);
}

TEST_F(TgsLog, BrokenLogsAreRefusedAndMarksStay) {
    // The table has message 3 marked and the logs carry message 5. Finding 3 but not 5 after each
    // refusal shows that nothing was cleared or partly applied.
    Mark("A", {3});
    const std::vector<LogEntry> entries = {{"A", Marks(10, {5}), Marks(4, {})}, {"B", Marks(12, {5}), Marks(0, {})}};
    // The last two numbers of a spec alter the file: the first replaces the entry count, with -1
    // keeping the true one, and the second cuts that many bytes off the end. Three entries are
    // claimed below where only two are present.
    struct Case {
        const char* name;
        ReadLogSpec spec;
    } cases[] = {
        {"area cut short", {"TSLG", entries, false, -1, 3}},
        {"packed area cut short", {"TSLG", entries, true, -1, 3}},
        {"more entries than the area", {"TSLG", entries, false, 3, 0}},
        {"the main script's magic", {"TLOG", entries, false, -1, 0}},
    };
    for (const Case& c : cases) {
        File("L") = WriteReadLog(c.spec);
        EXPECT_EQ(vm->LoadLog("L"), 2) << c.name;
        EXPECT_TRUE(Read("A", 3)) << c.name;
        EXPECT_FALSE(Read("A", 5)) << c.name;
    }
    auto bytes = WriteReadLog({"TSLG", entries, false, -1, 0});
    bytes[16 + 1 + 2 + 4] = 0xFF;  // A's byte count beyond the area
    File("L") = bytes;
    EXPECT_EQ(vm->LoadLog("L"), 2);
    // A file that cannot be found gives 1, one that is found but broken gives 2.
    EXPECT_EQ(vm->LoadLog("MISSING"), 1);
}

TEST_F(TgsLog, CountsAndAllRead) {
    // Null asks for the whole table: 10 + 12 + 3 = 25. Names are compared without regard to case,
    // and an unknown name counts 0.
    EXPECT_EQ(vm->GetMessageCount(nullptr), 25u);
    EXPECT_EQ(vm->GetMessageCount("b"), 12u);
    EXPECT_EQ(vm->GetMessageCount("none"), 0u);
    Mark("C", {0, 1, 2});
    Mark("A", {4});
    EXPECT_EQ(vm->GetReadMessageCount(nullptr), 4u);
    EXPECT_TRUE(vm->IsAllRead("c"));
    EXPECT_FALSE(vm->IsAllRead(nullptr));
    // An unknown name has no unread messages, but it must still not count as all read.
    EXPECT_FALSE(vm->IsAllRead("none"));
    // Marks everything in A except 4, which was marked above, so earlier marks have to add up with
    // the new ones.
    Mark("A", {0, 1, 2, 3, 5, 6, 7, 8, 9});
    Mark("B", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_TRUE(vm->IsAllRead(nullptr));
    vm->UnloadAll();
    EXPECT_EQ(vm->MarkMessageRead(0), -1);
    EXPECT_FALSE(vm->IsMessageRead(0));
}

TEST_F(TgsLog, NamesThatLeaveTheSaveFolderAreRefused) {
    // Each name would lead out of the save folder by a parent step, a drive or a leading
    // separator, or is empty. Saving and loading both have to refuse them.
    for (const char* name : {"..\\X.DAT", "C:\\X.DAT", "\\X.DAT", "A/../../X", ""}) {
        EXPECT_EQ(vm->SaveLog(name), 1) << name;
        EXPECT_EQ(vm->LoadLog(name), 1) << name;
    }
    EXPECT_EQ(vm->SaveLog("\x83\\.DAT"), 0);  // a Shift-JIS trail byte 0x5C is no separator
    EXPECT_EQ(vm->SaveLog(nullptr), 1);
}

TEST_F(TgsLog, TheDestructorWritesTheNamedLog) {
    ASSERT_EQ(vm->SetLogFileName("TEXT_LOG.DAT"), 0);
    Mark("B", {7});
    // No SaveLog call is made: destroying the machine writes the log, because a file name was set.
    // The files outlive it and can be examined.
    vm.reset();
    ASSERT_TRUE(files.files.count(kSave + "TEXT_LOG.DAT"));
}

TEST(MainScriptLog, MarksFollowTheEntryAndTheLogRoundTrips) {
    ScriptTestRunner runner;
    runner.Add("N", BuildNameTable({{"MAIN", 10, 3}, {"LAST", 5, 2}}));
    ScriptHostBase& host = runner.Host();
    ASSERT_EQ(host.LoadProgram("N", nullptr, nullptr, false, false), 0);
    host.SetSaveFolder(kSave);
    EXPECT_EQ(host.MarkMessageRead(1, false), 0);  // no module: no current entry
    // With true the mark goes to the last entry, LAST, which has 5 messages. So 4 is its highest
    // number and 5 is refused with 2, although MAIN, with 10, would have taken it.
    EXPECT_EQ(host.MarkMessageRead(4, true), 0);
    EXPECT_EQ(host.MarkMessageRead(5, true), 2);
    EXPECT_EQ(host.MarkChoiceTaken(1, true), 0);
    EXPECT_TRUE(host.IsMessageRead(4, true));
    EXPECT_TRUE(host.IsChoiceTaken(1, true));
    EXPECT_FALSE(host.IsMessageRead(5, true));
    // A null name stands for the name set with SetReadLogFileName. None is set yet, so this fails
    // with 1 and the same call succeeds below.
    EXPECT_EQ(host.SaveReadLog(nullptr), 1);
    ASSERT_TRUE(host.SetReadLogFileName("READ.LOG"));
    ASSERT_EQ(host.SaveReadLog(nullptr), 0);
    const auto& log = runner.Files().files[kSave + "READ.LOG"];
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::string(log.begin(), log.begin() + 4), "TLOG");

    // A second runner shares nothing with the first except the log bytes copied into its files, so
    // the marks it reports were read from the log.
    ScriptTestRunner fresh;
    fresh.Add("N", BuildNameTable({{"MAIN", 10, 3}, {"LAST", 5, 2}}));
    ASSERT_EQ(fresh.Host().LoadProgram("N", nullptr, nullptr, false, false), 0);
    fresh.Host().SetSaveFolder(kSave);
    fresh.Files().files[kSave + "READ.LOG"] = log;
    ASSERT_EQ(fresh.Host().LoadReadLog("READ.LOG"), 0);
    EXPECT_TRUE(fresh.Host().IsMessageRead(4, true));
    EXPECT_TRUE(fresh.Host().IsChoiceTaken(1, true));
    fresh.Files().files[kSave + "BAD"] = WriteReadLog({"TSLG", {}, false, -1, 0});
    EXPECT_EQ(fresh.Host().LoadReadLog("BAD"), 2);

    // Without a program there is no name table. Saving then fails with 2, while loading has
    // nothing to restore and answers 0.
    ScriptTestRunner noTable;
    EXPECT_EQ(noTable.Host().SaveReadLog("X"), 2);
    EXPECT_EQ(noTable.Host().LoadReadLog("X"), 0);
}

}  // namespace
}  // namespace pmk

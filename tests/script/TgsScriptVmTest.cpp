// The scenario-script machine: loading TOB files, calls, jumps and returns,
// residents, the state block and the name table.
#include "script/tgs/TgsScriptVm.h"

#include <gtest/gtest.h>

#include "script/vm/ScriptArena.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/TobWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

// A script with labels "start" (0) and "mid" (40) over a 100-byte stream.
TobSpec Script(bool tob1 = true) {
    TobSpec s;
    s.tob1 = tob1;
    s.labels = {{"start", 0}, {"mid", 40}};
    s.entries = {10, 20, 30};
    // Byte 0 holds 0 and byte 99 holds 99, so checking both ends shows that the whole stream
    // arrived in its place.
    s.code = CountingCode(100);
    return s;
}

// Fixture with one machine over files in memory. There is no interpreter here, so the tests move
// the position themselves, where a running script would have advanced it.
class Tgs : public ::testing::Test {
protected:
    void SetUp() override {
        // The six scripts have the same content, so only the name tells which one is current. By
        // habit of the tests, A, B and C go on the script stack and the R names are loaded as
        // residents.
        for (const char* name : {"A", "B", "C", "R0", "R1", "R2"}) Put(name, Script());
        ASSERT_EQ(vm.SetScriptDirectory("SCRIPT"), 0);
    }
    void Put(const std::string& name, const TobSpec& spec) {
        // The same name replaces the earlier file, which lets a test spoil a script and load it
        // again.
        files.files["SCRIPT\\" + name + ".TOB"] = WriteTob(spec).bytes;
    }
    // Offset of an address in the current script's stream.
    int64_t At(uint32_t address) const {
        // A failed jump gives address 0. The out-of-range -999 keeps that from being taken for an
        // offset, and the 64-bit subtraction below keeps an address before the stream negative
        // instead of wrapping round.
        if (!address || !vm.CurrentScript()) return -999;
        return int64_t{address} - vm.CurrentScript()->CodeStart();
    }
    const std::string& Current() const { return vm.CurrentScript()->name; }

    ScriptArena arena;
    MemoryScriptFiles files;
    TgsScriptVm vm{arena, files};
};

TEST_F(Tgs, LoadsBothMagicsAlikeExceptTheEntryTable) {
    for (bool tob1 : {false, true}) {
        SCOPED_TRACE(tob1 ? "TOB1" : "TOB0");
        TobSpec spec = Script(tob1);
        spec.entryPadding = 8;  // the TOB1 table is read from the end of the section
        Put("P", spec);
        TgsScriptVm m(arena, files);
        // The fixture sets the directory without the final backslash and this test with it; both
        // must find the file.
        m.SetScriptDirectory("SCRIPT\\");
        ASSERT_EQ(m.LoadScript("P"), 0);
        const TgsScript* s = m.CurrentScript();
        EXPECT_EQ(arena.Ptr(s->CodeStart())[0], 0);
        EXPECT_EQ(arena.Ptr(s->CodeStart())[99], 99);
        EXPECT_EQ(m.Position(), s->CodeStart());
        EXPECT_EQ(TgsScriptVm::FindLabel(s, "mid"), 40);
        EXPECT_EQ(TgsScriptVm::FindLabel(s, "none"), -1);
        // TOB0 has no entry table, so a valid index gives -1 there. The table has three entries,
        // so index 3 gives -1 for both kinds.
        EXPECT_EQ(TgsScriptVm::GetTableEntry(s, 1), tob1 ? 20 : -1);
        EXPECT_EQ(TgsScriptVm::GetTableEntry(s, 3), -1);
    }
}

// One odd entry word must not make every label of the scenario unplayable.
TEST_F(Tgs, AnEntryPastTheStreamStillLoadsTheScript) {
    TobSpec spec = Script();
    // 1000 lies far past the 100-byte stream. Label offsets are checked at load and refuse the
    // file, but entry offsets are not, so the neighbours 10 and 30 and the labels remain usable.
    spec.entries[1] = 1000;
    Put("X", spec);
    ASSERT_EQ(vm.LoadScript("X"), 0);
    EXPECT_EQ(TgsScriptVm::GetTableEntry(vm.CurrentScript(), 0), 10);
    EXPECT_EQ(TgsScriptVm::GetTableEntry(vm.CurrentScript(), 2), 30);
    EXPECT_EQ(At(vm.Jump(nullptr, "mid", 0)), 40);
    EXPECT_EQ(vm.Jump(nullptr, nullptr, 1000), 0u);  // reaching that entry's offset fails as a jump
}

TEST_F(Tgs, BrokenTobFilesAreRefusedWithTwo) {
    // Each change makes one field disagree with the rest of a good file: for example 9 labels
    // where two are written, 4 entries where there are three, or offset 101 in a stream of 100
    // bytes.
    struct Case {
        const char* name;
        void (*change)(TobSpec&);
    } cases[] = {
        {"label section past the file", [](TobSpec& s) { s.labelSectionSize = 5000; }},
        {"label section smaller than its header", [](TobSpec& s) { s.labelSectionSize = 4; }},
        {"more labels than the section holds", [](TobSpec& s) { s.labelCount = 9; }},
        {"label offset past the stream", [](TobSpec& s) { s.labels[1].second = 101; }},
        {"entry section past the file", [](TobSpec& s) { s.entrySectionSize = 5000; }},
        {"entry table larger than its section", [](TobSpec& s) { s.entryCount = 4; }},
    };
    for (const Case& c : cases) {
        TobSpec spec = Script();
        c.change(spec);
        Put("X", spec);
        // Loading as a resident makes a leftover easy to see: the list of residents must still be
        // empty at the end of the test.
        EXPECT_EQ(vm.LoadResident("X"), 2) << c.name;
    }
    // A label without its NUL before the offset.
    FieldFile f = WriteTob(Script());
    // "start" has five letters, so the byte at 5 is its NUL. Overwriting it lets the name run into
    // the offset that follows.
    f.bytes[f.Field("label 0 name").offset + 5] = 'x';
    files.files["SCRIPT\\X.TOB"] = f.bytes;
    EXPECT_EQ(vm.LoadResident("X"), 2);
    f = WriteTob(Script());
    // Spoils the first byte of the magic.
    f.bytes[0] = 'Q';
    files.files["SCRIPT\\X.TOB"] = f.bytes;
    EXPECT_EQ(vm.LoadResident("X"), 2);
    // Cuts the file short inside a field of each part, so that every read of the loader meets an
    // early end at least somewhere in the list.
    for (const char* field : {"A", "label count", "label 1 offset", "B", "E"}) {
        files.files["SCRIPT\\X.TOB"] = WriteTob(Script()).CutInside(field);
        EXPECT_EQ(vm.LoadResident("X"), 2) << "cut inside " << field;
    }
    // A file that cannot be found answers 1, apart from the 2 for one that is found but broken.
    EXPECT_EQ(vm.LoadResident("MISSING"), 1);
    EXPECT_TRUE(vm.Residents().empty());
}

TEST_F(Tgs, EmptyScriptDirectoryIsRefused) {
    EXPECT_EQ(vm.SetScriptDirectory(""), 1);
    EXPECT_EQ(vm.SetScriptDirectory(nullptr), 1);
}

// The machine's script-control rules, one row per situation.
TEST_F(Tgs, CallsJumpsAndReturns) {
    // One call on the machine with what it should lead to. For kUnload the offset column holds the
    // expected answer instead, and kResident uses only the name.
    struct Step {
        enum Op { kCall, kJump, kReturn, kUnload, kResident } op;
        const char* name;
        const char* label;
        int32_t offset;
        const char* current;  // after the step (null: a failed step)
        int64_t at;           // offset in the current stream
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Pairs of caller id and return offset. An id of 0 or more is the index of the calling
        // resident, -1 means the calling script was on the script stack, and -2 means the call
        // stayed within its script.
        std::vector<std::pair<int32_t, int32_t>> stackAfter;  // call stack after the steps
    } cases[] = {
        {"a call without a name stays in the script and returns to the saved offset",
         {{Step::kCall, nullptr, "mid", 0, "A", 40}, {Step::kReturn, nullptr, nullptr, 0, "A", 12}},
         {}},
        {"a call into another script loads it on top; the return frees it",
         {{Step::kCall, "B", nullptr, 5, "B", 5}, {Step::kReturn, nullptr, nullptr, 0, "A", 12}},
         {}},
        {"return with offset -1 goes to the caller's code start",
         {{Step::kCall, "B", nullptr, 0, "B", 0}, {Step::kReturn, nullptr, nullptr, -1, "A", 0}},
         {}},
        {"return with a label",
         {{Step::kCall, "B", nullptr, 0, "B", 0}, {Step::kReturn, nullptr, "mid", 0, "A", 40}},
         {}},
        {"a call into a resident keeps the caller; the caller id is -1",
         {{Step::kResident, "R0", nullptr, 0, "A", 12}, {Step::kCall, "r0", "mid", 0, "R0", 40}},
         {{-1, 12}}},
        {"calls from a resident record its index",
         {{Step::kResident, "R0", nullptr, 0, "A", 12},
          {Step::kResident, "R1", nullptr, 0, "A", 12},
          {Step::kCall, "R1", nullptr, 0, "R1", 0},
          {Step::kCall, "B", nullptr, 7, "B", 7},
          {Step::kReturn, nullptr, nullptr, 0, "R1", 0}},
         {{-1, 12}}},
        {"a jump with a name replaces the stack top", {{Step::kJump, "B", "mid", 0, "B", 40}}, {}},
        {"a return on an empty call stack fails", {{Step::kReturn, nullptr, nullptr, 0, nullptr, 0}}, {}},
        {"a call to a missing label fails and keeps its entry",
         {{Step::kCall, nullptr, "nowhere", 0, nullptr, 0}},
         {{-2, 12}}},
        {"a call to a script that cannot load fails and keeps its entry",
         {{Step::kCall, "MISSING", nullptr, 0, nullptr, 0}},
         {{-1, 12}}},
        {"an offset past the stream is not an address", {{Step::kJump, nullptr, nullptr, 101, nullptr, 0}}, {}},
        {"unloading resident 0 lowers caller id 2 to 1; a referenced resident stays",
         {{Step::kResident, "R0", nullptr, 0, "A", 12},
          {Step::kResident, "R1", nullptr, 0, "A", 12},
          {Step::kResident, "R2", nullptr, 0, "A", 12},
          {Step::kCall, "R2", nullptr, 0, "R2", 0},
          {Step::kCall, nullptr, nullptr, 3, "R2", 3},
          {Step::kCall, "R1", nullptr, 0, "R1", 0},
          {Step::kUnload, "R2", nullptr, 3, "R1", 0},
          {Step::kUnload, "R0", nullptr, 0, "R1", 0}},
         {{-1, 12}, {-2, 0}, {1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case, so no calls or residents carry over; the arena and the
        // files are shared.
        TgsScriptVm m(arena, files);
        m.SetScriptDirectory("SCRIPT");
        ASSERT_EQ(m.LoadScript("A"), 0);
        // This is the position a call saves, which is why 12 is the first return offset in the
        // expected stacks.
        m.SetPosition(m.CurrentScript()->CodeStart() + 12);  // the command after the call
        for (const Step& s : c.steps) {
            uint32_t address = 1;
            switch (s.op) {
            case Step::kCall: address = m.Call(s.name, s.label, s.offset); break;
            case Step::kJump: address = m.Jump(s.name, s.label, s.offset); break;
            case Step::kReturn: address = m.Return(s.name, s.label, s.offset); break;
            // The continue leaves the switch and goes on with the next step: loading or unloading
            // a resident yields no address, so the current and at columns of these rows are not
            // checked.
            case Step::kResident: ASSERT_EQ(m.LoadResident(s.name), 0); continue;
            case Step::kUnload: EXPECT_EQ(m.UnloadResident(s.name), s.offset); continue;
            }
            // A failed step shows only as address 0, and the position is not moved. What it left
            // on the call stack is compared after the last step.
            if (!s.current) {
                EXPECT_EQ(address, 0u);
                continue;
            }
            ASSERT_NE(address, 0u);
            ASSERT_NE(m.CurrentScript(), nullptr);
            EXPECT_EQ(m.CurrentScript()->name, s.current);
            EXPECT_EQ(int64_t{address} - m.CurrentScript()->CodeStart(), s.at);
            // The next call saves this position. In the last case the call within R2 is made at 0
            // and saves (-2, 0); it lands on 3, so the call from R2 to R1 saves (2, 3). Unloading
            // resident 0 then turns that into (1, 3).
            m.SetPosition(address);
        }
        std::vector<std::pair<int32_t, int32_t>> stack;
        for (const auto& e : m.CallStack()) stack.emplace_back(e.caller, e.returnOffset);
        EXPECT_EQ(stack, c.stackAfter);
    }
}

TEST_F(Tgs, ReturnFromACalledScriptPopsOnlyThatScript) {
    ASSERT_EQ(vm.LoadScript("A"), 0);
    vm.SetPosition(vm.CurrentScript()->CodeStart() + 12);
    ASSERT_NE(vm.Call("B", nullptr, 0), 0u);
    // A call into another script keeps the caller loaded below it, so that the return need not
    // load it again.
    EXPECT_EQ(vm.StackScripts().size(), 2u);
    ASSERT_NE(vm.Return(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(vm.StackScripts().size(), 1u);
    EXPECT_EQ(Current(), "A");
}

TEST_F(Tgs, AJumpThatFailedLeavesNoScriptToPopForTheNext) {
    ASSERT_EQ(vm.LoadScript("A"), 0);
    ASSERT_NE(vm.Call("B", nullptr, 0), 0u);
    // A jump removes the old top before it loads the new script. When the load fails, the machine
    // is left without a current script, though A is still on the stack.
    EXPECT_EQ(vm.Jump("MISSING", nullptr, 0), 0u);  // B went, nothing came
    EXPECT_EQ(vm.CurrentScript(), nullptr);
    // With nothing current there is no top to replace, so C is added above A. Removing a script
    // here as usual would take the caller away.
    ASSERT_NE(vm.Jump("C", nullptr, 0), 0u);
    ASSERT_EQ(vm.StackScripts().size(), 2u);
    EXPECT_EQ(vm.StackScripts()[0]->name, "A");  // the caller below stays loaded
    // The call entry made for B outlives both jumps, so returning from C leads back to A.
    ASSERT_NE(vm.Return(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(Current(), "A");
}

TEST_F(Tgs, TheCallStackHoldsOneHundredTwentyEightCalls) {
    ASSERT_EQ(vm.LoadScript("A"), 0);
    // Calls without a name load no script, so only the call stack grows and its limit alone is
    // tested.
    for (int i = 0; i < TgsScriptVm::kCallStackSize; ++i) ASSERT_NE(vm.Call(nullptr, nullptr, 0), 0u) << i;
    EXPECT_EQ(vm.Call(nullptr, nullptr, 0), 0u);
    // The call over the limit adds no entry, unlike a call to a missing label, which fails but
    // keeps its entry.
    EXPECT_EQ(vm.CallStack().size(), size_t{TgsScriptVm::kCallStackSize});
}

TEST_F(Tgs, UnloadResidentResults) {
    // Null means the last resident. With none loaded there is nothing to unload, which gives 1; an
    // unknown name gives 2 and a resident in use gives 3.
    EXPECT_EQ(vm.UnloadResident(nullptr), 1);
    ASSERT_EQ(vm.LoadScript("A"), 0);
    ASSERT_EQ(vm.LoadResident("R0"), 0);
    ASSERT_EQ(vm.LoadResident("R1"), 0);
    EXPECT_EQ(vm.UnloadResident("NOPE"), 2);
    ASSERT_NE(vm.Jump("R1", nullptr, 0), 0u);  // the stack top goes; R1 becomes current
    EXPECT_EQ(vm.UnloadResident(nullptr), 3);  // the last resident is current
    // Names match without regard to case here. R0 is neither current nor a caller, so it can go.
    EXPECT_EQ(vm.UnloadResident("r0"), 0);
    // R1 was resident 1. Removing the one before it moves it to 0, and the current index has to
    // follow, or it would point past the end of the list.
    EXPECT_EQ(vm.CurrentResidentIndex(), 0);
    EXPECT_EQ(Current(), "R1");
}

TEST_F(Tgs, NameTableMatchesUpperCasedNames) {
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 10, 2}, {"B", 3, 0}}).bytes;
    ASSERT_EQ(vm.LoadInitData("TGS_INIT.DAT"), 0);
    Put("a", Script());
    Put("Z", Script());
    ASSERT_EQ(vm.LoadScript("a"), 0);
    // The script is loaded as "a" but the table holds "A"; it is entry 0 after upper-casing.
    EXPECT_EQ(vm.CurrentScript()->nameIndex, 0);
    ASSERT_NE(vm.CurrentNameEntry(), nullptr);
    // The set has one bit per message: the 10 written for A in the table.
    EXPECT_EQ(vm.CurrentNameEntry()->messageRead.BitCount(), 10u);
    // The file for Z exists, but once a name table is loaded, a script it does not list is refused
    // with 3. Without a table the other tests load scripts freely.
    EXPECT_EQ(vm.LoadResident("Z"), 3);
}

TEST_F(Tgs, BrokenInitDataKeepsTheOldTable) {
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 10, 2}}).bytes;
    ASSERT_EQ(vm.LoadInitData("TGS_INIT.DAT"), 0);
    // Each broken table names B and the loaded one names A, so a partial replacement would show.
    // The case with 200 entries keeps each count at kMaxMarks and depends on the total being
    // limited as well.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> broken = {
        {"count beyond the file", WriteTgsInit({{"B", 1, 1}}, 1000).bytes},
        {"cut inside a count", WriteTgsInit({{"B", 1, 1}}).CutInside("entry 0 second")},
        {"message count beyond reason", WriteTgsInit({{"B", 0xFFFFFFFF, 1}}).bytes},
        {"marks over the whole table beyond reason",
         WriteTgsInit(std::vector<TgsInitEntry>(200, {"B", TgsScriptVm::kMaxMarks, TgsScriptVm::kMaxMarks})).bytes},
        {"cut inside the name", WriteTgsInit({{"BBBB", 1, 1}}).CutInside("entry 0 name")},
    };
    for (const auto& b : broken) {
        files.files["SCRIPT\\TGS_INIT.DAT"] = b.second;
        EXPECT_EQ(vm.LoadInitData("TGS_INIT.DAT"), 1) << b.first;
        // Has to be an ASSERT, because the next check reads element 0 and would go out of range if
        // the table had been emptied.
        ASSERT_EQ(vm.NameTable().size(), 1u) << b.first;
        EXPECT_EQ(vm.NameTable()[0].name, "A");
    }
    EXPECT_EQ(vm.LoadInitData("MISSING.DAT"), 1);
}

TEST_F(Tgs, StateBlockRoundTripsAndItsSizeIsWhatIsWritten) {
    ASSERT_EQ(vm.LoadScript("A"), 0);
    vm.SetPosition(vm.CurrentScript()->CodeStart() + 12);
    ASSERT_EQ(vm.LoadResident("R0"), 0);
    ASSERT_EQ(vm.LoadResident("R1"), 0);
    // Called from A at 12, so the entry is (-1, 12). The call to B below is made from resident 1
    // at 6 and adds (1, 6).
    ASSERT_NE(vm.Call("R1", nullptr, 0), 0u);
    vm.SetPosition(vm.CurrentScript()->CodeStart() + 6);
    ASSERT_NE(vm.Call("B", "mid", 0), 0u);
    vm.SetPosition(vm.CurrentScript()->CodeStart() + 44);

    std::vector<uint8_t> block;
    ASSERT_EQ(vm.SaveState(&block), 0);
    // GetStateSize has to agree with what SaveState writes, so a caller can reserve the space
    // beforehand.
    EXPECT_EQ(block.size(), vm.GetStateSize());
    TgsStateSpec expect;
    expect.stack = {"A", "B"};
    expect.residents = {"R0", "R1"};
    expect.calls = {{-1, 12}, {1, 6}};
    // The current script B is on the script stack and not a resident, hence -1.
    expect.residentIndex = -1;
    expect.offset = 44;
    // Compared with a block built by the test's own writer, so an error made alike in saving and
    // loading would still be caught.
    EXPECT_EQ(block, WriteTgsState(expect).bytes);

    // The new machine has no scripts, only the directory. LoadState loads A, B and both residents
    // by the names in the block, so the directory has to be set first.
    TgsScriptVm other(arena, files);
    other.SetScriptDirectory("SCRIPT");
    ByteReader r(block.data(), block.size());
    ASSERT_EQ(other.LoadState(&r), 0);
    EXPECT_EQ(other.CurrentScript()->name, "B");
    EXPECT_EQ(other.Position(), other.CurrentScript()->CodeStart() + 44);
    // This uses the restored entry (1, 6): the return leaves B and makes resident 1 current again.
    ASSERT_NE(other.Return(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(other.CurrentScript()->name, "R1");
    EXPECT_EQ(other.CurrentResidentIndex(), 1);
}

TEST_F(Tgs, BrokenStateBlocksChangeNothing) {
    // A valid block from which each case departs in one respect. Its call stack, residents and
    // offset all agree with the 100-byte scripts of the fixture.
    TgsStateSpec good;
    good.stack = {"A"};
    good.residents = {"R0"};
    good.calls = {{-2, 4}};
    good.residentIndex = 0;
    good.offset = 8;
    struct Case {
        const char* name;
        void (*change)(TgsStateSpec&);
        int result;
    } cases[] = {
        {"more than 128 calls",
         [](TgsStateSpec& s) {
             // The 129 entries are really written as well, so the block is not too short and the
             // limit of 128 is what refuses it.
             s.callCountOverride = 129;
             s.calls.assign(129, {-2, 0});
         },
         1},
        {"a resident index below -1", [](TgsStateSpec& s) { s.residentIndex = -2; }, 1},
        {"a caller id below -2", [](TgsStateSpec& s) { s.calls[0].first = -3; }, 1},
        {"a caller id past the residents", [](TgsStateSpec& s) { s.calls[0].first = 1; }, 1},
        {"an offset past the stream", [](TgsStateSpec& s) { s.offset = 101; }, 1},
        {"a resident index past the residents", [](TgsStateSpec& s) { s.residentIndex = 1; }, 3},
        {"a script that cannot load", [](TgsStateSpec& s) { s.residents = {"MISSING"}; }, 2},
    };
    ASSERT_EQ(vm.LoadScript("B"), 0);
    const uint32_t position = vm.CurrentScript()->CodeStart() + 3;
    vm.SetPosition(position);
    // The machine holds B at offset 3 with no residents and no calls, so a load that took over
    // part of the block before failing would show in one of these.
    auto unchanged = [&](const char* what) {
        EXPECT_EQ(Current(), "B") << what;
        EXPECT_EQ(vm.Position(), position) << what;
        EXPECT_TRUE(vm.Residents().empty()) << what;
        EXPECT_TRUE(vm.CallStack().empty()) << what;
    };
    for (const Case& c : cases) {
        TgsStateSpec spec = good;
        c.change(spec);
        const auto bytes = WriteTgsState(spec).bytes;
        ByteReader r(bytes.data(), bytes.size());
        // 1 stands for a block whose contents are not valid, 2 for a script that cannot be loaded
        // and 3 for a current resident that is not in the list.
        EXPECT_EQ(vm.LoadState(&r), c.result) << c.name;
        unchanged(c.name);
    }
    FieldFile f = WriteTgsState(good);
    // The name is the single letter A, so the byte after it is its NUL.
    f.bytes[f.Field("stack 0").offset + 1] = 'x';  // the name loses its NUL
    for (const auto& bytes :
         {f.bytes, WriteTgsState(good).CutInside("offset"), WriteTgsState(good).CutInside("resident 0")}) {
        ByteReader r(bytes.data(), bytes.size());
        EXPECT_EQ(vm.LoadState(&r), 1);
        unchanged("broken names or a short block");
    }
    EXPECT_EQ(vm.LoadState(nullptr), 1);
    const auto bytes = WriteTgsState(good).bytes;
    ByteReader r(bytes.data(), bytes.size());
    // The unchanged block loads, so the refusals above came from the changes. Resident 0 is named
    // as current, so R0 is current although A is on the stack.
    ASSERT_EQ(vm.LoadState(&r), 0);
    EXPECT_EQ(Current(), "R0");
}

TEST_F(Tgs, ScriptsAndTheWorkStackLiveInScriptMemory) {
    EXPECT_EQ(vm.WorkStackWords(), TgsScriptVm::kWorkStackWords);
    // The size is counted in 32-bit words, and the range check takes bytes.
    EXPECT_TRUE(arena.Valid(vm.WorkStackBase(), TgsScriptVm::kWorkStackWords * 4));
    // Asking for 0 words keeps the default size instead of leaving the machine without a work
    // stack.
    vm.AllocateWorkStack(0);
    EXPECT_EQ(vm.WorkStackWords(), TgsScriptVm::kWorkStackWords);
    ASSERT_EQ(vm.LoadScript("A"), 0);
    // Kept in a variable because UnloadAll leaves no current script to ask.
    const uint32_t image = vm.CurrentScript()->image;
    EXPECT_GE(arena.BlockSize(image), vm.CurrentScript()->imageSize);
    vm.UnloadAll();
    // A size of 0 means that no block starts here now, so the script's memory went back to the
    // arena.
    EXPECT_EQ(arena.BlockSize(image), 0u);
    EXPECT_EQ(vm.CurrentScript(), nullptr);
    EXPECT_EQ(vm.Position(), 0u);
}

}  // namespace
}  // namespace pmk

// ScriptVm variable operations: clearing, restoring, snapshots and blocks.
#include "script/vm/ScriptVm.h"

#include "tests/script/ScriptTestFixture.h"

namespace pmk {
namespace {

using namespace testsupport;

// Variables: 0 kind 0 scope 0; 1 kind 0 scope 1; 2 kind 0 scope 2;
// 3 kind 1 scope 1 (8 bytes); 4 kind 2 scope 0; 5 kind 1 scope 0.
class Variables : public ::testing::Test {
protected:
    void Load(bool copies = true) {
        SobVariablesFile f;
        f.data.assign(32, 0);
        f.variables = {{0, 0, 0, 4}, {0, 1, 4, 4}, {0, 2, 8, 4}, {1, 1, 12, 8}, {2, 0, 20, 4}, {1, 0, 24, 4}};
        runner.Add("SCRIPT\\USER_VAR.SOB", BuildVariablesFile(f));
        ASSERT_EQ(vm().LoadProgram(nullptr, "SCRIPT\\USER_VAR.SOB", nullptr, copies, copies), 0);
    }
    void SetUp() override { Load(); }
    ScriptHostBase& vm() { return runner.Host(); }
    // Gives the address of the value itself. For a kind-1 variable that is where its pointer cell
    // points, not the cell.
    uint32_t At(size_t i) { return vm().VariableStorage(vm().LiveVariables(), i); }
    int32_t Get(size_t i) { return vm().ReadWord(At(i)); }
    void Set(size_t i, int32_t v) { vm().WriteWord(At(i), v); }
    void SetAll(int32_t base) {
        for (size_t i = 0; i < 6; ++i) Set(i, base + static_cast<int32_t>(i));
    }
    std::string Values() {
        std::string s;
        for (size_t i = 0; i < 6; ++i) s += (i ? " " : "") + std::to_string(Get(i));
        return s;
    }
    ScriptTestRunner runner;
};

// Both arguments count from one, with 0 for no restriction: selector 2 with kinds 1 means scope 1
// and kind 0, which leaves only variable 1 to clear. A selector of 7 matches no scope and still
// reaches variable 4, so it does not restrict either.
TEST_F(Variables, ClearChoosesByScopeAndKind) {
    const struct {
        int selector, kinds;
        const char* after;
    } cases[] = {
        {0, 0, "0 0 0 0 0 0"},      {1, 0, "0 11 12 13 0 0"},    {2, 1, "10 0 12 13 14 15"},
        {2, 2, "10 11 12 0 14 15"}, {3, 2, "10 11 12 13 14 15"},  // no kind-1 variable has scope 2
        {7, 3, "10 11 12 13 0 15"}, {0, 4, "10 11 12 13 14 15"},  // kind filter 4 chooses nothing
    };
    for (const auto& c : cases) {
        SetAll(10);
        vm().ClearVariables(c.selector, c.kinds);
        EXPECT_EQ(Values(), c.after) << c.selector << "/" << c.kinds;
    }
}

TEST_F(Variables, KindOneGoesThroughItsPointerCell) {
    const uint32_t cell = vm().LiveVariables().bindings[3].cell;
    const int32_t storage = vm().ReadWord(cell);
    Set(3, 5);
    ASSERT_EQ(vm().SaveSnapshot(0, 0), 0);
    vm().ClearVariables(2, 2);
    EXPECT_EQ(Get(3), 0);
    ASSERT_EQ(vm().RestoreSnapshot(2, 0), 0);
    EXPECT_EQ(Get(3), 5);
    // The restore must copy the bytes and leave the pointer alone. Were the snapshot's pointer
    // copied, the live variable would from then on lie inside the snapshot.
    EXPECT_EQ(vm().ReadWord(cell), storage);
    // A script that points the cell elsewhere moves the variable with it; a
    // wild pointer is skipped rather than followed.
    vm().WriteWord(cell, 0x3FFFFFF0);
    vm().ClearVariables(0, 0);
    EXPECT_EQ(vm().RestoreInitialValues(0, 0), 0);
}

TEST_F(Variables, InitialValuesAndSnapshotsByScope) {
    SetAll(10);
    ASSERT_EQ(vm().SaveSnapshot(2, 0), 0);  // scope 1: variables 1 and 3
    SetAll(50);
    ASSERT_EQ(vm().RestoreSnapshot(2, 0), 0);
    EXPECT_EQ(Values(), "50 11 52 13 54 55");
    // Selector 1 is scope 0, so variables 0, 4 and 5 go back to the zeros of the file, while 11
    // and 13 stay from the snapshot.
    ASSERT_EQ(vm().RestoreInitialValues(1, 0), 0);
    EXPECT_EQ(Values(), "0 11 52 13 0 0");
    // Puts variable 2, now 52, into the snapshot by itself. Restoring scope 2 below brings back
    // that value and not the 92 set in between.
    EXPECT_EQ(vm().SnapshotVariable(vm().LiveVariables().bindings[2].cell), 0);
    SetAll(90);
    vm().RestoreSnapshot(3, 0);
    EXPECT_EQ(Get(2), 52);
}

TEST_F(Variables, SingleVariableOperationsFindByCell) {
    const uint32_t cell = vm().LiveVariables().bindings[4].cell;
    EXPECT_EQ(vm().FindVariableIndex(cell), 4);
    EXPECT_EQ(vm().FindVariableIndex(cell + 1), -1);
    EXPECT_EQ(vm().SnapshotVariable(cell + 1), 2);
    EXPECT_EQ(vm().MarkVariable(cell), 0);
    EXPECT_EQ(vm().MarkVariable(cell + 1), 2);
    EXPECT_EQ(vm().MarkedVariables(), std::vector<int>{4});
    vm().ClearMarkedVariables();
    EXPECT_TRUE(vm().MarkedVariables().empty());
}

TEST_F(Variables, WithoutCopiesTheCopyOperationsAnswerOne) {
    // Needs a runner of its own, because SetUp has already loaded a program with copies into the
    // fixture's, and a host takes only one.
    ScriptTestRunner bare;
    SobVariablesFile f;
    f.data.assign(4, 0);
    f.variables = {{0, 1, 0, 4}};
    bare.Add("V", BuildVariablesFile(f));
    ScriptHostBase& h = bare.Host();
    ASSERT_EQ(h.LoadProgram(nullptr, "V", nullptr, false, false), 0);
    const uint32_t cell = h.LiveVariables().bindings[0].cell;
    EXPECT_EQ(h.RestoreInitialValues(0, 0), 1);
    EXPECT_EQ(h.SaveSnapshot(0, 0), 1);
    EXPECT_EQ(h.RestoreSnapshot(0, 0), 1);
    EXPECT_EQ(h.SnapshotVariable(cell), 1);
    EXPECT_EQ(h.MarkVariable(cell), 1);
    EXPECT_EQ(h.GetVariableBlockSize(2, true), 0u);
    std::vector<uint8_t> block;
    EXPECT_EQ(h.SaveVariables(&block, 2, true), 2);
    EXPECT_EQ(h.SaveVariables(nullptr, 2, false), 1);
}

// A block is the selector byte followed, for each chosen variable, by a kind byte and the value,
// lowest byte first. Selectors here are numbered differently from those of ClearVariables: 0 is
// scope 1 and 1 is scope 2, whereas there 2 is scope 1.
TEST_F(Variables, BlockLayoutPerSelector) {
    SetAll(0x10);
    Set(3, 0x13);
    // Selector 0: scope 1, kinds 0 and 1 only: variables 1 and 3.
    const std::vector<uint8_t> scope1 = {0, 0, 0x11, 0, 0, 0, 1, 0x13, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> scope2 = {1, 0, 0x12, 0, 0, 0};
    const struct {
        int selector;
        std::vector<uint8_t> bytes;
    } cases[] = {{0, scope1}, {1, scope2}};
    for (const auto& c : cases) {
        std::vector<uint8_t> block;
        ASSERT_EQ(vm().SaveVariables(&block, c.selector, false), 0);
        EXPECT_EQ(block, c.bytes) << c.selector;
        EXPECT_EQ(vm().GetVariableBlockSize(c.selector, false), c.bytes.size());
    }
    // Any other selector takes every kind-0 and kind-1 variable, never kind 2.
    EXPECT_EQ(vm().GetVariableBlockSize(5, false), 1u + 5 + 5 + 5 + 9 + 5);
}

TEST_F(Variables, BlockRoundTripUsesTheStoredSelector) {
    SetAll(30);
    vm().SaveSnapshot(0, 0);
    SetAll(40);
    std::vector<uint8_t> block;
    // The snapshot holds 30 to 35 and the live set 40 to 45, so 31 and 33 at the end prove which
    // one was saved. Loading is given no selector and goes by the block's first byte.
    ASSERT_EQ(vm().SaveVariables(&block, 0, true), 0);  // from the snapshot
    SetAll(70);
    ByteReader cursor(block.data(), block.size());
    ASSERT_EQ(vm().LoadVariables(cursor), 0);
    EXPECT_EQ(Values(), "70 31 72 33 74 75");
    EXPECT_EQ(cursor.Remaining(), 0u);
}

// Cut to a byte, 256 becomes 0, 257 becomes 1, and -1 and 0x1FF both become 255. If saving chose
// by the full 256, it would write every kind-0 and kind-1 variable under the byte 0, and loading,
// which then expects only variables 1 and 3, would go wrong.
TEST_F(Variables, BlockSavedWithAnySelectorLoadsBackWhatItHolds) {
    // The block keeps the selector as one byte; what is chosen must follow that byte.
    for (int selector : {0, 1, 2, -1, 256, 257, 0x1FF}) {
        SetAll(50);
        std::vector<uint8_t> block;
        ASSERT_EQ(vm().SaveVariables(&block, selector, false), 0);
        EXPECT_EQ(block.size(), vm().GetVariableBlockSize(selector, false)) << selector;
        SetAll(90);
        ByteReader cursor(block.data(), block.size());
        ASSERT_EQ(vm().LoadVariables(cursor), 0) << selector;
        EXPECT_EQ(cursor.Remaining(), 0u) << selector;
        for (size_t i = 0; i < 6; ++i) {
            // A variable that is not in the block keeps its 90 + i; one that has changed must hold
            // exactly what was saved.
            if (Get(i) != 90 + static_cast<int32_t>(i)) {
                EXPECT_EQ(Get(i), 50 + static_cast<int32_t>(i)) << selector << " variable " << i;
            }
        }
    }
}

TEST_F(Variables, BrokenBlocksStopWhereTheyBreak) {
    SetAll(0);
    Set(1, 5);
    Set(3, 6);
    std::vector<uint8_t> block;
    vm().SaveVariables(&block, 0, false);  // selector, kind 0 + 4 bytes, kind 1 + 8 bytes
    std::vector<uint8_t> wrongKind = block;
    // Byte 0 is the selector, byte 1 the kind of variable 1, bytes 2 to 5 its value, and byte 6
    // the kind of variable 3, which was 1.
    wrongKind[6] = 0;
    // Eight bytes end one byte into the value of variable 3.
    std::vector<uint8_t> truncated(block.begin(), block.begin() + 8);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"kind differs", wrongKind, 1},
        {"cut inside a variable", truncated, 2},
        {"empty", {}, 2},
    };
    for (const auto& c : cases) {
        Set(1, 9);
        Set(3, 9);
        ByteReader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(vm().LoadVariables(r), c.result) << c.name;
        // Loading is not all or nothing: a variable before the break keeps its new value, while
        // the one at the break is not written even in part.
        EXPECT_EQ(Get(1), c.bytes.empty() ? 9 : 5) << c.name;  // loaded before the break
        EXPECT_EQ(Get(3), 9) << c.name;
    }
}

// Having no variables is no error for a save from the live set, unlike a save from a missing
// snapshot, which answers 2.
TEST(VariablesWithoutProgram, BlockIsTheSelectorByteAlone) {
    RecordingScriptHost host;
    EXPECT_EQ(host.GetVariableBlockSize(0, false), 1u);
    std::vector<uint8_t> block;
    ASSERT_EQ(host.SaveVariables(&block, 0, false), 0);
    EXPECT_EQ(block, std::vector<uint8_t>{0});
}

}  // namespace
}  // namespace pmk

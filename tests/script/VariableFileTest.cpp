// ScriptHostBase variable files in the save folder.
#include "script/host/ScriptHostBase.h"

#include <memory>

#include "framework/core/TaskBase.h"
#include "tests/script/ScriptTestFixture.h"
#include "tests/support/LzssPacker.h"

namespace pmk {
namespace {

using namespace testsupport;

// Checks how a script host writes chosen variables to a file in its save folder, reads them back,
// and reads the two headers alone. The fixture loads a five-variable program and fills its storage
// with known bytes, and the cases then save or load and compare bytes and result codes. Expected
// files come from a separate builder, so the host is not merely checked against itself. The last
// part checks which arena addresses may serve as a task's handle slot, using the variable block of
// another small program.
const std::string kFolder = "Z:\\SAVE\\";

// 0: value header (kind 0, 8 bytes, scope 0); 1: text header (kind 1, 12
// bytes, scope 0); 2: kind 0 scope 2 (4 bytes); 3: kind 1 scope 2 (40 bytes);
// 4: kind 2 scope 2 (4 bytes).
class VariableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SobVariablesFile f;
        f.data.assign(68, 0);
        // Each entry is kind, scope, offset and size. The offsets run without gaps: 0+8=8,
        // 8+12=20, 20+4=24, 24+40=64, 64+4=68, which is the size of the data area above. A changed
        // size means moving all later offsets and the total.
        f.variables = {{0, 0, 0, 8}, {1, 0, 8, 12}, {0, 2, 20, 4}, {1, 2, 24, 40}, {2, 2, 64, 4}};
        runner.Add("V", BuildVariablesFile(f));
        ASSERT_EQ(host().LoadProgram(nullptr, "V", nullptr, true, true), 0);
        host().SetSaveFolder(kFolder);
    }
    ScriptHostBase& host() { return runner.Host(); }
    // The cell address is how a script names a header variable to the host; the variable's bytes
    // live elsewhere and are reached through Bytes.
    uint32_t Cell(size_t i) { return host().LiveVariables().bindings[i].cell; }
    uint8_t* Bytes(size_t i) { return host().Arena().Ptr(host().VariableStorage(host().LiveVariables(), i)); }
    // Looking up an absent name adds an empty entry, so a case that counts files must not ask for
    // one that was not written.
    std::vector<uint8_t>& File(const std::string& name) { return runner.Files().files[kFolder + name]; }
    // Every variable restarts at the seed, so after Fill(60) the first byte of variables 0, 2, 3
    // and 4 is 60. Variable 1 then gets "title" and its NUL over its first six bytes, because a
    // text header is read as a C string.
    void Fill(uint8_t seed) {
        for (size_t i = 0; i < 5; ++i)
            for (uint32_t k = 0; k < host().LiveVariables().bindings[i].size; ++k)
                Bytes(i)[k] = static_cast<uint8_t>(seed + k);
        std::strcpy(reinterpret_cast<char*>(Bytes(1)), "title");
    }
    ScriptTestRunner runner;
};

TEST_F(VariableFiles, UnpackableAreaIsStoredWithHeadersByteForByte) {
    Fill(1);  // rising bytes: LZSS gains nothing, so the area is stored
    ASSERT_EQ(host().SaveVariableFile("A.DAT", 1, Cell(0), Cell(1), false), 0);
    VariableFileContent expect;
    expect.valueHeader.assign(Bytes(0), Bytes(0) + 8);
    // Only the text up to and including its NUL is stored, 6 bytes here, although the variable has
    // room for 12.
    expect.textHeader = {'t', 'i', 't', 'l', 'e', 0};
    expect.selector = 1;
    // Selector 1 picks the scope 2 variables. Each record is a kind byte followed by the raw
    // bytes: 0 and 1..4 for variable 2, then 1 and 40 bytes for variable 3. Variable 4 has the
    // right scope but is left out because of its kind.
    expect.records = {0, 1, 2, 3, 4, 1};
    expect.records.insert(expect.records.end(), Bytes(3), Bytes(3) + 40);
    EXPECT_EQ(File("A.DAT"), BuildVariableFile(expect));
}

TEST_F(VariableFiles, TinyAreaIsNeverPacked) {
    ScriptTestRunner r;
    SobVariablesFile f;
    f.data = {7, 0, 0, 0};
    f.variables = {{0, 1, 0, 4}};
    r.Add("V", BuildVariablesFile(f));
    ASSERT_EQ(r.Host().LoadProgram(nullptr, "V", nullptr, true, true), 0);
    // Selector 0 picks scope 1, and the zero cells mean no headers. The record area is just 1+4=5
    // bytes. This runner has no save folder set, so the file appears under the bare name "T".
    ASSERT_EQ(r.Host().SaveVariableFile("T", 0, 0, 0, false), 0);
    VariableFileContent expect;
    expect.selector = 0;
    expect.records = {0, 7, 0, 0, 0};
    EXPECT_EQ(r.Files().files["T"], BuildVariableFile(expect));
}

TEST_F(VariableFiles, PackedFileRoundTripsChosenVariablesOnly) {
    Fill(0);  // runs of small bytes: LZSS gains
    // Stops one byte short of the variable's 40, so index 38 is the last 'a' and index 39 keeps
    // its filled value.
    std::memset(Bytes(3), 'a', 39);
    ASSERT_EQ(host().SaveVariableFile("P.DAT", 1, 0, 0, false), 0);
    const std::vector<uint8_t> file = File("P.DAT");
    // The record area is 1+4+1+40=46 bytes, so the low bytes of the unpacked size are enough to
    // show that it is not zero.
    EXPECT_NE(file[4] | file[5], 0);  // U set: packed
    // Overwrites everything with other values, so that a byte which matches the saved state
    // afterwards can only have come from the load.
    Fill(100);
    ASSERT_EQ(host().LoadVariableFile("P.DAT"), 0);
    EXPECT_EQ(Bytes(2)[0], 0);
    EXPECT_EQ(Bytes(3)[38], 'a');
    EXPECT_EQ(Bytes(0)[0], 100);  // scope 0: not in the file
    EXPECT_EQ(Bytes(4)[0], 100);  // kind 2: never in a file
}

TEST_F(VariableFiles, LoadsFilesFromTheIndependentPacker) {
    // With seed 9, byte 3 of variable 2 starts as 12 and byte 39 of variable 3 as 48, so neither
    // can pass for the loaded 4 and 'z'.
    Fill(9);
    std::vector<uint8_t> records = {0, 1, 2, 3, 4, 1};
    std::vector<uint8_t> text(40, 'z');
    records.insert(records.end(), text.begin(), text.end());
    VariableFileContent c;
    c.selector = 1;
    c.records = records;
    c.packed = PackLzss(records);
    File("X.DAT") = BuildVariableFile(c);
    ASSERT_EQ(host().LoadVariableFile("X.DAT"), 0);
    EXPECT_EQ(Bytes(2)[3], 4);
    EXPECT_EQ(Bytes(3)[39], 'z');
}

TEST_F(VariableFiles, BrokenFilesChangeNothingOrStopAtTheBreak) {
    Fill(5);
    ASSERT_EQ(host().SaveVariableFile("G.DAT", 1, Cell(0), Cell(1), false), 0);
    const std::vector<uint8_t> good = File("G.DAT");
    // Applies one edit to a fresh copy of the good file, so the damage in one case never carries
    // over to the next.
    auto edit = [&](auto f) {
        std::vector<uint8_t> b = good;
        f(b);
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"flipped byte in the records", edit([](std::vector<uint8_t>& b) { b.back() ^= 0x40; })},
        {"checksum off by one", edit([](std::vector<uint8_t>& b) { b[8 + 4 + 8 + 4 + 6 + 1] += 1; })},
        {"truncated records", edit([](std::vector<uint8_t>& b) { b.resize(b.size() - 3); })},
        {"truncated header", edit([](std::vector<uint8_t>& b) { b.resize(10); })},
        {"stored size past the end", edit([](std::vector<uint8_t>& b) { b[3] = 0x7F; })},
        {"absurd unpacked size", edit([](std::vector<uint8_t>& b) {
             // Bytes 4 to 7 hold the unpacked size, low byte first, giving 0x0FFFFFFF, about 268
             // million, for a file of under a hundred bytes.
             b[4] = 0xFF;
             b[5] = 0xFF;
             b[6] = 0xFF;
             b[7] = 0x0F;
         })},
    };
    // The good file holds 5 at the start of variables 2 and 3, so 60 afterwards shows that the
    // damage was found before the first variable was written.
    for (const auto& c : cases) {
        File("B.DAT") = c.bytes;
        Fill(60);
        EXPECT_EQ(host().LoadVariableFile("B.DAT"), 2) << c.name;
        EXPECT_EQ(Bytes(2)[0], 60) << c.name;
        EXPECT_EQ(Bytes(3)[0], 60) << c.name;
    }
}

TEST_F(VariableFiles, KindMismatchLeavesEarlierVariablesLoaded) {
    VariableFileContent c;
    c.selector = 1;
    c.records = {0, 9, 9, 9, 9, 0};  // variable 3 is kind 1, the file says 0
    // Pads to 6+40=46 bytes, the length the loader expects, so that the kind byte is the only
    // thing wrong.
    c.records.resize(c.records.size() + 40, 1);
    File("K.DAT") = BuildVariableFile(c);
    Fill(60);
    // The result is the same 2 as for a damaged file, but here variable 2 has already been
    // overwritten. A caller cannot take 2 to mean that nothing changed.
    EXPECT_EQ(host().LoadVariableFile("K.DAT"), 2);
    EXPECT_EQ(Bytes(2)[0], 9);
    EXPECT_EQ(Bytes(3)[0], 60);
}

TEST_F(VariableFiles, NamesAndFiles) {
    EXPECT_EQ(host().SaveVariableFile(nullptr, 1, 0, 0, false), 1);
    EXPECT_EQ(host().LoadVariableFile(nullptr), 1);  // not the host state file
    EXPECT_EQ(host().ReadVariableFileHeader(nullptr, Cell(0), 0), 1);
    EXPECT_EQ(host().LoadVariableFile("NONE"), 1);
    EXPECT_EQ(host().ReadVariableFileHeader("NONE", Cell(0), 0), 1);
    runner.Files().failWrites = true;
    EXPECT_EQ(host().SaveVariableFile("W", 1, 0, 0, false), 1);
    runner.Files().failWrites = false;
    EXPECT_EQ(host().SaveVariableFile("W", 7, 0, 0, true), 0);
    EXPECT_EQ(host().SaveVariableFile("W", 1, Cell(1), 0, false), 4);  // value variable of kind 1
    EXPECT_EQ(host().SaveVariableFile("W", 1, 0, Cell(0), false), 4);  // text variable of kind 0
    // A cell must match exactly; one byte past a valid cell names no variable. Saving reports 4
    // for each of these three mistakes, whereas FindHeaderVariables tells them apart.
    EXPECT_EQ(host().SaveVariableFile("W", 1, Cell(0) + 1, 0, false), 4);

    // A host with no program loaded has no variables to save and answers 2, even though its file
    // access works.
    RecordingScriptHost empty;
    MemoryScriptFiles files;
    empty.SetFileAccess(&files);
    EXPECT_EQ(empty.SaveVariableFile("E", 1, 0, 0, false), 2);
}

TEST_F(VariableFiles, NamesOtherThanPlainOnesCannotBeCreatedOrOpened) {
    Fill(1);
    ASSERT_EQ(host().SaveVariableFile("OK.DAT", 1, 0, 0, false), 0);
    // Puts a valid file just outside the save folder. A name that climbed out of the folder would
    // then load with 0 instead of failing merely because nothing was there.
    runner.Files().files["Z:\\OUT.DAT"] = File("OK.DAT");
    for (const char* name :
         {"..\\OUT.DAT", "SUB/../../OUT.DAT", "C:\\OUT.DAT", "\\OUT.DAT", "", "SUB\\IN.DAT", "SUB/IN.DAT", ".."}) {
        // The count is taken before the save, so a refused name that still left a file behind
        // would show up.
        const size_t files = runner.Files().files.size();
        EXPECT_EQ(host().SaveVariableFile(name, 1, 0, 0, false), 1) << name;
        EXPECT_EQ(runner.Files().files.size(), files) << name;
        EXPECT_EQ(host().LoadVariableFile(name), 1) << name;
        EXPECT_EQ(host().ReadVariableFileHeader(name, Cell(0), 0), 1) << name;
    }
}

TEST_F(VariableFiles, FindHeaderVariablesCodes) {
    uint32_t v = 0, t = 0;
    const struct {
        uint32_t value, text;
        int result;
    } cases[] = {
        {0, 0, -1}, {Cell(1), 0, 1}, {0, Cell(0), 2}, {Cell(0) + 4, 0, 3}, {0, 12345, 3}, {Cell(0), Cell(1), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(host().FindHeaderVariables(c.value, c.text, &v, &t), c.result);
    std::strcpy(reinterpret_cast<char*>(Bytes(1)), "abc");
    ASSERT_EQ(host().FindHeaderVariables(Cell(0), Cell(1), &v, &t), 0);
    // The value length is the variable's whole size, 8, while the text length is that of the
    // string with its NUL, 3+1=4.
    EXPECT_EQ(v, 8u);
    EXPECT_EQ(t, 4u);
}

TEST_F(VariableFiles, HeaderReadsIntoTheHeaderVariablesWithinTheirSize) {
    VariableFileContent c;
    c.valueHeader = {1, 2, 3, 4};
    c.textHeader.assign(30, 'q');
    c.textHeader.push_back(0);
    c.selector = 1;
    File("H.DAT") = BuildVariableFile(c);
    Fill(0);
    std::memset(Bytes(2), 0x77, 4);  // the variable after the text's storage
    ASSERT_EQ(host().ReadVariableFileHeader("H.DAT", Cell(0), Cell(1)), 0);
    EXPECT_EQ(Bytes(0)[3], 4);
    // The 30 letters are cut to the variable's 12 bytes: 11 letters and a NUL. The marker in
    // variable 2, which starts right behind, shows that nothing was written past the end.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(1))), std::string(11, 'q'));
    EXPECT_EQ(Bytes(2)[0], 0x77);

    VariableFileContent big;
    big.valueHeader.assign(9, 1);
    File("BIG") = BuildVariableFile(big);
    // A value header is not cut like text: 9 bytes for an 8-byte variable are refused with 3.
    EXPECT_EQ(host().ReadVariableFileHeader("BIG", Cell(0), 0), 3);
    File("NOV") = BuildVariableFile(VariableFileContent{});
    // The file has neither header, so asking for either one gives 2.
    EXPECT_EQ(host().ReadVariableFileHeader("NOV", Cell(0), 0), 2);
    EXPECT_EQ(host().ReadVariableFileHeader("NOV", 0, Cell(1)), 2);
    EXPECT_EQ(host().ReadVariableFileHeader("H.DAT", Cell(1), 0), 3);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

using namespace testsupport;

// A slot must be a whole, aligned word inside the variable block. With 16 bytes, offset 12 is the
// last that fits (12+4=16), while 14 would reach 18.
TEST(HandleSlots, OnlyWordsOfTheVariableBlockMayBeCleared) {
    ScriptTestRunner runner;
    SobVariablesFile f;
    f.data.assign(16, 0);
    f.variables = {{0, 1, 0, 4}, {0, 2, 4, 12}};
    runner.Add("V", BuildVariablesFile(f));
    ScriptHostBase& host = runner.Host();
    EXPECT_EQ(host.HandleSlotAt(0x10000), nullptr);  // no variables yet
    ASSERT_EQ(host.LoadProgram(nullptr, "V", nullptr, false, false), 0);
    const uint32_t data = host.LiveVariables().data;
    const uint32_t other = host.Arena().Allocate(16);
    struct Case {
        const char* name;
        uint32_t address;
        bool slot;
    } cases[] = {
        {"the first word", data, true},
        {"the last word", data + 12, true},
        {"past the block", data + 16, false},
        {"straddling the end", data + 14, false},
        {"between words", data + 2, false},
        {"before the block", data - 4, false},
        {"other script memory", other, false},
        {"null", 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(host.HandleSlotAt(c.address) != nullptr, c.slot) << c.name;

    // A task that goes clears the variable through its slot.
    class Idle : public TaskBase {
    public:
        int Update(uint32_t) override { return 0; }
        void Finish() override {}
    };
    host.WriteWord(data + 4, 77);
    auto task = std::make_unique<Idle>();
    task->SetHandleSlot(host.HandleSlotAt(data + 4));
    // Destroying the task is what zeroes the word: Finish does nothing here and is not called by
    // the case. The slot must therefore stay valid for as long as the task lives.
    task.reset();
    EXPECT_EQ(host.ReadWord(data + 4), 0);
}

}  // namespace
}  // namespace pmk

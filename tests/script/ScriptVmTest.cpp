/*
 * Checks how script files are brought into the VM, from raw bytes to linked modules that can run.
 * The tests build name tables, variable files, libraries and modules in memory, register them
 * under a path with a runner, and then look at the result code and the state left behind. Order
 * matters: LoadProgram comes first, because modules are linked against the variables, library and
 * names it sets up, and a host accepts it only once. Tables of broken files pin down the code for
 * each defect, and a refused module must leave the modules, program counter and stack pointer as
 * they were.
 */
#include "script/vm/ScriptVm.h"

#include "tests/script/ScriptTestFixture.h"
#include "tests/support/ScriptTestPrograms.h"

namespace pmk {
namespace {

using namespace testsupport;

const char* kNames = "SCRIPT\\SOB_INIT.DAT";
const char* kVars = "SCRIPT\\USER_VAR.SOB";
const char* kLib = "SCRIPT\\FUNC_LIB.SOB";

// An empty vector leaves that file out. LoadProgram skips files it cannot find without an error,
// so a test supplies just the ones it is about.
int LoadWith(ScriptTestRunner& r, std::vector<uint8_t> names, std::vector<uint8_t> vars, std::vector<uint8_t> lib) {
    if (!names.empty()) r.Add(kNames, std::move(names));
    if (!vars.empty()) r.Add(kVars, std::move(vars));
    if (!lib.empty()) r.Add(kLib, std::move(lib));
    return r.Host().LoadProgram(kNames, kVars, kLib, true, true);
}

TEST(ScriptVm, LinksVariablesNativesHostSymbolsLibraryAndSelf) {
    const RunnerProgramFiles program = LinkedProgram();
    ScriptTestRunner r;
    for (const auto& [path, bytes] : program.files) r.Add(path, bytes);
    r.Add("SCRIPT\\MAIN.SOB", program.main.Module());
    uint32_t seen = 0;
    r.Handle(3, [&](NativeArgs& a) {
        seen = a.u32(0);
        return 0;
    });
    ASSERT_EQ(r.Host().LoadProgram(kNames, kVars, kLib, true, true), 0);
    ASSERT_EQ(r.Host().LoadScript("MAIN", nullptr), 0);
    ScriptHostBase& h = r.Host();
    ASSERT_NE(h.LibraryCodeBase(), 0u);
    EXPECT_EQ(h.Context().Run(), ScriptExecContext::kReturned);
    const VariableSet& live = h.LiveVariables();
    EXPECT_EQ(h.ReadWord(live.bindings[0].cell), 66);  // 22 * 3
    EXPECT_EQ(h.ReadWord(h.RetTgsExpAddress()), 5);
    EXPECT_EQ(seen, live.bindings[3].cell);  // a kind-1 variable links to its pointer cell
    EXPECT_EQ(h.CurrentNameEntry()->name, "MAIN");
    EXPECT_EQ(h.CurrentNameEntry()->messageRead->BitCount(), 3u);
    EXPECT_EQ(h.CurrentNameEntry()->choiceTaken->BitCount(), 1u);
}

// One file yields three sets, each with its own data block and its own pointer cells. If two
// shared a block, a write to the live variables would also change the values they are meant to be
// restored from.
TEST(ScriptVm, VariableSetsAreBuiltPerCopy) {
    ScriptTestRunner r;
    ASSERT_EQ(LoadWith(r, {}, BuildVariablesFile(SmallVariables()), {}), 0);
    ScriptHostBase& h = r.Host();
    for (const VariableSet* set : {&h.LiveVariables(), &h.InitialVariables(), &h.SnapshotVariables()}) {
        ASSERT_TRUE(set->present);
        ASSERT_EQ(set->bindings.size(), 6u);
        // Kind-1 variables take consecutive pointer cells in file order.
        EXPECT_EQ(set->bindings[3].cell, set->cells);
        EXPECT_EQ(set->bindings[4].cell, set->cells + 4);
        // Each cell points into the block of its own set: variable 3 starts at offset 12 and
        // variable 4 at offset 20.
        EXPECT_EQ(static_cast<uint32_t>(h.ReadWord(set->cells)), set->data + 12);
        EXPECT_EQ(static_cast<uint32_t>(h.ReadWord(set->cells + 4)), set->data + 20);
        // Variables 0 and 5 have no pointer cell; their binding is the address of the value in the
        // block.
        EXPECT_EQ(set->bindings[0].cell, set->data);
        EXPECT_EQ(set->bindings[5].cell, set->data + 24);
        // The fixup points into the copy's own block.
        EXPECT_EQ(static_cast<uint32_t>(h.ReadWord(set->data + 28)), set->data + 4);
        EXPECT_EQ(h.ReadWord(set->data + 4), 22);
    }
    EXPECT_NE(h.LiveVariables().data, h.InitialVariables().data);
    EXPECT_NE(h.InitialVariables().data, h.SnapshotVariables().data);
}

TEST(ScriptVm, MissingFilesAreSkipped) {
    ScriptTestRunner r;
    EXPECT_EQ(r.Host().LoadProgram(kNames, kVars, kLib, true, true), 0);
    EXPECT_FALSE(r.Host().LiveVariables().present);
    EXPECT_EQ(r.Host().LibraryCodeBase(), 0u);
    EXPECT_TRUE(r.Host().NameTable().empty());
    // The first call counts as the one load a host accepts even though it found no file, so adding
    // the files afterwards and calling again would not help.
    EXPECT_EQ(r.Host().LoadProgram(kNames, kVars, kLib, true, true), 1);
}

TEST(ScriptVm, SecondLoadProgramChangesNothing) {
    ScriptTestRunner r;
    ASSERT_EQ(LoadWith(r, {}, BuildVariablesFile(SmallVariables()), {}), 0);
    SobVariablesFile other = SmallVariables();
    other.data[0] = 99;
    r.Add(kVars, BuildVariablesFile(other));
    EXPECT_EQ(r.Host().LoadProgram(kNames, kVars, kLib, true, true), 1);
    EXPECT_EQ(r.Host().ReadWord(r.Host().LiveVariables().data), 11);
}

// An empty vector stands for a file that is absent, not for a file of length 0.
struct ProgramCase {
    const char* name;
    int expected;
    std::vector<uint8_t> names, vars, lib;
};

// Each case after the first spoils a single file, so the code tells which one was refused and why:
// 3 and 4 are the magic and contents of the variables, 5 and 6 those of the library, and 7 is the
// name table.
std::vector<ProgramCase> BrokenPrograms() {
    SobAssembler lib;
    lib.Op(1);
    auto vars = [](auto edit) {
        SobVariablesFile f = SmallVariables();
        edit(f);
        return BuildVariablesFile(f);
    };
    std::vector<uint8_t> truncatedVars = BuildVariablesFile(SmallVariables());
    truncatedVars.resize(truncatedVars.size() - 6);
    std::vector<uint8_t> truncatedNames = BuildNameTable({{"MAIN", 1, 1}, {"SUB", 1, 1}});
    truncatedNames.resize(truncatedNames.size() - 2);
    std::vector<uint8_t> badLibSite = SobAssembler(lib).AddRelocation(SobAssembler::kSelf, 4, 0).Library();
    // The variable block is 32 bytes long. A four-byte fixup cell at 30 would need bytes 30 to 33,
    // and a target of 32 is the first byte outside; unlike a module's reference to itself, it may
    // not point one past the end. An offset of 0xFFFFFFFC plus a size of 4 wraps to 0 in 32 bits,
    // so a check on the sum alone would let it through.
    return {
        {"good", 0, BuildNameTable({{"MAIN"}}), BuildVariablesFile(SmallVariables()), lib.Library()},
        {"variables magic", 3, {}, vars([](SobVariablesFile& f) { f.magic = "SOB0"; }), {}},
        {"variables terminator", 4, {}, vars([](SobVariablesFile& f) { f.terminator = 1; }), {}},
        {"variables truncated", 4, {}, truncatedVars, {}},
        {"variable past its block", 4, {}, vars([](SobVariablesFile& f) { f.variables[1].size = 29; }), {}},
        {"variable offset wraps", 4, {}, vars([](SobVariablesFile& f) { f.variables[1].offset = 0xFFFFFFFC; }), {}},
        {"fixup cell past the block", 4, {}, vars([](SobVariablesFile& f) { f.fixups[0].offset = 30; }), {}},
        {"fixup target past the block", 4, {}, vars([](SobVariablesFile& f) { f.fixups[0].target = 32; }), {}},
        {"library magic", 5, {}, {}, SobAssembler::WithMagic("SOB0", lib.Block())},
        {"library sixth list", 6, {}, {}, SobAssembler::WithMagic("SOB2", lib.Block({0, true}))},
        {"library site out of range", 6, {}, {}, badLibSite},
        {"unterminated name", 7, BuildNameTable({{"MAIN", 0, 0, true}}), {}, {}},
        {"name of length 0", 7, {0x01, 0x00, 0x00, 0, 0, 0, 0}, {}, {}},
        {"name table truncated", 7, truncatedNames, {}, {}},
    };
}

TEST(ScriptVm, LoadProgramResultForEveryBrokenVariant) {
    for (const ProgramCase& c : BrokenPrograms()) {
        ScriptTestRunner r;
        EXPECT_EQ(LoadWith(r, c.names, c.vars, c.lib), c.expected) << c.name;
    }
}

// A table without entries switches the name check off: the module loads with index -1 and has no
// entry. As soon as the table has entries, an unknown name is refused with 2.
TEST(ScriptVm, NameTableWithNoEntriesAcceptsAnyModule) {
    SobAssembler m;
    m.Op(1);
    ScriptTestRunner r;
    r.Add("SCRIPT\\ANY.SOB", m.Module());
    ASSERT_EQ(LoadWith(r, BuildNameTable({}), {}, {}), 0);
    EXPECT_EQ(r.Host().LoadModule("SCRIPT\\ANY.SOB", nullptr), 0);
    EXPECT_EQ(r.Host().Modules().back()->nameIndex, -1);
    EXPECT_EQ(r.Host().CurrentNameEntry(), nullptr);
}

TEST(ScriptVm, ModuleNamesAreUpperCasedBeforeTheTableLookup) {
    SobAssembler m;
    m.Op(1);
    ScriptTestRunner r;
    r.Add("SCRIPT\\intro.sob", m.Module());
    r.Add("SCRIPT\\Lower.SOB", m.Module());
    r.Add("SCRIPT\\OTHER.SOB", m.Module());
    ASSERT_EQ(LoadWith(r, BuildNameTable({{"MAIN"}, {"INTRO"}, {"lower"}}), {}, {}), 0);
    // Directory and extension are dropped and the rest is upper-cased, which gives INTRO, the
    // second entry and so index 1.
    EXPECT_EQ(r.Host().LoadModule("SCRIPT\\intro.sob", nullptr), 0);
    EXPECT_EQ(r.Host().Modules().back()->nameIndex, 1);
    EXPECT_EQ(r.Host().LoadModule("SCRIPT\\Lower.SOB", nullptr), 2);  // a lower-case entry never matches
    EXPECT_EQ(r.Host().LoadModule("SCRIPT\\OTHER.SOB", nullptr), 2);
    // NONE is not in the table either, but a file that cannot be found is reported first, as 1.
    EXPECT_EQ(r.Host().LoadModule("SCRIPT\\NONE.SOB", nullptr), 1);
}

struct ModuleCase {
    const char* name;
    int expected;
    std::vector<uint8_t> file;
    ScriptVm::LinkFault fault = ScriptVm::LinkFault::kNone;  // why a link was refused
};

std::vector<ModuleCase> BrokenModules() {
    using LinkFault = ScriptVm::LinkFault;
    SobAssembler m;
    m.Op(31, {Val(1), Ref("x")}).Op(1).Data("x", {Val(0)});
    // Adds one relocation to a copy of the good module, so that relocation alone accounts for the
    // result. Site 0 is the first operation word; overwriting it does no harm, as these modules
    // are loaded but never run.
    auto with = [&](SobAssembler::List list, uint32_t site, uint32_t value) {
        return SobAssembler(m).AddRelocation(list, site, value).Module();
    };
    // The image is the instructions plus the one data word x. The limits are tested around this
    // size: a site at size - 3 has three bytes left for a four-byte word and is refused, a target
    // of size is accepted, and size + 1 is refused.
    const uint32_t size = m.InstructionLength() + 4;
    std::vector<uint8_t> truncated = m.Module();
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> shortHeader = m.Module();
    // Ten bytes keep the magic whole, so the refusal is a link fault, 3, and not a wrong magic, 2,
    // as for the three-byte file.
    shortHeader.resize(10);
    std::vector<uint8_t> hugeR = m.Module();
    // Bytes 4 to 7 are the relocation size, lowest byte first, which now comes to at least
    // 0x7F0000FF, far more than the file holds.
    hugeR[4] = 0xFF;
    hugeR[7] = 0x7F;
    // The variable file loaded with these cases has six variables, 0 to 5, so 6 is the first index
    // refused. The fault member stays kNone when the magic is wrong, because linking has not
    // begun.
    return {
        {"good", 0, m.Module()},
        // One past the end is where an empty block placed last starts.
        {"self target one past the image", 0, with(SobAssembler::kSelf, 0, size)},
        {"magic", 2, SobAssembler::WithMagic("SOB2", m.Block())},
        {"short file", 2, {'S', 'O', 'B'}},
        {"sixth relocation list", 3, SobAssembler::WithMagic("SOB0", m.Block({0, true})), LinkFault::kTerminator},
        {"terminator not 0", 3, SobAssembler::WithMagic("SOB0", m.Block({7, false})), LinkFault::kTerminator},
        {"site past the image", 3, with(SobAssembler::kSelf, size - 3, 0), LinkFault::kSite},
        {"site far away", 3, with(SobAssembler::kSelf, 0xFFFFFFFC, 0), LinkFault::kSite},
        {"self target past the image", 3, with(SobAssembler::kSelf, 0, size + 1), LinkFault::kTarget},
        {"self target wraps", 3, with(SobAssembler::kSelf, 0, 0xFFFFFFFC), LinkFault::kTarget},
        {"variable index", 3, with(SobAssembler::kVariables, 0, 6), LinkFault::kIndex},
        {"native index", 3, with(SobAssembler::kNatives, 0, 809), LinkFault::kIndex},
        {"host symbol index", 3, with(SobAssembler::kHostSymbols, 0, 3), LinkFault::kIndex},
        {"library reference without a library", 3, with(SobAssembler::kLibrary, 0, 0), LinkFault::kTarget},
        {"truncated image", 3, truncated, LinkFault::kTruncated},
        {"truncated header", 3, shortHeader, LinkFault::kTruncated},
        {"relocation size past the file", 3, hugeR, LinkFault::kTruncated},
    };
}

TEST(ScriptVm, LoadModuleResultForEveryBrokenVariantAndNothingChanges) {
    SobAssembler first;
    first.Op(0).Op(1);
    for (const ModuleCase& c : BrokenModules()) {
        ScriptTestRunner r;
        r.Add("SCRIPT\\FIRST.SOB", first.Module());
        r.Add("SCRIPT\\T.SOB", c.file);
        ASSERT_EQ(LoadWith(r, {}, BuildVariablesFile(SmallVariables()), {}), 0);
        ScriptHostBase& h = r.Host();
        ASSERT_EQ(h.LoadModule("SCRIPT\\FIRST.SOB", nullptr), 0);
        const uint32_t pc = h.Context().ProgramCounter(), sp = h.Context().StackPointer();
        const uint32_t base = h.GetModuleCodeBase();
        EXPECT_EQ(h.LoadModule("SCRIPT\\T.SOB", nullptr), c.expected) << c.name;
        // The start-up message tells a debug build from a broken file by this.
        EXPECT_EQ(h.LastLinkFault(), c.fault) << c.name << ": " << h.LastLinkFaultText();
        // A module that loads rightly moves the program counter and code base, so the comparisons
        // with the state after FIRST apply only to refused ones.
        if (c.expected == 0) continue;
        EXPECT_EQ(h.Modules().size(), 1u) << c.name;
        EXPECT_EQ(h.Context().ProgramCounter(), pc) << c.name;
        EXPECT_EQ(h.Context().StackPointer(), sp) << c.name;
        EXPECT_EQ(h.GetModuleCodeBase(), base) << c.name;
    }
}

// A native without arguments gets an empty block placed last, whose address is
// one past the image: the module links and runs, and nothing reads past the image.
TEST(ScriptVm, AnEmptyBlockOnePastTheImageLinksAndIsNeverRead) {
    SobAssembler m;
    m.Op(5, {NativeRef(3), Ref("args"), Ref("out")}).Op(1).Data("out", {Val(0)}).Data("pad", {Val(0), Val(0)});
    // Being empty and last, this block starts where the image ends, so its offset is also the
    // image size. The two words of pad before it bring that size to the multiple of 16 asserted
    // below.
    m.Data("args", {});
    const uint32_t size = m.Offset("args");
    ASSERT_EQ(size % 16, 0u);  // so the image ends where script memory does
    struct Case {
        const char* name;
        bool translated;
        bool readsAnArgument;
    } cases[] = {
        {"interpreted", false, false},
        {"translated", true, false},
        {"a native that reads anyway", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptTestRunner r;
        r.Add("SCRIPT\\T.SOB", m.Module());
        uint32_t block = 0;
        r.Handle(3, [&](NativeArgs& a) {
            // Asks only for the address of the block and reads nothing from it, which must work
            // even at the end of script memory.
            block = a.Block();
            // Reading even one argument goes past the image, so the run has to end in a fault and
            // not in a value.
            if (c.readsAnArgument) a.i32(0);
            return 7;
        });
        ASSERT_EQ(LoadWith(r, {}, {}, {}), 0);
        ScriptHostBase& h = r.Host();
        if (c.translated && h.Context().SetJitEnabled(true) != 0) continue;
        ASSERT_EQ(h.LoadModule("SCRIPT\\T.SOB", nullptr), 0) << h.LastLinkFaultText();
        const uint32_t base = h.GetModuleCodeBase();
        // Confirms that nothing lies behind the image. With spare bytes there, a stray read would
        // go unnoticed.
        ASSERT_EQ(h.Arena().Top(), base + size);
        if (c.readsAnArgument) {
            EXPECT_EQ(h.Context().Run(), ScriptExecContext::kFaulted);
            EXPECT_EQ(h.Context().LastFault(), ScriptFault::kBadNativeArgument);
        } else {
            EXPECT_EQ(h.Context().Run(), ScriptExecContext::kReturned);
            EXPECT_EQ(h.ReadWord(base + m.Offset("out")), 7);
        }
        EXPECT_EQ(block, base + size);
    }
}

TEST(ScriptVm, ModuleStartsAtItsFirstByteAndPopKeepsTheLibrary) {
    SobAssembler lib;
    lib.Op(1);
    SobAssembler a, b;
    a.Op(1);
    b.Op(1);
    ScriptTestRunner r;
    r.Add("SCRIPT\\A.SOB", a.Module());
    r.Add("SCRIPT\\B.SOB", b.Module());
    ASSERT_EQ(LoadWith(r, BuildNameTable({{"LIB"}, {"A"}, {"B"}}), {}, lib.Library()), 0);
    ScriptHostBase& h = r.Host();
    // The table has no FUNC_LIB, the name of the library's file, yet the library on its own
    // already has an entry: LIB, the first one.
    EXPECT_EQ(h.CurrentNameEntry()->name, "LIB");
    ASSERT_EQ(h.LoadModule("SCRIPT\\A.SOB", nullptr), 0);
    const uint32_t baseA = h.GetModuleCodeBase();
    EXPECT_EQ(h.Context().ProgramCounter(), baseA);
    ASSERT_EQ(h.LoadModule("SCRIPT\\B.SOB", nullptr), 0);
    EXPECT_EQ(h.CurrentNameEntry()->name, "B");
    h.PopModule();
    EXPECT_EQ(h.CurrentNameEntry()->name, "A");
    EXPECT_EQ(h.GetModuleCodeBase(), baseA);
    // The first of these two calls removes A. The second finds only the library, which must stay,
    // since modules loaded later link against it.
    h.PopModule();
    h.PopModule();
    ASSERT_EQ(h.Modules().size(), 1u);
    EXPECT_TRUE(h.Modules().back()->isLibrary);
    EXPECT_NE(h.LibraryCodeBase(), 0u);
}

}  // namespace
}  // namespace pmk

/*
 * Checks the translator that turns a range of script instructions into x86-64 machine code.
 * Modules are assembled in the test, loaded, and handed to Translate, which on success replaces
 * each operation word with the offset of its machine code and on failure changes nothing. CodeAt
 * and OpcodeAt rely on that same word later, so the tests compare script memory before and after.
 * On other processors a single test checks that translation is refused while the module still
 * runs.
 */
#include "script/vm/ScriptCodeGenerator.h"

#include "tests/script/ScriptTestFixture.h"

namespace pmk {
namespace {

using namespace testsupport;

TEST(ScriptCodeGenerator, OperandLayoutsFollowTheInstructionLengths) {
    const struct {
        uint32_t op, layout;
    } rows[] = {
        {0, 0},  {1, 0},  {2, 1},  {5, 3},  {7, 0x102}, {11, 1}, {13, 3}, {22, 2},
        {23, 2}, {26, 1}, {29, 1}, {30, 2}, {40, 2},    {41, 3}, {46, 3}, {47, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(ScriptCodeGenerator::OperandLayout(r.op), r.layout) << r.op;
    // Opcode 47 still has a layout here although Translate refuses it in a script. From 48 on the
    // answer has all bits set, because 0 is a valid layout that means no operands.
    EXPECT_EQ(ScriptCodeGenerator::OperandLayout(48), 0xFFFFFFFFu);
}

#if defined(__x86_64__)

TEST(ScriptCodeGenerator, EmptyRangeIsTheEntryStubAlone) {
    SobAssembler code;
    code.Label("start").Op(1);
    LoadedModule m(code);
    ScriptCodeGenerator gen(m.Context());
    ASSERT_EQ(gen.Translate(m.Host().Arena(), m.Address("start"), 0), 0);
    ASSERT_TRUE(gen.HasCode());
    // Keeps the next check meaningful: with a stub size of zero, empty code would pass it too.
    EXPECT_GT(ScriptCodeGenerator::TemplateSize(ScriptCodeGenerator::kEntryStub), 0u);
    EXPECT_EQ(gen.CodeSize(), ScriptCodeGenerator::TemplateSize(ScriptCodeGenerator::kEntryStub));
    EXPECT_EQ(gen.InstructionCount(), 0u);
    EXPECT_EQ(m.Word("start"), 1);  // nothing was touched
}

TEST(ScriptCodeGenerator, EveryOperationWordHoldsItsCodeOffsetAndTablesStayWhole) {
    SobAssembler code;
    // The jump takes 24 bytes: operation at 0, index at 4, entries at 8, 12 and 16, the -1 at 20.
    // So a is start + 24 and, after the four words of instruction 13, b and c are both start + 40.
    code.Label("start")
        .TableJump(Val(0), {"a", "b", "c"})
        .Label("a")
        .Op(13, {Val(1), Val(2), Ref("x")})
        .Label("b")
        .Label("c")
        .Op(1);
    code.Data("x", {Val(0)});
    LoadedModule m(code);
    const ScriptModule& module = *m.Host().Modules().back();
    const uint32_t entryWords[] = {m.Address("a"), m.Address("b"), m.Address("c"), 0xFFFFFFFFu};
    ScriptCodeGenerator gen(m.Context());
    ASSERT_EQ(gen.Translate(m.Host().Arena(), module.image, module.instructionLength), 0);
    EXPECT_EQ(gen.InstructionCount(), 3u);
    // The -1 ends the table jump; the next instruction starts right after it.
    uint32_t previous = 0;
    // Code is laid out in script order, so the offsets must rise strictly. Label c is left out
    // because it names the same word as b and would repeat its offset.
    for (const char* label : {"start", "a", "b"}) {
        const uint32_t offset = static_cast<uint32_t>(m.Word(label));
        EXPECT_GT(offset, 46u) << label;  // never mistaken for an opcode
        EXPECT_LT(offset, gen.CodeSize()) << label;
        EXPECT_GT(offset, previous) << label;
        previous = offset;
        EXPECT_EQ(gen.CodeAt(m.Address(label)), reinterpret_cast<uintptr_t>(gen.Code()) + offset) << label;
    }
    // The opcode is gone from script memory by now; the generator finds it again from the address
    // together with the offset stored there.
    EXPECT_EQ(gen.OpcodeAt(m.Address("a"), static_cast<uint32_t>(m.Word("a"))), 13);
    // Only operation words are replaced. The entries keep the script addresses of their labels,
    // and the -1 stays as the end mark.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<uint32_t>(m.Host().ReadWord(m.Address("start") + 8 + 4 * i)), entryWords[i]) << i;
    // Operands are not instructions, and an instruction whose word changed is none either.
    EXPECT_EQ(gen.CodeAt(m.Address("start") + 4), 0u);
    // Writing back the original opcode, 1, is enough to break the match, since the word no longer
    // equals the recorded offset.
    m.SetWord("b", 1);
    EXPECT_EQ(gen.CodeAt(m.Address("b")), 0u);
    EXPECT_EQ(gen.OpcodeAt(m.Address("b"), 1), -1);
}

TEST(ScriptCodeGenerator, TranslationFailuresLeaveNoCodeAndNoWordChanged) {
    const struct {
        const char* name;
        void (*build)(SobAssembler&);
        // Cutting 8 bytes from the table case drops the final return and the -1; cutting 4 from
        // the last case drops the third operand of instruction 13.
        uint32_t cut;  // bytes taken off the range's end
    } cases[] = {
        {"opcode 48", [](SobAssembler& c) { c.Op(1).Op(48).Op(1); }, 0},
        {"opcode 47, the entry stub's slot", [](SobAssembler& c) { c.Op(1).Op(47).Op(1); }, 0},
        {"negative opcode", [](SobAssembler& c) { c.Op(1).Op(-1); }, 0},
        {"table without its -1 in range", [](SobAssembler& c) { c.TableJump(Val(0), {"a"}).Label("a").Op(1); }, 8},
        {"instruction cut by the range",
         [](SobAssembler& c) {
             c.Op(1).Op(13, {Val(1), Val(2), Val(3)});
         },
         4},
    };
    for (const auto& c : cases) {
        SobAssembler code;
        c.build(code);
        LoadedModule m(code);
        const ScriptModule& module = *m.Host().Modules().back();
        auto words = [&] {
            std::vector<int32_t> w;
            for (uint32_t a = 0; a < module.instructionLength; a += 4) w.push_back(m.Host().ReadWord(module.image + a));
            return w;
        };
        // Taken over the full instruction length, so the bytes cut from the range are compared as
        // well.
        const std::vector<int32_t> before = words();
        ScriptCodeGenerator gen(m.Context());
        EXPECT_EQ(gen.Translate(m.Host().Arena(), module.image, module.instructionLength - c.cut), 1) << c.name;
        EXPECT_FALSE(gen.HasCode()) << c.name;
        EXPECT_EQ(gen.InstructionCount(), 0u) << c.name;
        EXPECT_EQ(words(), before) << c.name;
        EXPECT_TRUE(m.Context().Code().empty()) << c.name;
    }
    SobAssembler code;
    code.Op(1);
    LoadedModule m(code);
    ScriptCodeGenerator gen(m.Context());
    EXPECT_EQ(gen.Translate(m.Host().Arena(), 0x3FFFFFF0, 8), 1);  // outside script memory
}

#else

TEST(ScriptCodeGenerator, NothingIsTranslatedOnOtherProcessors) {
    SobAssembler code;
    code.Label("start").Op(1);
    LoadedModule m(code);
    ScriptCodeGenerator gen(m.Context());
    EXPECT_EQ(gen.Translate(m.Host().Arena(), m.Address("start"), 4), 1);
    // Enabling reports 2, yet the module below still runs to its return by interpretation.
    EXPECT_EQ(m.Context().SetJitEnabled(true), 2);
    EXPECT_EQ(m.Run(), ScriptExecContext::kReturned);
}

#endif

}  // namespace
}  // namespace pmk

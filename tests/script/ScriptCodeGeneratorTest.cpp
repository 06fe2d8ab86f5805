#include "script/vm/ScriptCodeGenerator.h"

#include "tests/script/ScriptTestFixture.h"

namespace pmk {
namespace {

using namespace testsupport;

TEST(ScriptCodeGenerator, OperandLayoutsFollowTheInstructionLengths) {
    const struct { uint32_t op, layout; } rows[] = {
        {0, 0}, {1, 0}, {2, 1}, {5, 3}, {7, 0x102}, {11, 1}, {13, 3}, {22, 2}, {23, 2},
        {26, 1}, {29, 1}, {30, 2}, {40, 2}, {41, 3}, {46, 3}, {47, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(ScriptCodeGenerator::OperandLayout(r.op), r.layout) << r.op;
    EXPECT_EQ(ScriptCodeGenerator::OperandLayout(48), 0xFFFFFFFFu);
}

TEST(ScriptCodeGenerator, WalksTheStreamIncludingWholeJumpTables) {
    SobAssembler code;
    code.TableJump(Val(0), {"a", "b", "c"}).Label("a").Op(13, {Val(1), Val(2), Ref("x")}).Label("b").Label("c").Op(1);
    code.Data("x", {Val(0)});
    LoadedModule m(code);
    ScriptCodeGenerator gen(nullptr, nullptr, nullptr);
    const ScriptModule& module = *m.Host().Modules().back();
    ASSERT_EQ(gen.Translate(m.Host().Arena(), module.image, module.instructionLength), 0);
    EXPECT_EQ(gen.InstructionCount(), 3u);
    EXPECT_FALSE(gen.HasCode());
    EXPECT_EQ(gen.Translate(m.Host().Arena(), module.image, 0), 0);  // the entry stub alone
    EXPECT_EQ(gen.InstructionCount(), 0u);
    // The table's -1 must lie inside the range.
    EXPECT_EQ(gen.Translate(m.Host().Arena(), module.image, 16), 1);
}

TEST(ScriptCodeGenerator, OpcodeAbove47FailsAndLeavesNothing) {
    SobAssembler code;
    code.Op(1).Op(48).Op(1);
    LoadedModule m(code);
    ScriptCodeGenerator gen(nullptr, nullptr, nullptr);
    const ScriptModule& module = *m.Host().Modules().back();
    EXPECT_EQ(gen.Translate(m.Host().Arena(), module.image, module.instructionLength), 1);
    EXPECT_EQ(gen.InstructionCount(), 0u);
    EXPECT_EQ(gen.Translate(m.Host().Arena(), 0x3FFFFFF0, 8), 1);  // outside script memory
}

}  // namespace
}  // namespace pmk

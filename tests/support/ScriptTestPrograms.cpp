/*
 * Assembles small script programs that exercise the interpreter: arithmetic, faults, stack slots,
 * code that changes itself, native calls, modules and loops. Operands are words of the image, so
 * Named gives one a label and an earlier instruction writes a computed value there before it is
 * used. Results end up in labelled data words or script variables. AllScriptPrograms gathers the
 * programs under names, with the module files they need and a prepare hook that sets native
 * formats, handlers, limits or a return value on the runner.
 */
#include "tests/support/ScriptTestPrograms.h"

#include <algorithm>
#include <climits>

#include "script/host/NativeTable.h"
#include "script/host/ScriptHostBase.h"
#include "script/vm/ScriptArena.h"

namespace pmk::testsupport {

// Gives a label's address in the loaded image, so it is useful once MAIN is loaded; until then the
// answer is 0.
uint32_t ScriptProgram::Address(ScriptTestRunner& runner, const std::string& label) const {
    // MAIN sits right above the library, whatever was called since.
    for (const auto& m : runner.Host().Modules()) {
        if (!m->isLibrary) return m->image + main.Offset(label);
    }
    return 0;
}

// A row holds a name, the operation, a, b and the result. For -7 and 3, the remainder keeps the
// sign of a and is -1, while the modulo adds the divisor and is 2. Shift counts are taken mod 32,
// so 33 shifts by 1 and turns -8 into -4. A product keeps its low 32 bits: 0x10000 * 0x10001 is
// 0x100010000, which leaves 0x10000.
const std::vector<ValueCase> kValueCases = {
    {"add", 13, 2, 3, 5},
    {"add wraps", 13, INT_MAX, 1, INT_MIN},
    {"sub", 14, 2, 5, -3},
    {"sub wraps", 14, INT_MIN, 1, INT_MAX},
    {"mul low bits", 15, 0x10000, 0x10001, 0x10000},
    {"mul signed", 15, -7, 6, -42},
    {"div towards zero", 16, -7, 3, -2},
    {"rem sign of a", 17, -7, 3, -1},
    {"mod made positive", 18, -7, 3, 2},
    {"mod positive stays", 18, 7, 3, 1},
    {"mod negative divisor", 18, 7, -3, 1},
    {"and", 19, 0x0FF0, 0x00FF, 0x00F0},
    {"or", 20, 0x0F00, 0x00F0, 0x0FF0},
    {"xor", 21, 0x0FF0, 0x00FF, 0x0F0F},
    {"shr keeps sign, count mod 32", 24, -8, 33, -4},
    {"shr", 24, 256, 4, 16},
    {"shl count mod 32", 25, 1, 35, 8},
    {"shl drops high bits", 25, INT_MIN, 1, 0},
    {"less", 41, -1, 0, 1},
    {"less equal false", 42, 1, 0, 0},
    {"less equal", 42, 3, 3, 1},
    {"greater", 43, 0, -1, 1},
    {"greater equal false", 44, -2, -1, 0},
    {"equal", 45, 4, 4, 1},
    {"not equal", 46, 4, 4, 0},
};

SobAssembler ValueProgram(const ValueCase& c) {
    SobAssembler code;
    // out starts at a value that is no row's result, so a missing store cannot pass for a right
    // answer.
    code.Op(c.op, {Val(c.a), Val(c.b), Ref("out")}).Op(1).Data("out", {Val(0x5A5A5A5A)});
    return code;
}

// Operation 22 flips the bits; 23 gives 1 for zero and 0 for 5. The cast is needed because
// 0xF0F0F0F0 does not fit an int32_t and braces refuse to narrow it.
const std::vector<UnaryCase> kUnaryCases = {{22, 0x0F0F0F0F, static_cast<int32_t>(0xF0F0F0F0)}, {23, 0, 1}, {23, 5, 0}};

SobAssembler UnaryProgram(const UnaryCase& c) {
    SobAssembler code;
    code.Op(c.op, {Val(c.a), Ref("out")}).Op(1).Data("out", {Val(77)});
    return code;
}

// An entry adds its code after the store that FaultProgram puts first. The pop case sets bad
// again, because its second pop is the one that faults.
const std::vector<FaultCase> kFaultCases = {
    {"opcode 47", ScriptFault::kBadOpcode, [](SobAssembler& c) { c.Op(47); }},
    {"opcode -1", ScriptFault::kBadOpcode, [](SobAssembler& c) { c.Op(-1); }},
    {"table index past the table", ScriptFault::kBadTableIndex,
     [](SobAssembler& c) {
         c.TableJump(Val(2), {"a", "a"}).Label("a").Op(1);
     }},
    {"negative table index", ScriptFault::kBadTableIndex,
     [](SobAssembler& c) { c.TableJump(Val(-1), {"a"}).Label("a").Op(1); }},
    {"pop below the stack", ScriptFault::kStackUnderflow,
     [](SobAssembler& c) { c.Op(10, {Ref("x")}).Label("bad").Op(10, {Ref("x")}).Op(1).Data("x", {Val(0)}); }},
    {"release below the stack", ScriptFault::kStackUnderflow, [](SobAssembler& c) { c.Op(12, {Val(8)}); }},
    {"reserve past the stack", ScriptFault::kStackOverflow, [](SobAssembler& c) { c.Op(11, {Val(0x10000)}); }},
    {"push forever", ScriptFault::kStackOverflow,
     [](SobAssembler& c) { c.Label("l").Op(8, {Val(1)}).Op(6, {Ref("l")}); }},
    {"recurse forever", ScriptFault::kStackOverflow, [](SobAssembler& c) { c.Label("l").Op(4, {Ref("l")}); }},
    {"divide by zero", ScriptFault::kDivideByZero,
     [](SobAssembler& c) {
         c.Op(16, {Val(1), Val(0), Ref("x")}).Data("x", {Val(0)});
     }},
    {"remainder by zero", ScriptFault::kDivideByZero,
     [](SobAssembler& c) {
         c.Op(17, {Val(1), Val(0), Ref("x")}).Data("x", {Val(0)});
     }},
    {"modulo by zero", ScriptFault::kDivideByZero,
     [](SobAssembler& c) {
         c.Op(18, {Val(1), Val(0), Ref("x")}).Data("x", {Val(0)});
     }},
    {"INT_MIN / -1", ScriptFault::kDivideOverflow,
     [](SobAssembler& c) {
         // The quotient 2147483648 does not fit an int32_t, and C++ leaves both this division and
         // its remainder undefined, so the operands must be checked before dividing.
         c.Op(16, {Val(INT_MIN), Val(-1), Ref("x")}).Data("x", {Val(0)});
     }},
    {"INT_MIN % -1", ScriptFault::kDivideOverflow,
     [](SobAssembler& c) {
         c.Op(17, {Val(INT_MIN), Val(-1), Ref("x")}).Data("x", {Val(0)});
     }},
    {"store to null", ScriptFault::kBadAddress,
     [](SobAssembler& c) {
         c.Op(31, {Val(1), Val(0)});
     }},
    {"store into the handle range", ScriptFault::kBadAddress,
     [](SobAssembler& c) {
         c.Op(31, {Val(1), Val(0x40000000)});
     }},
    {"read the last word of memory", ScriptFault::kBadAddress,
     [](SobAssembler& c) {
         // As an address, -4 is 0xFFFFFFFC. Adding the word's size wraps to 0, so a check of the
         // end address alone would let it through.
         c.Op(32, {Val(-4), Ref("x")}).Data("x", {Val(0)});
     }},
    {"read across the top", ScriptFault::kBadAddress,
     [](SobAssembler& c) {
         c.Op(32, {Val(-2), Ref("x")}).Data("x", {Val(0)});
     }},
    {"store through a wild pointer", ScriptFault::kBadAddress,
     [](SobAssembler& c) {
         // The operand p is a good address; the bad one is the pointer it holds.
         c.Op(33, {Val(1), Ref("p")}).Data("p", {Val(0x3FFFFFF0)});
     }},
    {"jump to null", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(6, {Val(0)}); }},
    {"stack slot far below", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(28, {Val(0x7FFFFFF0)}); }},
    {"run off the image end", ScriptFault::kBadAddress, [](SobAssembler& c) { c.Op(6, {Val(0x30000000)}); }},
    {"call a data address as a native", ScriptFault::kBadNative,
     [](SobAssembler& c) {
         c.Op(5, {Ref("x"), Val(0), Ref("x")}).Data("x", {Val(0)});
     }},
    {"call a native past the table", ScriptFault::kBadNative,
     [](SobAssembler& c) {
         // NativeAddress gives the value the form of a native's address, so it is the index 5000
         // that must be refused.
         c.Op(5, {Val(static_cast<int32_t>(ScriptArena::NativeAddress(5000))), Val(0), Ref("x")}).Data("x", {Val(0)});
     }},
    {"native reads a wild argument block", ScriptFault::kBadNativeArgument,
     [](SobAssembler& c) {
         c.Op(5, {NativeRef(0), Val(0x3FFFFF00), Ref("x")}).Data("x", {Val(0)});
     }},
    {"native given a wild string", ScriptFault::kBadNativeArgument,
     [](SobAssembler& c) {
         // The argument block itself can be read here; its first word, 0x20, is what fails as a
         // string address.
         c.Op(5, {NativeRef(1), Ref("args"), Ref("x")}).Data("args", {Val(0x20)}).Data("x", {Val(0)});
     }},
};

SobAssembler FaultProgram(const FaultCase& c) {
    SobAssembler code;
    // mark becomes 1 before the case begins, which tells a fault inside the case from a program
    // that never got going.
    code.Op(31, {Val(1), Ref("mark")});
    code.Label("bad");  // a case may move it to a later instruction
    c.build(code);
    code.Data("mark", {Val(0)});
    return code;
}

SobAssembler ReturnOnlyProgram() {
    SobAssembler code;
    code.Op(1);
    return code;
}

SobAssembler ReturnWithValueProgram() {
    SobAssembler code;
    code.Op(2, {Val(99)});
    return code;
}

SobAssembler YieldProgram() {
    SobAssembler code;
    // The pushed 123 has to survive the first yield: x is 123 at the second yield and 124 at the
    // return.
    code.Op(8, {Val(123)}).Op(0).Op(10, {Ref("x")}).Op(0).Op(26, {Ref("x")}).Op(1).Data("x", {Val(0)});
    return code;
}

SobAssembler StoredOperandProgram() {
    SobAssembler code;
    // The add's operands are 1 and 1 in the image but 40 and 2 by the time it runs, so out is 42;
    // a 2 would mean that the stored words were not read.
    code.Op(31, {Val(40), Ref("a")})     // store into the add's first operand
        .Op(32, {Ref("two"), Ref("b")})  // copy into its second
        .Op(13, {Named(Val(1), "a"), Named(Val(1), "b"), Ref("out")})
        .Op(1)
        .Data("two", {Val(2)})
        .Data("out", {Val(0)});
    return code;
}

SobAssembler TableJumpProgram(int32_t index) {
    SobAssembler code;
    code.TableJump(Val(index), {"t0", "t1", "t2"})
        .Label("t0")
        .Op(31, {Val(10), Ref("out")})
        .Op(1)
        .Label("t1")
        .Op(31, {Val(11), Ref("out")})
        .Op(1)
        .Label("t2")
        .Op(31, {Val(12), Ref("out")})
        .Op(1)
        .Data("out", {Val(0)});
    return code;
}

SobAssembler CallReturnProgram() {
    // f(x) = x * 3 with x passed on the stack; the caller keeps a local across the call.
    SobAssembler code;
    // Stack slots are counted in bytes back from the top, so they move with each push. The local
    // is slot 4 here; in f the argument is slot 8, because the call has put a word above it. The
    // caller releases the argument after the call, which makes the local slot 4 again. out ends at
    // 15, and local reads 14.
    code.Op(11, {Val(4)})
        .Op(34, {Val(14), Val(4)})
        .Op(9, {Ref("arg")})
        .Op(4, {Ref("f")})
        .Op(12, {Val(4)})
        .Op(3, {Ref("out")})
        .Op(35, {Val(4), Ref("local")})
        .Op(28, {Val(4)})
        .Op(35, {Val(4), Ref("local2")})
        .Op(12, {Val(4)})
        .Op(1)
        .Label("f")
        .Op(35, {Val(8), Ref("x2")})
        .Op(15, {Named(Val(0), "x2"), Val(3), Ref("rv")})
        .Op(2, {Named(Val(0), "rv")})
        .Data("arg", {Val(5)})
        .Data("out", {Val(0)})
        .Data("local", {Val(0)})
        .Data("local2", {Val(0)});
    return code;
}

SobAssembler IndirectProgram() {
    SobAssembler code;
    // Slot 8 is copied to the image while it holds 7, before an address replaces it. Operation 30
    // jumps on zero, so the store of -1 into seven is skipped, while the later jump with 1 is not
    // taken.
    code.Op(11, {Val(8)})
        .Op(33, {Val(9), Ref("p")})         // *p = 9 (p holds &target)
        .Op(39, {Ref("p"), Ref("viaP")})    // viaP = *p
        .Op(40, {Val(4), Ref("slotAddr")})  // slotAddr = &slot4
        .Op(36, {Ref("seven"), Val(4)})     // slot4 = 7
        .Op(37, {Val(4), Val(8)})           // slot8 = slot4
        .Op(35, {Val(8), Ref("slot8")})
        .Op(32, {Ref("slotAddr"), Ref("ptrSlot")})
        .Op(36, {Ref("ptrSlot"), Val(8)})  // slot8 = &slot4
        .Op(38, {Val(8), Ref("viaSlot")})  // viaSlot = *slot8 = 7
        .Op(29, {Val(4)})
        .Op(35, {Val(4), Ref("dec")})
        .Op(27, {Ref("seven")})
        .Op(30, {Val(0), Ref("skip")})
        .Op(31, {Val(-1), Ref("seven")})
        .Label("skip")
        .Op(30, {Val(1), Ref("end")})
        .Op(26, {Ref("seven")})
        .Label("end")
        .Op(12, {Val(8)})
        .Op(1)
        .Data("p", {Ref("target")})
        .Data("target", {Val(0)})
        .Data("viaP", {Val(0)})
        .Data("slotAddr", {Val(0)})
        .Data("seven", {Val(7)})
        .Data("slot8", {Val(0)})
        .Data("ptrSlot", {Val(0)})
        .Data("viaSlot", {Val(0)})
        .Data("dec", {Val(0)});
    return code;
}

SobAssembler NativeCallProgram() {
    SobAssembler code;
    code.Op(5, {NativeRef(7), Ref("args"), Named(Ref("out"), "dst")})
        .Op(1)
        .Data("args", {Val(20), Ref("text")})
        .String("text", "hello")
        .Data("out", {Val(0)})
        .Data("other", {Val(0)});
    return code;
}

int32_t NativeCallHandler(ScriptTestRunner& runner, const SobAssembler& code, NativeArgs& args) {
    // The native may redirect the destination: it is read after the call.
    const uint32_t base = runner.Host().GetModuleCodeBase();
    // With 20 as the first argument, the result 21 lands in other and out stays 0. Label offsets
    // are relative to the image, so both the place and the new address need the base.
    runner.Host().WriteWord(base + code.Offset("dst"), static_cast<int32_t>(base + code.Offset("other")));
    return args.i32(0) + 1;
}

SobAssembler RunFromNativeProgram() {
    SobAssembler code;
    // Native 9 runs sub in the middle of this call. The return before sub keeps the outer run from
    // falling into it and counting inner twice.
    code.Op(5, {NativeRef(9), Val(0), Ref("r1")})
        .Op(26, {Ref("after")})
        .Op(1)
        .Label("sub")
        .Op(26, {Ref("inner")})
        .Op(1)
        .Data("r1", {Val(0)})
        .Data("after", {Val(0)})
        .Data("inner", {Val(0)});
    return code;
}

SobAssembler NestedYieldProgram() {
    SobAssembler code;
    // sub yields with its 1 still on the stack. The word popped afterwards shows how the stack was
    // left: 55 if the nested run's word was dropped, 1 if it stayed.
    code.Op(8, {Val(55)})
        .Op(5, {NativeRef(9), Val(0), Ref("r1")})
        .Op(10, {Ref("popped")})
        .Op(1)
        .Label("sub")
        .Op(8, {Val(1)})
        .Op(0)
        .Data("r1", {Val(0)})
        .Data("popped", {Val(0)});
    return code;
}

SobAssembler ReenteringProgram() {
    SobAssembler code;
    // The native runs start, which calls the native again. Nothing in the program ends this, so
    // the end has to come from a limit outside it.
    code.Label("start").Op(5, {NativeRef(9), Val(0), Ref("r")}).Op(1).Data("r", {Val(0)});
    return code;
}

SobAssembler StepCountProgram() {
    SobAssembler code;
    // x shows how far a run got: 1 after f, 2 once it has been resumed after the yield.
    code.Op(4, {Ref("f")}).Op(0).Op(26, {Ref("x")}).Op(1).Label("f").Op(26, {Ref("x")}).Op(1).Data("x", {Val(0)});
    return code;
}

SobAssembler SpinProgram() {
    SobAssembler code;
    code.Label("l").Op(6, {Ref("l")});
    return code;
}

SobAssembler PatchedTargetProgram(int32_t op) {
    SobAssembler code;
    // slot is the target operand and points to t1 at first. The code there overwrites it with t2
    // and jumps back to top, so the second pass must go to t2, and first and second both end at 1.
    // A target remembered from the first pass would lead to t1 again, without end.
    code.Label("top");
    if (op == 4) {
        // The first call is left by a jump, so its return address stays on the stack. The return
        // in t2 comes back here, and this return then runs twice: once for the leftover address
        // and once to leave the program.
        code.Op(4, {Named(Ref("t1"), "slot")}).Op(1);
    } else if (op == 6) {
        code.Op(6, {Named(Ref("t1"), "slot")});
    } else {
        code.Op(30, {Val(0), Named(Ref("t1"), "slot")}).Op(1);
    }
    code.Label("t1")
        .Op(26, {Ref("first")})
        .Op(32, {Ref("alt"), Ref("slot")})
        .Op(6, {Ref("top")})
        .Label("t2")
        .Op(26, {Ref("second")})
        .Op(1)
        .Data("alt", {Ref("t2")})
        .Data("first", {Val(0)})
        .Data("second", {Val(0)});
    return code;
}

SobAssembler PatchedOperationProgram() {
    SobAssembler code;
    // Turns the add at op into operation 14, a subtraction: out is 5 - 3 = 2, where the unchanged
    // add would give 8.
    code.Op(31, {Val(14), Ref("op")})
        .Op(6, {Ref("op")})
        .Label("op")
        .Op(13, {Val(5), Val(3), Ref("out")})
        .Op(1)
        .Data("out", {Val(0)});
    return code;
}

SobAssembler RunIntoDataProgram() {
    SobAssembler code;
    // No return follows, so the run goes on into tail, whose words read as operation 26 on x and
    // then a return: x goes from 7 to 0 to 1. For this, tail must stay the first data item.
    code.Op(31, {Val(0), Ref("x")}).Data("tail", {Val(26), Ref("x"), Val(1)}).Data("x", {Val(7)});
    return code;
}

SobAssembler JumpIntoOperandProgram() {
    SobAssembler code;
    // The jump lands on the operand word 1, which then runs as a return, so the store is passed
    // over and x stays 0.
    code.Op(6, {Ref("v")}).Op(31, {Named(Val(1), "v"), Ref("x")}).Op(1).Data("x", {Val(0)});
    return code;
}

SobAssembler HostModule(const HostModuleSource& s) {
    SobAssembler a;
    // Native 3 gets the mark first and the mark plus 1000 later, so its calls show the order in
    // which modules ran and which of them went on: mark 2 gives 2, then 1002.
    a.Op(5, {NativeRef(3), Ref("mark"), Ref("r")});
    if (s.request >= 0) a.Op(5, {NativeRef(static_cast<uint32_t>(s.request)), Ref("args"), Ref("r")});
    if (s.yieldAfter) a.Op(0);
    a.Op(5, {NativeRef(3), Ref("after"), Ref("r")});
    if (s.returnAfter)
        a.Op(1);
    else
        a.Op(0).Op(1);
    a.Data("mark", {Val(s.mark)})
        .Data("after", {Val(s.mark + 1000)})
        .Data("args", {Ref("name")})
        .Data("r", {Val(0)})
        .String("name", s.target);
    return a;
}

RunnerProgramFiles RunnerProgram() {
    // Two frames: each calls native 170 with a counter variable and a string
    // from the library's constants, then waits for the next frame.
    RunnerProgramFiles p;
    // The library must be complete before main is built, because main takes the offset of greeting
    // from it at once.
    p.library.Op(1).String("greeting", "こんにちは");
    // The counter goes up once a frame. The comparison after the yield sees 1 < 2 and then 2 < 2,
    // so the native is called twice and a third run just returns.
    p.main.Label("frame")
        .Op(5, {NativeRef(170), Ref("args"), Ref("r")})
        .Op(26, {VarRef(0)})
        .Op(0)
        .Op(32, {VarRef(0), Ref("n")})
        .Op(41, {Named(Val(0), "n"), Val(2), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("done")})
        .Op(6, {Ref("frame")})
        .Label("done")
        .Op(1)
        .Data("args", {VarRef(0), LibRef(p.library.Offset("greeting"))})
        .Data("r", {Val(0)});
    SobVariablesFile vars;
    vars.data.assign(4, 0);
    vars.variables = {{0, 1, 0, 4}};
    p.files["SCRIPT\\SOB_INIT.DAT"] = BuildNameTable({{"FUNC_LIB"}, {"MAIN", 2, 0}});
    p.files["SCRIPT\\USER_VAR.SOB"] = BuildVariablesFile(vars);
    p.files["SCRIPT\\FUNC_LIB.SOB"] = p.library.Library();
    return p;
}

SobVariablesFile SmallVariables() {
    SobVariablesFile f;
    f.data.assign(32, 0);
    f.data[0] = 11;
    f.data[4] = 22;
    f.data[8] = 33;
    // The last two numbers of an entry are its offset and size. The entries follow each other
    // without a gap, 12 + 8 = 20 for example, and 24 + 8 = 32 is the size of data.
    f.variables = {{0, 0, 0, 4}, {0, 1, 4, 4}, {0, 2, 8, 4}, {1, 1, 12, 8}, {1, 2, 20, 4}, {2, 0, 24, 8}};
    f.fixups = {{28, 4}};
    return f;
}

RunnerProgramFiles LinkedProgram() {
    RunnerProgramFiles p;
    // in is the multiplication's own first operand. main copies its second variable, 22, over it
    // before the call, and the returned 66 goes to the first variable.
    p.library.Label("triple").Op(15, {Named(Val(0), "in"), Val(3), Ref("res")}).Op(2, {Named(Val(0), "res")});
    // The library's entry reads its argument from a fixed word of its own.
    p.main.Op(32, {VarRef(1), LibRef(p.library.Offset("in"))})
        .Op(4, {LibRef(p.library.Offset("triple"))})
        .Op(3, {VarRef(0)})
        .Op(31, {Val(5), HostRef(0)})
        .Op(5, {NativeRef(3), Ref("args"), Ref("out")})
        .Op(1)
        .Data("args", {VarRef(3)})
        .Data("out", {Val(0)});
    p.files["SCRIPT\\SOB_INIT.DAT"] = BuildNameTable({{"MAIN", 3, 1}});
    p.files["SCRIPT\\USER_VAR.SOB"] = BuildVariablesFile(SmallVariables());
    p.files["SCRIPT\\FUNC_LIB.SOB"] = p.library.Library();
    return p;
}

SobAssembler IntegerLoopProgram(int32_t count) {
    SobAssembler a;
    // Clearing i and s first lets the program run again on the same image. The sum covers 0 to
    // count - 1, so 1000 gives 499500, and a count of 0 or less gives 0.
    a.Op(31, {Val(0), Ref("i")})
        .Op(31, {Val(0), Ref("s")})
        .Label("loop")
        .Op(32, {Ref("i"), Ref("i1")})
        .Op(41, {Named(Val(0), "i1"), Val(count), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("end")})
        .Op(32, {Ref("s"), Ref("s1")})
        .Op(32, {Ref("i"), Ref("i2")})
        .Op(13, {Named(Val(0), "s1"), Named(Val(0), "i2"), Ref("s")})
        .Op(26, {Ref("i")})
        .Op(6, {Ref("loop")})
        .Label("end")
        .Op(32, {Ref("s"), Ref("out")})
        .Op(1)
        .Data("i", {Val(0)})
        .Data("s", {Val(0)})
        .Data("out", {Val(0)});
    return a;
}

SobAssembler FibonacciProgram(int32_t n) {
    // fib(n) with n passed on the stack and one stack local.
    SobAssembler a;
    // The words of the image are shared by all levels of the recursion, so what must outlast a
    // call lives on the stack: n, and fib(n - 1) in the local. n is slot 8 on entry and slot 12
    // once the local is reserved, and it is read again after the first call because a1 has been
    // overwritten by then. The local is released before the last return, or its word would lie
    // above the return address. fib(12) is 144.
    a.Op(8, {Val(n)})
        .Op(4, {Ref("fib")})
        .Op(12, {Val(4)})
        .Op(3, {Ref("out")})
        .Op(1)
        .Label("fib")
        .Op(35, {Val(8), Ref("n1")})
        .Op(41, {Named(Val(0), "n1"), Val(2), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("rec")})
        .Op(35, {Val(8), Ref("n2")})
        .Op(2, {Named(Val(0), "n2")})
        .Label("rec")
        .Op(11, {Val(4)})
        .Op(35, {Val(12), Ref("a1")})
        .Op(14, {Named(Val(0), "a1"), Val(1), Ref("p1")})
        .Op(8, {Named(Val(0), "p1")})
        .Op(4, {Ref("fib")})
        .Op(12, {Val(4)})
        .Op(3, {Ref("t")})
        .Op(36, {Ref("t"), Val(4)})
        .Op(35, {Val(12), Ref("a2")})
        .Op(14, {Named(Val(0), "a2"), Val(2), Ref("p2")})
        .Op(8, {Named(Val(0), "p2")})
        .Op(4, {Ref("fib")})
        .Op(12, {Val(4)})
        .Op(35, {Val(4), Ref("l1")})
        .Op(3, {Ref("r2")})
        .Op(13, {Named(Val(0), "l1"), Named(Val(0), "r2"), Ref("sum")})
        .Op(12, {Val(4)})
        .Op(2, {Named(Val(0), "sum")})
        .Data("t", {Val(0)})
        .Data("out", {Val(0)});
    return a;
}

SobAssembler AppendProgram(int32_t count) {
    SobAssembler a;
    // The argument block does not change, so native 3 gets the address of the same text count
    // times. out holds what the last call answered, or 0 when count is 0 and the image is fresh.
    a.Op(31, {Val(0), Ref("i")})
        .Label("loop")
        .Op(32, {Ref("i"), Ref("i1")})
        .Op(41, {Named(Val(0), "i1"), Val(count), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("end")})
        .Op(5, {NativeRef(3), Ref("args"), Ref("r")})
        .Op(26, {Ref("i")})
        .Op(6, {Ref("loop")})
        .Label("end")
        .Op(32, {Ref("r"), Ref("out")})
        .Op(1)
        .Data("out", {Val(0)})
        .Data("i", {Val(0)})
        .Data("r", {Val(0)})
        .Data("args", {Ref("text")})
        .String("text", "ab");
    return a;
}

namespace {

ScriptProgram Program(std::string name, SobAssembler main) {
    ScriptProgram p;
    p.name = std::move(name);
    p.main = std::move(main);
    return p;
}

// A native 9 that runs label on the same context and answers what it got.
void RunEntryFromNative9(ScriptTestRunner& runner, const ScriptProgram& p, const std::string& label) {
    // The handler keeps references to the runner and the program, so both must outlive it. The
    // address is worked out when the native is called, when MAIN is sure to be loaded.
    runner.Handle(9, [&runner, &p, label](NativeArgs& a) { return a.Vm()->RunEntry(p.Address(runner, label)); });
}

}  // namespace

std::vector<ScriptProgram> AllScriptPrograms() {
    std::vector<ScriptProgram> all;
    for (const ValueCase& c : kValueCases) all.push_back(Program(std::string("value: ") + c.name, ValueProgram(c)));
    for (const UnaryCase& c : kUnaryCases)
        all.push_back(Program("unary " + std::to_string(c.op) + " of " + std::to_string(c.a), UnaryProgram(c)));
    for (const FaultCase& c : kFaultCases) all.push_back(Program(std::string("fault: ") + c.name, FaultProgram(c)));
    all.push_back(Program("return only", ReturnOnlyProgram()));
    {
        ScriptProgram p = Program("return with value at the outermost level", ReturnWithValueProgram());
        // 7 is set first so that a return value left alone can be told from the program's own 99.
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram&) { r.Host().Context().SetReturnValue(7); };
        all.push_back(std::move(p));
    }
    all.push_back(Program("yield", YieldProgram()));
    all.push_back(Program("stored operands", StoredOperandProgram()));
    for (int32_t i = 0; i < 3; ++i) all.push_back(Program("table jump " + std::to_string(i), TableJumpProgram(i)));
    all.push_back(Program("call, return and stack slots", CallReturnProgram()));
    all.push_back(Program("indirect and address instructions", IndirectProgram()));
    {
        ScriptProgram p = Program("native call", NativeCallProgram());
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram& self) {
            r.Format(7, "is");
            // self is the program handed to the hook, not the local p, which is moved from below.
            // The handler refers to it, so it must stay alive for the whole run.
            r.Handle(7, [&r, &self](NativeArgs& a) { return NativeCallHandler(r, self.main, a); });
        };
        all.push_back(std::move(p));
    }
    {
        ScriptProgram p = Program("run from inside a native", RunFromNativeProgram());
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram& self) { RunEntryFromNative9(r, self, "sub"); };
        all.push_back(std::move(p));
    }
    {
        ScriptProgram p = Program("nested run that yields", NestedYieldProgram());
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram& self) { RunEntryFromNative9(r, self, "sub"); };
        all.push_back(std::move(p));
    }
    {
        ScriptProgram p = Program("native re-entering its own run", ReenteringProgram());
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram& self) { RunEntryFromNative9(r, self, "start"); };
        all.push_back(std::move(p));
    }
    for (uint64_t limit : {0u, 1u, 2u, 3u}) {
        ScriptProgram p = Program("transfer limit " + std::to_string(limit), StepCountProgram());
        // limit is copied into the hook, which outlives the loop variable.
        p.prepare = [limit](ScriptTestRunner& r, const ScriptProgram&) { r.Host().Context().SetStepLimit(limit); };
        all.push_back(std::move(p));
    }
    {
        ScriptProgram p = Program("spin under a transfer limit", SpinProgram());
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram&) { r.Host().Context().SetStepLimit(1000); };
        all.push_back(std::move(p));
    }
    for (int32_t op : {4, 6, 30})
        all.push_back(Program("patched target of " + std::to_string(op), PatchedTargetProgram(op)));
    all.push_back(Program("patched operation word", PatchedOperationProgram()));
    all.push_back(Program("run into data", RunIntoDataProgram()));
    all.push_back(Program("jump into an operand", JumpIntoOperandProgram()));

    // Host requests between modules.
    struct HostScenario {
        const char* name;
        std::vector<std::pair<std::string, HostModuleSource>> modules;  // MAIN first
    };
    // A module's values are its mark, the request number, the target name, whether to yield after
    // the request and whether to return at the end. By the scenarios' names, requests 0, 1 and 2
    // are call, jump and end.
    std::vector<HostScenario> scenarios = {
        {"call and resume", {{"MAIN", {1, 0, "SUB", true}}, {"SUB", {2}}}},
        {"jump", {{"MAIN", {1, 1, "NEXT"}}, {"NEXT", {2, -1, "", false, false}}}},
        {"end at depth", {{"MAIN", {1, 0, "SUB", true}}, {"SUB", {2, 2, "", true}}}},
        {"recursive calls to the depth limit", {{"MAIN", {1, 0, "MAIN", true}}}},
        {"jump then yield", {{"MAIN", {1, 1, "SUB", true}}, {"SUB", {2}}}},
        {"call then return", {{"MAIN", {1, 0, "SUB", false}}, {"SUB", {2}}}},
        {"jump to a missing module", {{"MAIN", {1, 1, "MISSING"}}}},
        {"call to a missing module", {{"MAIN", {1, 0, "MISSING", true}}}},
        {"call with a 300-byte name", {{"MAIN", {1, 0, std::string(300, 'B'), true}}}},
    };
    {
        // MAIN calls M0, M0 calls M1 and so on down to M5, which requests nothing; on the way down
        // the marks are 0 and then 10 to 15.
        HostScenario nested{"nested calls", {{"MAIN", {0, 0, "M0", true}}}};
        for (int i = 0; i < 5; ++i)
            nested.modules.push_back({"M" + std::to_string(i), {10 + i, 0, "M" + std::to_string(i + 1), true}});
        nested.modules.push_back({"M5", {15}});
        scenarios.push_back(nested);
    }
    for (const HostScenario& s : scenarios) {
        ScriptProgram p = Program(std::string("host: ") + s.name, HostModule(s.modules[0].second));
        // Module 0 is already the program's main, so the files start at 1. MISSING gets no file,
        // which is the point of the two scenarios that name it.
        for (size_t i = 1; i < s.modules.size(); ++i)
            p.files["SCRIPT\\" + s.modules[i].first + ".SOB"] = HostModule(s.modules[i].second).Module();
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram&) { r.Format(3, "i"); };
        all.push_back(std::move(p));
    }
    {
        RunnerProgramFiles files = RunnerProgram();
        ScriptProgram p = Program("runner: frames with natives", files.main);
        p.files = files.files;
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram&) {
            r.Format(170, "is");
            r.Handle(170, [](NativeArgs& a) {
                // Argument 0 is the address of the counter, not its value. The counter is 0 in the
                // first frame and 1 in the second, so the answers are 0 and 10; a null reference
                // gives -1.
                ScriptRef counter = a.ref(0);
                return counter ? counter.Get() * 10 : -1;
            });
        };
        all.push_back(std::move(p));
    }
    {
        RunnerProgramFiles files = LinkedProgram();
        ScriptProgram p = Program("linked variables, natives, host symbols and library", files.main);
        p.files = files.files;
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram&) { r.Format(3, "i"); };
        all.push_back(std::move(p));
    }
    all.push_back(Program("integer loop", IntegerLoopProgram(1000)));
    all.push_back(Program("recursive calls", FibonacciProgram(12)));
    {
        ScriptProgram p = Program("string through natives", AppendProgram(50));
        // Native 3 takes a string here but an integer in the host programs, so its format is set
        // for each program.
        p.prepare = [](ScriptTestRunner& r, const ScriptProgram&) { r.Format(3, "s"); };
        all.push_back(std::move(p));
    }
    return all;
}

}  // namespace pmk::testsupport

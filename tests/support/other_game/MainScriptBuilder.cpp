/*
 * Turns chained calls into instructions and data words in one SobAssembler. An operand whose value
 * is known only at run time is emitted as a labelled zero word, and a copy instruction ahead of
 * its reader fills it each time the code runs. The comparing branches reduce their test to a zero
 * in the scratch variable and end in JumpIfZero. Generated labels share one counter, so words from
 * different calls keep separate names.
 */
#include "tests/support/other_game/MainScriptBuilder.h"

namespace pmk::testsupport::othergame {

namespace {
constexpr int32_t kYield = 0, kReturn = 1, kCall = 4, kNativeCall = 5, kJump = 6, kStore = 31, kCopy = 32,
                  kIncrement = 26, kJumpIfZero = 30, kNot = 23, kNotEqual = 46;
}  // namespace

Arg A(int32_t v) { return Arg{Arg::Kind::kValue, v, 0, {}}; }
Arg V(uint32_t binding) { return Arg{Arg::Kind::kVariable, 0, binding, {}}; }
Arg Addr(uint32_t binding) { return Arg{Arg::Kind::kAddress, 0, binding, {}}; }
Arg T(const std::string& text) { return Arg{Arg::Kind::kText, 0, 0, text}; }

MainScriptBuilder& MainScriptBuilder::Label(const std::string& name) {
    code_.Label(name);
    return *this;
}

// The +1 counts the terminator: "PROLOGUE" has 8 characters, 9 with it, so three zeros are added
// and the text takes 12 bytes in all.
std::string MainScriptBuilder::Text(const std::string& text) {
    // Pad so the words placed after the text stay 4-byte aligned.
    std::string padded = text;
    while ((padded.size() + 1) % 4 != 0) padded.push_back('\0');
    const std::string label = Unique("text");
    code_.String(label, padded);
    return label;
}

MainScriptBuilder& MainScriptBuilder::Native(uint32_t number, const std::vector<Arg>& args, uint32_t resultBinding) {
    // Texts first, so the argument words lie next to each other.
    std::vector<std::string> texts(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].kind == Arg::Kind::kText) texts[i] = Text(args[i].text);
    }
    const std::string block = Unique("args");
    // The call below refers to the block even without arguments, so the label needs a word to
    // stand on.
    if (args.empty()) code_.Data(block, {Val(0)});
    for (size_t i = 0; i < args.size(); ++i) {
        // The first word carries the block's own label, which makes Ref(block) the start of the
        // arguments.
        const std::string word = i == 0 ? block : block + "_" + std::to_string(i);
        SobOperand operand;
        switch (args[i].kind) {
        case Arg::Kind::kValue: operand = Val(args[i].value); break;
        case Arg::Kind::kVariable: operand = Val(0); break;
        case Arg::Kind::kAddress: operand = VarRef(args[i].binding); break;
        case Arg::Kind::kText: operand = Ref(texts[i]); break;
        }
        code_.Data(word, {operand});
        // Emitted ahead of the call, so a native inside a loop gets the variable's current value
        // on each pass.
        if (args[i].kind == Arg::Kind::kVariable) code_.Op(kCopy, {VarRef(args[i].binding), Ref(word)});
    }
    code_.Op(kNativeCall, {NativeRef(number), Ref(block), VarRef(resultBinding)});
    return *this;
}

MainScriptBuilder& MainScriptBuilder::Set(uint32_t binding, int32_t value) {
    code_.Op(kStore, {Val(value), VarRef(binding)});
    return *this;
}

MainScriptBuilder& MainScriptBuilder::Copy(const SobOperand& from, uint32_t toBinding) {
    code_.Op(kCopy, {from, VarRef(toBinding)});
    return *this;
}

MainScriptBuilder& MainScriptBuilder::Increment(uint32_t binding) {
    code_.Op(kIncrement, {VarRef(binding)});
    return *this;
}

MainScriptBuilder& MainScriptBuilder::Jump(const std::string& target) {
    code_.Op(kJump, {Ref(target)});
    return *this;
}

MainScriptBuilder& MainScriptBuilder::JumpIfZero(uint32_t binding, const std::string& target) {
    const std::string word = Unique("test");
    // The copy writes into the jump's own operand word, so it has to come before the jump.
    code_.Op(kCopy, {VarRef(binding), Ref(word)});
    code_.Op(kJumpIfZero, {Named(Val(0), word), Ref(target)});
    return *this;
}

MainScriptBuilder& MainScriptBuilder::JumpIfNonZero(uint32_t binding, const std::string& target) {
    const std::string word = Unique("not");
    code_.Op(kCopy, {VarRef(binding), Ref(word)});
    // A non-zero variable gives 0 here, which JumpIfZero then takes as its cue to jump. The
    // scratch variable's old value is lost.
    code_.Op(kNot, {Named(Val(0), word), VarRef(temp_)});
    return JumpIfZero(temp_, target);
}

MainScriptBuilder& MainScriptBuilder::JumpIfEqual(uint32_t binding, int32_t value, const std::string& target) {
    const std::string word = Unique("cmp");
    code_.Op(kCopy, {VarRef(binding), Ref(word)});
    // Equal values leave 0 in the scratch variable: 3 against 3 jumps, 2 against 3 falls through.
    code_.Op(kNotEqual, {Named(Val(0), word), Val(value), VarRef(temp_)});
    return JumpIfZero(temp_, target);
}

MainScriptBuilder& MainScriptBuilder::Switch(uint32_t binding, const std::vector<std::string>& targets) {
    const std::string word = Unique("index");
    code_.Op(kCopy, {VarRef(binding), Ref(word)});
    // The value is a position in targets, counted from 0.
    code_.TableJump(Named(Val(0), word), targets);
    return *this;
}

MainScriptBuilder& MainScriptBuilder::CallLibrary(uint32_t offset) {
    code_.Op(kCall, {LibRef(offset)});
    return *this;
}

MainScriptBuilder& MainScriptBuilder::Yield() {
    code_.Op(kYield);
    return *this;
}

MainScriptBuilder& MainScriptBuilder::Return() {
    code_.Op(kReturn);
    return *this;
}

}  // namespace pmk::testsupport::othergame

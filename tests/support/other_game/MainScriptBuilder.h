#pragma once
// A thin layer over SobAssembler that writes main-script code the way a
// script compiler would: native calls through argument blocks in the
// constants, values copied into operand words before the instruction that
// reads them, and branches on variables.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SobAssembler.h"

namespace pmk::testsupport::othergame {

// One argument word of a native call.
struct Arg {
    enum class Kind { kValue, kVariable, kAddress, kText };
    Kind kind = Kind::kValue;
    int32_t value = 0;     // kValue
    uint32_t binding = 0;  // kVariable (its value at the call), kAddress (its cell)
    std::string text;      // kText (a pointer to the text)
};
Arg A(int32_t v);
Arg V(uint32_t binding);
Arg Addr(uint32_t binding);
Arg T(const std::string& text);

class MainScriptBuilder {
public:
    // tempBinding: a scratch variable the branch helpers may overwrite.
    explicit MainScriptBuilder(uint32_t tempBinding) : temp_(tempBinding) {}

    MainScriptBuilder& Label(const std::string& name);
    // Calls native number with args; the result goes to the variable resultBinding.
    MainScriptBuilder& Native(uint32_t number, const std::vector<Arg>& args, uint32_t resultBinding);
    MainScriptBuilder& Set(uint32_t binding, int32_t value);
    MainScriptBuilder& Copy(const SobOperand& from, uint32_t toBinding);
    MainScriptBuilder& Increment(uint32_t binding);
    MainScriptBuilder& Jump(const std::string& target);
    MainScriptBuilder& JumpIfZero(uint32_t binding, const std::string& target);
    MainScriptBuilder& JumpIfNonZero(uint32_t binding, const std::string& target);
    MainScriptBuilder& JumpIfEqual(uint32_t binding, int32_t value, const std::string& target);
    // Table jump on a variable's value.
    MainScriptBuilder& Switch(uint32_t binding, const std::vector<std::string>& targets);
    MainScriptBuilder& CallLibrary(uint32_t offset);
    MainScriptBuilder& Yield();
    MainScriptBuilder& Return();

    std::vector<uint8_t> Module() const { return code_.Module(); }
    std::vector<uint8_t> Library() const { return code_.Library(); }
    SobAssembler& Code() { return code_; }

private:
    std::string Unique(const std::string& prefix) { return prefix + "_" + std::to_string(next_++); }
    std::string Text(const std::string& text);

    SobAssembler code_;
    uint32_t temp_;
    int next_ = 0;
};

}  // namespace pmk::testsupport::othergame

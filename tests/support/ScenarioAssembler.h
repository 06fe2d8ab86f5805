#pragma once
// Scenario code streams written from their layouts, for tests: text, command
// records with every condition and argument kind, expression and inline
// script blocks with their relocation lists (from a SobAssembler), labels
// that jump arguments and skip offsets point at, and raw bytes for broken
// variants. Put the result into a TOB with WriteTob.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/SobAssembler.h"

namespace pmk::testsupport {

// A condition or argument value as stored.
struct ScenarioValue {
    enum class Kind { kAbsent, kStored, kInt, kString, kVariable, kExpression, kLabel };
    Kind kind = Kind::kAbsent;
    uint8_t flag = 1;  // the argument's flag byte (0xFF: a jump target)
    int32_t value = 0;
    std::string text;  // kString (written with its NUL unless empty), kLabel
    uint32_t variable = 0, element = 0;
    SobAssembler code;  // kExpression
    int32_t tailDelta = 0;  // added to the block's tail length (broken variants)
};

ScenarioValue Absent();
ScenarioValue Stored(int32_t word);  // flag byte 2: absent, with a word
ScenarioValue Int(int32_t v);
ScenarioValue Str(const std::string& text);  // "" is written with length 0
ScenarioValue Var(uint32_t variable, uint32_t element);
ScenarioValue Expr(const SobAssembler& code);
ScenarioValue Target(const std::string& label);  // flag 0xFF, the label's code offset
// Expression code that stores v in retTgsExp and returns.
SobAssembler ReturnsValue(int32_t v);

struct ScenarioCondition {
    uint8_t kind = 1;  // 0 constant, 1 none, 2 variable, 3 expression
    ScenarioValue value;
};
ScenarioCondition Always();
ScenarioCondition Constant(int32_t v);
ScenarioCondition VarCondition(uint32_t variable, uint32_t element);
ScenarioCondition ExprCondition(const SobAssembler& code);

class ScenarioAssembler {
public:
    ScenarioAssembler& Text(const std::string& bytes);
    ScenarioAssembler& Label(const std::string& name);
    // A command record; a failing condition continues at skipTo (a label),
    // or right after the record when skipTo is empty.
    ScenarioAssembler& Record(int32_t opcode, const std::vector<ScenarioValue>& args = {},
                              const ScenarioCondition& condition = Always(), const std::string& skipTo = "");
    ScenarioAssembler& Script(const SobAssembler& code, int32_t tailDelta = 0);
    ScenarioAssembler& Raw(const std::vector<uint8_t>& bytes);
    ScenarioAssembler& End();

    std::vector<uint8_t> Code() const;
    uint32_t Offset(const std::string& label) const { return labels_.at(label); }
    bool HasLabel(const std::string& label) const { return labels_.count(label) != 0; }

private:
    struct Fixup {
        size_t at;
        std::string label;
        int64_t relativeTo;  // -1: absolute code offset
    };
    void Value(const ScenarioValue& v, bool argument);

    std::vector<uint8_t> bytes_;
    std::map<std::string, uint32_t> labels_;
    std::vector<Fixup> fixups_;
};

// Image and relocation lists of an assembled block.
struct SobBlockParts {
    std::vector<uint8_t> image;
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> lists;
};
SobBlockParts SplitSobBlock(const SobAssembler& code);

}  // namespace pmk::testsupport

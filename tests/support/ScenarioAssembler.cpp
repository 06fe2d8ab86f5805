/*
 * Builds scenario code as raw bytes for tests, with numbers stored low byte first. The
 * ScenarioAssembler calls append to one buffer in the order they are made, while jump targets and
 * skips to a label go in as four zero bytes plus a fixup. Code() patches these in a copy, so a
 * label may be defined after its first use and the buffer can still grow afterwards. Expression
 * and inline script code comes from a SobAssembler, whose block SplitSobBlock takes apart and
 * Block writes again in the scenario's own layout.
 */
#include "tests/support/ScenarioAssembler.h"

namespace pmk::testsupport {

namespace {

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Low byte first, and just as many bytes as asked for: 0x1234 in one byte is 34, so a count or
// size must fit its field.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Code, linked flag, tail length and the five lists; counts and tail in
// `width` bytes (1 and 2 for expressions, 4 and 4 for inline blocks).
void Block(std::vector<uint8_t>& out, const SobAssembler& code, bool inlineBlock, int32_t tailDelta) {
    const SobBlockParts parts = SplitSobBlock(code);
    const int sizeBytes = inlineBlock ? 4 : 2;
    const int countBytes = inlineBlock ? 4 : 1;
    Put(out, static_cast<uint32_t>(parts.image.size()), sizeBytes);
    out.insert(out.end(), parts.image.begin(), parts.image.end());
    out.push_back(0);  // not linked yet
    // Collected apart, because its length is written in front of it.
    std::vector<uint8_t> tail;
    for (const auto& list : parts.lists) {
        Put(tail, static_cast<uint32_t>(list.size()), countBytes);
        for (const auto& [site, value] : list) {
            Put(tail, site, 4);
            Put(tail, value, 4);
        }
    }
    // The length counts its own field as well as the lists. With no relocations an expression has
    // five one-byte counts and writes 5 + 2 = 7, an inline block 20 + 4 = 24. The sum is signed so
    // that a negative tailDelta can shorten it.
    Put(out, static_cast<uint32_t>(static_cast<int64_t>(tail.size()) + sizeBytes + tailDelta), sizeBytes);
    out.insert(out.end(), tail.begin(), tail.end());
}

}  // namespace

SobBlockParts SplitSobBlock(const SobAssembler& code) {
    const std::vector<uint8_t> block = code.Block();
    SobBlockParts parts;
    size_t at = 4;
    for (int list = 0; list < 5; ++list) {
        const uint32_t count = Get32(block, at);
        at += 4;
        parts.lists.emplace_back();
        for (uint32_t i = 0; i < count; ++i, at += 8) parts.lists.back().push_back({Get32(block, at), Get32(block, at + 4)});
    }
    // The first word is the length of the lists, and eight more bytes stand between them and the
    // image, so a first word of 20 puts the image at byte 32.
    const size_t imageAt = 4 + Get32(block, 0) + 8;
    parts.image.assign(block.begin() + static_cast<std::ptrdiff_t>(imageAt), block.end());
    return parts;
}

ScenarioValue Absent() { return {}; }
ScenarioValue Stored(int32_t word) {
    ScenarioValue v;
    v.kind = ScenarioValue::Kind::kStored;
    v.value = word;
    return v;
}
ScenarioValue Int(int32_t value) {
    ScenarioValue v;
    v.kind = ScenarioValue::Kind::kInt;
    v.value = value;
    return v;
}
ScenarioValue Str(const std::string& text) {
    ScenarioValue v;
    v.kind = ScenarioValue::Kind::kString;
    v.text = text;
    return v;
}
ScenarioValue Var(uint32_t variable, uint32_t element) {
    ScenarioValue v;
    v.kind = ScenarioValue::Kind::kVariable;
    v.variable = variable;
    v.element = element;
    return v;
}
ScenarioValue Expr(const SobAssembler& code) {
    ScenarioValue v;
    v.kind = ScenarioValue::Kind::kExpression;
    v.code = code;
    return v;
}
ScenarioValue Target(const std::string& label) {
    ScenarioValue v;
    v.kind = ScenarioValue::Kind::kLabel;
    // A label is written with kind 0, as an integer is; the flag is what marks it as a jump
    // target.
    v.flag = 0xFF;
    v.text = label;
    return v;
}
SobAssembler ReturnsValue(int32_t v) {
    SobAssembler code;
    code.Op(31, {Val(v), HostRef(0)}).Op(1);
    return code;
}

ScenarioCondition Always() { return {}; }
ScenarioCondition Constant(int32_t v) { return {0, Int(v)}; }
ScenarioCondition VarCondition(uint32_t variable, uint32_t element) { return {2, Var(variable, element)}; }
ScenarioCondition ExprCondition(const SobAssembler& code) { return {3, Expr(code)}; }

ScenarioAssembler& ScenarioAssembler::Text(const std::string& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ScenarioAssembler& ScenarioAssembler::Label(const std::string& name) {
    // Setting a name again moves it for earlier uses too, since names are looked up in Code().
    labels_[name] = static_cast<uint32_t>(bytes_.size());
    return *this;
}

void ScenarioAssembler::Value(const ScenarioValue& v, bool argument) {
    using K = ScenarioValue::Kind;
    // An argument carries its flag and kind before the payload. A condition's kind is written by
    // Record, so here it gets the payload alone.
    if (argument) {
        if (v.kind == K::kAbsent) {
            bytes_.push_back(0);
            return;
        }
        if (v.kind == K::kStored) {
            bytes_.push_back(2);
            Put(bytes_, static_cast<uint32_t>(v.value), 4);
            return;
        }
        bytes_.push_back(v.flag);
        uint8_t kind = 0;
        if (v.kind == K::kString) kind = 1;
        if (v.kind == K::kVariable) kind = 2;
        if (v.kind == K::kExpression) kind = 3;
        bytes_.push_back(kind);
    }
    switch (v.kind) {
    case K::kInt: Put(bytes_, static_cast<uint32_t>(v.value), 4); break;
    case K::kLabel:
        fixups_.push_back({bytes_.size(), v.text, -1});
        Put(bytes_, 0, 4);
        break;
    case K::kString: {
        // The length includes the NUL: "ab" becomes 03 00 61 62 00, and an empty string is just
        // the two length bytes.
        const uint32_t n = v.text.empty() ? 0 : static_cast<uint32_t>(v.text.size() + 1);
        Put(bytes_, n, 2);
        if (n) {
            bytes_.insert(bytes_.end(), v.text.begin(), v.text.end());
            bytes_.push_back(0);
        }
        break;
    }
    case K::kVariable:
        Put(bytes_, v.variable, 4);
        Put(bytes_, v.element, 4);
        break;
    case K::kExpression: Block(bytes_, v.code, false, v.tailDelta); break;
    default: break;
    }
}

ScenarioAssembler& ScenarioAssembler::Record(int32_t opcode, const std::vector<ScenarioValue>& args,
                                             const ScenarioCondition& condition, const std::string& skipTo) {
    bytes_.push_back('[');
    bytes_.push_back(' ');
    Put(bytes_, static_cast<uint32_t>(opcode), 4);
    bytes_.push_back(condition.kind);
    if (condition.kind != 1) Value(condition.value, false);
    // The skip counts from the start of this field: a record without arguments skips 4 + 1 = 5
    // bytes, one with a single Int 5 + 6 = 11.
    const size_t skipAt = bytes_.size();
    Put(bytes_, 0, 4);
    bytes_.push_back(static_cast<uint8_t>(args.size()));
    for (const ScenarioValue& a : args) Value(a, true);
    if (skipTo.empty()) {
        const uint32_t skip = static_cast<uint32_t>(bytes_.size() - skipAt);
        for (int i = 0; i < 4; ++i) bytes_[skipAt + static_cast<size_t>(i)] = static_cast<uint8_t>(skip >> (8 * i));
    } else {
        // Measured from the field itself, like the skip above, so a label before the record gives
        // a negative distance in two's complement.
        fixups_.push_back({skipAt, skipTo, static_cast<int64_t>(skipAt)});
    }
    return *this;
}

ScenarioAssembler& ScenarioAssembler::Script(const SobAssembler& code, int32_t tailDelta) {
    bytes_.push_back('[');
    bytes_.push_back('s');
    Block(bytes_, code, true, tailDelta);
    return *this;
}

ScenarioAssembler& ScenarioAssembler::Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ScenarioAssembler& ScenarioAssembler::End() {
    bytes_.push_back(0);
    return *this;
}

std::vector<uint8_t> ScenarioAssembler::Code() const {
    std::vector<uint8_t> out = bytes_;
    for (const Fixup& f : fixups_) {
        // An undefined label throws std::out_of_range here.
        const int64_t target = labels_.at(f.label);
        const uint32_t v = static_cast<uint32_t>(f.relativeTo < 0 ? target : target - f.relativeTo);
        for (int i = 0; i < 4; ++i) out[f.at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    return out;
}

}  // namespace pmk::testsupport

/*
 * Assembles script modules and the tables that go with them into bytes. The assembler collects
 * code and data as separate lists of pieces and notes each label as a section and an offset. Block
 * then lays the data behind the code, resolves the labels and turns each reference into a
 * relocation entry, so code may refer to labels defined later. The free functions below it write
 * the name table and the two variable files from plain structs.
 */
#include "tests/support/SobAssembler.h"

#include <stdexcept>

namespace pmk::testsupport {

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

SobOperand Val(int32_t v) { return {SobOperand::Kind::kValue, v, {}, {}}; }
SobOperand Ref(const std::string& label) { return {SobOperand::Kind::kSelf, 0, label, {}}; }
SobOperand VarRef(uint32_t b) { return {SobOperand::Kind::kVariable, static_cast<int32_t>(b), {}, {}}; }
SobOperand NativeRef(uint32_t n) { return {SobOperand::Kind::kNative, static_cast<int32_t>(n), {}, {}}; }
SobOperand HostRef(uint32_t s) { return {SobOperand::Kind::kHostSymbol, static_cast<int32_t>(s), {}, {}}; }
SobOperand LibRef(uint32_t off) { return {SobOperand::Kind::kLibrary, static_cast<int32_t>(off), {}, {}}; }
// Works on a copy, so the caller's operand keeps its own name. Place turns the name into a label
// on the operand's word, which lets a script read or overwrite that operand.
SobOperand Named(SobOperand operand, const std::string& label) {
    operand.name = label;
    return operand;
}

void SobAssembler::Place(std::vector<Piece>& section, bool data, SobOperand word) {
    // Each code piece is one 4-byte word, so its count gives the offset. Data also holds strings
    // of varying length and needs a running byte size. A label used twice keeps the later place.
    uint32_t at = data ? dataSize_ : static_cast<uint32_t>(section.size() * 4);
    if (!word.name.empty()) labels_[word.name] = {data, at};
    section.push_back({std::move(word), {}});
    if (data) dataSize_ += 4;
}

SobAssembler& SobAssembler::Label(const std::string& name) {
    labels_[name] = {false, static_cast<uint32_t>(code_.size() * 4)};
    return *this;
}

// Each operand takes one word after the opcode, so an instruction with three operands is 16 bytes
// long.
SobAssembler& SobAssembler::Op(int32_t opcode, std::initializer_list<SobOperand> operands) {
    Place(code_, false, Val(opcode));
    for (const SobOperand& o : operands) Place(code_, false, o);
    return *this;
}

SobAssembler& SobAssembler::TableJump(SobOperand index, const std::vector<std::string>& targets) {
    Place(code_, false, Val(7));
    Place(code_, false, std::move(index));
    for (const std::string& t : targets) Place(code_, false, Ref(t));
    // The -1 ends the target list. A jump with two targets takes five words: 7, the index, both
    // targets and -1.
    Place(code_, false, Val(-1));
    return *this;
}

SobAssembler& SobAssembler::Data(const std::string& label, std::initializer_list<SobOperand> words) {
    // The label marks the first word. Nothing is aligned, so words after the string "ab" start 3
    // bytes further on.
    if (!label.empty()) labels_[label] = {true, dataSize_};
    for (const SobOperand& w : words) Place(data_, true, w);
    return *this;
}

SobAssembler& SobAssembler::String(const std::string& label, const std::string& text) {
    labels_[label] = {true, dataSize_};
    Piece p;
    p.bytes.assign(text.begin(), text.end());
    // The NUL also keeps an empty text from being an empty piece, which Block would write as a
    // 4-byte word.
    p.bytes.push_back(0);
    dataSize_ += static_cast<uint32_t>(p.bytes.size());
    data_.push_back(std::move(p));
    return *this;
}

SobAssembler& SobAssembler::AddRelocation(List list, uint32_t site, uint32_t value) {
    // Added as given, without a check of the site, and placed after the entries Block makes
    // itself.
    raw_.push_back({list, {site, value}});
    return *this;
}

uint32_t SobAssembler::Offset(const std::string& label) const {
    auto it = labels_.find(label);
    if (it == labels_.end()) throw std::runtime_error("SobAssembler: no label " + label);
    // Data follows the code, so its labels move by the instruction length: data offset 4 behind 12
    // bytes of code is 16. Ask for a data label only once all code is in, since later instructions
    // shift it.
    return it->second.second + (it->second.first ? InstructionLength() : 0);
}

// Reads exactly four bytes from magic, so the pointer must offer at least that many.
std::vector<uint8_t> SobAssembler::WithMagic(const char* magic, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> out(magic, magic + 4);
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<uint8_t> SobAssembler::Block(const BlockOptions& options) const {
    std::vector<uint8_t> image;
    std::vector<std::pair<uint32_t, uint32_t>> lists[5];
    auto emit = [&](const Piece& p) {
        // Taken before the piece is written, so the site is the offset of the word itself.
        const uint32_t site = static_cast<uint32_t>(image.size());
        if (!p.bytes.empty()) {
            image.insert(image.end(), p.bytes.begin(), p.bytes.end());
            return;
        }
        const SobOperand& w = p.word;
        const uint32_t v = static_cast<uint32_t>(w.value);
        switch (w.kind) {
        case SobOperand::Kind::kValue: PutU32(image, v); return;
        case SobOperand::Kind::kVariable: lists[kVariables].push_back({site, v}); break;
        case SobOperand::Kind::kNative: lists[kNatives].push_back({site, v}); break;
        case SobOperand::Kind::kHostSymbol: lists[kHostSymbols].push_back({site, v}); break;
        case SobOperand::Kind::kLibrary: lists[kLibrary].push_back({site, v}); break;
        case SobOperand::Kind::kSelf: lists[kSelf].push_back({site, Offset(w.target)}); break;
        }
        PutU32(image, 0xCCCCCCCCu);  // the linker overwrites it
    };
    // Code must go first, because Offset counts on data starting right behind it.
    for (const Piece& p : code_) emit(p);
    for (const Piece& p : data_) emit(p);
    for (const auto& [list, pair] : raw_) lists[list].push_back(pair);

    std::vector<uint8_t> relocs;
    // The lists are written in the order of their List index, each as a count and then its site
    // and value pairs. Empty lists still write their count, so with no relocations and no sixth
    // list this part is 24 bytes: five zero counts and the terminator.
    for (const auto& list : lists) {
        PutU32(relocs, static_cast<uint32_t>(list.size()));
        for (const auto& [site, value] : list) {
            PutU32(relocs, site);
            PutU32(relocs, value);
        }
    }
    if (options.sixthList) {
        PutU32(relocs, 1);
        PutU32(relocs, 0);
        PutU32(relocs, 0);
    }
    PutU32(relocs, options.terminator);

    std::vector<uint8_t> block;
    // The size covers the counts, pairs and terminator, but not this word.
    PutU32(block, static_cast<uint32_t>(relocs.size()));
    block.insert(block.end(), relocs.begin(), relocs.end());
    PutU32(block, InstructionLength());
    PutU32(block, static_cast<uint32_t>(image.size()));
    block.insert(block.end(), image.begin(), image.end());
    return block;
}

std::vector<uint8_t> BuildNameTable(const std::vector<SobName>& names) {
    std::vector<uint8_t> out;
    PutU16(out, static_cast<uint16_t>(names.size()));
    for (const SobName& n : names) {
        // The length counts the NUL only if one is written: "ab" gives 3, or 2 when unterminated.
        // It is stored in one byte.
        const size_t length = n.name.size() + (n.unterminated ? 0 : 1);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), n.name.begin(), n.name.end());
        if (!n.unterminated) out.push_back(0);
        PutU16(out, n.messages);
        PutU16(out, n.choices);
    }
    return out;
}

std::vector<uint8_t> BuildVariablesFile(const SobVariablesFile& f) {
    std::vector<uint8_t> out(f.magic.begin(), f.magic.end());
    PutU32(out, static_cast<uint32_t>(f.data.size()));
    out.insert(out.end(), f.data.begin(), f.data.end());
    PutU32(out, static_cast<uint32_t>(f.variables.size()));
    // Each variable takes 10 bytes: kind and scope as one byte each, then offset and size as
    // 32-bit words.
    for (const SobVariable& v : f.variables) {
        out.push_back(v.kind);
        out.push_back(v.scope);
        PutU32(out, v.offset);
        PutU32(out, v.size);
    }
    PutU32(out, static_cast<uint32_t>(f.fixups.size()));
    for (const SobFixup& x : f.fixups) {
        PutU32(out, x.offset);
        PutU32(out, x.target);
    }
    PutU32(out, f.terminator);
    return out;
}

std::vector<uint8_t> BuildVariableFile(const VariableFileContent& c) {
    // Packed bytes, if there are some, are stored instead of the records. The second word then
    // holds the unpacked size, and 0 there marks records stored as they are.
    const std::vector<uint8_t>& stored = c.packed.empty() ? c.records : c.packed;
    uint8_t sum = 0;
    // The sum wraps at 256 and covers the stored bytes only, not the headers or selector: FF and
    // 02 give 01. A checksumDelta other than 0 makes the written sum differ from it.
    for (uint8_t b : stored) sum = static_cast<uint8_t>(sum + b);
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(stored.size()));
    PutU32(out, c.packed.empty() ? 0u : static_cast<uint32_t>(c.records.size()));
    PutU32(out, static_cast<uint32_t>(c.valueHeader.size()));
    out.insert(out.end(), c.valueHeader.begin(), c.valueHeader.end());
    PutU32(out, static_cast<uint32_t>(c.textHeader.size()));
    out.insert(out.end(), c.textHeader.begin(), c.textHeader.end());
    out.push_back(c.selector);
    out.push_back(static_cast<uint8_t>(sum + c.checksumDelta));
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

// A single return instruction, so the main script ends at once.
std::vector<uint8_t> EndingMainModule() {
    SobAssembler main;
    main.Op(1);
    return main.Module();
}

}  // namespace pmk::testsupport

#pragma once
// Builds compiled script files from their layouts, for tests: code blocks
// ("SOB0" modules and the "SOB2" library) with labels for instructions and
// for operand words, the five relocation lists and constants after the
// instructions; the name table (SOB_INIT.DAT) and the variables file
// (USER_VAR.SOB); and deliberately broken variants of each.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace pmk::testsupport {

// One 32-bit word of code or data.
struct SobOperand {
    enum class Kind { kValue, kVariable, kNative, kHostSymbol, kLibrary, kSelf };
    Kind kind = Kind::kValue;
    int32_t value = 0;   // the literal, an index, or a library offset
    std::string target;  // kSelf: the label whose address the word receives
    std::string name;    // a label for this word itself
};

SobOperand Val(int32_t v);
SobOperand Ref(const std::string& label);  // address of a label in this image
SobOperand VarRef(uint32_t binding);       // a variable's cell address
SobOperand NativeRef(uint32_t number);
SobOperand HostRef(uint32_t symbol);
SobOperand LibRef(uint32_t offset);
// The same operand, with a label on its word (so other code can store into it).
SobOperand Named(SobOperand operand, const std::string& label);

class SobAssembler {
public:
    // Relocation list numbers, in file order.
    enum List { kVariables = 0, kNatives = 1, kHostSymbols = 2, kLibrary = 3, kSelf = 4 };

    // Labels the next instruction.
    SobAssembler& Label(const std::string& name);
    SobAssembler& Op(int32_t opcode, std::initializer_list<SobOperand> operands = {});
    // Opcode 7: index, then one entry per target, then -1.
    SobAssembler& TableJump(SobOperand index, const std::vector<std::string>& targets);
    // Constants after the instructions.
    SobAssembler& Data(const std::string& label, std::initializer_list<SobOperand> words);
    SobAssembler& String(const std::string& label, const std::string& text);  // with its NUL

    // A raw relocation, used as it stands (for broken variants).
    SobAssembler& AddRelocation(List list, uint32_t site, uint32_t value);

    struct BlockOptions {
        uint32_t terminator = 0;
        bool sixthList = false;  // a further list where the terminator should be
    };
    std::vector<uint8_t> Block(const BlockOptions& options) const;
    std::vector<uint8_t> Block() const { return Block(BlockOptions{}); }
    std::vector<uint8_t> Module() const { return WithMagic("SOB0", Block()); }
    std::vector<uint8_t> Library() const { return WithMagic("SOB2", Block()); }
    static std::vector<uint8_t> WithMagic(const char* magic, const std::vector<uint8_t>& block);

    // Byte offset of a label in the image (instructions first, then data).
    uint32_t Offset(const std::string& label) const;
    uint32_t InstructionLength() const { return static_cast<uint32_t>(code_.size() * 4); }

private:
    struct Piece {
        SobOperand word;
        std::vector<uint8_t> bytes;  // raw data instead of a word when not empty
    };
    uint32_t PieceSize(const Piece& p) const { return p.bytes.empty() ? 4 : static_cast<uint32_t>(p.bytes.size()); }
    void Place(std::vector<Piece>& section, bool data, SobOperand word);

    std::vector<Piece> code_;
    std::vector<Piece> data_;
    std::map<std::string, std::pair<bool, uint32_t>> labels_;  // name -> (in data, offset in section)
    uint32_t dataSize_ = 0;
    std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> raw_;
};

// SOB_INIT.DAT.
struct SobName {
    std::string name;
    uint16_t messages = 0;
    uint16_t choices = 0;
    bool unterminated = false;  // written without its NUL
};
std::vector<uint8_t> BuildNameTable(const std::vector<SobName>& names);

// USER_VAR.SOB.
struct SobVariable {
    uint8_t kind = 0;
    uint8_t scope = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};
struct SobFixup {
    uint32_t offset = 0;
    uint32_t target = 0;
};
struct SobVariablesFile {
    std::string magic = "SOB1";
    std::vector<uint8_t> data;
    std::vector<SobVariable> variables;
    std::vector<SobFixup> fixups;
    uint32_t terminator = 0;
};
std::vector<uint8_t> BuildVariablesFile(const SobVariablesFile& file);

// A variable file as scripts write them to the save folder.
struct VariableFileContent {
    std::vector<uint8_t> valueHeader;
    std::vector<uint8_t> textHeader;  // with its NUL
    uint8_t selector = 2;
    std::vector<uint8_t> records;  // kind byte and bytes per variable
    std::vector<uint8_t> packed;   // when not empty: stored instead, U = records' size
    int checksumDelta = 0;         // added to the right checksum
};
std::vector<uint8_t> BuildVariableFile(const VariableFileContent& content);

void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);

// A main module whose first instruction ends the script: a game that is over
// as soon as it starts.
std::vector<uint8_t> EndingMainModule();

}  // namespace pmk::testsupport

#pragma once
// Compiled message and choice records, written from their byte layouts, and a
// stand-in for script memory that answers substitutions.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/FieldWriter.h"
#include "text_ui/text/ScriptStringResolver.h"

namespace pmk::testsupport {

// Message record: uint8 kind, int16 number, then text pieces in order.
class MessageRecord {
public:
    MessageRecord(uint8_t kind, int16_t number);
    // Bytes as they stand (no terminator).
    MessageRecord& Text(const std::string& bytes);
    // '%', flag, 32-bit address.
    MessageRecord& Substitution(uint8_t flag, uint32_t address);
    // '[', NUL, 4-byte field, uint16 n, the n bytes.
    MessageRecord& DataGroup(uint32_t field, const std::vector<uint8_t>& bytes);
    // The NUL that ends the text.
    MessageRecord& End();
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// One line of a choice record: its text bytes (substitutions included) and its line flag.
struct ChoiceLine {
    std::string text;
    uint8_t flag = 0;
};

// uint8 mode, int16 number, uint8 count, uint8 substitution flag, then per line uint8 length
// (text + 3), uint8 flag, the text and its NUL. count defaults to the number of lines.
std::vector<uint8_t> ChoiceRecord(uint8_t mode, int16_t number, const std::vector<ChoiceLine>& lines,
                                  uint8_t substitutionFlag = 0, int count = -1);

// The six bytes of a substitution, for use inside a choice line.
std::string SubstitutionBytes(uint8_t flag, uint32_t address);

// Script memory as a map of strings and words: flag 0 reads the string at the address, any other
// flag reads a word there and then the string it names. A string without its NUL inside the
// memory is refused.
class FakeScriptStrings final : public ScriptStringResolver {
public:
    void PutString(uint32_t address, const std::string& text) { strings_[address] = text + '\0'; }
    // A string whose NUL lies outside script memory.
    void PutUnterminated(uint32_t address, const std::string& text) { strings_[address] = text; }
    void PutWord(uint32_t address, uint32_t value) { words_[address] = value; }
    std::optional<std::string_view> Resolve(uint8_t flag, uint32_t address) const override;
    mutable std::vector<uint32_t> asked;

private:
    std::map<uint32_t, std::string> strings_;
    std::map<uint32_t, uint32_t> words_;
};

// A backlog page as the save block holds it.
struct BacklogPageBytes {
    std::string caption;  // with its NUL; empty for no caption
    std::string body;     // with its NUL
    uint8_t kind = 0;
    int16_t number = 0;
    std::string choices;  // packed lines; empty for none
    int32_t choiceCount = 0;
    uint8_t selected = 0;
    uint8_t mode = 2;
    int16_t choiceNumber = 0;
};

// Packed choice lines: uint8 length (text + 3), uint8 flag 0, text, NUL.
std::string PackedChoiceLines(const std::vector<std::string>& texts);

// The backlog save block, field by field (page k's fields are named "pK.caption_size" and so on),
// so a test can cut it inside any field.
FieldFile BacklogBlock(const std::vector<BacklogPageBytes>& pages);

}  // namespace pmk::testsupport

#pragma once
// Tokenizer over a NUL-terminated Shift-JIS text (not owned) for effect
// parameters, motion paths and parts definitions. Separators: space, TAB,
// comma, '(' and ')'. No operation moves past the terminating NUL; a lead
// byte right before it counts as a single byte.
#include <cstddef>
#include <cstdint>

namespace pmk {

class ArgCursor {
public:
    explicit ArgCursor(const char* text = nullptr) : cur_(text) {}
    virtual ~ArgCursor() = default;

    void SetText(const char* text) { cur_ = text; }
    const char* Position() const { return cur_; }

    // Each skip returns the byte now under the cursor, signed (0 at the end).
    int SkipSeparators();
    int SkipBlanksAndCommas();  // space, TAB, comma
    int SkipBlanks();           // space, TAB
    // Up to the next separator, a two-byte character taken whole.
    int SkipWord();

    // Copies the word under the cursor (nothing skipped first). 0; 1 no text,
    // at the end or size 0; 3 no room (a word needs at most size - 2 bytes; the
    // buffer is then not terminated).
    int ReadWord(char* buffer, size_t size);
    // After the separators: true and past the literal when the text starts
    // with it (no word boundary needed); else false, on the first byte after
    // the separators.
    bool MatchKeyword(const char* literal);
    // Decimal, "0x" hexadecimal or "0b" binary, optional '-'; 32-bit wrapping.
    // 0; 1 no text; 2 not a number. The cursor stays on the byte that ended it.
    int ReadInteger(int32_t* out);
    // [-]digits[.digits] in the C locale, any length. 0; 1 no text; 2 not a number.
    int ReadReal(double* out);
    // A double-quoted text without escapes. 0; 1 no text or size 0; 2 no opening
    // quote; 3 no room; 4 no closing quote before the end.
    int ReadQuotedString(char* buffer, size_t size, bool keepQuotes);

private:
    int Skip(bool (*isSkipped)(char));
    const char* cur_;
};

}  // namespace pmk

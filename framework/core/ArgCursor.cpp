/*
 * Cuts words, numbers and quoted strings out of a text by moving one pointer forward over it. The
 * skip methods share a single loop and differ only in the set of bytes they pass. Keywords,
 * numbers and quoted strings skip separators first, while ReadWord starts exactly under the
 * cursor, so its caller skips beforehand. A read that fails part way leaves the cursor where it
 * stopped.
 */
#include "framework/core/ArgCursor.h"

#include <charconv>
#include <cstring>
#include <string>

#include "platform/text/ShiftJis.h"

namespace pmk {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')'; }
bool IsBlankOrComma(char c) { return c == ' ' || c == '\t' || c == ','; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A lead byte counts as a pair only when its trail byte is not the terminator.
bool IsPair(const char* p) { return platform::IsDBCSLeadByte(p[0]) && p[1] != '\0'; }
// Fixes the sign whatever the compiler's plain char is: a byte 0x83 comes back as -125, so only 0
// means the end.
int Signed(char c) { return static_cast<signed char>(c); }

}  // namespace

int ArgCursor::Skip(bool (*isSkipped)(char)) {
    if (!cur_) return 0;
    while (*cur_ && isSkipped(*cur_)) ++cur_;
    return Signed(*cur_);
}

int ArgCursor::SkipSeparators() { return Skip(IsSeparator); }
int ArgCursor::SkipBlanksAndCommas() { return Skip(IsBlankOrComma); }
int ArgCursor::SkipBlanks() { return Skip(IsBlank); }

int ArgCursor::SkipWord() {
    if (!cur_) return 0;
    while (*cur_ && !IsSeparator(*cur_)) cur_ += IsPair(cur_) ? 2 : 1;
    return Signed(*cur_);
}

int ArgCursor::ReadWord(char* buffer, size_t size) {
    if (!cur_ || !buffer || size == 0) return 1;
    if (*cur_ == '\0') {
        buffer[0] = '\0';
        return 1;
    }
    size_t room = size;
    char* out = buffer;
    for (;;) {
        // Room is taken before the terminator test, which keeps one byte spare. With size 8 a
        // 6-byte word reaches its terminator at room 1 and succeeds; a 7-byte word brings room to
        // 0 and returns 3.
        if (--room == 0) return 3;
        if (*cur_ == '\0' || IsSeparator(*cur_)) {
            *out = '\0';
            return 0;
        }
        if (IsPair(cur_)) {
            *out++ = *cur_++;
            if (--room == 0) return 3;
        }
        *out++ = *cur_++;
    }
}

bool ArgCursor::MatchKeyword(const char* literal) {
    if (!cur_ || !literal) return false;
    SkipSeparators();
    const char* p = cur_;
    for (; *literal; ++literal, ++p)
        if (*p != *literal) return false;  // the text's NUL differs from any literal byte
    // The cursor moves only after the whole literal matched, so a caller can try several keywords
    // in turn at the same place.
    cur_ = p;
    return true;
}

int ArgCursor::ReadInteger(int32_t* out) {
    if (!cur_) return 1;
    SkipSeparators();
    if (!IsDigit(*cur_) && *cur_ != '-') return 2;
    bool negative = false;
    if (*cur_ == '-') {
        negative = true;
        ++cur_;
    }
    uint32_t base = 10;
    if (cur_[0] == '0' && cur_[1] == 'x') {
        base = 16;
        cur_ += 2;
    } else if (cur_[0] == '0' && cur_[1] == 'b') {
        base = 2;
        cur_ += 2;
    }
    uint32_t value = 0;
    for (;; ++cur_) {
        char c = *cur_;
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else
            break;
        // Ends a binary number at the digits 2 to 9: "0b102" gives 2 and leaves the cursor on the
        // last character.
        if (d >= base) break;
        value = value * base + d;
    }
    // Negating as unsigned keeps the wrap defined, also for 0x80000000, which is its own negative.
    if (negative) value = 0u - value;
    if (out) *out = static_cast<int32_t>(value);
    return 0;
}

int ArgCursor::ReadReal(double* out) {
    if (!cur_) return 1;
    SkipSeparators();
    if (!IsDigit(*cur_) && *cur_ != '-') return 2;
    const bool negative = *cur_ == '-';
    if (negative) ++cur_;
    const char* digits = cur_;
    while (IsDigit(*cur_)) ++cur_;
    if (*cur_ == '.') {
        ++cur_;
        while (IsDigit(*cur_)) ++cur_;
    }
    // A leading "0" keeps "", "." and ".5" readable; from_chars reads the C
    // locale's format whatever the process locale is, at any length.
    std::string numeral = "0";
    // For "-.5" the sign is already taken, so the numeral becomes "0.5" and is negated at the end.
    // Exponents are not collected: "1e5" reads as 1 and stops at the e.
    numeral.append(digits, cur_);
    double value = 0.0;
    std::from_chars(numeral.data(), numeral.data() + numeral.size(), value);
    if (out) *out = negative ? -value : value;
    return 0;
}

int ArgCursor::ReadQuotedString(char* buffer, size_t size, bool keepQuotes) {
    if (!cur_ || !buffer || size == 0) return 1;
    SkipSeparators();
    if (*cur_ != '"') return 2;
    size_t room = size;
    char* out = buffer;
    if (keepQuotes) {
        *out++ = '"';
        --room;
    }
    ++cur_;
    for (;;) {
        // With size 1 and keepQuotes the opening quote has used up the room; testing for 0 first
        // keeps the decrement from wrapping.
        if (room == 0 || --room == 0) return 3;
        if (*cur_ == '\0') return 4;
        if (*cur_ == '"') {
            if (keepQuotes) {
                *out++ = '"';
                if (--room == 0) return 3;
            }
            ++cur_;
            *out = '\0';
            return 0;
        }
        if (IsPair(cur_)) {
            *out++ = *cur_++;
            if (--room == 0) return 3;
        }
        *out++ = *cur_++;
    }
}

}  // namespace pmk

/*
 * Turns typed UTF-8 into the Shift-JIS result, one character at a time, then applies the byte
 * limits without splitting a double-byte character. An empty result also stands for input refused
 * by the full-width rule.
 */
#include "adv/app/TextInputText.h"

#include "platform/text/CodePage.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

constexpr char kFullWidthQuestion[] = "\x81H";  // "？"

size_t Utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;  // a stray byte is a character of its own (and has no Shift-JIS form)
}

}  // namespace

size_t WholeCharactersWithin(std::string_view sjis, size_t limit) {
    // Walks from the start because a trail byte alone can look like a lead or single byte.
    size_t end = 0;
    while (end < sjis.size()) {
        const size_t n = platform::IsDBCSLeadByte(static_cast<uint8_t>(sjis[end])) ? 2 : 1;
        if (end + n > limit) break;
        end += n;
    }
    return end;
}

std::string TextInputResult(std::string_view typedUtf8, bool fullWidthOnly, uint8_t maxLength) {
    std::string sjis;
    for (size_t i = 0; i < typedUtf8.size();) {
        // The minimum keeps a sequence cut off at the end within the text.
        const size_t n = std::min(Utf8Length(static_cast<uint8_t>(typedUtf8[i])), typedUtf8.size() - i);
        std::string one;
        if (platform::Utf8ToCp932(typedUtf8.substr(i, n), &one)) {
            sjis += one;
        } else if (fullWidthOnly) {
            return {};
        } else {
            sjis += kFullWidthQuestion;
        }
        i += n;
    }
    sjis.resize(WholeCharactersWithin(sjis, kTextInputMaxBytes));
    if (fullWidthOnly) {
        // Steps of two stay aligned because the first single-byte character ends the check.
        for (size_t i = 0; i < sjis.size(); i += 2) {
            if (!platform::IsDBCSLeadByte(static_cast<uint8_t>(sjis[i]))) return {};
        }
    }
    // The limit counts bytes, and 0 means none: 5 leaves two double-byte characters.
    if (maxLength != 0 && maxLength < sjis.size()) sjis.resize(WholeCharactersWithin(sjis, maxLength));
    return sjis;
}

}  // namespace pmk

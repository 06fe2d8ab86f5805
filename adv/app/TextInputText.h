#pragma once
// What the text-input dialog returns for the text typed into its edit box.
#include <cstdint>
#include <string>
#include <string_view>

namespace pmk {

// The edit box holds at most this many bytes of Shift-JIS.
inline constexpr size_t kTextInputMaxBytes = 254;

// The typed text (UTF-8, as the host's input gives it) as the dialog's Shift-JIS result: a
// character Shift-JIS cannot hold empties a full-width-only text and becomes "？" otherwise; the
// text is cut to 254 bytes; with fullWidthOnly any character that is not two-byte empties the
// text; a non-zero maxLength cuts it to that many bytes. Cuts fall on character boundaries.
std::string TextInputResult(std::string_view typedUtf8, bool fullWidthOnly, uint8_t maxLength);
// The length of the longest prefix of at most limit bytes that splits no two-byte character.
size_t WholeCharactersWithin(std::string_view sjis, size_t limit);

}  // namespace pmk

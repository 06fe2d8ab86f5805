#include "platform/text/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/text/ShiftJis.h"

namespace platform {
namespace {

// One converter per direction for the process's life. Opening and closing one loads and unloads
// the host's converter module, which raced the loader when the game thread converted while the
// window thread loaded a library. Each is shared under its lock and reset before every use.
struct Converter {
    std::mutex mutex;
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
};

enum Direction { kToUtf8, kFromUtf8, kToUtf32, kFromUtf32, kDirections };

// "CP932", not "SHIFT_JIS": the latter maps 0x5C to the yen sign, which would
// turn every path separator into a different character.
Converter& Converters(Direction d) {
    static Converter all[kDirections] = {
        {"UTF-8", "CP932"}, {"CP932", "UTF-8"}, {"UTF-32LE", "CP932"}, {"CP932", "UTF-32LE"}};
    return all[d];
}

// Opened while the program loads, before any second thread exists.
[[maybe_unused]] const bool gOpenedAtLoad = (Converters(kToUtf8), true);

bool Convert(Direction d, std::string_view in, std::string* out) {
    Converter& c = Converters(d);
    if (c.cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::lock_guard<std::mutex> lock(c.mutex);
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);  // the shift state a failed call left
    std::string result;
    result.resize(in.size() * 3 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = result.data();
    size_t dstLeft = result.size();
    while (srcLeft > 0) {
        if (iconv(c.cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            size_t used = result.size() - dstLeft;
            result.resize(result.size() * 2);
            dst = result.data() + used;
            dstLeft = result.size() - used;
            continue;
        }
        return false;  // EILSEQ or EINVAL (a cut sequence at the end)
    }
    result.resize(result.size() - dstLeft);
    *out = std::move(result);
    return true;
}

}  // namespace

bool Cp932ToUtf8(std::string_view in, std::string* out) { return Convert(kToUtf8, in, out); }
bool Utf8ToCp932(std::string_view in, std::string* out) { return Convert(kFromUtf8, in, out); }

namespace {

// The length of the UTF-8 character at s[i]; 0 when the bytes there are not one.
size_t Utf8CharLength(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
        return 0;
    return n;
}

// Text for a terminal: with utf8, UTF-8 characters past ASCII pass; control characters and every
// other byte past ASCII are spelled out.
std::string SpellForTerminal(std::string_view in, bool utf8) {
    std::string out;
    char spelled[8];
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        const size_t n = utf8 && c >= 0x80 ? Utf8CharLength(in, i) : 0;
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(in[i + 1]) < 0xA0;
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out += static_cast<char>(c);
        } else if (n != 0 && !c1) {
            out.append(in.substr(i, n));
            i += n - 1;
        } else if (c1) {
            std::snprintf(spelled, sizeof spelled, "\\u%04x", static_cast<unsigned char>(in[++i]));
            out += spelled;
        } else {
            std::snprintf(spelled, sizeof spelled, "\\x%02x", c);
            out += spelled;
        }
    }
    return out;
}

}  // namespace

std::string Cp932ToTerminal(std::string_view text) {
    std::string utf8;
    const bool converted = Cp932ToUtf8(text, &utf8);
    return SpellForTerminal(converted ? std::string_view(utf8) : text, converted);
}

std::string HostTextToTerminal(std::string_view text) { return SpellForTerminal(text, true); }

std::string Utf8ToCp932Shown(std::string_view text) {
    std::string out, one;
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8CharLength(text, i);
        if (n != 0 && Utf8ToCp932(text.substr(i, n), &one)) {
            out += one;
        } else {
            out += '?';
        }
        i += n == 0 ? 1 : n;
    }
    return out;
}

size_t Cp932DecodeChar(const char* s, size_t n, uint32_t* codePoint) {
    if (!s || n == 0) return 0;
    size_t len = (IsDBCSLeadByte(s[0]) && n >= 2) ? 2 : 1;
    if (IsDBCSLeadByte(s[0]) && n < 2) return 0;
    std::string utf8;
    if (!Convert(kToUtf32, std::string_view(s, len), &utf8) || utf8.size() != 4) return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(utf8.data());
    if (codePoint) *codePoint = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return len;
}

size_t Cp932EncodeChar(uint32_t codePoint, char out[2]) {
    char in[4] = {static_cast<char>(codePoint & 0xFF), static_cast<char>((codePoint >> 8) & 0xFF),
                  static_cast<char>((codePoint >> 16) & 0xFF), static_cast<char>(codePoint >> 24)};
    std::string bytes;
    if (!Convert(kFromUtf32, std::string_view(in, 4), &bytes) || bytes.empty() || bytes.size() > 2) return 0;
    out[0] = bytes[0];
    if (bytes.size() == 2) out[1] = bytes[1];
    return bytes.size();
}

}  // namespace platform

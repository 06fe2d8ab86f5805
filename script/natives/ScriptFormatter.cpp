/*
 * Builds text from a printf-like format and the argument slots of a script call. FormatScriptText
 * copies plain characters and parses a conversion in the order flags, width, precision, size mark,
 * letter; Digits turns numbers into text, and Emit lays out prefix, padding and body. Conversions
 * that read an argument take the next slot, so their order must match the slots. A faulted call
 * stops the loop, and the text built so far is returned.
 */
#include "script/natives/ScriptFormatter.h"

#include <cstdint>
#include <cstring>

namespace pmk {

namespace {

void Pad(std::string& out, size_t n, char c) { out.append(n, c); }

// body holds the digits or characters; prefix a sign or "0x"; zero pads after the prefix.
void Emit(std::string& out, const std::string& prefix, const std::string& body, int width, bool left, bool zero) {
    const size_t len = prefix.size() + body.size();
    const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
    // A body longer than the width gives fill 0 and is not cut.
    const size_t fill = w > len ? w - len : 0;
    if (left) {
        out += prefix;
        out += body;
        Pad(out, fill, ' ');
    } else if (zero) {
        out += prefix;
        Pad(out, fill, '0');
        out += body;
    } else {
        Pad(out, fill, ' ');
        out += prefix;
        out += body;
    }
}

std::string Digits(uint32_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[16];
    int n = 0;
    // Digits come out lowest first and are reversed below; testing v after the first pass lets 0
    // still give one digit.
    do {
        tmp[n++] = set[v % base];
        v /= base;
    } while (v);
    std::string s;
    while (n) s += tmp[--n];
    return s;
}

}  // namespace

std::string FormatScriptText(NativeArgs& args, const char* format, int firstSlot, size_t limit) {
    std::string out;
    if (!format) return out;
    int slot = firstSlot;
    const char* p = format;
    // The limit is tested between items, so one wide conversion can pass it; the resize at the end
    // cuts the excess.
    while (*p && out.size() < limit && !args.Faulted()) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += *p++;
            continue;
        }
        bool left = false, zero = false, alt = false;
        for (;; ++p) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else if (*p == '#')
                alt = true;
            else
                break;
        }
        // Reading stops once the value reaches 100000, so it cannot pass 999999 and the int cannot
        // overflow.
        int width = 0;
        while (*p >= '0' && *p <= '9' && width < 100000) width = width * 10 + (*p++ - '0');
        // -1 means no precision was given, while a '.' without digits means 0.
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            while (*p >= '0' && *p <= '9' && precision < 100000) precision = precision * 10 + (*p++ - '0');
        }
        if (*p == 'l' || *p == 'h') ++p;
        const char type = *p;
        // A format that ends inside a conversion prints nothing for it.
        if (!type) break;
        ++p;
        switch (type) {
            case 'd':
            case 'i': {
                const int32_t v = args.i32(slot++);
                // Negating as unsigned keeps the lowest value defined: -2147483648 gives the
                // magnitude 2147483648, which an int32_t cannot hold.
                const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
                std::string body = Digits(mag, 10, false);
                if (precision >= 0 && body.size() < static_cast<size_t>(precision))
                    body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
                // A precision turns zero padding off: -42 under "%05d" gives "-0042", but 7 under
                // "%06.3d" gives "007" after three spaces.
                Emit(out, v < 0 ? "-" : "", body, width, left, zero && precision < 0);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                const uint32_t v = args.u32(slot++);
                std::string body = Digits(v, type == 'u' ? 10 : 16, type == 'X');
                if (precision >= 0 && body.size() < static_cast<size_t>(precision))
                    body.insert(0, static_cast<size_t>(precision) - body.size(), '0');
                // Zero gets no prefix. 255 under "%#06x" gives "0x00ff", as the prefix counts
                // towards the width.
                const std::string prefix = alt && type != 'u' && v ? (type == 'X' ? "0X" : "0x") : "";
                Emit(out, prefix, body, width, left, zero && precision < 0);
                break;
            }
            case 'c': {
                const char c = static_cast<char>(args.i32(slot++) & 0xFF);
                Emit(out, "", std::string(1, c), width, left, zero);
                break;
            }
            case 's': {
                // The slot is looked at before str reads it, since a 0 prints the placeholder
                // text, which a precision can shorten too.
                const bool given = args.u32(slot) != 0;
                const char* s = args.str(slot++);
                // This leaves only the switch; the loop's own fault test then ends the formatting
                // before s is used.
                if (args.Faulted()) break;
                std::string body = given ? std::string(s) : std::string("(null)");
                if (precision >= 0 && body.size() > static_cast<size_t>(precision))
                    body.resize(static_cast<size_t>(precision));
                Emit(out, "", body, width, left, zero);
                break;
            }
            default:
                // An unknown conversion prints its letter, as the platform formatter did.
                out += type;
                break;
        }
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace pmk

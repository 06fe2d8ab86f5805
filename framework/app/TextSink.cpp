/*
 * Formats text for the sinks and converts UTF-8 to CP932. Printf forwards to VPrintf, which
 * converts only the format, fills in the arguments and hands the finished bytes to the sink's
 * Append in one call.
 */
#include "framework/app/TextSink.h"

#include <cstdio>
#include <vector>

#include "framework/core/File.h"
#include "platform/text/CodePage.h"

namespace pmk {

void TextSink::Printf(const char* utf8Format, ...) {
    va_list args;
    va_start(args, utf8Format);
    VPrintf(utf8Format, args);
    va_end(args);
}

void TextSink::VPrintf(const char* utf8Format, va_list args) {
    // A CP932 format has no '%' among its trail bytes, so the conversions stay intact.
    const std::string format = ToCp932(utf8Format);
    char small[512];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it runs on a copy and args stays fresh for
    // the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format.c_str(), copy);
    va_end(copy);
    if (n < 0) return;
    // n leaves out the terminating zero: 511 bytes still fit here, 512 need the 513-byte heap
    // buffer.
    if (static_cast<size_t>(n) < sizeof small) {
        Append(std::string_view(small, static_cast<size_t>(n)));
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format.c_str(), args);
    Append(std::string_view(big.data(), static_cast<size_t>(n)));
}

void FileSink::Append(std::string_view cp932) {
    // Write errors are ignored: the log is for support staff and start-up goes on.
    file_.Write(cp932.data(), static_cast<uint32_t>(cp932.size()));
}

std::string ToCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A stray continuation byte such as 0x82 gives len 0; a sequence cut off by the end of the
        // text is too long. Either way one byte becomes '?' and the scan moves on.
        if (len == 0 || i + len > utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        std::string one;
        if (platform::Utf8ToCp932(utf8.substr(i, len), &one))
            out += one;
        else
            out += '?';
        i += len;
    }
    return out;
}

}  // namespace pmk

/*
 * Implements string operations on text held in script memory. A native fetches its arguments by
 * slot, gives up if fetching them faulted, works out the result, and then passes it to PutText,
 * the one place where the copying natives write. Where source and destination may be the same
 * bytes, the result is first built in a std::string. Case mapping is the exception to this path,
 * since it edits the text in place. A null source mostly counts as an empty string, and a null
 * destination ends the call with 0.
 */
#include "script/natives/StringNatives.h"

#include <charconv>
#include <cstring>
#include <string>

#include "platform/backend/Backend.h"
#include "script/natives/ScriptFormatter.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// These are the lead byte ranges of Shift-JIS. The parameter is unsigned because a plain char may
// be signed, and a byte such as 0x83 would then compare as negative and miss both ranges.
bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Writes text and its NUL at the destination slot's address, inside its block.
bool PutText(NativeArgs& args, int slot, const char* text, size_t length) {
    // The NUL is part of the span asked for, and the sum is done in 64 bits, so a huge length
    // cannot wrap round to a small one.
    uint8_t* out = WritableSpan(args, args.u32(slot), uint64_t{length} + 1);
    if (!out) return false;
    // memmove, because Native_StrCopy passes a pointer straight into script memory that may
    // overlap the destination.
    std::memmove(out, text, length);
    out[length] = 0;
    return true;
}

// Bytes of s from offset on, clamped to its end (a negative offset reads nothing).
const char* From(const char* s, int32_t offset) {
    // For "abc", offset 1 gives "bc", while offsets 3, 9 and -1 all give the empty string at the
    // NUL. The result is therefore always a readable string.
    const size_t n = std::strlen(s);
    if (offset < 0 || static_cast<size_t>(offset) > n) return s + n;
    return s + offset;
}

// strcmp promises only the sign of its result, so this reduces it to exactly -1, 0 or 1 for the
// script.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Edits the string where it lies. The length never changes and the NUL is never touched, so no
// room has to be found for the result.
void MapCase(NativeArgs& args, bool upper) {
    const char* s = args.str(0);
    if (!s) return;
    auto* p = reinterpret_cast<uint8_t*>(const_cast<char*>(s));
    for (; *p; ++p) {
        if (IsLeadByte(*p)) {
            // A lead byte right before the NUL has no trail byte. Stepping over one anyway would
            // carry the loop past the terminator.
            if (!p[1]) break;
            ++p;  // the trail byte stays as it is
            continue;
        }
        // Only single-byte characters get here. In Shift-JIS a trail byte can equal a letter: in
        // 0x83 0x41 the 0x41 looks like 'A', and mapping it would turn the pair into a different
        // character.
        if (upper && *p >= 'a' && *p <= 'z') *p = static_cast<uint8_t>(*p - 32);
        if (!upper && *p >= 'A' && *p <= 'Z') *p = static_cast<uint8_t>(*p + 32);
    }
}

const char* SkipSpace(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    return s;
}

}  // namespace

// Answers the destination address when the copy was made and 0 when it was not.
int32_t Native_StrCopy(NativeArgs& args) {
    const uint32_t dst = args.u32(0);
    const char* src = args.str(1);
    if (args.Faulted() || !dst) return 0;
    if (!src) src = "";
    return PutText(args, 0, src, std::strlen(src)) ? static_cast<int32_t>(dst) : 0;
}

// Copies at most count bytes from offset on: "abcdef" with offset 2 and count 3 gives "cde". A
// null source or a count of 0 or less stores an empty string. The answer is 0 in every case.
int32_t Native_StrMid(NativeArgs& args) {
    const int32_t offset = args.i32(1);
    const char* src = args.str(2);
    const int32_t count = args.i32(3);
    if (args.Faulted() || !args.u32(0)) return 0;
    if (!src || count <= 0) {
        PutText(args, 0, "", 0);
        return 0;
    }
    const char* from = From(src, offset);
    const size_t n = strnlen(from, static_cast<size_t>(count));
    const std::string part(from, n);  // the source may overlap the destination
    PutText(args, 0, part.data(), part.size());
    return 0;
}

// Copies up to the stop byte without including it: "key=value" with '=' stores "key". If the stop
// byte never comes, or is 0, the rest of the string is copied.
int32_t Native_StrCopyUntil(NativeArgs& args) {
    const char* src = args.str(1);
    const int32_t offset = args.i32(2);
    const char stop = static_cast<char>(args.i32(3) & 0xFF);
    if (args.Faulted() || !args.u32(0)) return 0;
    if (!src) src = "";
    const char* from = From(src, offset);
    size_t n = 0;
    while (from[n] && from[n] != stop) ++n;
    const std::string part(from, n);
    PutText(args, 0, part.data(), part.size());
    return 0;
}

int32_t Native_StrCat(NativeArgs& args) {
    const uint32_t dst = args.u32(0);
    const char* head = args.str(0);
    const char* tail = args.str(1);
    if (args.Faulted() || !dst) return 0;
    if (!tail) return static_cast<int32_t>(dst);
    // Built apart from script memory, so appending a string to itself works: the tail is read in
    // full before the head's NUL is overwritten.
    const std::string joined = std::string(head) + tail;
    return PutText(args, 0, joined.data(), joined.size()) ? static_cast<int32_t>(dst) : 0;
}

int32_t Native_StrLen(NativeArgs& args) {
    const char* s = args.str(0);
    return s ? static_cast<int32_t>(std::strlen(s)) : 0;
}

int32_t Native_StrCmp(NativeArgs& args) {
    const char* a = args.str(0);
    const char* b = args.str(1);
    if (args.Faulted()) return 0;
    return Sign(std::strcmp(a ? a : "", b ? b : ""));
}

// Orders bytes as unsigned values after lowering ASCII letters, so "B" against "a" compares 98
// with 97 and gives 1.
int32_t Native_StrCmpI(NativeArgs& args) {
    const char* a = args.str(0);
    const char* b = args.str(1);
    if (args.Faulted()) return 0;
    auto* p = reinterpret_cast<const uint8_t*>(a ? a : "");
    auto* q = reinterpret_cast<const uint8_t*>(b ? b : "");
    // Everything before the current byte matched, so both strings agree on
    // whether it is a trail byte; trail bytes are compared as they stand.
    bool trail = false;
    for (;; ++p, ++q) {
        const uint8_t x = trail ? *p : Lower(*p), y = trail ? *q : Lower(*q);
        if (x != y) return x < y ? -1 : 1;
        // Reached only when both bytes are equal, so a zero here means that both strings end
        // together.
        if (!x) return 0;
        // A byte after a lead byte is a trail byte even if its value lies in the lead range: in
        // 0x83 0x83 the second one ends the character, and the next byte starts a new one.
        trail = !trail && IsLeadByte(*p);
    }
}

// Answers how many of the count bytes were left when matching stopped, so 0 means a full match.
// "abcd" against "abxy" with count 4 stops at i = 2 and gives 2. Reaching the end of either string
// also stops it, even if both end there.
int32_t Native_StrMatchCount(NativeArgs& args) {
    const char* a = args.str(0);
    const char* b = args.str(1);
    const int32_t offsetA = args.i32(2);
    const int32_t offsetB = args.i32(3);
    const int32_t count = args.i32(4);
    if (args.Faulted() || count <= 0) return 0;
    const char* p = From(a ? a : "", offsetA);
    const char* q = From(b ? b : "", offsetB);
    for (int32_t i = 0; i < count; ++i) {
        if (!p[i] || !q[i] || p[i] != q[i]) return count - i;
    }
    return 0;
}

int32_t Native_StrFormat(NativeArgs& args) {
    const uint32_t dst = args.u32(0);
    const char* format = args.str(1);
    if (args.Faulted() || !dst) return 0;
    const std::string text = FormatScriptText(args, format, 2, kStrFormatLimit);
    // Formatting reads further arguments and can fault by itself, so this second test keeps the
    // destination unchanged in that case.
    if (args.Faulted()) return 0;
    PutText(args, 0, text.data(), text.size());
    return 0;
}

// Reads optional space, one sign and decimal digits, stopping at the first other character. Values
// out of range are clamped to the int32_t limits, and text without digits gives 0.
int32_t Native_StrToInt(NativeArgs& args) {
    const char* s = args.str(0);
    if (!s) return 0;
    s = SkipSpace(s);
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        // Stops long before int64_t could overflow. The limit is 2147483648, not 2147483647, so
        // that "-2147483648" is read in full and negates to exactly INT32_MIN.
        if (v > int64_t{INT32_MAX} + 1) break;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Answers the bit pattern of a float, not a rounded number: "1.0" gives 0x3F800000. Text that
// from_chars cannot convert leaves v at 0.0.
int32_t Native_StrToFloat(NativeArgs& args) {
    const char* s = args.str(0);
    if (!s) return 0;
    s = SkipSpace(s);
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading '+'.
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    double v = 0.0;
    // from_chars reads the C locale's decimal point whatever the process locale says.
    std::from_chars(s, s + std::strlen(s), v, std::chars_format::general);
    const float f = static_cast<float>(negative ? -v : v);
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

int32_t Native_StrUpper(NativeArgs& args) {
    MapCase(args, true);
    return 0;
}

int32_t Native_StrLower(NativeArgs& args) {
    MapCase(args, false);
    return 0;
}

// Answers 0 when the text was set, 1 for a null address or text that cannot be read, and 2 when
// the backend refuses it. A count of 0 means that the text's own length is used.
int32_t Native_CopyToClipboard(NativeArgs& args) {
    const uint32_t text = args.u32(0);
    const uint32_t count = args.u32(1);
    if (!text) return 1;
    uint64_t n = count;
    if (n == 0) {
        const int64_t len = args.Arena().StringLength(text);
        if (len < 0) {
            args.Fault();
            return 1;
        }
        n = static_cast<uint64_t>(len) + 1;
    }
    const uint8_t* bytes = ReadableSpan(args, text, n);
    if (!bytes) return 1;
    // The clipboard keeps text up to its first NUL, as the global block did.
    const std::string clip(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), n));
    return platform::GetBackend().SetClipboardText(clip) ? 0 : 2;
}

}  // namespace pmk

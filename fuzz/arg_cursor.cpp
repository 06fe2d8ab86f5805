// Every argument-cursor operation over arbitrary text, in an order the data picks.
#include <cstdint>
#include <string>

#include "framework/core/ArgCursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t ops = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);  // NUL-terminated copy
    pmk::ArgCursor cur(text.c_str());
    char buf[16];
    // A NUL inside the input ends the run early, since the cursor sees the text as a C string.
    for (int step = 0; step < 64 && *cur.Position(); ++step) {
        const char* before = cur.Position();
        // 7 and 9 share no factor, so nine steps in a row reach all nine cases; with ops 0 the
        // order is 0, 7, 5, 3, 1, 8, 6, 4, 2.
        switch ((ops + step * 7) % 9) {
        case 0: cur.SkipSeparators(); break;
        case 1: cur.SkipWord(); break;
        // The size runs from 1 to 16, never zero or beyond buf.
        case 2: cur.ReadWord(buf, 1 + (step % sizeof buf)); break;
        case 3: cur.MatchKeyword("abc"); break;
        case 4: {
            int32_t v;
            cur.ReadInteger(&v);
            break;
        }
        case 5: {
            double v;
            cur.ReadReal(&v);
            break;
        }
        case 6: cur.ReadQuotedString(buf, 1 + (step % sizeof buf), step & 1); break;
        case 7: cur.SkipBlanksAndCommas(); break;
        case 8: cur.SkipBlanks(); break;
        }
        if (cur.Position() < before || cur.Position() > text.c_str() + text.size()) __builtin_trap();
        // An operation that consumed nothing is stepped past by one byte, so later steps meet new
        // text.
        if (cur.Position() == before) cur.SetText(before + 1 <= text.c_str() + text.size() ? before + 1 : before);
    }
    return 0;
}

/*
 * Runs a table of typed UTF-8 texts through TextInputResult and compares the Shift-JIS bytes that
 * come back. Each case pairs a text with the full-width switch and a byte limit, so filtering,
 * replacement and cutting are checked in combination.
 */
#include "adv/app/TextInputText.h"

#include <gtest/gtest.h>

#include <string>

namespace pmk {
namespace {

TEST(TextInputResultTest, FiltersCutsAndReplaces) {
    const std::string a = "\xE3\x81\x82";            // "あ": Shift-JIS 82 A0
    const std::string emoji = "\xF0\x9F\x98\x80";    // no Shift-JIS form
    const std::string aSjis = "\x82\xA0";
    struct Case {
        const char* name;
        std::string typed;
        bool fullWidthOnly;
        // Counted in Shift-JIS bytes, not in typed characters: a limit of 2 keeps one two-byte
        // character. 0 leaves just the 254-byte bound.
        uint8_t maxLength;
        std::string result;
    } cases[] = {
        {"ASCII kept", "abc", false, 0, "abc"},
        {"ASCII refused by full-width only", "abc", true, 0, ""},
        {"one half-width among full-width", a + "x" + a, true, 0, ""},
        {"full-width kept", a + a, true, 0, aSjis + aSjis},
        {"half-width katakana is one byte", "\xEF\xBD\xB1", true, 0, ""},
        {"no Shift-JIS form: a question mark", "a" + emoji + "b", false, 0, "a\x81Hb"},
        {"no Shift-JIS form: full-width only empties", a + emoji, true, 0, ""},
        {"maximum length", "abcdef", false, 4, "abcd"},
        {"maximum length never splits a character", "a" + a + a, false, 2, "a"},
        {"maximum length on a boundary", a + a, true, 2, aSjis},
        {"maximum above the length", "ab", false, 10, "ab"},
        {"254 bytes at most", std::string(300, 'x'), false, 0, std::string(254, 'x')},
        {"254 bytes never split a character", "x" + [&] {
             std::string s;
             for (int i = 0; i < 130; ++i) s += a;
             return s;
         }(), false, 0, "x" + [&] {
             std::string s;
             // The x and 126 two-byte characters make 1 + 252 = 253 bytes; a 127th would reach
             // 255, past 254, so it is dropped whole.
             for (int i = 0; i < 126; ++i) s += aSjis;
             return s;
         }()},
        {"empty", "", true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextInputResult(c.typed, c.fullWidthOnly, c.maxLength), c.result);
    }
}

}  // namespace
}  // namespace pmk

/*
 * Table-driven checks of a cursor that reads numbers, words, quoted strings and keywords out of a
 * text in place. Most rows also give the byte offset where the cursor must rest afterwards,
 * because the next read starts from there. Status 0 means a value was produced, and outputs are
 * compared only in that case. Several rows hold double-byte characters, where a lead byte such as
 * 0x82 takes the next byte with it, whatever that byte's own value is.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "framework/core/ArgCursor.h"

namespace {

using pmk::ArgCursor;

// Offset of the cursor in the text it was given.
size_t At(const ArgCursor& c, const char* text) { return static_cast<size_t>(c.Position() - text); }

TEST(ArgCursor, ReadInteger) {
    // Blanks and an opening parenthesis are passed over, then an optional minus, then a 0x or 0b
    // prefix picks the base. Reading ends at the first byte that is no digit in that base, so
    // "0b102" gives binary 10, which is 2, and rests at offset 4. A sign or prefix without digits
    // still succeeds with 0, while "abc" and the empty text fail with 2.
    const struct {
        const char* text;
        int result;
        int32_t value;
        size_t end;
    } cases[] = {
        {" ( -0x1F ,", 0, -31, 8},  // stops on the byte after the digits
        {"0X1F", 0, 0, 1},          // capital X is no prefix
        {"abc", 2, 0, 0},
        {"42)", 0, 42, 2},
        {"0b1011x", 0, 11, 6},
        {"0b102", 0, 2, 4},
        {"-", 0, 0, 1},
        {"0x", 0, 0, 2},
        {"4294967297", 0, 1, 10},  // wraps in 32 bits
        {"-2147483648", 0, INT32_MIN, 11},
        {"0xfFz", 0, 255, 4},
        {"", 2, 0, 0},
    };
    for (const auto& c : cases) {
        ArgCursor cur(c.text);
        int32_t v = 0;
        EXPECT_EQ(cur.ReadInteger(&v), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(At(cur, c.text), c.end) << c.text;
    }
    // A cursor built without a text reports 1, which keeps it apart from the 2 of a text that
    // holds no number.
    ArgCursor none;
    int32_t v;
    EXPECT_EQ(none.ReadInteger(&v), 1);
}

TEST(ArgCursor, ReadRealInCLocaleWithoutLengthLimit) {
    // A comma-decimal locale must not change how numbers read.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // The numeral is 63 characters long. Its ".5" is far below the precision of a double at 1e60,
    // so the value ignores it, yet the cursor must still pass it.
    const std::string longNumeral = "1" + std::string(60, '0') + ".5";
    // An exponent is not part of the number: "7e3" gives 7 and rests on the 'e'. A trailing point
    // is consumed, so "3." ends at 2.
    const struct {
        std::string text;
        int result;
        double value;
        size_t end;
    } cases[] = {
        {"-1.5", 0, -1.5, 4},
        {"3.", 0, 3.0, 2},
        {" (0.25,", 0, 0.25, 6},
        {"-.5", 0, -0.5, 3},
        {"7e3", 0, 7.0, 1},
        {"x1", 2, 0, 0},
        {longNumeral, 0, 1e60, longNumeral.size()},
        {"-" + std::string(40, '9'), 0, -1e40, 41},
    };
    for (const auto& c : cases) {
        ArgCursor cur(c.text.c_str());
        double v = 0;
        EXPECT_EQ(cur.ReadReal(&v), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
        EXPECT_EQ(At(cur, c.text.c_str()), c.end) << c.text;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ArgCursor, ReadWordNeedsRoomForTerminator) {
    // A three-byte word fails with 3 in a 4-byte buffer and fits in a 5-byte one. On that failure
    // the cursor stays behind the bytes already taken. A separator at the start gives an empty
    // word and success without moving.
    const struct {
        const char* text;
        size_t size;
        int result;
        const char* word;
        size_t end;
    } cases[] = {
        {"ab,", 4, 0, "ab", 2},
        {"abc,", 4, 3, nullptr, 3},
        {"\x82\xA0"
         "b ",
         5, 0,
         "\x82\xA0"
         "b",
         3},
        {"\x82\xA0"
         "b ",
         4, 3, nullptr, 3},
        {"a\x82\xA0", 3, 3, nullptr, 2},  // no room for the trail byte
        {"x\x82", 8, 0, "x\x82", 2},      // a lead byte before the end stands alone
        {"(", 4, 0, "", 0},
        {"", 4, 1, nullptr, 0},
        {"abc", 0, 1, nullptr, 0},
    };
    for (const auto& c : cases) {
        ArgCursor cur(c.text);
        char buf[16];
        // The fill keeps leftover stack bytes from passing for a terminator that ReadWord did not
        // write.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(cur.ReadWord(buf, c.size), c.result) << c.text;
        if (c.word) {
            EXPECT_STREQ(buf, c.word) << c.text;
        }
        EXPECT_EQ(At(cur, c.text), c.end) << c.text;
    }
}

TEST(ArgCursor, ReadQuotedString) {
    // Kept quotes count against the size: "ab" fits 4 bytes bare, but with both quotes and the
    // terminator it needs 5 and fails with 3. Status 4 marks a missing closing quote, 2 a missing
    // opening one.
    const struct {
        const char* text;
        size_t size;
        bool keep;
        int result;
        const char* out;
    } cases[] = {
        {"\"a,b\"", 16, false, 0, "a,b"},
        {"\"a,b\"", 16, true, 0, "\"a,b\""},
        {" , \"\x83\x5C\"x", 16, false, 0, "\x83\x5C"},  // trail 0x5C, no escapes
        {"\"\x83\"\"", 16, false, 0, "\x83\""},          // trail byte 0x22 is not a quote
        {"\"abc\"", 4, false, 3, nullptr},
        {"\"ab\"", 4, false, 0, "ab"},
        {"\"ab\"", 4, true, 3, nullptr},
        {"\"open", 16, false, 4, nullptr},
        {"noquote", 16, false, 2, nullptr},
        {"\"x\"", 0, false, 1, nullptr},
    };
    for (const auto& c : cases) {
        ArgCursor cur(c.text);
        char buf[16];
        EXPECT_EQ(cur.ReadQuotedString(buf, c.size, c.keep), c.result) << c.text;
        if (c.out) {
            EXPECT_STREQ(buf, c.out) << c.text;
        }
    }
}

TEST(ArgCursor, MatchKeywordAndSkips) {
    const char* text = "  ,off";
    ArgCursor cur(text);
    EXPECT_FALSE(cur.MatchKeyword("on"));
    // The failed match has still skipped the two blanks and the comma, so the cursor rests on the
    // 'o'.
    EXPECT_EQ(At(cur, text), 3u);
    EXPECT_TRUE(cur.MatchKeyword("of"));  // no word boundary needed
    EXPECT_EQ(At(cur, text), 5u);
    EXPECT_FALSE(cur.MatchKeyword("ff"));  // runs into the end
    EXPECT_EQ(At(cur, text), 5u);

    // Each skip returns the byte it stopped on without consuming it, and 0 at the end. The skips
    // differ in what they pass: blanks alone, then commas too, then parentheses as well.
    const char* t2 = " \t,(x\x82\xA0y) z";
    ArgCursor c2(t2);
    EXPECT_EQ(c2.SkipBlanks(), ',');
    EXPECT_EQ(c2.SkipBlanksAndCommas(), '(');
    EXPECT_EQ(c2.SkipSeparators(), 'x');
    EXPECT_EQ(c2.SkipWord(), ')');
    EXPECT_EQ(c2.SkipSeparators(), 'z');
    EXPECT_EQ(c2.SkipWord(), 0);
    EXPECT_EQ(c2.SkipSeparators(), 0);
    const char* t3 = "\x82";  // a lone lead byte never carries the cursor past the end
    ArgCursor c3(t3);
    EXPECT_EQ(c3.SkipWord(), 0);
    EXPECT_EQ(At(c3, t3), 1u);
    EXPECT_EQ(ArgCursor().SkipSeparators(), 0);
    EXPECT_FALSE(ArgCursor().MatchKeyword("a"));
}

}  // namespace

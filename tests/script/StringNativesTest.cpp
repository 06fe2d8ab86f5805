// String, memory, number and random natives, called by number with their
// slots: results, what lands in script memory, and the calls that must fault
// without writing a byte.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>

#include "framework/core/MersenneTwister.h"
#include "effects/base/SubtractiveRandom.h"
#include "script/natives/ScriptGlobals.h"
#include "tests/script/NativeCallFixture.h"

namespace pmk {
namespace {

using testsupport::NativeCall;

// Slot placeholders the table cases use for the blocks the test makes.
constexpr int32_t kDst = -100;
constexpr int32_t kSrc = -101;
constexpr int32_t kSrc2 = -102;

class StringNatives : public NativeCall {
protected:
    struct Placed {
        uint32_t dst, src, src2;
    };
    // Takes the slots by value, so the table row keeps its placeholders for the next look.
    // Offsets, counts and stop values pass through unchanged, and a literal 0 stays 0, which is
    // how a row passes null.
    std::vector<int32_t> Place(std::vector<int32_t> slots, const Placed& p) {
        for (int32_t& s : slots) {
            if (s == kDst) s = A(p.dst);
            if (s == kSrc) s = A(p.src);
            if (s == kSrc2) s = A(p.src2);
        }
        return slots;
    }
};

// The limit under test is the text plus its NUL: fifteen characters exactly fill a 16-byte block,
// sixteen need 17 bytes and fault. Cat also counts the text already there, so 12 + 3 + 1 fits and
// 12 + 4 + 1 does not.
TEST_F(StringNatives, WritesStayInsideTheDestinationBlock) {
    struct Case {
        const char* what;
        uint32_t number;
        uint32_t dstSize;
        const char* dstText;  // the destination's text before the call
        const char* src;
        const char* src2;
        // Native 60 takes its offset before the source and the count after it; 61 takes source,
        // offset, stop value. The stop value is cut to its low byte: 0x13D becomes 0x3D, which is
        // '=', so "a=b" gives "a".
        std::vector<int32_t> slots;
        int32_t result;  // kDst: the destination's address
        const char* expect;  // null: faulted, the destination untouched
    } cases[] = {
        {"copy fits", 59, 16, "", "0123456789abcde", "", {kDst, kSrc}, kDst, "0123456789abcde"},
        {"copy one byte long", 59, 16, "", "0123456789abcdef", "", {kDst, kSrc}, 0, nullptr},
        {"copy of null is empty", 59, 16, "zz", "", "", {kDst, 0}, kDst, ""},
        {"mid", 60, 16, "", "hello", "", {kDst, 1, kSrc, 3}, 0, "ell"},
        {"mid count past the end stops at the NUL", 60, 16, "", "hello", "", {kDst, 2, kSrc, 50}, 0, "llo"},
        {"mid count 0 is empty", 60, 16, "x", "hello", "", {kDst, 1, kSrc, 0}, 0, ""},
        {"mid offset past the end is empty", 60, 16, "x", "hi", "", {kDst, 9, kSrc, 3}, 0, ""},
        {"mid too long for the block", 60, 16, "", "0123456789abcdefgh", "", {kDst, 1, kSrc, 16}, 0, nullptr},
        {"until the stop byte", 61, 16, "", "key=val", "", {kDst, kSrc, 0, '='}, 0, "key"},
        {"until a stop byte that never comes", 61, 16, "", "key=val", "", {kDst, kSrc, 4, ';'}, 0, "val"},
        {"until, only the low byte stops", 61, 16, "", "a=b", "", {kDst, kSrc, 0, 0x13D}, 0, "a"},
        {"until, too long", 61, 16, "", "0123456789abcdefgh", "", {kDst, kSrc, 0, ';'}, 0, nullptr},
        {"cat fits", 62, 16, "0123456789ab", "cde", "", {kDst, kSrc}, kDst, "0123456789abcde"},
        {"cat one byte long", 62, 16, "0123456789ab", "cdef", "", {kDst, kSrc}, 0, nullptr},
        {"format", 67, 16, "", "%03d-%s", "ok", {kDst, kSrc, 7, kSrc2}, 0, "007-ok"},
        {"format too long for the block", 67, 16, "", "%16d", "", {kDst, kSrc, 12345}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t dst = Buf(c.dstSize);
        std::memcpy(Arena().Ptr(dst), c.dstText, std::strlen(c.dstText) + 1);
        // The snapshot covers the whole block, including what lies after the text, so output
        // written in part before a fault would show up.
        const std::string before = Bytes(dst, c.dstSize);
        const Placed p{dst, Str(c.src), Str(c.src2)};
        const int32_t r = Call(c.number, Place(c.slots, p));
        // The block's address is unknown when the table is built, so kDst marks it here too. A
        // fault answers 0, which is also the normal answer of 60, 61 and 67; for those the flag
        // decides.
        EXPECT_EQ(r, c.result == kDst ? A(dst) : c.result);
        if (c.expect) {
            EXPECT_FALSE(faulted);
            EXPECT_EQ(Text(dst), c.expect);
        } else {
            EXPECT_TRUE(faulted);
            EXPECT_EQ(Bytes(dst, c.dstSize), before);
        }
    }
}

// Native 66 answers 0 when the whole count matches. A difference gives its position counted from
// one, 3 for abXde against abYde, but a string that ends first gives the number of bytes matched,
// 2 for ab against abcd.
TEST_F(StringNatives, ReadsAndComparesBytes) {
    struct Case {
        const char* what;
        uint32_t number;
        const char* a;
        const char* b;
        std::vector<int32_t> slots;
        // The comparisons answer exactly -1, 0 or 1. Bytes rank as unsigned, so 0x82 sorts after
        // 'a', and 65 does not fold the byte after 0x82: there 0x61 stays greater than 0x41.
        int32_t result;
    } cases[] = {
        {"length", 63, "\x82\xa0x", "", {kSrc}, 3},
        {"length of null", 63, "", "", {0}, 0},
        {"compare less", 64, "abc", "abd", {kSrc, kSrc2}, -1},
        {"compare is case-sensitive", 64, "B", "a", {kSrc, kSrc2}, -1},
        {"compare equal", 64, "abc", "abc", {kSrc, kSrc2}, 0},
        {"compare greater, bytes unsigned", 64, "\x82", "a", {kSrc, kSrc2}, 1},
        {"compare ignoring case", 65, "ABC", "abc", {kSrc, kSrc2}, 0},
        {"compare ignoring case, order", 65, "abc", "ABD", {kSrc, kSrc2}, -1},
        {"compare ignoring case keeps trail bytes", 65, "\x82\x61", "\x82\x41", {kSrc, kSrc2}, 1},
        {"compare ignoring case after a pair", 65, "\x82\x61" "A", "\x82\x61" "a", {kSrc, kSrc2}, 0},
        {"match count, differing at the third byte", 66, "abXde", "abYde", {kSrc, kSrc2, 0, 0, 5}, 3},
        {"match count, all matched", 66, "abcde", "abcde", {kSrc, kSrc2, 0, 0, 5}, 0},
        {"match count, with offsets", 66, "xxabc", "abc", {kSrc, kSrc2, 2, 0, 3}, 0},
        {"match count, a string ends first", 66, "ab", "abcd", {kSrc, kSrc2, 0, 0, 4}, 2},
        {"match count 0", 66, "a", "b", {kSrc, kSrc2, 0, 0, 0}, 0},
        {"integer", 68, "  -42xyz", "", {kSrc}, -42},
        {"integer of null", 68, "", "", {0}, 0},
        {"integer beyond 32 bits is clamped", 68, "99999999999", "", {kSrc}, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Placed p{0, Str(c.a), Str(c.b)};
        EXPECT_EQ(Call(c.number, Place(c.slots, p)), c.result);
        EXPECT_FALSE(faulted);
    }
}

TEST_F(StringNatives, AStringWithoutItsNulInScriptMemoryFaults) {
    // No terminated string can be read from this address. The copy has to find that out before its
    // first write, so the block must still hold the 0xCC filler that Buf gave it.
    const uint32_t wild = 0x3FFFFFF0;
    EXPECT_EQ(Call(63, {A(wild)}), 0);
    EXPECT_TRUE(faulted);
    const uint32_t dst = Buf(8);
    Call(59, {A(dst), A(wild)});
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Bytes(dst, 8), std::string(8, '\xCC'));
}

// Both natives map the text in place. A plain walk over single bytes would capitalise the 0x61
// after 0x82 and the 0x7A after 0x81 and so turn them into different characters; a lead byte has
// to take its trail byte along.
TEST_F(StringNatives, CaseMappingLeavesTrailBytesAlone) {
    // 0x5C and 0x61-0x7A are trail bytes here, not a backslash or letters.
    const std::string text = "a\x83\x5c\x82\x61Z\x81\x7az";
    const uint32_t s = Str(text);
    EXPECT_EQ(Call(70, {A(s)}), 0);
    EXPECT_EQ(Text(s), "A\x83\x5c\x82\x61Z\x81\x7aZ");
    EXPECT_EQ(Call(71, {A(s)}), 0);
    EXPECT_EQ(Text(s), "a\x83\x5c\x82\x61z\x81\x7az");
    EXPECT_EQ(Call(70, {0}), 0);
}

TEST_F(StringNatives, FloatTextIsReadInTheCLocaleWhateverTheProcessLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the query
    // returned.
    const std::string saved = previous ? previous : "C";
    // The French locale is tried only if setting the German one fails. In both the decimal sign is
    // a comma, so a reader that followed the process locale would stop at the point and turn "1.5"
    // into 1.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    struct Case {
        const char* text;
        float value;
    } cases[] = {{"1.5", 1.5f}, {"  -2.25e1x", -22.5f}, {"abc", 0.0f}, {"+.5", 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AsFloat(Call(69, {A(Str(c.text))})), c.value);
    }
    EXPECT_EQ(Call(69, {0}), 0);
    // The locale belongs to the whole process and must go back for later tests. The checks above
    // are EXPECTs, which carry on after a failure, so this line is still reached.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!comma) GTEST_LOG_(INFO) << "no comma-decimal locale installed; read in the C locale only";
}

// Width includes the sign: -42 in %05d gives -0042, and -7 in %8.3d becomes -007 with four blanks
// before it. The # flag adds no prefix to 0, %c takes the low byte (0x142 is 'B'), an unknown
// conversion prints its letter without the percent sign, and a lone % at the end prints nothing.
TEST_F(StringNatives, FormatterConversions) {
    struct Case {
        const char* format;
        std::vector<int32_t> values;  // kSrc: the string "str"
        const char* expect;
    } cases[] = {
        {"%d|%i|%u", {-5, 7, -1}, "-5|7|4294967295"},
        {"%x|%X|%#x|%#X|%#x", {255, 255, 255, 255, 0}, "ff|FF|0xff|0XFF|0"},
        {"[%5d][%-5d][%05d]", {42, 42, -42}, "[   42][42   ][-0042]"},
        {"[%.3d][%8.3d]", {7, -7}, "[007][    -007]"},
        {"%ld %lu %lx", {-1, 1, 16}, "-1 1 10"},
        {"%c%c", {'A', 0x142}, "AB"},
        {"[%s][%5s][%-5s][%.2s]", {kSrc, kSrc, kSrc, kSrc}, "[str][  str][str  ][st]"},
        {"%s", {0}, "(null)"},
        {"100%% %q", {}, "100% q"},
        {"trailing %", {}, "trailing "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const uint32_t dst = Buf(64);
        const uint32_t str = Str("str");
        std::vector<int32_t> slots{A(dst), A(Str(c.format))};
        for (int32_t v : c.values) slots.push_back(v == kSrc ? A(str) : v);
        EXPECT_EQ(Call(67, slots), 0);
        EXPECT_FALSE(faulted);
        EXPECT_EQ(Text(dst), c.expect);
    }
}

TEST_F(StringNatives, FormatterOutputIsBoundedAndAWildStringArgumentFaults) {
    const uint32_t dst = Buf(2048);
    EXPECT_EQ(Call(67, {A(dst), A(Str("%2000d")), 1}), 0);
    // The block has room for 2047 characters and the width asks for 2000, so the cut at 1023 is
    // the formatter's own limit and not the block's.
    EXPECT_EQ(Text(dst).size(), 1023u);
    const uint32_t small = Buf(16);
    Call(67, {A(small), A(Str("%s")), A(0x3FFFFFF0)});
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Bytes(small, 16), std::string(16, '\xCC'));
}

class MemoryNatives : public NativeCall {};

// 75 hands out a block, 76 a zeroed one, and 77 frees. 77 answers 1 for a recorded start address;
// a block from elsewhere, an address four bytes in and a second free of the same block each get 0.
TEST_F(MemoryNatives, BlocksAreRecordedAndOnlyRecordedOnesAreFreed) {
    const int32_t a = Call(75, {16});
    const int32_t b = Call(76, {8});
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(Bytes(static_cast<uint32_t>(b), 8), std::string(8, '\0'));
    EXPECT_EQ(gScriptMemoryBlocks.count(static_cast<uint32_t>(a)), 1u);
    EXPECT_EQ(Call(75, {0}), 0);
    EXPECT_EQ(Call(76, {-4}), 0);
    const uint32_t foreign = Buf(16);
    EXPECT_EQ(Call(77, {A(foreign)}), 0);  // never handed out by 75
    EXPECT_EQ(Arena().BlockSize(foreign), 16u);
    EXPECT_EQ(Call(77, {a + 4}), 0);
    EXPECT_EQ(Call(77, {a}), 1);
    EXPECT_EQ(Call(77, {a}), 0);
    EXPECT_EQ(gScriptMemoryBlocks.count(static_cast<uint32_t>(a)), 0u);
    // b has not been freed at this point, so the record can be empty afterwards only if tearing
    // down the host clears it.
    host.reset();
    EXPECT_TRUE(gScriptMemoryBlocks.empty());
}

// The end is what counts: four ints at offset 4 end at byte 20, and 15 bytes at offset 2 end at
// 17, both past 16. A count of zero or less in these rows is a success that writes nothing.
TEST_F(MemoryNatives, FillsAndCopiesStayInsideTheirBlock) {
    const std::string untouched(16, '\xCC');
    struct Case {
        const char* what;
        uint32_t number;
        int32_t dstOffset;
        int32_t value;  // 78, 79: the value; 80: source offset in the same block
        int32_t count;
        int32_t result;
        // The check reads exactly 16 bytes from here, so a literal has to spell out the whole
        // block. Ints are stored low byte first, hence DCBA. The overlapping copy must behave like
        // memmove: going upwards byte by byte would give 01010167.
        const char* expect;  // the 16-byte block after; null: faulted, untouched
    } cases[] = {
        {"ints", 78, 0, 0x41424344, 2, 1, "DCBADCBA\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC"},
        {"ints past the block", 78, 4, 0x41424344, 4, 0, nullptr},
        {"ints count 0", 78, 0, 1, 0, 1, untouched.c_str()},
        {"ints count negative", 78, 0, 1, -3, 1, untouched.c_str()},
        {"bytes, low byte", 79, 2, 0x141, 3, 1, "\xCC\xCC" "AAA\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC"},
        {"bytes past the block", 79, 2, 'A', 15, 0, nullptr},
        {"bytes count negative", 79, 0, 'A', -1, 1, untouched.c_str()},
        {"overlapping copy", 80, 2, 0, 4, 1, "01012367\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xCC"},
        {"copy past the block", 80, 8, 0, 9, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t block = Buf(16);
        if (c.number == 80) std::memcpy(Arena().Ptr(block), "01234567", 8);
        const std::string before = Bytes(block, 16);
        const int32_t value = c.number == 80 ? A(block) + c.value : c.value;
        EXPECT_EQ(Call(c.number, {A(block) + c.dstOffset, value, c.count}), c.result);
        if (c.expect) {
            EXPECT_FALSE(faulted);
            EXPECT_EQ(Bytes(block, 16), std::string(c.expect, 16));
        } else {
            EXPECT_TRUE(faulted);
            EXPECT_EQ(Bytes(block, 16), before);
        }
    }
    EXPECT_EQ(Call(78, {0, 1, 1}), 0);
    EXPECT_EQ(Call(79, {0, 1, 1}), 0);
    EXPECT_EQ(Call(80, {A(Buf(4)), 0, 1}), 0);
}

class NumberNatives : public NativeCall {};

// A full turn is 512 steps and 65536 stands for 1.0. Native 82 is the cosine, -65536 at the half
// turn 256; 81 is the sine, 65536 at the quarter turn 128. Angles outside one turn wrap around.
TEST_F(NumberNatives, TrigonometryOnTheFiveHundredTwelveStepAngle) {
    struct Case {
        uint32_t number;
        int32_t angle;
        int32_t result;
    } cases[] = {
        {82, 0, 65536}, {82, 256, -65536}, {82, 512, 65536}, {82, -512, 65536},
        {81, 128, 65536}, {81, 0, 0},      {81, 384, -65536}, {81, 128 + 512, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.angle);
        EXPECT_EQ(Call(c.number, {c.angle}), c.result);
    }
    const uint32_t x = Int(), y = Int();
    // The slots are angle, radius, centre x and y, and two result addresses. A quarter turn with
    // radius 10 around (100, 200) gives (100, 190), so the sine is subtracted from y.
    EXPECT_EQ(Call(83, {128, 10, 100, 200, A(x), A(y)}), 0);
    EXPECT_EQ(Word(x), 100);
    EXPECT_EQ(Word(y), 190);
    EXPECT_EQ(Call(83, {0, -3, 0, 0, A(x), A(y)}), 0);
    EXPECT_EQ(Word(x), -3);
    Call(83, {0, 1, 0, 0, A(x), 0});
    EXPECT_TRUE(faulted);
}

TEST_F(NumberNatives, FloatArithmeticOnBitPatterns) {
    struct Case {
        uint32_t number;
        float a, b, result;
    } cases[] = {
        {88, 1.5f, 2.25f, 3.75f}, {89, 1.0f, 3.0f, -2.0f}, {90, 1.5f, -4.0f, -6.0f}, {91, 1.0f, 4.0f, 0.25f},
    };
    for (const Case& c : cases) EXPECT_EQ(AsFloat(Call(c.number, {F(c.a), F(c.b)})), c.result) << c.number;
    EXPECT_TRUE(std::isinf(AsFloat(Call(91, {F(1.0f), F(0.0f)}))));
    EXPECT_TRUE(std::isnan(AsFloat(Call(91, {F(0.0f), F(0.0f)}))));
}

// The first slot is the count and the values follow: {3, 4, 9, 9} holds 4, 9, 9, and the first 9
// is at index 1. A count of zero or less gives 0.
TEST_F(NumberNatives, IndexOfTheFirstLargestAndSmallest) {
    struct Case {
        uint32_t number;
        std::vector<int32_t> slots;
        int32_t result;
    } cases[] = {
        {92, {3, 4, 9, 9}, 1}, {93, {3, 4, 9, 4}, 0}, {93, {4, 5, -1, 3, -1}, 1},
        {92, {1, 7}, 0},       {92, {0}, 0},          {93, {-2, 5}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.number, c.slots), c.result) << c.number;
    // Long runs, read many slots at a time: the best value in any lane or in
    // the tail past the last full group, repeated later.
    for (int best : {0, 5, 17, 31, 32, 38}) {
        std::vector<int32_t> high{39}, low{39};
        for (int i = 0; i < 39; ++i) {
            // The other values lie between 0 and 10, so 50 wins, and -50 once negated. The repeat
            // three places later must lose to the first. For best 38 it would fall at 41, past the
            // 39 values, and is left out.
            const int32_t v = i == best || i == best + 3 ? 50 : (i * 37) % 11;
            high.push_back(v);
            low.push_back(-v);
        }
        EXPECT_EQ(Call(92, high), best) << best;
        EXPECT_EQ(Call(93, low), best) << best;
    }
    // Counts that reach past script memory fault.
    EXPECT_EQ(Call(92, {1000000000}), 0);
    // 0 is also a valid index, so the flag is what tells a fault from an answer.
    EXPECT_TRUE(faulted);
}

TEST_F(NumberNatives, SubtractiveGeneratorRepeatsAfterTheSameSeed) {
    EXPECT_EQ(Call(85, {1234}), 0);
    std::vector<int32_t> first;
    for (int i = 0; i < 60; ++i) first.push_back(Call(84, {1000}));
    const int16_t position = gSharedRandom.Position();
    EXPECT_EQ(Call(84, {0}), 0);
    EXPECT_EQ(gSharedRandom.Position(), position);  // n = 0 draws nothing
    // Sixty draws have moved the generator on, so seeding has to rebuild its state, position
    // included, for the numbers to repeat.
    Call(85, {1234});
    for (int i = 0; i < 60; ++i) EXPECT_EQ(Call(84, {1000}), first[i]) << i;
}

TEST_F(NumberNatives, MersenneTwisterAfterSeed4357GivesThePublishedOutputs) {
    // The 1000th output for seed 4357 is the published 1030650439.
    EXPECT_EQ(Call(87, {4357}), 1);
    MersenneTwister reference;
    reference.Seed(4357);
    // The argument is an unsigned modulus, so -7 means 0xFFFFFFF9 and nearly the full output is
    // compared. The 999 draws leave the 1000th for the next call, where 1030650439 modulo 1000 is
    // 439.
    for (int i = 0; i < 999; ++i) ASSERT_EQ(static_cast<uint32_t>(Call(86, {-7})), reference.Next() % 0xFFFFFFF9u) << i;
    EXPECT_EQ(Call(86, {1000}), 439);
    EXPECT_EQ(Call(86, {0}), 0);
    // The native has drawn further than the reference by now, so both are seeded again to bring
    // them back in step.
    Call(87, {4357});
    reference.Seed(4357);
    EXPECT_EQ(static_cast<uint32_t>(Call(86, {-1})), reference.Next() % 0xFFFFFFFFu);
}

TEST_F(NumberNatives, MersenneTwisterSeedsItselfFromTheClockOnFirstUse) {
    clock.SetMs(777);
    MersenneTwister reference;
    // Native 87 is not called first, so the first draw must take the clock's 777 milliseconds as
    // its seed. This needs a generator that is still unseeded, even when an earlier test has
    // called 87.
    reference.Seed(777);
    EXPECT_EQ(static_cast<uint32_t>(Call(86, {-1})), reference.Next() % 0xFFFFFFFFu);
}

}  // namespace
}  // namespace pmk

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <link.h>

#include "platform/text/CodePage.h"

namespace {

using namespace platform;

TEST(CodePage, ConvertsBothWaysKeepingBackslashAndTilde) {
    struct Case {
        const char* label;
        std::string cp932;
        std::string utf8;
    } cases[] = {
        {"ascii with backslash and tilde", "a\\b~", "a\\b~"},
        {"so with trail 0x5C", "\x83\x5C", "\xE3\x82\xBD"},
        {"hiragana a", "\x82\xA0", "\xE3\x81\x82"},
        {"half-width katakana", "\xB1", "\xEF\xBD\xB1"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(Cp932ToUtf8(c.cp932, &out)) << c.label;
        EXPECT_EQ(out, c.utf8) << c.label;
        ASSERT_TRUE(Utf8ToCp932(c.utf8, &out)) << c.label;
        EXPECT_EQ(out, c.cp932) << c.label;
    }
}

TEST(CodePage, UnmappableInputFailsAndLeavesOutput) {
    std::string out = "kept";
    EXPECT_FALSE(Cp932ToUtf8("ab\x83", &out));            // lead byte cut at the end
    EXPECT_FALSE(Cp932ToUtf8("\x85\x40", &out));          // unassigned
    EXPECT_FALSE(Utf8ToCp932("\xF0\x9F\x98\x80", &out));  // no CP932 form
    EXPECT_FALSE(Utf8ToCp932("\xC3", &out));              // broken UTF-8
    EXPECT_EQ(out, "kept");
}

// The converters are shared by every thread: a failure leaves nothing behind for the next call,
// and threads converting at once each get their own text back.
TEST(CodePage, SharedConvertersServeEveryCallAlike) {
    std::string out;
    EXPECT_FALSE(Cp932ToUtf8("ab\x83", &out));
    ASSERT_TRUE(Cp932ToUtf8("\x82\xA0", &out));
    EXPECT_EQ(out, "\xE3\x81\x82");
    EXPECT_FALSE(Utf8ToCp932("x\xE3\x81", &out));
    ASSERT_TRUE(Utf8ToCp932("\xE3\x82\xBD", &out));
    EXPECT_EQ(out, "\x83\x5C");

    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string cp932 = std::string(static_cast<size_t>(t + 1), 'a') + "\x82\xA0";
            const std::string utf8 = std::string(static_cast<size_t>(t + 1), 'a') + "\xE3\x81\x82";
            for (int i = 0; i < 200; ++i) {
                std::string there, back;
                if (!Cp932ToUtf8(cp932, &there) || there != utf8 || !Utf8ToCp932(there, &back) || back != cp932)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Loading and unloading the host's converter module at every call raced the loader when a worker
// converted while another thread loaded a library: the module stays once a conversion is done.
TEST(CodePage, ConverterModuleStaysLoadedBetweenCalls) {
    uint32_t cp = 0;
    ASSERT_EQ(Cp932DecodeChar("\x82\xA0", 2, &cp), 2u);
    // The host drops a module a few closes of other converters after its last one.
    for (int i = 0; i < 4; ++i) {
        std::string out;
        ASSERT_TRUE(Cp932ToUtf8("a", &out));
    }
    int modules = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* count) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/gconv/UTF-32")) ++*static_cast<int*>(count);
            return 0;
        },
        &modules);
    EXPECT_EQ(modules, 1);
}

TEST(CodePage, SingleCharacters) {
    uint32_t cp = 0;
    EXPECT_EQ(Cp932DecodeChar("\x83\x5Cz", 3, &cp), 2u);
    EXPECT_EQ(cp, 0x30BDu);
    EXPECT_EQ(Cp932DecodeChar("A", 1, &cp), 1u);
    EXPECT_EQ(cp, 0x41u);
    EXPECT_EQ(Cp932DecodeChar("\x83", 1, &cp), 0u);
    char out[2];
    EXPECT_EQ(Cp932EncodeChar(0x30BD, out), 2u);
    EXPECT_EQ(std::string(out, 2), "\x83\x5C");
    EXPECT_EQ(Cp932EncodeChar(0x1F600, out), 0u);
}

// Message boxes without a dialog print caption and text to the terminal; text
// from game data must not drive it.
TEST(CodePage, TerminalTextSpellsOutControlCharacters) {
    struct Case {
        const char* label;
        std::string cp932;
        std::string printed;
    } cases[] = {
        {"Shift-JIS as UTF-8", "\x83\x47\x83\x89\x81\x5B", "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"},
        {"escape sequences", "App\x1B]0;owned\x07 \x1B[2J", "App\\x1b]0;owned\\x07 \\x1b[2J"},
        {"newline and tab kept", "one\ntwo\tthree", "one\ntwo\tthree"},
        {"carriage return and delete", "a\rb\x7F", "a\\x0db\\x7f"},
        // Not Shift-JIS, so not converted: raw, 0x9B is the 8-bit form of the
        // escape sequence introducer (a C1 control).
        {"C1 control byte", std::string("\x9B") + "31m", "\\x9b31m"},
        {"byte outside Shift-JIS", "ok\xFF", "ok\\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(Cp932ToTerminal(c.cp932), c.printed) << c.label;
}

// A host path is printed as the player typed it, and shown in a box with '?' for what Shift-JIS
// lacks; neither may pass a control character to the terminal or a byte that is not text.
TEST(CodePage, HostTextIsPrintedAsItIsAndShownAsFarAsShiftJisGoes) {
    struct Case {
        const char* label;
        std::string host;
        std::string printed;  // on the terminal
        std::string shown;    // in Shift-JIS
    } cases[] = {
        {"an accented letter", "/home/caf\xC3\xA9", "/home/caf\xC3\xA9", "/home/caf?"},
        {"an emoji", "/e\xF0\x9F\x98\x80", "/e\xF0\x9F\x98\x80", "/e?"},
        {"Japanese", "/\xE3\x82\xB2", "/\xE3\x82\xB2", "/\x83\x51"},
        {"bytes that are not UTF-8", "/bad\xFF\xC3", "/bad\\xff\\xc3", "/bad??"},
        {"an overlong slash", "/\xC0\xAF", "/\\xc0\\xaf", "/??"},
        {"a cut character", "/caf\xC3", "/caf\\xc3", "/caf?"},
        {"a stray byte after an accented letter", "/caf\xC3\xA9\xFF", "/caf\xC3\xA9\\xff", "/caf??"},
        {"a C1 control", "/a\xC2\x9B", "/a\\u009b", "/a?"},
        {"an escape sequence", "/a\x1B[2J", "/a\\x1b[2J", "/a\x1B[2J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(HostTextToTerminal(c.host), c.printed);
        EXPECT_EQ(Utf8ToCp932Shown(c.host), c.shown);
    }
}

}  // namespace

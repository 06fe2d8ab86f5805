/*
 * Checks facts read from the host machine. The parsers for OS release text, kernel versions and
 * locale names get fixed strings, so their exact answers can be compared, including those for
 * empty and malformed input. The last test asks the running machine itself, where only plausible
 * bounds can be checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/backend/HostFacts.h"

namespace {

using namespace platform;

// The pretty name wins even when NAME stands earlier in the text, quotes of either kind are
// stripped, and a text with only an ID gives an empty name.
TEST(HostFacts, OsReleaseNamePrefersPrettyName) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"ID=arch\nNAME=Arch\n", "Arch"},
        {"NAME='Single'\n", "Single"},
        {"ID=none\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OsReleaseName(c.text), c.name) << c.text;
}

TEST(HostFacts, KernelReleaseGivesThreeNumbers) {
    struct Case {
        const char* release;
        bool ok;
        uint32_t major, minor, patch;
    } cases[] = {
        {"6.1.0-18-amd64", true, 6, 1, 0},
        {"5.15.153.1-microsoft-standard-WSL2", true, 5, 15, 153},
        {"6.8", true, 6, 8, 0},
        {"4.19.0", true, 4, 19, 0},
        {"unknown", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at 99 exposes an output left unwritten: "6.8" must set patch to 0, not leave it
        // alone. After a failed parse the outputs are not checked.
        uint32_t major = 99, minor = 99, patch = 99;
        EXPECT_EQ(ParseKernelRelease(c.release, &major, &minor, &patch), c.ok) << c.release;
        if (!c.ok) continue;
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
        EXPECT_EQ(patch, c.patch) << c.release;
    }
}

TEST(HostFacts, LocaleGivesLanguage) {
    EXPECT_EQ(LanguageOfLocale("ja_JP.UTF-8"), "日本語");
    EXPECT_EQ(LanguageOfLocale("ja"), "日本語");
    EXPECT_EQ(LanguageOfLocale("en_US.UTF-8"), "en");
    EXPECT_EQ(LanguageOfLocale("de_DE@euro"), "de");
    EXPECT_EQ(LanguageOfLocale("C.UTF-8"), "C");
    EXPECT_EQ(LanguageOfLocale(""), "");
}

TEST(HostFacts, HostAnswersAreUsable) {
    HostOsRecord os = HostOs();
    EXPECT_FALSE(os.name.empty());
    EXPECT_GE(HostProcessorCount(), 1u);
    MEMORYSTATUS memory = HostMemoryStatus();
    EXPECT_GT(memory.dwTotalPhys, 0u);
    EXPECT_LE(memory.dwAvailPageFile, memory.dwTotalPageFile);
}

}  // namespace

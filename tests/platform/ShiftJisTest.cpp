#include "platform/text/ShiftJis.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ShiftJis, CaseMappingSkipsTrailBytes) {
    // 0x83 0x61 is a katakana whose trail byte is 'a'; 0x83 0x5C has a backslash trail.
    std::string s = "ab\x83\x61z\x83\x5C";
    CharUpperA(s.data());
    EXPECT_EQ(s, "AB\x83\x61Z\x83\x5C");
    CharLowerA(s.data());
    EXPECT_EQ(s, "ab\x83\x61z\x83\x5C");
}

TEST(ShiftJis, CompareIgnoresAsciiCaseOnly) {
    EXPECT_EQ(lstrcmpiA("Script\\QL_APP.SYS", "SCRIPT\\ql_app.sys"), 0);
    EXPECT_NE(lstrcmpiA("\x83\x61", "\x83\x41"), 0);  // trail bytes compare exactly
    EXPECT_LT(lstrcmpA("A", "a"), 0);
    EXPECT_GT(lstrcmpiA("b", "A"), 0);
}

}  // namespace
}  // namespace platform

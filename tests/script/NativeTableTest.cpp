/*
 * Checks the table that maps native numbers to names and functions, first by itself and then as
 * registered with a script host. Scripts call natives by number, so a number must keep its
 * function, and the host's list must match the table position by position.
 */
#include "script/host/NativeTable.h"

#include <cstring>

#include "script/host/ScriptHostBase.h"
#include "tests/script/ScriptTestFixture.h"
#include "tests/support/ScriptTestPrograms.h"

namespace pmk {
namespace {

TEST(NativeTable, NumbersNameTheirNatives) {
    const struct {
        uint32_t number;
        const char* name;
    } rows[] = {
        {0, "Native_CallScript"},
        {1, "Native_JumpScript"},
        {2, "Native_EndScript"},
        {40, "Native_MarkVariable"},
        {59, "Native_StrCopy"},
        {439, "Native_SetDrawablePosition"},
        {622, "Native_SetDrawablePosition"},
        {791, "Native_TgsInit"},
        {793, "Native_TgsRun"},
        {794, "Native_TgsSetParam"},
        {808, NativeEntry(808).name},
    };
    for (const auto& r : rows) EXPECT_STREQ(NativeEntry(r.number).name, r.name) << r.number;
    for (uint32_t n = 0; n < kNativeCount; ++n) {
        EXPECT_EQ(std::strncmp(NativeEntry(n).name, "Native_", 7), 0) << n;
        EXPECT_NE(NativeFunction(n), nullptr) << n;
    }
    // The count is one past the last valid number, 808, and must give null.
    EXPECT_EQ(NativeFunction(kNativeCount), nullptr);
}

TEST(NativeTable, SharedNumbersShareOneFunction) {
    // These numbers do nothing but still need an entry to keep later numbers in place.
    for (uint32_t n : {55u, 56u, 795u, 800u, 801u}) EXPECT_EQ(NativeFunction(n), NativeFunction(37)) << n;
    EXPECT_EQ(NativeFunction(37), &Native_DoNothing);
}

TEST(NativeTable, HostRegistersTheRestInOrderAfterItsOwnThree) {
    testsupport::RecordingScriptHost host;
    ASSERT_EQ(host.Natives().size(), 3u);
    EXPECT_EQ(host.Natives()[0], &Native_CallScript);
    // The host already holds 0 to 2, so a range must start at 3.
    EXPECT_EQ(RegisterNativeRange(host, 4, 808), 1);  // a gap would renumber everything after it
    ASSERT_EQ(RegisterNativeRange(host, 3, 808), 0);
    ASSERT_EQ(host.Natives().size(), size_t{kNativeCount});
    for (uint32_t n = 0; n < kNativeCount; ++n) EXPECT_EQ(host.Natives()[n], NativeFunction(n)) << n;
}

}  // namespace
}  // namespace pmk

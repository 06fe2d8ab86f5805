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
    EXPECT_EQ(NativeFunction(kNativeCount), nullptr);
}

TEST(NativeTable, SharedNumbersShareOneFunction) {
    for (uint32_t n : {55u, 56u, 795u, 800u, 801u}) EXPECT_EQ(NativeFunction(n), NativeFunction(37)) << n;
    EXPECT_EQ(NativeFunction(37), &Native_DoNothing);
    EXPECT_FALSE(IsNativePlaceholder(37));
    EXPECT_FALSE(IsNativePlaceholder(0));
    EXPECT_FALSE(IsNativePlaceholder(226));
}


TEST(NativeTable, HostRegistersTheRestInOrderAfterItsOwnThree) {
    ScriptHostBase host;
    ASSERT_EQ(host.Natives().size(), 3u);
    EXPECT_EQ(host.Natives()[0], &Native_CallScript);
    EXPECT_EQ(RegisterNativeRange(host, 4, 808), 1);  // a gap would renumber everything after it
    ASSERT_EQ(RegisterNativeRange(host, 3, 808), 0);
    ASSERT_EQ(host.Natives().size(), size_t{kNativeCount});
    for (uint32_t n = 0; n < kNativeCount; ++n) EXPECT_EQ(host.Natives()[n], NativeFunction(n)) << n;
}

TEST(NativeTable, PlaceholdersAnswerTheNoObjectResultThroughTheInterpreter) {
    using namespace testsupport;
    const uint32_t native = FirstPlaceholderNative();
    ASSERT_NE(native, 0u);
    const SobAssembler code = PlaceholderProgram(native);
    ScriptHostBase host;
    RegisterNativeRange(host, 3, 808);
    MemoryScriptFiles files;
    files.files["SCRIPT\\T.SOB"] = code.Module();
    host.SetFileAccess(&files);
    ASSERT_EQ(host.LoadModule("SCRIPT\\T.SOB", nullptr), 0);
    EXPECT_EQ(host.Context().Run(), ScriptExecContext::kReturned);
    EXPECT_EQ(host.ReadWord(host.GetModuleCodeBase() + code.Offset("out")), 0);
}

TEST(NativeTable, PlaceholderSaysOncePerNumberThatItIsNotBuilt) {
    // 719 is the placeholder left; ctest runs each test in a process of its
    // own, so it has not been reported yet here.
    ASSERT_FALSE(IsNativePlaceholder(12));
    ASSERT_TRUE(IsNativePlaceholder(719));
    ScriptArena arena;
    auto call = [&](uint32_t n) {
        NativeArgs args(arena, 0, nullptr, n);
        testing::internal::CaptureStderr();
        const int32_t r = NativeFunction(n)(args);
        EXPECT_EQ(r, 0) << n;
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(call(719), "native 719 not built\n");
    EXPECT_EQ(call(719), "");
    EXPECT_EQ(call(37), "");  // built: silent
}

TEST(NativeTable, RunnerTraceMarksCallsThatReachAPlaceholder) {
    using namespace testsupport;
    SobAssembler code;
    code.Op(5, {NativeRef(719), Ref("args"), Ref("out")})
        .Op(5, {NativeRef(37), Ref("args"), Ref("out")})
        .Op(5, {NativeRef(804), Ref("args"), Ref("out")})
        .Op(1)
        .Data("args", {Val(0)})
        .Data("out", {Val(0)});
    ScriptTestRunner runner;
    runner.Add("SCRIPT\\MAIN.SOB", code.Module());
    runner.Handle(804, [](NativeArgs&) { return 5; });  // a handler stands in: no mark
    ASSERT_EQ(runner.Load(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runner.Run(), ScriptHostBase::kEnded);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "native 719 not built\n");
    EXPECT_EQ(runner.Trace(), std::string(NativeEntry(719).name) + "() -> 0 (not built)\n" + NativeEntry(37).name +
                                  "() -> 0\n" + NativeEntry(804).name + "() -> 5\nresult 0\n");
}

}  // namespace
}  // namespace pmk

#include "script/vm/ScriptFileAccess.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

TEST(ScriptFileAccess, WritesReplaceTheOldFileAndLeaveNoTemporary) {
    testsupport::TempFolder folder;
    folder.WriteHostFile("VAR.DAT", std::vector<uint8_t>{9, 9, 9, 9, 9, 9});
    ScriptFileAccess& files = DefaultScriptFiles();
    ASSERT_TRUE(files.WriteWhole(folder.EnginePath("VAR.DAT"), {1, 2, 3}));
    EXPECT_EQ(folder.ReadHostFile("VAR.DAT"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(folder.HostExists("VAR.DAT.tmp"));
    EXPECT_FALSE(files.WriteWhole(folder.EnginePath("NO\\SUCH\\FOLDER\\X"), {1}));
}

}  // namespace
}  // namespace pmk

#include "script/vm/ScriptFileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/backend/headless/HeadlessFiles.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

size_t EntriesIn(const testsupport::TempFolder& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Host())) ++n;
    return n;
}

TEST(ScriptFileAccess, WritesReplaceTheOldFileAndLeaveNoTemporary) {
    testsupport::TempFolder folder;
    folder.WriteHostFile("VAR.DAT", std::vector<uint8_t>{9, 9, 9, 9, 9, 9});
    ScriptFileAccess& files = DefaultScriptFiles();
    ASSERT_TRUE(files.WriteWhole(folder.EnginePath("VAR.DAT"), {1, 2, 3}));
    EXPECT_EQ(folder.ReadHostFile("VAR.DAT"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(EntriesIn(folder), 1u);
    EXPECT_FALSE(files.WriteWhole(folder.EnginePath("NO\\SUCH\\FOLDER\\X"), {1}));
}

TEST(ScriptFileAccess, FullDiskKeepsTheOldVariableFile) {
    testsupport::TempFolder folder;
    folder.WriteHostFile("VAR.DAT", std::vector<uint8_t>{9, 9, 9});
    {
        platform::ScopedDiskSpace space(2);
        EXPECT_FALSE(DefaultScriptFiles().WriteWhole(folder.EnginePath("VAR.DAT"), {1, 2, 3, 4, 5}));
    }
    EXPECT_EQ(folder.ReadHostFile("VAR.DAT"), (std::vector<uint8_t>{9, 9, 9}));
    EXPECT_EQ(EntriesIn(folder), 1u);
}

}  // namespace
}  // namespace pmk

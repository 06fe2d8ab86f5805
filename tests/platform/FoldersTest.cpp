#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/FileApi.h"
#include "platform/files/Folders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

using pmk::testsupport::ScopedEnv;
using pmk::testsupport::TempFolder;
using namespace platform;

TEST(Folders, TempFileNamesAreUniqueAndCreated) {
    TempFolder dir;
    ScopedEnv tmp("TMPDIR", dir.Host());
    char folder[260];
    ASSERT_EQ(GetTempPathA(sizeof folder, folder), dir.Engine().size());
    EXPECT_EQ(std::string(folder), dir.Engine());
    char tiny[3];
    EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), 0u);

    char a[260], b[260];
    ASSERT_NE(GetTempFileNameA(folder, "QLFX", 0, a), 0u);
    ASSERT_NE(GetTempFileNameA(folder, "QLF", 0, b), 0u);
    EXPECT_STRNE(a, b);
    const std::string nameA = a + dir.Engine().size();
    EXPECT_EQ(nameA.substr(0, 3), "QLF");
    EXPECT_EQ(nameA.substr(nameA.size() - 4), ".TMP");
    EXPECT_NE(GetFileAttributesA(a), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(GetTempFileNameA(folder, "QLF", 0x1A2B, a), 0x1A2Bu);
    EXPECT_EQ(std::string(a), dir.Engine() + "QLF1A2B.TMP");
    EXPECT_EQ(GetFileAttributesA(a), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
}

TEST(Folders, SpecialFoldersFollowXdgAndAreCreated) {
    TempFolder dir;
    ScopedEnv data("XDG_DATA_HOME", dir.Host() + "/data/");
    ScopedEnv home("HOME", dir.Host());
    ScopedEnv docs("XDG_DOCUMENTS_DIR", dir.Host() + "/docs");
    char out[260];
    ASSERT_TRUE(SHGetSpecialFolderPathA(out, CSIDL_APPDATA, true));
    EXPECT_EQ(std::string(out), dir.EnginePath("data"));
    EXPECT_TRUE(dir.HostExists("data"));
    EXPECT_FALSE(SHGetSpecialFolderPathA(out, CSIDL_PERSONAL, false));
    ASSERT_TRUE(SHGetSpecialFolderPathA(out, CSIDL_PERSONAL, true));
    EXPECT_EQ(std::string(out), dir.EnginePath("docs"));
    ASSERT_TRUE(SHGetSpecialFolderPathA(out, CSIDL_DESKTOP, true));
    EXPECT_EQ(std::string(out), dir.EnginePath("Desktop"));
    EXPECT_FALSE(SHGetSpecialFolderPathA(out, 0x7777, true));
}

}  // namespace

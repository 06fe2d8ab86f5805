/*
 * Checks SnapshotProcesses against a process table built in a temporary folder, against a folder
 * that is absent, and against the host's own table.
 */
#include "platform/files/ProcessSnapshot.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace {

using namespace platform;

TEST(ProcessSnapshot, ListsConvertibleExecutablesInIdOrder) {
    pmk::testsupport::TempFolder proc;
    proc.WriteHostFile("bin/game", std::string("x"));
    proc.WriteHostFile("bin/\xE2\x82\xAC", std::string("x"));  // "€": no CP932 form
    // Made before 7, and "120" also sorts before "7" as text, so the order expected below must
    // come from comparing numbers.
    proc.MakeHostFolder("120");
    proc.MakeHostLink("120/exe", proc.Host() + "/bin/game");
    proc.MakeHostFolder("7");
    proc.MakeHostLink("7/exe", proc.Host() + "/bin/game");
    proc.MakeHostFolder("8");  // a kernel thread: no executable to read
    proc.MakeHostFolder("9");
    proc.MakeHostLink("9/exe", proc.Host() + "/bin/\xE2\x82\xAC");
    proc.MakeHostFolder("self");  // not a process id
    proc.MakeHostLink("self/exe", proc.Host() + "/bin/game");
    proc.MakeHostFolder("99999999999");  // past 32 bits
    proc.MakeHostLink("99999999999/exe", proc.Host() + "/bin/game");

    std::vector<ProcessEntry> list;
    ASSERT_TRUE(SnapshotProcesses(&list, proc.Host()));
    // The bin folder is passed over too; asserting the size first keeps list[1] in range.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 7u);
    EXPECT_EQ(list[1].id, 120u);
    // The link's target in engine form, not the link itself.
    EXPECT_EQ(list[0].path, proc.Engine() + "bin\\game");
}

TEST(ProcessSnapshot, UnreadableTableFails) {
    // Starts filled, so the check below shows that failure clears old entries.
    std::vector<ProcessEntry> list{{1, "x"}};
    EXPECT_FALSE(SnapshotProcesses(&list, "/nonexistent-proc-folder"));
    EXPECT_TRUE(list.empty());
}

TEST(ProcessSnapshot, TheHostListsThisProcess) {
    std::vector<ProcessEntry> list;
    ASSERT_TRUE(SnapshotProcesses(&list));
    EXPECT_FALSE(list.empty());
}

}  // namespace

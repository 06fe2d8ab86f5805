// Archive natives over a mounted archive: mounts by their place in the list,
// entries by index with their records, lookups through the mounts and file
// objects opened on an entry; MS-DOS dates from entry times.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "framework/core/PathHelpers.h"
#include "resources/FileManager.h"
#include "script/natives/ArchiveNatives.h"
#include "script/natives/ScriptObjects.h"
#include "tests/script/FileNativeFixture.h"
#include "tests/support/QvkWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

// Mounts a small generated archive through the natives and reads it back. DATA.QVK is written into
// the host tree for each test and holds one.txt with two bytes and two.txt with three. SetUp
// registers the decoder but mounts nothing, so each test does its own mounting.
class ArchiveNatives : public FileNativeCall {
protected:
    void SetUp() override {
        FileNativeCall::SetUp();
        ASSERT_EQ(RegisterQvkDecoder(files), 0);
        ASSERT_EQ(SetBaseDirectory(tree.Engine().c_str()), 0);
        QvkOptions o;
        o.archiveName = "DATA.QVK";
        tree.WriteHostFile("DATA.QVK", BuildQvk(o, {{"one.txt", {'1', '1'}, false, false},
                                                    {"two.txt", {'2', '2', '2'}, true, false}})
                                           .bytes);
    }
    void TearDown() override {
        // File objects opened on archive entries go before the archives are unmounted. The call to
        // native 106 then takes back the setting that the entries test switches on with a last
        // slot of 1.
        gScriptFileList.ReleaseAll();
        files.UnmountAllArchives();
        Call(106, {1, 0, 0});
        FileNativeCall::TearDown();
    }
};

TEST_F(ArchiveNatives, MountedEntriesByIndex) {
    EXPECT_EQ(Call(106, {1, 0, 1}), 0);  // the reader keeps its entry tables
    EXPECT_EQ(Call(106, {9, 0, 1}), -2);  // no plug-in of that type
    EXPECT_EQ(Call(107, {A(Str("NONE.QVK")), 5, 0, 1}), 5);  // no such file
    ASSERT_EQ(Call(107, {A(Str("DATA.QVK")), 5, 0, 1}), 0);
    EXPECT_EQ(Call(109, {}), 1);
    EXPECT_EQ(Call(111, {0}), 2);
    EXPECT_EQ(Call(111, {1}), 0);  // no such mount
    std::vector<std::string> names;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t name = Call(112, {0, i});
        ASSERT_NE(name, 0) << i;
        names.push_back(Text(static_cast<uint32_t>(name)));
    }
    // Sorted because the test does not depend on the order in which the archive lists its entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(Call(112, {0, 2}), 0);
    EXPECT_EQ(Call(112, {3, 0}), 0);
    std::vector<uint32_t> refs;
    std::vector<int32_t> slots{0, 0};
    for (int i = 0; i < 5; ++i) {
        refs.push_back(Int(-1));
        slots.push_back(A(refs.back()));
    }
    // Slots 2 to 6 stand for refs 0 to 4, so this drops refs[1], which must keep its -1 below.
    slots[3] = 0;  // the unpacked size is not wanted
    EXPECT_EQ(Call(113, slots), 0);
    EXPECT_GT(Word(refs[0]), 0);
    EXPECT_EQ(Word(refs[1]), -1);
    EXPECT_EQ(Word(refs[2]), 0);  // no time
    EXPECT_EQ(Word(refs[3]), 8);
    // An unknown mount answers 1, and an unknown entry in a valid mount answers 2.
    slots[0] = 4;
    EXPECT_EQ(Call(113, slots), 1);
    slots[0] = 0;
    slots[1] = 9;
    EXPECT_EQ(Call(113, slots), 2);
    const uint32_t found = Buf(260);
    EXPECT_EQ(Call(115, {A(found), A(Str("one.txt"))}), -1);
    // Only the last seven characters are compared, since the found path has a directory in front
    // that differs between runs.
    EXPECT_EQ(Text(found).substr(Text(found).size() - 7), "one.txt");
    EXPECT_EQ(Call(115, {A(found), A(Str("none.txt"))}), 2);
    // Room for the bare name but not for what the native writes, so the call must end in a fault.
    const uint32_t small = Buf(16);
    Call(115, {A(small), A(Str("one.txt"))});
    EXPECT_TRUE(faulted);
    const int32_t f = Call(124, {});
    EXPECT_EQ(Call(128, {f, 5, -1, A(Str("two.txt"))}), 0);
    EXPECT_EQ(Bytes(static_cast<uint32_t>(Call(133, {f})), 3), "222");
    EXPECT_EQ(Call(128, {0, 5, -1, A(Str("two.txt"))}), 5);
    EXPECT_EQ(Call(114, {3}), -3);
    EXPECT_EQ(Call(108, {0, 0}), 0);
    EXPECT_EQ(Call(109, {}), 0);
}

// The date counts years from 1980, so 2001 is stored as 21, and months from 1, so tm_mon 2 is
// stored as 3. The time is built with mktime, so the conversion must use local time too.
TEST_F(ArchiveNatives, MsDosDatesAndTimes) {
    std::tm local{};
    local.tm_year = 2001 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 59;
    local.tm_isdst = -1;
    const auto seconds = static_cast<uint32_t>(std::mktime(&local));
    const uint32_t dos = DosDateTime(seconds);
    EXPECT_EQ(dos >> 16, (21u << 9) | (3u << 5) | 4u);
    EXPECT_EQ(dos & 0xFFFF, (13u << 11) | (45u << 5) | 29u);  // seconds halved
    // A time of 0 stays 0 and is not turned into a date; 1970 lies before the first year the
    // format can hold.
    EXPECT_EQ(DosDateTime(0), 0u);
}

}  // namespace
}  // namespace pmk

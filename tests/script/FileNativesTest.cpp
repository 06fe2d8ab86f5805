// File, folder and path natives in a temporary tree: the write-path rule for
// every native that creates, changes or moves files, file objects by handle
// (0, stale and foreign handles included), path strings written back inside
// their buffers, and copies of engine strings and data in script memory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"
#include "graphics/DibSurface.h"
#include "resources/FileManager.h"
#include "script/natives/FileObjectNatives.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptObjects.h"
#include "script/natives/ScriptWritePaths.h"
#include "tests/script/FileNativeFixture.h"

namespace pmk {
namespace {

using namespace testsupport;

// Each test gets a tree with a game folder, a save folder and a folder outside both. Tests that
// write can then check the outside folder on the host instead of relying on the native's answer.
class FileNatives : public FileNativeCall {
protected:
    void SetUp() override {
        FileNativeCall::SetUp();
        tree.MakeHostFolder("game/Sub");
        tree.MakeHostFolder("save");
        tree.MakeHostFolder("outside");
        // A path through this link looks as if it stays in the game folder but lands in the
        // outside folder, so checking the text of a path is not enough.
        tree.MakeHostLink("game/out", "../outside");
        tree.WriteHostFile("game/data.txt", std::string("line one\r\nline two\r\n"));
        // The base folder resolves relative names, while the game and save folders are the roots
        // where writing is allowed. They start out agreeing, but a script can move the base folder
        // alone.
        ASSERT_EQ(SetBaseDirectory(tree.EnginePath("game").c_str()), 0);
        SetScriptGameFolder(tree.EnginePath("game\\"));
        host->SetSaveFolder(tree.EnginePath("save\\"));
    }
    void TearDown() override {
        // The list is global, so file objects a test leaves behind would still be there in the
        // next test.
        gScriptFileList.ReleaseAll();
        SetScriptGameFolder("");
        FileNativeCall::TearDown();
    }
    int32_t NewFile() { return Call(124, {}); }
    // Counts entries at every depth, so a stray folder is noticed as well as a stray file. The
    // outside folder must exist, or the iterator throws.
    size_t OutsideCount() {
        size_t n = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(tree.Host() + "/outside");
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++n;
        return n;
    }
};

// Every native is tried with every name, and the host tree is checked after each call.
TEST_F(FileNatives, WritePathsStayInsideTheGameAndSaveFolders) {
    struct Name {
        const char* what;
        std::string path;
        bool allowed;
        // Null for refused names, so it may be read only when allowed is true.
        const char* lands;  // host path below the tree where an allowed write lands
    };
    const std::string up = "..\\";
    const Name names[] = {
        {"relative in the game folder", "made.txt", true, "game/made.txt"},
        {"a folder differing in case", "sub\\made.txt", true, "game/Sub/made.txt"},
        {"the save folder", tree.EnginePath("save\\made.txt"), true, "save/made.txt"},
        {"climbing out", up + "outside\\made.txt", false, nullptr},
        {"climbing out twice", up + up + "made.txt", false, nullptr},
        {"climbing out in the middle", "Sub\\..\\..\\outside\\made.txt", false, nullptr},
        {"an absolute path elsewhere", "Z:\\tmp\\made.txt", false, nullptr},
        {"a link pointing out", "out\\made.txt", false, nullptr},
    };
    // Each native has its own code for a refused path. The code is checked exactly, so a call that
    // fails for some other reason does not pass as a refusal.
    struct Native {
        uint32_t number;
        int32_t refused;
    } natives[] = {{130, 5}, {162, 1}, {164, 2}, {163, 2}, {131, 5}};
    tree.WriteHostFile("game/source.txt", std::string("abc"));
    for (const Native& n : natives) {
        for (const Name& name : names) {
            SCOPED_TRACE(testing::Message() << n.number << ": " << name.what);
            const uint32_t path = Str(name.path);
            int32_t r = -99;
            // The order of arguments differs: 163 takes the source first, while 164 takes the
            // destination first. In both, the path under test is the destination.
            switch (n.number) {
                case 130: r = Call(130, {NewFile(), A(path), 1}); break;
                case 131: r = Call(131, {NewFile(), A(path)}); break;
                case 162: r = Call(162, {A(path)}); break;
                case 163: r = Call(163, {A(Str("source.txt")), A(path)}); break;
                case 164: r = Call(164, {A(path), A(Str("source.txt")), 1}); break;
            }
            if (!name.allowed) {
                EXPECT_EQ(r, n.refused);
            } else if (n.number == 131) {
                // Native 131 opens an existing file, so getting as far as 3 instead of 5 shows
                // that the path rule let the name through.
                EXPECT_EQ(r, 3);  // allowed, but there is nothing to open
            } else {
                EXPECT_EQ(r, 0);
                EXPECT_TRUE(tree.HostExists(name.lands));
                // What was made is removed so the next native starts without it; remove_all works
                // for a file and for a folder.
                std::filesystem::remove_all(tree.Host() + "/" + name.lands);
                // Native 163 moves the source away, so it has to be written again for the next
                // name.
                if (n.number == 163) tree.WriteHostFile("game/source.txt", std::string("abc"));
            }
            // Checked after allowed calls too, and after refused ones to show that nothing was
            // created before the refusal.
            EXPECT_EQ(OutsideCount(), 0u);
        }
    }
    // The moved file's source end is confined too.
    tree.WriteHostFile("outside/x.txt", std::string("x"));
    // The destination is fine here, so the answer is 1 for the source, where a refused destination
    // gives 2.
    EXPECT_EQ(Call(163, {A(Str("out\\x.txt")), A(Str("moved.txt"))}), 1);
    EXPECT_TRUE(tree.HostExists("outside/x.txt"));
    // Moving the base folder moves relative names, not the roots.
    EXPECT_EQ(Call(94, {A(Str(tree.EnginePath("outside")))}), 0);
    EXPECT_EQ(Call(162, {A(Str("made"))}), 1);
    EXPECT_FALSE(tree.HostExists("outside/made"));
}

TEST_F(FileNatives, FileObjectsAnswerTheirNoObjectResultForZeroStaleAndForeignHandles) {
    // Becomes stale when it is released below; the number is kept to be used again afterwards.
    const int32_t stale = NewFile();
    ASSERT_NE(stale, 0);
    const uint32_t variable = Int(stale);
    // Releasing takes the address of the variable and zeroes it. A handle that no longer names a
    // file answers 2, and a variable already holding 0 answers 1.
    EXPECT_EQ(Call(125, {A(variable)}), 0);
    EXPECT_EQ(Word(variable), 0);
    EXPECT_EQ(Call(125, {A(Int(stale))}), 2);
    EXPECT_EQ(Call(125, {A(Int(0))}), 1);
    DibSurface image;
    const int32_t foreign = ScriptHandles().HandleOf(&image);
    // This is a real File with a valid handle but is not on the script's file list, so having the
    // right type is not enough.
    File unlisted;
    const int32_t notListed = ScriptHandles().HandleOf(&unlisted);
    // The buffers and strings are valid, so only the handle can cause the answers below.
    const uint32_t buffer = Buf(16);
    const uint32_t path = Str("data.txt");
    const uint32_t format = Str("%d");
    struct Case {
        uint32_t number;
        std::vector<int32_t> rest;
        // The answer depends on the native. Native 136 uses -1 because 0 is a real position, the
        // one at the start of a file.
        int32_t noObject;
    } cases[] = {
        {127, {A(path)}, 5}, {129, {A(path)}, 5}, {130, {A(path), 1}, 5}, {131, {A(path)}, 5},
        {132, {}, 0},        {133, {}, 0},        {134, {}, 0},           {135, {}, 0},
        {136, {}, -1},       {137, {0}, 5},       {138, {1}, 5},          {139, {A(buffer), 4}, 0},
        {140, {A(buffer), 16}, 0}, {141, {A(buffer), 4}, 0}, {142, {A(format), 7}, 0},
    };
    for (int32_t handle : {0, stale, foreign, notListed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.number << " handle " << handle);
            // The handle always goes in the first slot, ahead of each native's own arguments.
            std::vector<int32_t> slots{handle};
            slots.insert(slots.end(), c.rest.begin(), c.rest.end());
            EXPECT_EQ(Call(c.number, slots), c.noObject);
            EXPECT_FALSE(faulted);
        }
    }
}

TEST_F(FileNatives, ReadingCopiesDataAndPathIntoScriptMemory) {
    const int32_t f = NewFile();
    ASSERT_EQ(Call(127, {f, A(Str("data.txt"))}), 0);
    // Each of the two lines is 8 characters plus CR and LF, which makes 10 + 10 = 20 bytes.
    EXPECT_EQ(Call(134, {f}), 20);
    const uint32_t data = static_cast<uint32_t>(Call(133, {f}));
    ASSERT_NE(data, 0u);
    EXPECT_EQ(Bytes(data, 20), "line one\r\nline two\r\n");
    EXPECT_EQ(static_cast<uint32_t>(Call(133, {f})), data);  // unchanged data keeps its copy
    const uint32_t path = static_cast<uint32_t>(Call(135, {f}));
    EXPECT_EQ(Text(path), tree.EnginePath("game\\data.txt"));
    // A line with capacity 0 reads into 256 bytes: a smaller block faults before reading.
    const uint32_t small = Buf(64);
    Call(140, {f, A(small), 0});
    EXPECT_TRUE(faulted);
    // The position is still 0, so the call that faulted did not consume the line.
    EXPECT_EQ(Call(136, {f}), 0);
    const uint32_t line = Buf(256);
    // The count includes the line end, the text does not: 10 bytes are consumed and 8 characters
    // are stored.
    EXPECT_EQ(Call(140, {f, A(line), 0}), 10);  // the bytes consumed
    EXPECT_FALSE(faulted);
    EXPECT_EQ(Text(line), "line one");
    const uint32_t four = Buf(16);
    // Reading goes on from position 10, after the first line, so these 4 bytes come from "line
    // two".
    EXPECT_EQ(Call(139, {f, A(four), 4}), 4);
    EXPECT_EQ(Bytes(four, 4), "line");
    // One byte more than the 16-byte block holds is enough to fault.
    Call(139, {f, A(four), 17});
    EXPECT_TRUE(faulted);
    // Native 137 sets the position to 5, and 138 with mode 2 then moves on from there to 7.
    EXPECT_EQ(Call(137, {f, 5}), 0);
    EXPECT_EQ(Call(136, {f}), 5);
    EXPECT_EQ(Call(138, {f, 2}), 0);
    EXPECT_EQ(Call(136, {f}), 7);
    EXPECT_EQ(Call(132, {f}), 0);
    EXPECT_EQ(Arena().BlockSize(data), 0u);  // closing drops the data's copy
    // The path copy outlives closing and is dropped only when the file object is released, so a
    // script may still read it here.
    EXPECT_EQ(Text(path), tree.EnginePath("game\\data.txt"));
    const uint32_t variable = Int(f);
    EXPECT_EQ(Call(125, {A(variable)}), 0);
    EXPECT_EQ(Arena().BlockSize(path), 0u);  // releasing drops the rest
}

TEST_F(FileNatives, WritingAndPrintingAreBounded) {
    const int32_t f = NewFile();
    ASSERT_EQ(Call(130, {f, A(Str("out.txt")), 1}), 0);
    const uint32_t bytes = Str("0123456789abcdef");
    EXPECT_EQ(Call(141, {f, A(bytes), 4}), 4);
    // The number is padded to five digits, so the text is <00042|ok>, 10 characters; the native
    // returns the length written.
    EXPECT_EQ(Call(142, {f, A(Str("<%05d|%s>")), 42, A(Str("ok"))}), 10);
    // The formatter may make 1024 bytes; the print buffer holds 511 and a NUL.
    EXPECT_EQ(Call(142, {f, A(Str("%2000d")), 1}), 511);
    // The 64 bytes would start at an address outside script memory, so the call faults. The file
    // size below shows that it added nothing.
    Call(141, {f, A(0x3FFFFFF0), 64});
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Call(132, {f}), 0);
    const std::vector<uint8_t> written = tree.ReadHostFile("game/out.txt");
    // 4 raw bytes, 10 formatted and 511 cut short make 525.
    ASSERT_EQ(written.size(), 4u + 10u + 511u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 14), "0123<00042|ok>");
}

// Natives 119 and 121 only copy the name or extension, while 120 and 122 also cut it off the path.
// The long name needs 25 characters and a NUL, too much for 16 bytes, and then neither the buffer
// nor the path may change.
TEST_F(FileNatives, PathStringsLandInsideTheirBuffers) {
    struct Case {
        uint32_t number;
        const char* path;
        uint32_t room;
        int32_t result;
        const char* written;  // null: faulted, nothing written
        const char* pathAfter;
    } cases[] = {
        {119, "Z:\\a\\name.txt", 16, 0, "name.txt", "Z:\\a\\name.txt"},
        {119, "Z:\\a\\dir\\", 16, 0, "dir", "Z:\\a\\dir\\"},
        {119, "Z:\\a\\averyveryverylongname.txt", 16, 0, nullptr, "Z:\\a\\averyveryverylongname.txt"},
        {120, "Z:\\a\\name.txt", 16, 0, "name.txt", "Z:\\a\\"},
        {120, "Z:\\a\\averyveryverylongname.txt", 16, 0, nullptr, "Z:\\a\\averyveryverylongname.txt"},
        {121, "Z:\\a\\name.txt", 16, 0, "txt", "Z:\\a\\name.txt"},
        {122, "Z:\\a\\name.txt", 16, 0, "txt", "Z:\\a\\name"},
        {118, "Z:\\a\\name.txt", 0, 1, "", "Z:\\a\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.path);
        const uint32_t path = Str(c.path);
        // Native 118 has no output buffer, so a room of 0 passes address 0 and the checks on the
        // buffer are skipped.
        const uint32_t out = c.room ? Buf(c.room) : 0;
        EXPECT_EQ(Call(c.number, {A(path), A(out)}), c.result);
        EXPECT_EQ(Text(path), c.pathAfter);
        if (!c.room) continue;
        if (c.written) {
            EXPECT_FALSE(faulted);
            EXPECT_EQ(Text(out), c.written);
        } else {
            EXPECT_TRUE(faulted);
            // Each byte still holds the 0xCC it had before the call, so not even a part of the
            // name was written.
            EXPECT_EQ(Bytes(out, c.room), std::string(c.room, '\xCC'));
        }
    }
}

TEST_F(FileNatives, FoldersSizesAndTimes) {
    const uint32_t size = Int(-1);
    EXPECT_EQ(Call(102, {A(Str("data.txt")), A(size)}), 1);
    EXPECT_EQ(Word(size), 20);
    // The size is optional: with address 0 the native still reports that the file exists.
    EXPECT_EQ(Call(102, {A(Str("data.txt")), 0}), 1);
    EXPECT_EQ(Call(102, {A(Str("missing.txt")), A(size)}), 0);
    // The base folder was set without a trailing backslash, but it is returned with one.
    const uint32_t base = static_cast<uint32_t>(Call(95, {}));
    EXPECT_EQ(Text(base), tree.EnginePath("game\\"));
    ASSERT_EQ(files.AddSearchFolder(tree.EnginePath("save").c_str(), true), 0);
    ASSERT_EQ(files.AddSearchFolder(tree.EnginePath("game\\Sub").c_str(), true), 0);
    // -2 asks for the number of folders, -1 for the last one, and 0 or more for that index; an
    // index past the end answers 0. The texts are compared with what the manager holds, so the
    // test does not depend on the order of the folders.
    EXPECT_EQ(Call(98, {-2}), 2);
    EXPECT_EQ(Text(static_cast<uint32_t>(Call(98, {-1}))), files.GetSearchFolder(1));
    EXPECT_EQ(Text(static_cast<uint32_t>(Call(98, {0}))), files.GetSearchFolder(0));
    EXPECT_EQ(Call(98, {5}), 0);
    // This is 365 days in seconds, the whole of 1970, so the year read back is 1971.
    tree.SetHostTime("game/data.txt", 86400 * 365);
    std::vector<uint32_t> refs;
    std::vector<int32_t> slots{A(Str("data.txt"))};
    for (int i = 0; i < 7; ++i) {
        refs.push_back(Int(-1));
        slots.push_back(A(refs.back()));
    }
    // Slot 0 is the file name, so slot 4 belongs to refs[3]. With its address replaced by 0, that
    // word must keep its -1.
    slots[4] = 0;  // the weekday is not wanted
    EXPECT_EQ(Call(165, slots), 0);
    EXPECT_EQ(Word(refs[0]), 1971);
    EXPECT_EQ(Word(refs[3]), -1);
}

}  // namespace
}  // namespace pmk

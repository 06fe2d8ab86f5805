// Message boxes, dialogs, special folders and file extraction: what the
// natives hand the application, where the folders come from, and that an
// extraction lands only inside the game or save folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/PathHelpers.h"
#include "resources/FileManager.h"
#include "script/natives/ScriptWritePaths.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

using namespace testsupport;

class ShellNatives : public NativeCall {
protected:
    FakeAppNativeServices app;
};

TEST_F(ShellNatives, MessageBoxesAndTheGameDialogGoToTheApplication) {
    app.answer = 6;
    struct Case {
        uint32_t number;
        std::vector<int32_t> slots;  // caption/text placeholders -1 and -2
        int32_t result;
        // The record gives the kind of box, the text, a number and the caption. A slot of 0x102 is
        // recorded as 2, its low byte, and a caption address of 0 arrives as <null>.
        const char* call;
    } cases[] = {
        {796, {-1, -2, 0x102}, 0, "box 0 Text 2 Caption"},
        {797, {-1, -2, 3}, 6, "box 1 Text 3 Caption"},
        {798, {0, -2, 0}, 6, "box 2 Text 0 <null>"},
        {799, {1, -1, -2}, 6, "dialog Text 2 Caption"},
        {799, {0, 0, -2}, 6, "dialog Text 0 <null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        app.calls.clear();
        std::vector<int32_t> slots = c.slots;
        // Strings have no address until they are written to script memory, so the placeholders are
        // replaced here, on a copy of the row.
        for (int32_t& s : slots) {
            if (s == -1) s = A(Str("Caption"));
            if (s == -2) s = A(Str("Text"));
        }
        EXPECT_EQ(Call(c.number, slots), c.result);
        EXPECT_EQ(app.calls, std::vector<std::string>{c.call});
    }
}

TEST_F(ShellNatives, SpecialFoldersAreTheUsersFoldersWithABackslash) {
    TempFolder home;
    ScopedEnv docs("XDG_DOCUMENTS_DIR", home.Host() + "/docs");
    ScopedEnv pictures("XDG_PICTURES_DIR", home.Host() + "/pics");
    ScopedEnv data("XDG_DATA_HOME", home.Host() + "/data");
    ScopedEnv desktop("XDG_DESKTOP_DIR", home.Host() + "/desk");
    struct Case {
        int32_t kind;
        int32_t result;
        std::string text;  // empty: nothing written
    } cases[] = {
        {0, 0, ""},  // the system's own folder has no counterpart
        {1, 1, home.EnginePath("docs\\")},
        {2, 1, home.EnginePath("pics\\")},
        {3, 1, home.EnginePath("data\\")},
        {4, 1, home.EnginePath("desk\\")},
        {5, 0, ""},
        {-1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const uint32_t buffer = Buf(260);
        EXPECT_EQ(Call(803, {A(buffer), c.kind}), c.result);
        // A refused kind must leave the buffer at its 0xCC filling, not even ending it with a zero
        // byte.
        if (c.text.empty())
            EXPECT_EQ(Bytes(buffer, 4), std::string(4, '\xCC'));
        else
            EXPECT_EQ(Text(buffer), c.text);
    }
    // A buffer that is too small faults the call, and none of its 16 bytes may change, so no
    // partial path is left behind.
    const uint32_t small = Buf(16);
    EXPECT_EQ(Call(803, {A(small), 1}), 0);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Bytes(small, 16), std::string(16, '\xCC'));
}

TEST_F(ShellNatives, ExtractionLandsOnlyInsideTheGameOrSaveFolder) {
    TempFolder tree;
    tree.MakeHostFolder("game");
    tree.MakeHostFolder("save");
    tree.MakeHostFolder("outside");
    tree.WriteHostFile("game/src.bin", std::string("payload"));
    char savedBase[kMaxPath];
    std::memcpy(savedBase, gBaseDirectory, sizeof savedBase);
    FileManager* savedFiles = gFileManager;
    FileManager files;
    PublishFileManager(&files);
    // Relative names such as src.bin and copy.bin resolve against this folder, which is why the
    // first copy lands in game.
    ASSERT_EQ(SetBaseDirectory(tree.EnginePath("game").c_str()), 0);
    SetScriptGameFolder(tree.EnginePath("game\\"));
    host->SetSaveFolder(tree.EnginePath("save\\"));
    // Result 0 is a copy made, 1 a source that was not found and 2 a destination outside both
    // folders. The outside folder exists, so the refusal of the third row cannot be put down to a
    // missing folder.
    struct Case {
        const char* source;
        std::string destination;
        int32_t result;
        const char* lands;
    } cases[] = {
        {"src.bin", "copy.bin", 0, "game/copy.bin"},
        {"src.bin", tree.EnginePath("save\\copy.bin"), 0, "save/copy.bin"},
        {"src.bin", "..\\outside\\copy.bin", 2, nullptr},
        {"missing.bin", "copy2.bin", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(Call(805, {A(Str(c.source)), A(Str(c.destination))}), c.result);
        if (c.lands) {
            const std::vector<uint8_t> bytes = tree.ReadHostFile(c.lands);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "payload");
        }
    }
    // A result code would not reveal a file written before the refusal, so the disk is checked as
    // well.
    EXPECT_FALSE(tree.HostExists("outside/copy.bin"));
    EXPECT_FALSE(tree.HostExists("game/copy2.bin"));
    SetScriptGameFolder("");
    // The published manager is a local of this test, so the global has to let go of it before it
    // is destroyed.
    PublishFileManager(savedFiles);
    std::memcpy(gBaseDirectory, savedBase, sizeof savedBase);
}

TEST_F(ShellNatives, DesktopSettingsChangeNothing) {
    for (uint32_t n : {806u, 807u, 808u}) EXPECT_EQ(Call(n, {A(Str("x")), 2}), 0) << n;
}

}  // namespace
}  // namespace pmk

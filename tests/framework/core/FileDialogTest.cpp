/*
 * Checks the open, save and folder dialog wrappers against a scripted dialog service instead of
 * real dialogs. A test queues an answer, calls a wrapper, then looks at the request the service
 * received and at the buffers written back. A call with no queued answer acts as a cancel, and
 * several tests rely on that.
 */
#include "framework/core/FileDialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/backend/headless/HeadlessDialogs.h"

namespace pmk {
namespace {

using platform::FileDialogAnswer;
using platform::FileDialogKind;
using platform::FileDialogRequest;

class FileDialogTest : public ::testing::Test {
protected:
    platform::ScriptedDialogs script_;
    // Declared after script_ because it is given its address: members are built in this order and
    // destroyed in reverse.
    platform::ScopedDialogService scope_{&script_};
    // Needs at least one earlier dialog call, because back() on an empty container is undefined.
    FileDialogRequest Last() { return script_.FileRequests().back(); }
};

TEST_F(FileDialogTest, TabbedFilterFromALiteralBecomesThePairs) {
    // "画像" (Shift-JIS 0x89 0xE6 0x91 0x9C) as a description.
    std::string list = FilterFromTabs("Text\t*.txt;*.log\t\x89\xE6\x91\x9C\t*.png\t\t");
    // Tabs turn into zero bytes, and two more zeros follow the two from the trailing tabs. The
    // length is spelled out because the literal would otherwise end at its first zero; 31 takes in
    // all four closing zeros.
    EXPECT_EQ(list, std::string("Text\0*.txt;*.log\0\x89\xE6\x91\x9C\0*.png\0\0\0\0", 31));

    FileDialog dialog;
    char file[260] = "old.txt";
    EXPECT_FALSE(
        dialog.Open(nullptr, "Load", file, nullptr, nullptr, "Text\t*.txt;*.log\t\x89\xE6\x91\x9C\t*.png\t\t", true));
    FileDialogRequest r = Last();
    EXPECT_EQ(r.kind, FileDialogKind::Open);
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[0].description, "Text");
    EXPECT_EQ(r.filters[0].patterns, "*.txt;*.log");
    EXPECT_EQ(r.filters[1].description, "\x89\xE6\x91\x9C");
    EXPECT_EQ(r.filters[1].patterns, "*.png");
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_STREQ(file, "") << "clear-file empties the suggestion";
}

TEST_F(FileDialogTest, OpenWritesTheChoiceBack) {
    FileDialog dialog;
    char file[260] = "suggested.dat";
    char title[256] = "stale";
    // The path holds double-byte characters whose trail bytes are plain ASCII, such as 'Q' and
    // '[', and must come back byte for byte. The filter index counts from 1, so 2 is the "*.dat"
    // pair.
    script_.AnswerFile({true, "Z:\\games\\\x83Q\x81[\x83\x80\\save1.dat", 2});
    ASSERT_TRUE(dialog.Open(nullptr, "Load", file, title, "Z:\\games\\", "A\t*.a\tB\t*.dat\t\t", false));
    EXPECT_EQ(Last().fileName, "suggested.dat");
    EXPECT_EQ(Last().initialFolder, "Z:\\games\\");
    EXPECT_STREQ(file, "Z:\\games\\\x83Q\x81[\x83\x80\\save1.dat");
    EXPECT_STREQ(title, "save1.dat");
    EXPECT_EQ(dialog.GetFilterIndex(), 2u);

    // Cancel leaves the title emptied and reports nothing chosen.
    std::strcpy(title, "stale");
    // The one queued answer is used up, so this call is cancelled.
    EXPECT_FALSE(dialog.Open(nullptr, "Load", file, title, nullptr, "", false));
    EXPECT_STREQ(title, "");
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndRefusesWhatDoesNotFit) {
    FileDialog dialog;
    char file[260] = "save";
    // The chosen name has no extension, so "sav", passed without a dot, is added as ".sav".
    script_.AnswerFile({true, "Z:\\out\\save", 1});
    ASSERT_TRUE(dialog.Save(nullptr, "Store", file, nullptr, nullptr, "Saves\t*.sav\t\t", "sav"));
    EXPECT_EQ(Last().kind, FileDialogKind::Save);
    EXPECT_EQ(Last().fileName, "save");
    EXPECT_EQ(Last().defaultExtension, "sav");
    EXPECT_STREQ(file, "Z:\\out\\save.sav");

    // A name that has an extension keeps it.
    script_.AnswerFile({true, "Z:\\out\\a.b", 1});
    ASSERT_TRUE(dialog.Save(nullptr, "Store", file, nullptr, nullptr, "", "sav"));
    EXPECT_STREQ(file, "Z:\\out\\a.b");

    // A path longer than the buffer is a failure, not an overflow; an unresolvable folder is none.
    std::strcpy(file, "keep");
    // The path is 303 characters long and the buffer holds 260, so the call must fail and leave
    // "keep" in place. The 300-character folder cannot be resolved and is sent as an empty one.
    script_.AnswerFile({true, "Z:\\" + std::string(300, 'x'), 1});
    EXPECT_FALSE(dialog.Save(nullptr, "Store", file, nullptr, std::string(300, 'd').c_str(), "", nullptr));
    EXPECT_EQ(platform::CommDlgExtendedError(), platform::FNERR_BUFFERTOOSMALL);
    EXPECT_STREQ(file, "keep");
    EXPECT_EQ(Last().initialFolder, "");
}

TEST_F(FileDialogTest, BrowseStartsAtTheResolvedFolder) {
    struct Case {
        const char* start;
        const char* selected;
    } cases[] = {
        {"Z:", "Z:\\"},                // a bare drive gains its backslash
        {"Z:\\games\\", "Z:\\games"},  // a longer folder loses it
        {"Z:\\", "Z:\\"},              // the root keeps it
        {nullptr, ""},                 // nothing to start at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start ? c.start : "null");
        // The stale text shows that the buffer is emptied even when nothing is chosen.
        char out[260] = "stale";
        BrowseForFolder(nullptr, "Folder", c.start, out);
        EXPECT_EQ(Last().kind, FileDialogKind::Folder);
        EXPECT_EQ(Last().initialFolder, c.selected);
        EXPECT_STREQ(out, "") << "cancel leaves it empty";
    }
    char out[260] = "";
    script_.AnswerFile({true, "Z:\\games\\data", 0});
    BrowseForFolder(nullptr, "Folder", "Z:", out);
    EXPECT_STREQ(out, "Z:\\games\\data");
}

}  // namespace
}  // namespace pmk

/*
 * Runs the file chooser wrapper against small shell scripts that take the place of the real
 * program. One test follows a request into command-line arguments and the printed host path back
 * into an engine path; the other expects a cancel whenever the program fails or its answer cannot
 * be used. A script writes its arguments to one shared file that ArgsSeen reads, so they must be
 * read before another script runs.
 */
#include "platform/backend/ZenityChooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace platform {
namespace {

using pmk::testsupport::TempFolder;

class ZenityChooserTest : public ::testing::Test {
protected:
    // A stand-in chooser that writes its arguments to a file, prints the answer and exits with code.
    std::string FakeChooser(const std::string& printed, const std::string& exit = "exit 0") {
        std::string path = dir_.Host() + "/chooser" + std::to_string(++made_);
        // Both strings go into the script as they stand, so a single quote in printed would end
        // its quoting. Arguments are written one to a line, which means a line break inside an
        // argument would look like two arguments to ArgsSeen.
        dir_.WriteHostFile("chooser" + std::to_string(made_), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir_.Host() +
                                                                  "/args'\nprintf '%s' '" + printed + "'\n" + exit +
                                                                  "\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    std::vector<std::string> ArgsSeen() {
        std::vector<uint8_t> bytes = dir_.ReadHostFile("args");
        std::vector<std::string> lines;
        std::string line;
        for (uint8_t b : bytes) {
            if (b == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += char(b);
            }
        }
        return lines;
    }
    TempFolder dir_;
    int made_ = 0;
};

TEST_F(ZenityChooserTest, RequestBecomesArgumentsWithoutAShell) {
    dir_.MakeHostFolder("saves");
    FileDialogRequest r;
    r.kind = FileDialogKind::Save;
    r.title = "\x83Q\x81[\x83\x80 $(touch x)";  // "ゲーム" and what a shell would run
    r.filters = {{"Text", "*.txt"}, {"Saves | all", "*.sav;*.SV"}};
    r.filterIndex = 2;
    r.initialFolder = dir_.EnginePath("SAVES");  // matched case-insensitively on disk
    // Only the last part of this name is used: the folder comes from initialFolder, which gives
    // saves/save1.sav.
    r.fileName = "Z:\\elsewhere\\save1.sav";
    r.overwritePrompt = true;
    std::string chooser = FakeChooser(dir_.Host() + "/saves/b.SV");
    FileDialogAnswer a = RunZenityChooser(r, chooser);
    // The title arrives as UTF-8. The filter chosen by the one-based index 2 is listed first. The
    // bar in its name becomes a space, because zenity splits name from patterns at a bar, and
    // semicolons between patterns become spaces.
    std::vector<std::string> expected = {
        "--file-selection",
        "--title=\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 $(touch x)",
        "--save",
        "--confirm-overwrite",
        "--filename=" + dir_.Host() + "/saves/save1.sav",
        "--file-filter=Saves   all | *.sav *.SV",
        "--file-filter=Text | *.txt",
    };
    EXPECT_EQ(ArgsSeen(), expected);
    EXPECT_FALSE(dir_.HostExists("x"));
    ASSERT_TRUE(a.chosen);
    EXPECT_EQ(a.path, dir_.EnginePath("saves\\b.SV"));
    EXPECT_EQ(a.filterIndex, 2u);

    FileDialogRequest folder;
    folder.kind = FileDialogKind::Folder;
    folder.initialFolder = "Z:\\no\\such\\folder";
    a = RunZenityChooser(folder, FakeChooser("/games/data\n"));
    // A starting folder that does not exist is left out, so there is no --filename argument.
    EXPECT_EQ(ArgsSeen(), (std::vector<std::string>{"--file-selection", "--title=", "--directory"}));
    ASSERT_TRUE(a.chosen);
    // The line break the chooser prints after the path is not part of the answer.
    EXPECT_EQ(a.path, "Z:\\games\\data");
}

TEST_F(ZenityChooserTest, EveryFailureIsACancelNeverACrash) {
    struct Case {
        const char* name;
        std::string printed;
        std::string exit;
    } cases[] = {
        {"user cancelled", "", "exit 1"},
        {"chooser failed", "/tmp/a\n", "exit 5"},
        {"chooser killed", "", "kill -9 $$"},
        {"nothing printed", "", "exit 0"},
        {"control character in the name", "/tmp/a\tb\n", "exit 0"},
        {"no Shift-JIS form", "/tmp/\xF0\x9F\x98\x80\n", "exit 0"},
        {"not a host path", "relative\n", "exit 0"},
    };
    FileDialogRequest r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileDialogAnswer a = RunZenityChooser(r, FakeChooser(c.printed, c.exit));
        EXPECT_FALSE(a.chosen);
        EXPECT_EQ(a.path, "");
    }
    // A program that cannot be started, given by full path or by bare name, is a cancel too.
    EXPECT_FALSE(RunZenityChooser(r, dir_.Host() + "/no-such-chooser").chosen);
    EXPECT_FALSE(RunZenityChooser(r, "pellmark-no-such-chooser-anywhere").chosen);
}

}  // namespace
}  // namespace platform

/*
 * Checks how settings records and application texts are read from raw bytes. Each record starts
 * from defaults and is overlaid by a block with a 16-bit length in front; Load returns the bytes
 * it used, so the caller finds the next block by adding them up. Short or cut blocks change only
 * the bytes they hold. ReadAppInfo instead takes its texts whole or not at all: a cut file puts
 * the defaults back.
 */
#include "framework/app/AppSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace pmk {
namespace {

// Puts the length in front, low byte first. It is given apart from the bytes so that a test can
// declare more than it supplies.
std::vector<uint8_t> Block(uint16_t length, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out{static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

TEST(AppSettings, DefaultsAtTheirOffsets) {
    // No Load has run, so these are the values a missing or short block leaves in force.
    WindowSettings w;
    EXPECT_EQ(w.Width(), 640);
    EXPECT_EQ(w.Height(), 480);
    EXPECT_EQ(w.Style(), 0x00CA0000u);
    EXPECT_EQ(w.SingleInstance(), 1);
    EXPECT_EQ(w.ScreenModesOffered(), 2);
    EXPECT_EQ(w.SaveFolderKind(), 1);
    EXPECT_EQ(w.FullScreenMenuKind(), 1);
    EngineSettings e;
    EXPECT_EQ(e.RunMode(), 0);
    EXPECT_EQ(e.ScreenCanvas(), 1);
    EXPECT_EQ(e.InputKind(), 2);
    EXPECT_EQ(e.GiveModeBackOnDeactivate(), 1);
    EXPECT_EQ(e.U8(9), 1);
    EXPECT_EQ(e.CanvasOption(), 1);
    EXPECT_EQ(e.U32(43), 0u);
    ScreenState s;
    EXPECT_EQ(s.FullScreenDepth(), 3);
    EXPECT_EQ(s.WindowLeft(), -1);
    EXPECT_EQ(s.WindowTop(), -1);
    EXPECT_EQ(s.KeepCursor(), 1);
    ApplicationInfo info;
    EXPECT_EQ(info.appName, "PMK DX Application");
    EXPECT_EQ(info.productTitle, "Pellmark DX");
    EXPECT_FALSE(info.hasSaveFolderName);
}

TEST(AppSettings, OversizedLengthCopiesOnlyTheRecordAndSkipsTheRest) {
    // A 100-byte first block: the record takes its 72, the next block starts after all 100.
    std::vector<uint8_t> first(100, 0);
    first[0] = 1;      // run mode
    first[16] = 0;     // input kind
    first[90] = 0xEE;  // past the record: must not land anywhere
    std::vector<uint8_t> file = Block(100, first);
    // The 14 bytes are mode, depth, left and top as four bytes each, low byte first, the cursor
    // flag at byte 10, and the menu delay from byte 11: 0xF4, 0x01 is 0x01F4 = 500.
    std::vector<uint8_t> second = Block(14, {1, 16, 0x10, 0, 0, 0, 0x20, 0, 0, 0, 0, 0xF4, 0x01, 0});
    file.insert(file.end(), second.begin(), second.end());

    EngineSettings e;
    size_t used = e.Load(file.data(), file.size());
    // 2 bytes of length plus the declared 100, not the 72 copied; otherwise the next record would
    // start inside this one.
    EXPECT_EQ(used, 102u);
    EXPECT_EQ(e.RunMode(), 1);
    EXPECT_EQ(e.InputKind(), 0);
    ScreenState s;
    EXPECT_EQ(s.Load(file.data() + used, file.size() - used), 16u);
    EXPECT_EQ(s.Mode(), 1);
    EXPECT_EQ(s.FullScreenDepth(), 16);
    EXPECT_EQ(s.WindowLeft(), 0x10);
    EXPECT_EQ(s.WindowTop(), 0x20);
    EXPECT_EQ(s.KeepCursor(), 0);
    EXPECT_EQ(s.MenuShowDelay(), 500);
}

TEST(AppSettings, ShortAndTruncatedBlocks) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        size_t used;
        uint16_t width;
        uint16_t height;
    } cases[] = {
        {"empty", {}, 0, 640, 480},
        {"length only, cut", {5}, 0, 640, 480},
        {"partial record", Block(2, {0x20, 0x03}), 4, 800, 480},
        {"zero size keeps default", Block(4, {0, 0, 0x58, 0x02}), 6, 640, 600},
        {"length beyond the data", Block(23, {0x00, 0x04, 0x00, 0x03}), 6, 1024, 768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowSettings w;
        EXPECT_EQ(w.Load(c.file.data(), c.file.size()), c.used);
        EXPECT_EQ(w.Width(), c.width);
        EXPECT_EQ(w.Height(), c.height);
        EXPECT_EQ(w.Style(), 0x00CA0000u);  // bytes past the copy keep their defaults
    }
}

TEST(ReadAppInfo, ReadsVersionAndFiveTexts) {
    // Lengths count the NUL; a text ends at its first NUL; a save-folder length of 0 means none.
    const std::vector<uint8_t> file = {1, 2, 0xA, 5, 'G', 'a', 'm', 'e', 0, 4, 'T', 0, 'x', 0, 1, 0, 3, 'w', 'b', 0, 0};
    ApplicationInfo info;
    ASSERT_TRUE(ReadAppInfo(file.data(), file.size(), &info));
    EXPECT_EQ(info.versionMajor, 1);
    EXPECT_EQ(info.versionMinor, 2);
    EXPECT_EQ(info.versionRevision, 0xA);
    EXPECT_EQ(info.appName, "Game");
    // The length 4 covers 'T', 0, 'x', 0: the text stops at the first NUL, but the reader still
    // steps over all four bytes to reach the next length.
    EXPECT_EQ(info.productTitle, "T");
    EXPECT_EQ(info.rightsNotice, "");
    EXPECT_EQ(info.webPage, "wb");
    EXPECT_EQ(info.saveFolderName, "");
    EXPECT_FALSE(info.hasSaveFolderName);
}

// A failure box shows the application name as its caption: a file cut short
// must not leave a half-read name or version behind.
TEST(ReadAppInfo, FileCutShortLeavesTheDefaults) {
    const std::vector<uint8_t> whole = {3, 4, 5, 5, 'G', 'a', 'm', 'e', 0, 2, 'T', 0, 1, 0, 1, 0, 2, 'S', 0};
    struct Case {
        const char* name;
        size_t size;
    } cases[] = {
        {"empty", 0},          {"inside the version", 2}, {"before the name", 3},         {"inside the name", 6},
        {"after the name", 9}, {"after the title", 12},   {"inside the save folder", 18},
    };
    for (const auto& c : cases) {
        ApplicationInfo info;
        // Filled in beforehand, so the checks tell a reset to the defaults from a structure that
        // was merely left alone.
        info.appName = "before";
        info.saveFolderName = "kept?";
        info.hasSaveFolderName = true;
        EXPECT_FALSE(ReadAppInfo(whole.data(), c.size, &info)) << c.name;
        const ApplicationInfo defaults;
        EXPECT_EQ(info.appName, defaults.appName) << c.name;
        EXPECT_EQ(info.productTitle, defaults.productTitle) << c.name;
        EXPECT_EQ(info.rightsNotice, defaults.rightsNotice) << c.name;
        EXPECT_EQ(info.webPage, defaults.webPage) << c.name;
        EXPECT_EQ(info.saveFolderName, "") << c.name;
        EXPECT_FALSE(info.hasSaveFolderName) << c.name;
        // The file's first byte is 3 and most of the cuts come after it, so a 1 here shows that
        // the version is withheld as well.
        EXPECT_EQ(info.versionMajor, 1) << c.name;
    }
    ApplicationInfo info;
    // The same bytes uncut are accepted, so the refusals above come from the cut alone.
    ASSERT_TRUE(ReadAppInfo(whole.data(), whole.size(), &info));
    EXPECT_EQ(info.saveFolderName, "S");
}

}  // namespace
}  // namespace pmk

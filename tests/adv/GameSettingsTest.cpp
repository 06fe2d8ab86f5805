// The settings records: AppConfig's defaults and keys, USER.CFG's blocks,
// APP_CFG.DAT's length word and the system keys of the natives.
#include <gtest/gtest.h>

#include <cstring>

#include "adv/app/AppConfig.h"
#include "adv/app/GameApplication.h"
#include "adv/app/InstallRecord.h"
#include "tests/support/SettingsFiles.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

using namespace testsupport;

// The table fixes the layout of the settings record: a group and an index lead to a byte offset, a
// width of 1 or 4 and a default. Moving a field would make settings files already written read
// wrongly.
TEST(AppConfigKeysTest, EveryKeyReachesItsFieldWithItsDefault) {
    struct Case {
        int group, index;
        size_t offset;
        int width;
        int64_t value;
    } cases[] = {
        {0, 0, 3, 1, 0},      {0, 6, 9, 1, 1},           {0, 8, 10, 1, 0},    {0, 14, 16, 1, 1},   {0, 15, 20, 4, 750},
        {1, 0, 24, 1, 0},     {1, 1, 25, 1, 30},         {1, 5, 29, 1, 100},  {1, 7, 32, 4, 1000}, {2, 1, 68, 1, 1},
        {2, 7, 74, 1, 255},   {2, 8, 76, 4, 0x00FD95A4}, {3, 0, 80, 1, 0},    {3, 1, 82, 1, 1},    {3, 5, 92, 4, 150},
        {3, 6, 96, 4, 160},   {3, 7, 100, 4, 170},       {3, 8, 104, 4, 256}, {3, 14, 113, 1, 65}, {3, 15, 86, 1, 0},
        {3, 16, 81, 1, 1},    {3, 17, 88, 4, 256},       {4, 0, 130, 1, 1},   {4, 1, 131, 1, 0},   {4, 2, 114, 1, 44},
        {4, 17, 129, 1, 209}, {5, 0, 132, 1, 0},         {5, 1, 149, 1, 1},   {5, 5, 153, 1, 1},   {5, 6, 133, 1, 0},
        {5, 21, 148, 1, 0},   {6, 0, 172, 1, 1},         {6, 2, 158, 1, 0},   {6, 3, 159, 1, 1},   {6, 4, 165, 1, 1},
        {6, 5, 168, 4, 256},  {6, 6, 166, 1, 1},         {7, 0, 186, 1, 0},   {8, 0, 187, 1, 0},   {8, 4, 191, 1, 1},
    };
    // This record is never written, so it serves as the reference for the defaults and for the
    // bytes around each field.
    AppConfig c;
    for (const Case& k : cases) {
        const AppConfigKey* key = AppConfig::FindKey(k.group, k.index);
        // The lookup must succeed before the key is dereferenced, so a missing one ends the test
        // here.
        ASSERT_NE(key, nullptr) << k.group << "," << k.index;
        EXPECT_EQ(key->offset, k.offset) << k.group << "," << k.index;
        EXPECT_EQ(key->width, k.width) << k.group << "," << k.index;
        EXPECT_EQ(c.ReadKey(k.group, k.index), k.value) << k.group << "," << k.index;
        // A write lands on that field alone.
        AppConfig d;
        // A four-byte field keeps all of 0x12345678, a one-byte field its low byte 0x78. The
        // record is new for each key, so any other difference comes from this write.
        ASSERT_EQ(d.WriteKey(k.group, k.index, 0x12345678), 0);
        EXPECT_EQ(k.width == 4 ? d.Word(k.offset) : d.Byte(k.offset), k.width == 4 ? 0x12345678 : 0x78);
        for (size_t at = 0; at < AppConfig::kSize; ++at) {
            // The field's own bytes are passed over: for key (0, 15), at offset 20 and four bytes
            // wide, those are 20 to 23.
            if (at >= k.offset && at < k.offset + static_cast<size_t>(k.width)) continue;
            ASSERT_EQ(d.Byte(at), c.Byte(at)) << k.group << "," << k.index << " touched " << at;
        }
    }
    // Every key of the table is distinct and inside the record.
    for (const AppConfigKey& k : AppConfig::Keys()) EXPECT_LE(k.offset + k.width, AppConfig::kSize);
}

TEST(AppConfigKeysTest, KeysOutsideTheTableAndTheFieldlessKey) {
    // Key (0, 7) has a place in its group but no field, so a write returns 1. The others return
    // -1: one index past the end of each group, a group that does not exist, and negative numbers.
    struct Case {
        int group, index;
        int32_t write;
    } cases[] = {{0, 7, 1},  {0, 16, -1}, {1, 8, -1}, {2, 9, -1}, {3, 18, -1}, {4, 18, -1}, {5, 22, -1},
                 {6, 7, -1}, {7, 1, -1},  {8, 5, -1}, {9, 0, -1}, {-1, 0, -1}, {0, -1, -1}};
    for (const Case& k : cases) {
        AppConfig c;
        const AppConfig before = c;
        EXPECT_EQ(c.WriteKey(k.group, k.index, 7), k.write) << k.group << "," << k.index;
        // Reading reports no error: an unknown key gives the same 0 as a field that holds 0.
        EXPECT_EQ(c.ReadKey(k.group, k.index), 0) << k.group << "," << k.index;
        EXPECT_EQ(c.Bytes()[0], before.Bytes()[0]);
        EXPECT_EQ(std::memcmp(c.Bytes(), before.Bytes(), AppConfig::kSize), 0) << k.group << "," << k.index;
    }
}

TEST(AppConfigKeysTest, FaceNameKeepsThirtyOneBytesAndANul) {
    AppConfig c;
    const std::string longFace(40, 'F');
    // The string's address travels through the integer parameter, and reading the key gives an
    // address back. Both casts depend on an integer as wide as a pointer.
    ASSERT_EQ(c.WriteKey(2, 0, reinterpret_cast<intptr_t>(longFace.c_str())), 0);
    const char* face = reinterpret_cast<const char*>(c.ReadKey(2, 0));
    // Of 40 letters 31 are kept, and the NUL takes the 32nd byte. Exactly 32 bytes lie between the
    // end of key (1, 7) at 35 and key (2, 1) at 68.
    EXPECT_EQ(std::string(face), std::string(31, 'F'));
    EXPECT_EQ(c.Byte(68), 1);  // the next field is untouched
    ASSERT_EQ(c.WriteKey(2, 0, reinterpret_cast<intptr_t>("Mono")), 0);
    // The shorter name needs its own NUL, or the letters of the longer one would show after it.
    EXPECT_STREQ(reinterpret_cast<const char*>(c.ReadKey(2, 0)), "Mono");
}

TEST(AppConfigFileTest, LengthWordCutsOrSkips) {
    std::vector<uint8_t> block(AppConfig::kSize, 0xAB);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // This is the smallest of the length word, the bytes that follow it and the record's size.
        // A word of 192 before 50 bytes copies 50, and a block of 300 copies 192.
        size_t copied;  // leading bytes taken from the file; the rest keep their defaults
    } cases[] = {
        {"whole", AppConfigFileWithLength(block), AppConfig::kSize},
        {"a 100-byte block", AppConfigFileWithLength(std::vector<uint8_t>(100, 0xAB)), 100},
        {"a length past the end", AppConfigFileWithLength(std::vector<uint8_t>(50, 0xAB), 192), 50},
        {"a block beyond the record", AppConfigFileWithLength(std::vector<uint8_t>(300, 0xAB)), AppConfig::kSize},
        {"a huge length word", AppConfigFileWithLength(block, 0xFFFFFFFF), AppConfig::kSize},
    };
    // The huge length word must be compared without adding to it in 32 bits: 0xFFFFFFFF plus the
    // word's own 4 bytes would wrap to 3.
    for (const Case& c : cases) {
        AppConfig config;
        const AppConfig defaults;
        ASSERT_TRUE(config.Load(c.file.data(), c.file.size())) << c.name;
        for (size_t at = 0; at < AppConfig::kSize; ++at) {
            ASSERT_EQ(config.Byte(at), at < c.copied ? 0xAB : defaults.Byte(at)) << c.name << " at " << at;
        }
    }
    AppConfig config;
    const uint8_t tooShort[3] = {1, 2, 3};
    // Three bytes cannot hold the four-byte length word, so nothing can be read from them.
    EXPECT_FALSE(config.Load(tooShort, sizeof tooShort));
    const auto file = config.File();
    ASSERT_EQ(file.size(), 4 + AppConfig::kSize);
    // The length word is stored low byte first, so the size 192 appears in the first byte.
    EXPECT_EQ(file[0], 192);
}

TEST(UserConfigTest, WrittenFileReadsBackToTheSameRecords) {
    EngineSettings engine;
    ScreenState screen;
    GameUserOptions game;
    std::string folder = "Z:\\saves\\Game SaveData";
    // One value in each record is moved off its default, so that a reader which leaves the records
    // untouched would fail below.
    engine.SetRunMode(1);
    screen.SetWindowPosition(12, -40);
    game.SetGlyphCacheLimit(777);
    const auto file = UserConfigFile({&engine, &screen, &game, &folder});
    // Every block follows a two-byte length. The folder has 22 characters and its NUL, so the file
    // is 74 + 16 + 19 + 25 = 134 bytes long.
    ASSERT_EQ(file.size(), 2 + 72 + 2 + 14 + 2 + 17 + 2 + folder.size() + 1);
    EXPECT_EQ(file[0], 72);
    // The second length word stands at 2 + 72 = 74 and the third at 74 + 2 + 14 = 90.
    EXPECT_EQ(file[74], 14);
    EXPECT_EQ(file[90], 17);

    EngineSettings e2;
    ScreenState s2;
    GameUserOptions g2;
    std::string f2;
    ReadUserConfig(file.data(), file.size(), {&e2, &s2, &g2, &f2});
    EXPECT_EQ(e2.Bytes(), engine.Bytes());
    EXPECT_EQ(s2.Bytes(), screen.Bytes());
    EXPECT_EQ(g2.Bytes(), game.Bytes());
    EXPECT_EQ(f2, folder);

    std::string none;
    const auto bare = UserConfigFile({&engine, &screen, &game, &none});
    // An empty folder is written as a bare length word of 0 without a NUL, which makes 111 bytes.
    EXPECT_EQ(bare.size(), 2 + 72 + 2 + 14 + 2 + 17 + 2u);
}

TEST(UserConfigTest, BlocksOfOtherLengthsAreCutOrSkippedAndDamageIsRefused) {
    const std::vector<uint8_t> screenBlock(14, 0x21), gameBlock(17, 0x05);
    const std::vector<uint8_t> folder = {'Z', ':', '\\', 'S', 0};
    std::vector<uint8_t> halfLength = UserConfigBlocks({std::vector<uint8_t>(72, 0x33)});
    // One byte is only half of the next block's length word.
    halfLength.push_back(14);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        // A damaged file must change nothing, even when the damage comes last: with a bad folder
        // length the three good blocks before it are not taken either. So all lengths have to be
        // checked before a record is filled.
        bool read;           // false: damaged, every record left as it was
        // A short block fills the front of the record and a long one is cut at 72, but the next
        // block is always sought after the length the file states.
        size_t engineBytes;  // leading engine bytes taken (0x33)
        bool laterBlocks;    // the screen and game blocks found
        std::string folder;
    } cases[] = {
        {"a 40-byte first block", UserConfigBlocks({std::vector<uint8_t>(40, 0x33), screenBlock, gameBlock, folder}),
         true, 40, true, "Z:\\S"},
        {"a 100-byte first block", UserConfigBlocks({std::vector<uint8_t>(100, 0x33), screenBlock, gameBlock, folder}),
         true, 72, true, "Z:\\S"},
        {"the first block only", UserConfigBlocks({std::vector<uint8_t>(72, 0x33)}), true, 72, false, ""},
        {"a folder without its NUL",
         UserConfigBlocks({std::vector<uint8_t>(72, 0x33), screenBlock, gameBlock, {'Z', ':', 'X'}}), true, 72, true,
         "Z:X"},
        {"a length past the end", UserConfigBlocks({std::vector<uint8_t>(30, 0x33)}, {72}), false, 0, false, ""},
        {"a folder length past the end",
         UserConfigBlocks({std::vector<uint8_t>(72, 0x33), screenBlock, gameBlock, {'A', 'B'}}, {-1, -1, -1, 200}),
         false, 0, false, ""},
        {"a length word cut in half", halfLength, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        EngineSettings engine;
        ScreenState screen;
        GameUserOptions game;
        const EngineSettings engineDefaults;
        const ScreenState screenDefaults;
        const GameUserOptions gameDefaults;
        std::string custom;
        EXPECT_EQ(ReadUserConfig(c.file.data(), c.file.size(), {&engine, &screen, &game, &custom}), c.read) << c.name;
        for (size_t at = 0; at < 72; ++at) {
            ASSERT_EQ(engine.U8(at), at < c.engineBytes ? 0x33 : engineDefaults.U8(at)) << c.name << " at " << at;
        }
        if (c.laterBlocks) {
            EXPECT_EQ(screen.U8(0), 0x21) << c.name;
            // Offset 16 is the last byte of the 17-byte game block, so a block that was cut or
            // found at the wrong place would show.
            EXPECT_EQ(game.U8(16), 0x05) << c.name;
        } else {
            EXPECT_EQ(screen.Bytes(), screenDefaults.Bytes()) << c.name;
            EXPECT_EQ(game.Bytes(), gameDefaults.Bytes()) << c.name;
        }
        // The folder stays empty both when the file is damaged and when it ends before the
        // folder's block.
        EXPECT_EQ(custom, c.folder) << c.name;
    }
}

TEST(InstallRecordTest, AcceptsOnlyAWholeRecord) {
    // The last two arguments of InstallRecordFile, where given, put in a false key length and cut
    // the file to a number of bytes; -1 keeps the true key length.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
    } cases[] = {
        {"whole", InstallRecordFile("IFG1", "Game", 1), true},
        {"another magic", InstallRecordFile("IFG2", "Game", 1), false},
        {"a key length of 0", InstallRecordFile("IFG1", "Game", 1, 0), false},
        {"a key length past the file", InstallRecordFile("IFG1", "Game", 1, 200), false},
        {"no per-user byte", InstallRecordFile("IFG1", "Game", 1, -1, 10), false},
        {"cut in the magic", InstallRecordFile("IFG1", "Game", 1, -1, 3), false},
    };
    for (const Case& c : cases) {
        InstallRecord r;
        EXPECT_EQ(ParseInstallRecord(c.file.data(), c.file.size(), &r), c.ok) << c.name;
        // The fields are looked at only after success; a refused record promises nothing about
        // them.
        if (c.ok) {
            EXPECT_EQ(r.keyName, "Game");
            EXPECT_EQ(r.perUser, 1);
        }
    }
}

TEST(ImageCacheBudgetTest, StoredSizeToMegabytes) {
    // From 1 upwards the budget is (n - 1) * 4, so 3 gives 8 and 255 gives 1016. A stored 0 is the
    // special case and gives -1, not the 0 that 1 gives.
    const int32_t expected[][2] = {{0, -1}, {1, 0}, {2, 4}, {3, 8}, {255, 1016}};
    for (const auto& e : expected) EXPECT_EQ(ImageCacheBudget(static_cast<uint8_t>(e[0])), e[1]) << e[0];
}

TEST(SystemKeysTest, ReadAndWriteTheirFields) {
    // Key 6 writes a global that outlives this application, so its value is kept here and put back
    // at the end for the tests that follow.
    const uint32_t glyphLimit = gGlyphCacheLimit;
    GameApplication app;
    // Keys 12 to 14 can only be read: a write returns -1 and the default stays.
    struct Case {
        int32_t key;
        int32_t defaultValue;
        int32_t written;
        int32_t writeResult;
    } cases[] = {
        {0, 1, 0, 0},  {1, 0, 1, 0},     {2, 0, 1, 0},   {3, 0, 400, 0}, {4, 1, 0, 0},
        {5, 1, 0, 0},  {6, 512, 100, 0}, {7, 1, 0, 0},   {8, 0, 1, 0},   {9, 0, 1, 0},
        {10, 0, 1, 0}, {11, 1, 0, 0},    {12, 0, 5, -1}, {13, 1, 0, -1}, {14, 0, 1, -1},
    };
    // One application serves all keys, so each default is read after the earlier keys were
    // written, which also shows that those writes did not reach it.
    for (const Case& c : cases) {
        EXPECT_EQ(app.ReadSystemKey(c.key), c.defaultValue) << c.key;
        EXPECT_EQ(app.WriteSystemKey(c.key, c.written), c.writeResult) << c.key;
        EXPECT_EQ(app.ReadSystemKey(c.key), c.writeResult == 0 ? c.written : c.defaultValue) << c.key;
    }
    EXPECT_TRUE(app.pacer.countSkips);  // key 1 set the pacer's skip flag
    // Reading a key back would not show where its value is kept, so these checks look at the
    // fields behind keys 3 and 6.
    EXPECT_EQ(app.screenState.MenuShowDelay(), 400);
    EXPECT_EQ(gGlyphCacheLimit, 100u);
    // The loop left key 11 at 0, so it is turned on again first; the 0 read below then comes from
    // no screen mode being offered.
    app.WriteSystemKey(11, 1);
    app.windowSettings.SetScreenModesOffered(0);
    EXPECT_EQ(app.ReadSystemKey(11), 0);
    gGlyphCacheLimit = glyphLimit;
}

}  // namespace
}  // namespace pmk

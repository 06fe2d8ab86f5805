// System and settings natives over USER.CFG and APP_CFG.DAT as the settings
// writers lay them out: every (group, item) at its offset with its default,
// the application flags, strings through the buffer rule, the voice table
// and the menu commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/CpuInfo.h"
#include "script/natives/SystemNatives.h"
#include "script/vm/ScriptFileAccess.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SettingsFiles.h"

namespace pmk {
namespace {

using namespace testsupport;

class SystemNatives : public NativeCall {
protected:
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on settings
    // that were only partly loaded.
    void SetUp() override {
        NativeCall::SetUp();
        ASSERT_TRUE(app.LoadAppConfig(AppConfigFile(DefaultAppConfigBlock())));
        std::vector<uint8_t> engine(72, 0);
        engine[16] = 2;  // input through window messages
        std::vector<uint8_t> screen = DefaultScreenStateBlock();
        screen[0] = 2;  // windowed
        screen[1] = 3;
        ASSERT_TRUE(app.LoadUserConfig(UserConfigFileOf(engine, screen, DefaultGameUserBlock())));
    }
    int32_t SettingWord(size_t at) {
        int32_t v;
        std::memcpy(&v, app.settings.data() + at, 4);
        return v;
    }
    FakeAppNativeServices app;
};

// word marks a four-byte field; the others are one unsigned byte, so a default such as 0xD1 reads
// back as 209 and not as a negative number.
struct SettingRow {
    int32_t group, item;
    int offset;
    bool word;
    int32_t defaultValue;
};

// The settings block's fields by (group, item), with their defaults.
const SettingRow kSettings[] = {
    {0, 0, 3, false, 0},      {0, 1, 4, false, 1},      {0, 2, 5, false, 1},      {0, 3, 6, false, 0},
    {0, 4, 7, false, 1},      {0, 5, 8, false, 1},      {0, 6, 9, false, 1},      {0, 8, 10, false, 0},
    {0, 9, 11, false, 1},     {0, 10, 12, false, 0},    {0, 11, 13, false, 1},    {0, 12, 14, false, 0},
    {0, 13, 15, false, 1},    {0, 14, 16, false, 1},    {0, 15, 20, true, 750},   {1, 0, 24, false, 0},
    {1, 1, 25, false, 30},    {1, 2, 26, false, 1},     {1, 3, 27, false, 30},    {1, 4, 28, false, 0},
    {1, 5, 29, false, 100},   {1, 6, 30, false, 1},     {1, 7, 32, true, 1000},   {2, 1, 68, false, 1},
    {2, 2, 69, false, 0},     {2, 3, 70, false, 2},     {2, 4, 71, false, 0},     {2, 5, 72, false, 0},
    {2, 6, 73, false, 1},     {2, 7, 74, false, 255},   {2, 8, 76, true, 0x00FD95A4}, {3, 0, 80, false, 0},
    {3, 16, 81, false, 1},    {3, 1, 82, false, 1},     {3, 2, 83, false, 1},     {3, 3, 84, false, 1},
    {3, 4, 85, false, 1},     {3, 15, 86, false, 0},    {3, 17, 88, true, 256},   {3, 5, 92, true, 150},
    {3, 6, 96, true, 160},    {3, 7, 100, true, 170},   {3, 8, 104, true, 256},   {3, 9, 108, false, 0},
    {3, 13, 112, false, 0},   {3, 14, 113, false, 65},  {4, 2, 114, false, 0x2C}, {4, 9, 121, false, 0x39},
    {4, 17, 129, false, 0xD1}, {4, 0, 130, false, 1},   {4, 1, 131, false, 0},    {5, 0, 132, false, 0},
    {5, 6, 133, false, 0},    {5, 21, 148, false, 0},   {5, 1, 149, false, 1},    {5, 2, 150, false, 0},
    {5, 3, 151, false, 0},    {5, 4, 152, false, 0},    {5, 5, 153, false, 1},    {6, 0, 172, false, 1},
    {6, 1, 173, false, 1},    {6, 2, 158, false, 0},    {6, 3, 159, false, 1},    {6, 4, 165, false, 1},
    {6, 5, 168, true, 256},   {6, 6, 166, false, 1},    {7, 0, 186, false, 0},    {8, 0, 187, false, 0},
    {8, 3, 190, false, 1},    {8, 4, 191, false, 1},
};

// Written values stay in the block from row to row, which is why the snapshot is taken again for
// each row. A write that spilled into a later row's field would also spoil the default read there.
TEST_F(SystemNatives, EverySettingReadsItsDefaultAndWritesItsOffset) {
    for (const SettingRow& r : kSettings) {
        SCOPED_TRACE(testing::Message() << r.group << "," << r.item);
        EXPECT_EQ(Call(9, {r.group, r.item}), r.defaultValue);
        const std::vector<uint8_t> before = app.settings;
        EXPECT_EQ(Call(8, {r.group, r.item + 0x300, 0x12345678}), 0);  // the item is its low byte
        // The expected block is built by hand and compared whole, so stray writes beside the field
        // show too. A byte field keeps 0x78 of the value; a word is stored low byte first, so the
        // one at offset 20 fills bytes 20 to 23.
        std::vector<uint8_t> expect = before;
        if (r.word)
            std::memcpy(expect.data() + r.offset, "\x78\x56\x34\x12", 4);
        else
            expect[r.offset] = 0x78;
        EXPECT_EQ(app.settings, expect);
        EXPECT_EQ(Call(9, {r.group, r.item}), r.word ? 0x12345678 : 0x78);
    }
}

TEST_F(SystemNatives, ItemsWithoutAFieldAnswerByGroup) {
    struct Case {
        int32_t group, item;
        // What 8 answers depends on the group: 1 for the gap at item 7 of group 0, -1 for items
        // past the end of groups 0 to 5, and 0 in groups 6 to 8 and in the unknown groups 9 and
        // -1. Native 9 answers 0 for each row.
        int32_t set, get;
    } cases[] = {
        {0, 7, 1, 0}, {0, 16, -1, 0}, {1, 8, -1, 0}, {2, 9, -1, 0}, {3, 18, -1, 0}, {4, 18, -1, 0},
        {5, 22, -1, 0}, {6, 7, 0, 0}, {7, 1, 0, 0},  {8, 5, 0, 0},  {9, 0, 0, 0},  {-1, 0, 0, 0},
    };
    const std::vector<uint8_t> before = app.settings;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "," << c.item);
        EXPECT_EQ(Call(8, {c.group, c.item, 99}), c.set);
        EXPECT_EQ(Call(9, {c.group, c.item}), c.get);
    }
    EXPECT_EQ(app.settings, before);
}

TEST_F(SystemNatives, FaceNameIsKeptAsThirtyOneBytesAndANulAndHandedOutAsACopy) {
    const uint32_t face = static_cast<uint32_t>(Call(9, {2, 0}));
    ASSERT_NE(face, 0u);
    EXPECT_EQ(Text(face), "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
    EXPECT_NE(Arena().BlockSize(face), 0u);  // a block of script memory, not the engine's block
    const std::string forty(40, 'F');
    EXPECT_EQ(Call(8, {2, 0, A(Str(forty))}), 0);
    // The field covers offsets 36 to 67: 31 of the forty letters and a NUL. One byte more would
    // land on offset 68, which belongs to item 1 of group 2.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(app.settings.data() + 36), 32), std::string(31, 'F') + '\0');
    EXPECT_EQ(app.settings[68], 1);  // the next field is untouched
    const uint32_t copy = static_cast<uint32_t>(Call(9, {2, 0}));
    EXPECT_EQ(Text(copy), std::string(31, 'F'));
    EXPECT_EQ(Call(8, {2, 0, 0}), 0);
    EXPECT_EQ(Text(static_cast<uint32_t>(Call(9, {2, 0}))), "");
}

TEST_F(SystemNatives, ApplicationFlagsLiveInTheUserConfigBlocks) {
    struct Case {
        int32_t selector;
        int32_t defaultValue;
        bool screenBlock;
        int offset;
        // Marks a two-byte field, stored low byte first: 0x1234 becomes 0x34, 0x12 and reads back
        // whole. A byte field given the same value keeps 0x34.
        bool half;
    } cases[] = {
        {0, 1, true, 10, false},  {1, 0, false, 5, false}, {2, 0, true, 13, false}, {3, 0, true, 11, true},
        {4, 1, false, 7, false},  {5, 1, false, 9, false}, {6, 512, false, 11, true}, {13, 1, false, 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(Call(5, {c.selector}), c.defaultValue);
        if (c.selector == 13) continue;  // read only
        const int32_t v = c.selector == 1 ? 1 : 0x1234;
        EXPECT_EQ(Call(4, {c.selector, v}), 0);
        const std::vector<uint8_t>& block = c.screenBlock ? app.screen : app.game;
        const int32_t stored = c.half ? block[c.offset] | block[c.offset + 1] << 8 : block[c.offset];
        EXPECT_EQ(stored, c.half ? 0x1234 : (v & 0xFF));
        EXPECT_EQ(Call(5, {c.selector}), stored);
    }
    // Storing the bytes is not enough: the writes in the loop must also reach the application's
    // own skipping switch and glyph limit.
    EXPECT_TRUE(app.skipping);
    EXPECT_EQ(app.glyphLimit, 0x1234);
    EXPECT_EQ(Call(5, {99}), 0);
}

TEST_F(SystemNatives, MenuSwitchesAndMenuCommands) {
    // Clearing selector 8 clears menu entry 1 and leaves selector 7 at 1, so the entries are
    // switched separately.
    EXPECT_EQ(Call(4, {8, 0}), 0);  // save not allowed
    EXPECT_FALSE(app.menu[1]);
    EXPECT_EQ(Call(5, {8}), 0);
    EXPECT_EQ(Call(5, {7}), 1);
    app.menuShown = 1;
    EXPECT_EQ(Call(5, {12}), 1);
    EXPECT_EQ(Call(5, {11}), 1);
    app.switching = 0;  // no screen-mode switching: no window-style flag
    EXPECT_EQ(Call(5, {11}), 0);
    app.screenModeChanged = true;
    // Reading the flag clears it: the first call answers 1 and the second 0, so a change is
    // reported once.
    EXPECT_EQ(Call(38, {}), 1);
    EXPECT_EQ(Call(38, {}), 0);
}

TEST_F(SystemNatives, MenuCommandsAreSentOnlyWhenAllowed) {
    struct Case {
        // With a low byte of zero the command is posted, so 0x100 still posts. Otherwise it is
        // sent at once, inside a modal section with frames off, and both are undone in reverse
        // order afterwards. A refused command answers 0 and must leave the log empty.
        int32_t kind, synchronous;
        int32_t result;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 0, 1, {"post 273 40005"}},
        {1, 0, 0, {}},  // save not allowed
        {2, 0, 1, {"post 273 40008"}},
        {3, 0, 1, {"post 16 0"}},
        {4, 0, 0, {}},  // screen-mode switching off
        {5, 0, 1, {"post 273 40004"}},
        {6, 0, 1, {"post 273 40002"}},
        {7, 0, 0, {}},  // the private command needs a value, and 24 gives none
        {8, 0, 0, {}},
        {0x105, 0x100, 1, {"post 273 40004"}},  // both are low bytes
        {5, 1, 1, {"begin modal", "frames off", "send 273 40004", "frames on", "end modal"}},
    };
    app.menu[1] = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.synchronous);
        app.calls.clear();
        EXPECT_EQ(Call(24, {c.kind, c.synchronous}), c.result);
        EXPECT_EQ(app.calls, c.calls);
    }
    app.screenModeSwitch = true;
    app.calls.clear();
    EXPECT_EQ(Call(24, {4, 0}), 1);
    EXPECT_EQ(app.calls, std::vector<std::string>{"post 273 40001"});
    app.calls.clear();
    // Native 24 has no slot for the value that kind 7 needs, so the function behind the command is
    // called directly here, with 3 as that value.
    EXPECT_EQ(SendMenuCommand(7, false, 3), 1);
    EXPECT_EQ(app.calls, std::vector<std::string>{"post 36873 3"});
}

// Capacity 0 asks for the size including the NUL: 9 for the eight letters of Pellmark, 1 for an
// empty string. With a larger capacity the answer is 0 and the text is cut to fit, so capacity 5
// gives four characters and a NUL. Selector 4 is unknown and answers -1.
TEST_F(SystemNatives, AppStringsFollowTheBufferRule) {
    struct Case {
        int32_t selector;
        uint32_t capacity;
        int32_t result;
        const char* text;  // null: nothing written
    } cases[] = {
        {0, 0, 39, nullptr},     {0, 5, 0, "{6B1"},        {1, 0, 9, nullptr},  {1, 16, 0, "Pellmark"},
        {2, 16, 0, "Z:\\SAVE\\"}, {3, 16, 0, ""},          {3, 0, 1, nullptr},  {4, 16, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selector << " " << c.capacity);
        const uint32_t buffer = Buf(16);
        EXPECT_EQ(Call(7, {c.selector, A(buffer), static_cast<int32_t>(c.capacity)}), c.result);
        if (c.text)
            EXPECT_EQ(Text(buffer), c.text);
        else
            EXPECT_EQ(Bytes(buffer, 16), std::string(16, '\xCC'));
    }
    // A capacity larger than the buffer's block faults before anything is written.
    const uint32_t small = Buf(16);
    Call(7, {0, A(small), 64});
    EXPECT_TRUE(faulted);
    EXPECT_EQ(Bytes(small, 16), std::string(16, '\xCC'));
}

TEST_F(SystemNatives, VoiceCharactersByIndexAndSelector) {
    MemoryScriptFiles files;
    VoiceInfoSpec spec;
    // Selectors 3, 4 and 6 read the first, third and fourth fields of these rows, and an empty
    // text or list there answers 0. Selector 5 gives Dark for Boss, but six bytes of other text
    // for Mysterious, whose third field is empty.
    spec.characters = {{"Akane", 0, "", {"ak"}}, {"Mysterious", 1, "", {"m"}}, {"Boss", 5, "Dark", {}}};
    files.files["SCRIPT\\VOICEINF.DAT"] = WriteVoiceInfo(spec).bytes;
    host->SetFileAccess(&files);
    ASSERT_EQ(host->LoadVoiceInfo("SCRIPT\\VOICEINF.DAT"), 0);
    ASSERT_EQ(host->Voices().Characters().size(), 3u);
    // Shows an answer of 0 as a marker, so that null cannot pass for an empty string.
    auto text = [&](int32_t r) { return r ? Text(static_cast<uint32_t>(r)) : std::string("<0>"); };
    EXPECT_EQ(Call(11, {3, 0}), 3);  // index = count answers the count
    EXPECT_EQ(Call(11, {-1, 0}), 3);
    EXPECT_EQ(Call(10, {3, 0, 1}), -1);
    EXPECT_EQ(Call(10, {0, 3, 1}), -1);
    // 128 has the top bit of a byte set and must come back as 128, not as -128.
    EXPECT_EQ(Call(10, {0, 0, 128}), 0);
    EXPECT_EQ(Call(11, {0, 0}), 128);
    EXPECT_EQ(Call(10, {0, 1, 0}), 0);
    EXPECT_EQ(Call(11, {0, 1}), 0);
    EXPECT_EQ(text(Call(11, {0, 3})), "Akane");
    // This address is kept while later calls hand out more strings; the last check shows that they
    // did not overwrite its text.
    const int32_t first = Call(11, {0, 3});
    EXPECT_EQ(text(Call(11, {2, 4})), "Dark");
    EXPECT_EQ(text(Call(11, {0, 4})), "<0>");
    EXPECT_EQ(text(Call(11, {1, 5})), "\x81\x48\x81\x48\x81\x48");
    EXPECT_EQ(text(Call(11, {2, 5})), "Dark");
    EXPECT_EQ(text(Call(11, {1, 6})), "m");
    EXPECT_EQ(text(Call(11, {2, 6})), "<0>");
    EXPECT_EQ(Call(11, {0, 9}), 0);
    EXPECT_EQ(text(first), "Akane");  // earlier answers stay valid
}

TEST_F(SystemNatives, SystemValuesFromTheUserConfigurationAndTheApplication) {
    struct Case {
        int32_t selector, value;
    } cases[] = {
        {4, 2}, {9, 1}, {10, 3}, {6, 0}, {0, 1000}, {17, 1017}, {22, 1022}, {23, 0}, {-1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(6, {c.selector}), c.value) << c.selector;
    // gCpuInfo is global, so it is saved here and put back for later tests. The two flags get
    // opposite values, so mixing up selectors 7 and 8 would fail.
    const CpuInfo saved = gCpuInfo;
    gCpuInfo.mmx = 1;
    gCpuInfo.sse = 0;
    EXPECT_EQ(Call(6, {7}), 1);
    EXPECT_EQ(Call(6, {8}), 0);
    gCpuInfo = saved;
}

TEST_F(SystemNatives, PacingAndSwitchesReachTheApplication) {
    struct Case {
        uint32_t number;
        std::vector<int32_t> slots;
        // Natives 15 to 20 answer their own number, the others here 0. The argument of 14 is not a
        // plain truth value: 2 is not zero and still turns the option off, while 0x103, with low
        // byte 3, turns it on.
        int32_t result;
        const char* call;
    } cases[] = {
        {15, {}, 15, "begin vsync"},       {16, {}, 16, "end vsync"},
        {17, {}, 17, "begin coarse"},      {18, {}, 18, "end coarse"},
        {19, {}, 19, "lower priority"},    {20, {}, 20, "restore priority"},
        {21, {30}, 0, "pacing 30"},        {14, {0x103}, 0, "option on"},
        {14, {2}, 0, "option off"},        {3, {0, 1}, 0, "switch 0 on"},
        {3, {1, 0}, 0, "switch 1 off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        app.calls.clear();
        EXPECT_EQ(Call(c.number, c.slots), c.result);
        EXPECT_EQ(app.calls, std::vector<std::string>{c.call});
    }
    app.calls.clear();
    // An unknown switch gets the same answer of 0, so the empty log is what shows that it was
    // ignored.
    EXPECT_EQ(Call(3, {2, 1}), 0);
    EXPECT_TRUE(app.calls.empty());
    EXPECT_EQ(Call(23, {3}), 0);
    EXPECT_TRUE(app.skipping);
}

TEST_F(SystemNatives, ScreenModeRefusesFailsAndRestoresItsBytes) {
    struct Case {
        const char* what;
        int32_t mode;
        uint8_t switching;
        bool switchOn, fullScreenOnly, monitorOk, modeOk;
        // 0 means done, 1 refused before the application is called at all, 2 no monitor device and
        // 3 a mode that was not accepted. After a refusal or failure the mode and depth bytes must
        // hold their earlier values.
        int32_t result;
        // The order counts as well: the monitor device comes before the mode change, and pacing is
        // set last, once the change has worked. Mode -1 asks the monitor for depth 0, and the 32
        // then used is also what the depth byte keeps. Going windowed needs no monitor call.
        std::vector<std::string> calls;
        uint8_t modeByte, depthByte;
    } cases[] = {
        {"no switching", 0, 0, true, false, true, true, 1, {}, 2, 3},
        {"switch flag clear", 0, 2, false, false, true, true, 1, {}, 2, 3},
        {"windowed while full screen only", 3, 2, true, true, true, true, 1, {}, 2, 3},
        {"no monitor device", 1, 2, true, false, false, true, 2,
         {"monitor 24", std::string("box 0 ") + kScreenModeFailedText + " 4 <null>"}, 2, 3},
        {"the mode is refused", 2, 2, true, false, true, false, 3, {"monitor 32", "mode 1 32", "exit 2"}, 2, 3},
        {"full screen, automatic depth", -1, 1, true, false, true, true, 0, {"monitor 0", "mode 1 32", "pacing -1"}, 1,
         32},
        {"windowed", 3, 2, true, false, true, true, 0, {"mode 2 0", "centre", "pacing -1"}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows that succeed leave new values in these two bytes, so both are set again before the
        // next call.
        app.screen[0] = 2;
        app.screen[1] = 3;
        app.calls.clear();
        app.switching = c.switching;
        app.screenModeSwitch = c.switchOn;
        app.fullScreenOnly = c.fullScreenOnly;
        app.monitorOk = c.monitorOk;
        app.modeOk = c.modeOk;
        EXPECT_EQ(Call(13, {c.mode}), c.result);
        EXPECT_EQ(app.calls, c.calls);
        EXPECT_EQ(app.screen[0], c.modeByte);
        EXPECT_EQ(app.screen[1], c.depthByte);
    }
}

TEST_F(SystemNatives, WithoutAnApplicationEveryFlagIsZero) {
    gAppNativeServices = nullptr;
    for (uint32_t n : {5u, 9u, 22u, 25u, 38u}) EXPECT_EQ(Call(n, {0, 0}), 0) << n;
    EXPECT_EQ(Call(8, {0, 0, 1}), 0);
    EXPECT_EQ(Call(24, {0, 0}), 0);
    // The pointer is global and has to be valid again before the fixture is torn down. The checks
    // above are EXPECTs, so a failure does not skip this line.
    gAppNativeServices = &app;
}

}  // namespace
}  // namespace pmk

/*
 * Checks how key codes get their names, how key messages turn back into scan codes, and how a
 * paged settings sheet edits an AppConfig. Each page holds its edits in its own state, and Ok
 * writes the shown pages back, applies them and saves. Two things do not wait for Ok: the number
 * of the page shown and the preview of the movie volume. Tests therefore fill config before Open,
 * move with Activate and Focus, feed in keys or pad buttons, then compare config and the recorded
 * host calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/app/KeyNames.h"
#include "adv/app/SettingsSheet.h"
#include "platform/win/KeyState.h"
#include "tests/support/RecordingSheetHost.h"

namespace pmk {
namespace {

using testsupport::RecordingSheetHost;

// Row n of a page is control kRow0 + n. Focus and Focused use these control ids, while RowText and
// the keys and pads arrays use the plain index n.
constexpr int kRow0 = kSheetFirstRow;
constexpr uint8_t kDikA = 0x1E, kDikZ = 0x2C, kDikDelete = 0xD3;

class SettingsSheetTest : public ::testing::Test {
protected:
    // The sheet works on the fixture's own config and host, so a test can fill config before Open
    // and read it after Ok. In the facts, the first flag stands for a joystick being present, the
    // second for movies being available, and the list names the monitors.
    SettingsSheet Make(SettingsSheet::Facts facts = {}) { return SettingsSheet(config, host, std::move(facts)); }
    AppConfig config;
    RecordingSheetHost host;
};

TEST(KeyNamesTest, NamesTheAssignableKeysOnly) {
    struct Case {
        int key;
        const char* name;
    } cases[] = {
        {0, ""},           {1, "Esc"},     {2, "1"},   {11, "0"},        {12, "-"},
        {13, ""},          {14, "BackSpace"}, {15, ""}, {16, "Q"},       {27, "]"},
        {28, ""},          {29, ""},       {30, "A"},  {40, ":"},        {41, "]"},
        {42, ""},          {43, "\\"},     {44, "Z"},  {53, "/"},        {54, ""},
        {55, "\xC3\xDD\xB7\xB0[*]"},       {56, ""},   {57, "Space"},    {58, ""},
        {59, ""},          {63, ""},       {64, "F6"}, {68, "F10"},      {69, ""},
        {70, ""},          {71, "\xC3\xDD\xB7\xB0[7]"}, {74, "\xC3\xDD\xB7\xB0[-]"},
        {78, "\xC3\xDD\xB7\xB0[+]"},       {82, "\xC3\xDD\xB7\xB0[0]"}, {83, "\xC3\xDD\xB7\xB0[.]"},
        {84, ""},          {87, "F11"},    {88, "F12"}, {156, ""},       {157, ""},
        {181, "\xC3\xDD\xB7\xB0[/]"},      {184, ""},  {199, "Home"},    {200, ""},
        {201, "PageUp"},   {203, ""},      {205, ""},  {207, "End"},     {208, ""},
        {209, "PageDown"}, {210, "Insert"}, {211, "Delete"}, {212, ""}, {-1, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(KeyName(c.key), c.name) << c.key;
    int named = 0;
    // The cases above are samples. Counting over the whole table also catches a key that gains or
    // loses its name without being listed there.
    for (int k = 0; k < kKeyNameCount; ++k) named += IsAssignableKey(k) ? 1 : 0;
    EXPECT_EQ(named, 77);
}

// A Win32 key message holds the scan code in bits 16 to 23 and the extended flag in bit 24. For
// 0x01530001 that is 0x53 with the flag set, so 0x53 | 0x80 = 0xD3. The top two bits, set when a
// key goes up, must not change the result.
TEST(SettingsSheetKeysTest, KeyMessagesGiveTheirScanCodes) {
    struct Case {
        uint32_t lParam;
        uint8_t scanCode;
    } cases[] = {
        {0x001E0001u, 0x1E},  // A
        {0x01530001u, 0xD3},  // Delete, extended
        {0xC1490001u, 0xC9},  // PageUp going up, extended
        {0x00450001u, 0x45},  // Num Lock's scan code without the extended bit
    };
    for (const Case& c : cases) EXPECT_EQ(ScanCodeOfKeyMessage(static_cast<intptr_t>(c.lParam)), c.scanCode);
    // Whatever code the host's key events carry comes back, down or up.
    for (int key = 1; key < 256; ++key) {
        const auto dik = static_cast<uint8_t>(key);
        for (bool up : {false, true}) {
            // Splits the code the way a message carries it: 0xD3 goes in as scan code 0x53 plus
            // the extended flag. A key-up message has both its previous-state and its transition
            // bit set, so up is passed twice.
            const intptr_t lParam = platform::MakeKeyLParam(1, dik & 0x7F, (dik & 0x80) != 0, up, up);
            EXPECT_EQ(ScanCodeOfKeyMessage(lParam), dik) << key;
        }
    }
}

TEST_F(SettingsSheetTest, OpensOnTheRememberedPageAndRemembersEachPageShown) {
    // Byte 2 holds the page number: 2 opens on Other, and showing Window stores 3 at once, without
    // waiting for Ok.
    config.SetByte(2, 2);
    SettingsSheet sheet = Make();
    sheet.Open();
    EXPECT_EQ(sheet.Current(), SheetPage::Other);
    EXPECT_FALSE(sheet.IsCreated(SheetPage::Keyboard));
    sheet.Activate(SheetPage::Window);
    EXPECT_EQ(config.Byte(2), 3);

    config.SetByte(2, 9);  // beyond the pages
    SettingsSheet again = Make();
    again.Open();
    EXPECT_EQ(again.Current(), SheetPage::Keyboard);
}

TEST_F(SettingsSheetTest, AKeyMovesToTheFocusedRowFromTheRowHoldingIt) {
    SettingsSheet sheet = Make();
    sheet.Open();
    ASSERT_EQ(sheet.keyboard.keys[0], kDikZ);  // decide's default
    ASSERT_TRUE(sheet.Focus(kRow0 + 2));
    // Row 0 holds Z, so giving it to row 2 also empties row 0; the key must not end up on both.
    // The focus then steps on to row 3, ready for the next key.
    EXPECT_TRUE(sheet.KeyDown(kDikZ));
    EXPECT_EQ(sheet.keyboard.keys[0], 0);
    EXPECT_EQ(sheet.RowText(SheetPage::Keyboard, 0), "");
    EXPECT_EQ(sheet.keyboard.keys[2], kDikZ);
    EXPECT_EQ(sheet.RowText(SheetPage::Keyboard, 2), "Z");
    EXPECT_EQ(sheet.Focused(), kRow0 + 3);
    // The last row hands the focus on to the next control.
    ASSERT_TRUE(sheet.Focus(kRow0 + 13));
    EXPECT_TRUE(sheet.KeyDown(kDikA));
    EXPECT_EQ(sheet.Focused(), 1072);
    // Nothing is written until OK.
    EXPECT_EQ(config.Byte(AppConfig::kKeyboardKeys), kDikZ);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(SettingsSheetTest, KeysWithoutANameAndKeysOutsideARowChangeNothing) {
    // Enter, F1-F5, Shift, Ctrl, Alt, Tab, the cursor keys, the pad's Enter, the row's own key.
    const uint8_t refused[] = {0x1C, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x2A, 0x36, 0x1D, 0x9D, 0x38,
                               0xB8, 0x0F, 0xC8, 0xD0, 0xCB, 0xCD, 0x9C, 0x00, 0x2D};
    SettingsSheet sheet = Make();
    sheet.Open();
    ASSERT_TRUE(sheet.Focus(kRow0 + 1));  // cancel, X by default
    const KeyboardPageState before = sheet.keyboard;
    for (uint8_t key : refused) {
        // A refused key returns false and must leave both the assignments and the focus alone; if
        // the focus moved on, the next key would land in the wrong row.
        EXPECT_FALSE(sheet.KeyDown(key)) << int(key);
        EXPECT_EQ(sheet.keyboard.keys, before.keys) << int(key);
        EXPECT_EQ(sheet.Focused(), kRow0 + 1) << int(key);
    }
    ASSERT_TRUE(sheet.Focus(1068));
    EXPECT_FALSE(sheet.KeyDown(kDikA));
    EXPECT_EQ(sheet.keyboard.keys, before.keys);
}

TEST_F(SettingsSheetTest, OkWritesAndAppliesThePagesShownThenSaves) {
    SettingsSheet sheet = Make({true, true, {"DISPLAY1", "DISPLAY2"}});
    sheet.Open();
    sheet.Focus(kRow0);
    sheet.KeyDown(kDikA);
    sheet.keyboard.fastForwardKey = 0;
    sheet.Activate(SheetPage::Window);
    sheet.window.drawMethod = 2;
    sheet.window.directDrawResolution = true;
    sheet.window.monitor = 2;
    sheet.window.bilinear = false;
    sheet.Ok();
    EXPECT_EQ(config.Byte(AppConfig::kKeyboardKeys), kDikA);
    EXPECT_EQ(config.Byte(130), 0);
    EXPECT_EQ(config.Byte(AppConfig::kScalingDrawMethod), 3);
    EXPECT_EQ(config.Byte(AppConfig::kResolutionChangeKind), 2);
    EXPECT_EQ(config.Byte(157), 2);
    EXPECT_EQ(config.Byte(AppConfig::kBilinearFilter), 0);
    EXPECT_TRUE(sheet.SettingsChanged());
    EXPECT_EQ(host.changedMarks, 2) << "each page applied tells the game";
    EXPECT_FALSE(sheet.HintsChanged());
    // The mouse and other pages were never shown: they neither write nor apply.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"keys", "display 3 0101", "topmost 1", "save"}));
}

TEST_F(SettingsSheetTest, DefaultsThenCancelLeaveTheConfigurationAsItWas) {
    for (size_t i = 0; i < 14; ++i) config.SetByte(AppConfig::kKeyboardKeys + i, static_cast<uint8_t>(16 + i));
    config.SetWord(168, 100);  // movie volume
    config.SetByte(16, 0);     // no hints
    const AppConfig before = config;
    SettingsSheet sheet = Make();
    sheet.Open();
    sheet.RestoreDefaults();
    EXPECT_EQ(sheet.keyboard.keys[0], kDikZ);
    sheet.Activate(SheetPage::Other);
    EXPECT_EQ(sheet.other.movieVolume, 100);
    sheet.RestoreDefaults();
    EXPECT_EQ(sheet.other.movieVolume, 256);
    EXPECT_TRUE(sheet.other.showPopupHints);
    // Showing a page stores its number straight away, so the test returns to the page it opened
    // on; otherwise that byte could differ in the whole-configuration comparison below.
    sheet.Activate(SheetPage::Keyboard);
    sheet.Cancel();
    EXPECT_EQ(std::vector<uint8_t>(config.Bytes(), config.Bytes() + AppConfig::kSize),
              std::vector<uint8_t>(before.Bytes(), before.Bytes() + AppConfig::kSize));
    EXPECT_FALSE(sheet.SettingsChanged());
    EXPECT_EQ(host.changedMarks, 0);
    // The preview went to the default, then back to what is stored.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"volume 256", "volume 100"}));
}

TEST_F(SettingsSheetTest, WithoutAJoystickItsRowsCannotBeEditedButTheMouseCan) {
    // The stored switch is on, so the missing joystick alone is what disables the rows.
    config.SetByte(AppConfig::kUseJoystickButtons, 1);
    SettingsSheet sheet = Make({false, true, {}});
    sheet.Open();
    sheet.Activate(SheetPage::MouseJoystick);
    EXPECT_FALSE(sheet.IsEnabled(SheetPage::MouseJoystick, 1068));
    EXPECT_FALSE(sheet.Focus(kRow0));
    EXPECT_FALSE(sheet.PadDown(5));
    EXPECT_TRUE(sheet.Focus(1074));
    sheet.mouse.rightAction = 3;
    sheet.mouse.wheelUpAction = 1;
    sheet.Ok();
    EXPECT_EQ(config.Byte(149), 3);
    EXPECT_EQ(config.Byte(150), 1);
    // The keyboard page opened the sheet: it applies too.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"keys", "pad", "save"}));
}

TEST_F(SettingsSheetTest, JoystickButtonsMoveBetweenRowsAndDeleteClearsARow) {
    config.SetByte(AppConfig::kUseJoystickButtons, 1);
    // Row 3 holds pad code 7, which is shown as button 4: the label is 3 below the stored code.
    config.SetByte(AppConfig::kJoystickButtons + 3, 7);
    SettingsSheet sheet = Make({true, true, {}});
    sheet.Open();
    sheet.Activate(SheetPage::MouseJoystick);
    EXPECT_EQ(sheet.RowText(SheetPage::MouseJoystick, 3), "\x83{\x83^\x83\x93" "4");  // "ボタン4"
    ASSERT_TRUE(sheet.Focus(kRow0));
    EXPECT_FALSE(sheet.PadDown(2));  // a direction
    EXPECT_TRUE(sheet.PadDown(7));
    EXPECT_EQ(sheet.mouse.pads[0], 7);
    EXPECT_EQ(sheet.mouse.pads[3], 0);
    EXPECT_EQ(sheet.Focused(), kRow0 + 1);
    ASSERT_TRUE(sheet.Focus(kRow0));
    EXPECT_FALSE(sheet.KeyDown(kDikA));
    EXPECT_TRUE(sheet.KeyDown(kDikDelete));
    EXPECT_EQ(sheet.mouse.pads[0], 0);
    EXPECT_EQ(sheet.RowText(SheetPage::MouseJoystick, 0), "");
    // Unticking the joystick box takes the rows away.
    sheet.mouse.useJoystick = false;
    // The switch is read when input arrives, so changing it takes effect without Ok or showing the
    // page again.
    EXPECT_FALSE(sheet.PadDown(8));
    EXPECT_FALSE(sheet.Focus(kRow0 + 1));
}

// Volume is held to 0 to 256, pages to 0 to 255, and the delay to 0 to 3000 ms in steps of 10, cut
// downwards: 755 becomes 750 and 123 becomes 120. The 750 case raises no hint flag, which fits a
// fresh configuration that already holds 750.
TEST_F(SettingsSheetTest, OtherPageClampsItsEditsAndFlagsChangedHints) {
    struct Case {
        int32_t volume, delayMs, pages;
        int32_t wantVolume, wantDelay, wantPages;
        bool hintsChanged;
    } cases[] = {
        {300, 755, 300, 256, 750, 255, false},
        {-5, 5000, -1, 0, 3000, 0, true},
        {128, 123, 15, 128, 120, 15, true},
    };
    for (const Case& c : cases) {
        config = AppConfig{};
        host.calls.clear();
        SettingsSheet sheet = Make();
        sheet.Open();
        sheet.Activate(SheetPage::Other);
        sheet.TypeMovieVolume(c.volume);
        sheet.TypeHintDelayMs(c.delayMs);
        sheet.TypeHistoryPages(c.pages);
        sheet.Ok();
        EXPECT_EQ(config.Word(168), c.wantVolume) << c.volume;
        EXPECT_EQ(config.Word(20), c.wantDelay) << c.delayMs;
        EXPECT_EQ(config.Byte(29), c.wantPages) << c.pages;
        EXPECT_EQ(sheet.HintsChanged(), c.hintsChanged) << c.delayMs;
        // When the hints changed, the host hears of it after the save; otherwise the save is the
        // last call. The first call is the volume preview, made with the clamped value: typing 300
        // gives volume 256.
        EXPECT_EQ(host.calls.back(), c.hintsChanged ? "hints" : "save");
        EXPECT_EQ(host.calls.front(), "volume " + std::to_string(c.wantVolume));
    }
}

// Control 1104 depends on movies being available. Controls 1051 and 1105 need movies both
// available and switched on, so the third case disables them although playMovies is true. Control
// 1052 follows the hint switch alone.
TEST_F(SettingsSheetTest, OtherPageEnablesItsControlsByTheirSwitches) {
    struct Case {
        bool moviesAvailable, playMovies, hints;
        bool play, volume, delay;
    } cases[] = {
        {true, true, true, true, true, true},
        {true, false, false, true, false, false},
        {false, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SettingsSheet sheet = Make({false, c.moviesAvailable, {}});
        sheet.Open();
        sheet.Activate(SheetPage::Other);
        sheet.other.playMovies = c.playMovies;
        sheet.other.showPopupHints = c.hints;
        EXPECT_EQ(sheet.IsEnabled(SheetPage::Other, 1104), c.play);
        EXPECT_EQ(sheet.IsEnabled(SheetPage::Other, 1051), c.volume);
        EXPECT_EQ(sheet.IsEnabled(SheetPage::Other, 1105), c.volume);
        EXPECT_EQ(sheet.IsEnabled(SheetPage::Other, 1052), c.delay);
    }
}

TEST_F(SettingsSheetTest, AMonitorNoLongerListedFallsBackToTheWindowsOwn) {
    // The stored number 3 has no entry in a list of one monitor, so it becomes 0 instead of
    // pointing past the list.
    config.SetByte(157, 3);
    config.SetByte(AppConfig::kScalingDrawMethod, 0);
    SettingsSheet sheet = Make({false, true, {"ONLY"}});
    sheet.Open();
    sheet.Activate(SheetPage::Window);
    EXPECT_EQ(sheet.window.monitor, 0);
    EXPECT_EQ(sheet.window.drawMethod, 0);
    sheet.RestoreDefaults();
    EXPECT_FALSE(sheet.window.directDrawResolution);
}

}  // namespace
}  // namespace pmk

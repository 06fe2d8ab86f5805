#include "adv/app/SettingsSheetPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/KeyState.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordingSheetHost.h"

namespace pmk {
namespace {

using testsupport::DialogDriver;
using testsupport::RecordingSheetHost;

constexpr size_t kStartPage = 2, kKeys = AppConfig::kKeyboardKeys, kFastForwardKey = 130, kWheelUpAction = 150,
                 kWheelButtonAction = 152, kMovieVolume = 168;
constexpr int kTabMouse = kSheetFirstTab + 1, kTabOther = kSheetFirstTab + 2;

// A key going down as its message carries it: the scan code, and the extended bit for the E0 keys.
intptr_t KeyLParam(uint8_t dik) { return platform::MakeKeyLParam(1, dik & 0x7F, (dik & 0x80) != 0, false, false); }

class SettingsSheetPanelTest : public ::testing::Test {
protected:
    void Open(SettingsSheet::Facts facts = {}) {
        sheet = std::make_unique<SettingsSheet>(config, host, std::move(facts));
        sheet->Open();
        panel = std::make_unique<SettingsSheetPanel>(*sheet, std::vector<std::string>{"\\\\.\\DISPLAY1"});
        panel->Panel().Open();
    }
    DialogPanel& P() { return panel->Panel(); }
    std::string Text(int id) { return P().Find(id) ? P().Find(id)->text : "(none)"; }
    bool Enabled(int id) { return P().Find(id) && P().Find(id)->enabled; }
    bool Checked(int id) { return P().Find(id) && P().Find(id)->checked; }
    bool Called(const std::string& call) {
        return std::find(host.calls.begin(), host.calls.end(), call) != host.calls.end();
    }

    AppConfig config;
    RecordingSheetHost host;
    std::unique_ptr<SettingsSheet> sheet;
    std::unique_ptr<SettingsSheetPanel> panel;
};

TEST_F(SettingsSheetPanelTest, KeyboardRowsTakeNamedKeysAndOkWritesThem) {
    for (int r = 0; r < kSheetRows; ++r) config.SetByte(kKeys + r, 0);
    config.SetByte(kKeys, 0x1E);      // row 0 holds A
    config.SetByte(kKeys + 1, 0x2C);  // row 1 holds Z
    Open();
    DialogDriver d(P());
    EXPECT_EQ(Text(1054), "A");
    ASSERT_TRUE(d.Click(1055));
    // Keys without a name change nothing; Tab and Enter are left to the panel.
    struct Case {
        const char* name;
        int vk;
        uint8_t dik;
        bool taken;
    } cases[] = {
        {"Enter", platform::VK_RETURN, 0x1C, false}, {"F1", 0x70, 0x3B, true},
        {"Shift", platform::VK_SHIFT, 0x2A, true},   {"Ctrl", platform::VK_CONTROL, 0x1D, true},
        {"Tab", platform::VK_TAB, 0x0F, false},      {"up", platform::VK_UP, 0xC8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P().HookKey(c.vk, KeyLParam(c.dik)), c.taken);
        EXPECT_EQ(Text(1054), "A");
        EXPECT_EQ(Text(1055), "Z");
        EXPECT_EQ(d.Focused(), 1055);
    }
    // A key another row holds moves here, and the focus moves on.
    EXPECT_TRUE(P().HookKey('A', KeyLParam(0x1E)));
    EXPECT_EQ(Text(1054), "");
    EXPECT_EQ(Text(1055), "A");
    EXPECT_EQ(d.Focused(), 1056);
    // Letters typed into a row are not its text.
    EXPECT_TRUE(P().HookKey('Q', KeyLParam(0x10)));
    EXPECT_EQ(Text(1056), "Q");
    ASSERT_TRUE(d.Click(1073));  // Ctrl fast-forwards
    ASSERT_TRUE(d.Click(kSheetOk));
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), 1);
    EXPECT_EQ(config.Byte(kKeys), 0);
    EXPECT_EQ(config.Byte(kKeys + 1), 0x1E);
    EXPECT_EQ(config.Byte(kKeys + 2), 0x10);
    EXPECT_EQ(config.Byte(kFastForwardKey), 1);
    EXPECT_TRUE(Called("keys"));
    EXPECT_TRUE(Called("save"));
}

TEST_F(SettingsSheetPanelTest, PagesFollowTheirSwitchesAndCancelKeepsTheConfiguration) {
    config.SetWord(kMovieVolume, 100);
    const AppConfig before = config;
    Open();
    DialogDriver d(P());
    ASSERT_TRUE(d.Click(kTabOther));
    ASSERT_TRUE(Checked(1104));
    EXPECT_TRUE(Enabled(1105));
    EXPECT_EQ(Text(1054), "100");
    ASSERT_TRUE(d.Click(1104));  // no movies: their controls greyed
    EXPECT_FALSE(Enabled(1105));
    EXPECT_FALSE(Enabled(1054));
    ASSERT_TRUE(d.Click(kSheetDefaultsButton));
    EXPECT_TRUE(Checked(1104));
    EXPECT_TRUE(Enabled(1105));
    // A typed volume is clamped, shown and heard.
    ASSERT_TRUE(d.Click(1054));
    P().Find(1054)->text.clear();
    ASSERT_TRUE(d.Type("300"));
    ASSERT_TRUE(d.Click(1102));
    EXPECT_EQ(Text(1054), "256");
    EXPECT_TRUE(Called("volume 256"));
    // The mouse page without a joystick: its rows and switch greyed, its lists step on.
    ASSERT_TRUE(d.Click(kTabMouse));
    EXPECT_FALSE(Enabled(1054));
    EXPECT_FALSE(Enabled(1068));
    const std::string wheel = Text(1075);
    ASSERT_TRUE(d.Click(1075));
    EXPECT_NE(Text(1075), wheel);
    ASSERT_TRUE(d.Escape());
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.Result(), 0);
    EXPECT_EQ(host.calls.back(), "volume 100");
    // Only the page to open on next time is kept.
    EXPECT_EQ(config.Byte(kStartPage), 1);
    config.SetByte(kStartPage, before.Byte(kStartPage));
    EXPECT_EQ(before.File(), config.File());
    EXPECT_FALSE(Called("save"));
}

TEST_F(SettingsSheetPanelTest, MousePageChoicesAreWrittenByOk) {
    config.SetByte(kWheelButtonAction, 6);
    Open();
    DialogDriver d(P());
    ASSERT_TRUE(d.Click(kTabMouse));
    ASSERT_TRUE(d.Click(1075));  // the last entry steps round to the first
    EXPECT_EQ(Text(1075), "\x8A\x84\x82\xE8\x93\x96\x82\xC4\x96\xB3\x82\xB5");  // "割り当て無し"
    ASSERT_TRUE(d.Click(1073));  // wheel up rewinds the text
    ASSERT_TRUE(d.Click(kSheetOk));
    EXPECT_EQ(config.Byte(kWheelButtonAction), 0);
    EXPECT_EQ(config.Byte(kWheelUpAction), 1);
    EXPECT_TRUE(Called("pad"));
}

}  // namespace
}  // namespace pmk

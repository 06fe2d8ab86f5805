#include "adv/app/SettingsSheetPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adv/app/DialogPanelPainter.h"
#include "platform/win/KeyState.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/RecordingSheetHost.h"

namespace pmk {
namespace {

using testsupport::DialogDriver;
using testsupport::RecordingSheetHost;

constexpr size_t kStartPage = 2, kKeys = AppConfig::kKeyboardKeys, kFastForwardKey = 130, kWheelUpAction = 150,
                 kWheelButtonAction = 152, kMovieVolume = 168, kPopupHintDelay = 20, kHistoryPages = 29,
                 kMonitorIndex = 157;
constexpr int kTabMouse = kSheetFirstTab + 1, kTabOther = kSheetFirstTab + 2, kTabWindow = kSheetFirstTab + 3;
constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;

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
    int Selected(int id) { return P().Find(id) ? P().Find(id)->selected : -2; }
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
    ASSERT_TRUE(d.Click(1072));  // Shift fast-forwards: the other modifier is Ctrl
    EXPECT_EQ(Text(1071), "Ctrl");
    ASSERT_TRUE(d.Click(1073));
    EXPECT_EQ(Text(1071), "Shift");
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
    // The mouse page without a joystick: its rows and switch greyed, its lists still open.
    ASSERT_TRUE(d.Click(kTabMouse));
    EXPECT_FALSE(Enabled(1054));
    EXPECT_FALSE(Enabled(1068));
    const int wheel = Selected(1075);
    ASSERT_TRUE(d.Choose(1075, (wheel + 1) % 7));
    EXPECT_EQ(Selected(1075), (wheel + 1) % 7);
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
    EXPECT_EQ(Selected(1075), 6);
    ASSERT_EQ(P().Find(1075)->entries.size(), 7u);
    EXPECT_EQ(P().Find(1075)->entries[0], "\x8A\x84\x82\xE8\x93\x96\x82\xC4\x96\xB3\x82\xB5");  // "割り当て無し"
    ASSERT_TRUE(d.Choose(1075, 0));
    ASSERT_TRUE(d.Click(1073));  // wheel up rewinds the text
    ASSERT_TRUE(d.Click(kSheetOk));
    EXPECT_EQ(config.Byte(kWheelButtonAction), 0);
    EXPECT_EQ(config.Byte(kWheelUpAction), 1);
    EXPECT_TRUE(Called("pad"));
}

TEST_F(SettingsSheetPanelTest, SlidersAndTheirEditsFollowEachOther) {
    config.SetWord(kMovieVolume, 100);
    config.SetWord(kPopupHintDelay, 500);
    config.SetByte(kHistoryPages, 40);
    Open();
    DialogDriver d(P());
    ASSERT_TRUE(d.Click(kTabOther));
    struct Slider {
        int id, maximum, position;
        const char* edit;
    } shown[] = {{1051, 256, 100, "100"}, {1052, 300, 50, "500"}, {1053, 255, 40, "40"}};
    for (const Slider& s : shown) {
        SCOPED_TRACE(s.id);
        EXPECT_EQ(P().Find(s.id)->maximum, s.maximum);
        EXPECT_EQ(P().TrackPosition(s.id), s.position);
        EXPECT_EQ(Text(s.id + 3), s.edit);
    }
    // A slider moved by its keys rewrites its edit at once.
    struct Case {
        int slider, key;
        const char* edit;
    } cases[] = {
        {1051, kVkNext, "151"},  {1051, platform::VK_LEFT, "150"}, {1052, kVkEnd, "3000"},
        {1052, kVkPrior, "2400"}, {1053, kVkPrior, "25"},          {1053, kVkHome, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        ASSERT_TRUE(P().SetFocus(c.slider));
        EXPECT_TRUE(d.Key(c.key));
        EXPECT_EQ(Text(c.slider + 3), c.edit);
    }
    EXPECT_TRUE(Called("volume 151"));
    EXPECT_TRUE(Called("volume 150"));
    // Typing moves the slider and leaves the edit as typed until the focus leaves it.
    ASSERT_TRUE(P().SetFocus(1055));
    P().Find(1055)->text.clear();
    ASSERT_TRUE(d.Type("1234"));
    EXPECT_EQ(P().TrackPosition(1052), 123);
    EXPECT_EQ(Text(1055), "1234");
    d.Tab();
    EXPECT_EQ(Text(1055), "1230");
    ASSERT_TRUE(P().SetFocus(1056));
    ASSERT_TRUE(d.Type("9"));  // "09" -> 9
    EXPECT_EQ(P().TrackPosition(1053), 9);
    // The volume's thumb dragged to the end is heard.
    ASSERT_TRUE(d.DragThumb(1051, 1000));
    EXPECT_EQ(Text(1054), "256");
    EXPECT_EQ(host.calls.back(), "volume 256");
    // Without movies the volume slider is greyed with its edit.
    ASSERT_TRUE(d.Click(1104));
    EXPECT_FALSE(Enabled(1051));
    EXPECT_FALSE(d.Key(platform::VK_RIGHT));
    ASSERT_TRUE(d.Click(kSheetOk));
    EXPECT_EQ(config.Word(kMovieVolume), 256);
    EXPECT_EQ(config.Word(kPopupHintDelay), 1230);
    EXPECT_EQ(config.Byte(kHistoryPages), 9);
}

TEST_F(SettingsSheetPanelTest, WindowPageListsHoldTheMonitorsAndDrawingMethods) {
    config.SetByte(kMonitorIndex, 1);
    SettingsSheet::Facts facts;
    facts.monitors = {"\\\\.\\DISPLAY1"};
    Open(facts);
    DialogDriver d(P());
    ASSERT_TRUE(d.Click(kTabWindow));
    const PanelItem* monitors = P().Find(1074);
    ASSERT_NE(monitors, nullptr);
    ASSERT_EQ(monitors->entries.size(), 2u);
    EXPECT_EQ(monitors->entries[1], "\\\\.\\DISPLAY1");
    EXPECT_EQ(monitors->selected, 1);
    EXPECT_EQ(P().Find(1075)->entries.size(), 3u);
    ASSERT_TRUE(P().SetFocus(1074));
    EXPECT_TRUE(d.Key(platform::VK_UP));  // the window's own monitor
    ASSERT_TRUE(d.Choose(1075, 2));        // Direct3D
    ASSERT_TRUE(d.Click(kSheetOk));
    EXPECT_EQ(config.Byte(kMonitorIndex), 0);
    EXPECT_EQ(config.Byte(AppConfig::kScalingDrawMethod), 3);
}

TEST_F(SettingsSheetPanelTest, JoystickButtonsGoingDownGoToTheFocusedRow) {
    const std::string button2 = "\x83{\x83^\x83\x93" "2";  // "ボタン2"
    SettingsSheet::Facts facts;
    facts.joystick = true;
    Open(facts);
    DialogDriver d(P());
    ASSERT_TRUE(d.Click(kTabMouse));
    if (!Checked(1068)) {
        ASSERT_TRUE(d.Click(1068));
    }
    ASSERT_TRUE(Enabled(1054));
    EXPECT_FALSE(panel->JoystickButtons(0b10));  // held when the capture starts: only learnt
    ASSERT_TRUE(d.Click(1054));
    EXPECT_FALSE(panel->JoystickButtons(0b10));
    EXPECT_FALSE(panel->JoystickButtons(0));
    EXPECT_TRUE(panel->JoystickButtons(0b10));
    EXPECT_EQ(Text(1054), button2);
    EXPECT_EQ(d.Focused(), 1055);
    EXPECT_FALSE(panel->JoystickButtons(0b10));  // still held: once only
    EXPECT_FALSE(panel->JoystickButtons(0));
    EXPECT_TRUE(panel->JoystickButtons(0b10));  // the same button moves to the next row
    EXPECT_EQ(Text(1054), "");
    EXPECT_EQ(Text(1055), button2);
    // Off the rows nothing is taken.
    ASSERT_TRUE(d.Click(1069));
    EXPECT_FALSE(panel->JoystickButtons(0b11));
    ASSERT_TRUE(d.Click(kSheetOk));
    EXPECT_TRUE(Called("pad"));
}

TEST_F(SettingsSheetPanelTest, WithoutAJoystickItsButtonsAreNotTaken) {
    Open();
    DialogDriver d(P());
    ASSERT_TRUE(d.Click(kTabMouse));
    EXPECT_FALSE(d.Click(1054));
    P().Find(1054)->enabled = true;  // even a row the focus reached some other way stays as it is
    ASSERT_TRUE(P().SetFocus(1054));
    panel->JoystickButtons(0);
    EXPECT_FALSE(panel->JoystickButtons(1));
    EXPECT_EQ(Text(1054), "");
}

// Every page: each caption fits its control (a box and a gap before a check box's or radio
// button's text, a margin on both sides of a tab's), and no two controls share a pixel.
TEST_F(SettingsSheetPanelTest, EveryPageHoldsItsCaptionsWithoutOverlap) {
    constexpr int kBoxAndGap = 12 + 4, kTabMargins = 2 * 4;
    Open();
    DialogDriver d(P());
    for (int tab : {int{kSheetFirstTab}, kTabMouse, kTabOther, kTabWindow}) {
        ASSERT_TRUE(d.Click(tab));
        const std::vector<PanelItem>& items = P().Items();
        for (size_t i = 0; i < items.size(); ++i) {
            const PanelItem& a = items[i];
            const int width = a.rect.right - a.rect.left, text = DialogTextWidth(a.text);
            switch (a.kind) {
            case PanelItemKind::CheckBox:
            case PanelItemKind::RadioButton: EXPECT_LE(kBoxAndGap + text, width) << tab << " " << a.id; break;
            case PanelItemKind::Tab: EXPECT_LE(kTabMargins + text, width) << tab << " " << a.id; break;
            case PanelItemKind::PushButton:
            case PanelItemKind::Text: EXPECT_LE(text, width) << tab << " " << a.id; break;
            case PanelItemKind::DropList: {
                // Its entries are drawn 3 pixels in, clear of the arrow button (as wide as the box is high).
                int longest = 0;
                for (const std::string& entry : a.entries) longest = std::max(longest, DialogTextWidth(entry));
                EXPECT_LE(3 + longest + 3 + (a.rect.bottom - a.rect.top), width) << tab << " " << a.id;
                break;
            }
            default: break;
            }
            // A frame surrounds what it holds.
            for (size_t j = i + 1; j < items.size() && a.kind != PanelItemKind::Frame; ++j) {
                if (items[j].kind == PanelItemKind::Frame) continue;
                const platform::RECT& r = a.rect;
                const platform::RECT& o = items[j].rect;
                const bool overlap = r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom;
                EXPECT_FALSE(overlap) << "page " << tab << ": " << a.id << " and " << items[j].id;
            }
        }
    }
    // The tabs are tabs, the current one chosen; the keyboard page names its two modifiers.
    ASSERT_TRUE(d.Click(kSheetFirstTab));
    for (int i = 0; i < kSheetPages; ++i) {
        ASSERT_NE(P().Find(kSheetFirstTab + i), nullptr);
        EXPECT_EQ(P().Find(kSheetFirstTab + i)->kind, PanelItemKind::Tab);
        EXPECT_EQ(Checked(kSheetFirstTab + i), i == 0);
    }
}

}  // namespace
}  // namespace pmk

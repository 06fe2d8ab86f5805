/*
 * Checks how the list of monitors is filled from a simulated desktop, how it answers lookups and
 * where it places windows. A test lays out the desktop with SetMonitors before it constructs a
 * MonitorList, and a changed layout gets a new list. Monitors stand side by side, so the first
 * argument of Monitor, its left edge, tells them apart in the results. Lookups by handle use the
 * handles stored in the list's own records.
 */
#include "display/MonitorList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using platform::RECT;
using testsupport::DesktopScope;
using testsupport::Monitor;

TEST(MonitorList, RecordsCarryDeviceDepthAndAdapter) {
    DesktopScope desktop;
    platform::MonitorDesc primary = Monitor(0, 1280, 1024, "Card A");
    primary.workArea = {0, 0, 1280, 994};
    primary.bitsPerPixel = 16;
    // The record turns this 1 into 0, while the second monitor's 60 passes through unchanged.
    primary.refreshRate = 1;  // a device reporting 1 means "the default"
    desktop.SetMonitors({primary, Monitor(1280, 800, 600, "Card B")});
    MonitorList list;
    ASSERT_EQ(list.Count(), 2u);
    const MonitorRecord& a = list.Records()[0];
    EXPECT_STREQ(a.deviceName, "\\\\.\\DISPLAY1");
    EXPECT_STREQ(a.description, "Card A");
    EXPECT_EQ(a.bitsPerPixel, 16);
    EXPECT_EQ(a.refreshRate, 0);
    EXPECT_EQ(a.workArea.bottom, 994);
    EXPECT_EQ(a.primary, 1);
    EXPECT_EQ(list.Records()[1].primary, 0);
    EXPECT_EQ(list.Records()[1].refreshRate, 60);
    EXPECT_EQ(list.Records()[1].duplicate, 255);  // no repeat: left as numbered-to-be
}

TEST(MonitorList, RepeatedDescriptionsAreNumberedInDecimal) {
    DesktopScope desktop;
    std::vector<platform::MonitorDesc> monitors;
    // Eleven equal names are needed to reach two digits. Numbers start at 1 in list order, so
    // record 9 is \"Card[10]\", and the first of the repeats is numbered too.
    for (int i = 0; i < 11; ++i) monitors.push_back(Monitor(i * 640, 640, 480, "Card"));
    monitors.push_back(Monitor(11 * 640, 640, 480, "Other"));
    desktop.SetMonitors(monitors);
    MonitorList list;
    ASSERT_EQ(list.Count(), 12u);
    EXPECT_STREQ(list.Records()[0].description, "Card[1]");
    EXPECT_STREQ(list.Records()[1].description, "Card[2]");
    EXPECT_STREQ(list.Records()[9].description, "Card[10]");
    EXPECT_STREQ(list.Records()[10].description, "Card[11]");
    EXPECT_EQ(list.Records()[10].duplicate, 11);
    EXPECT_STREQ(list.Records()[11].description, "Other");

    // A description filling the field still ends in its whole number.
    std::string full(127, 'x');
    // The suffix replaces the end of the name instead of being cut off: 127 characters less the
    // three of \"[2]\" leaves 124 from the name.
    desktop.SetMonitors({Monitor(0, 640, 480, full), Monitor(640, 640, 480, full)});
    MonitorList longNames;
    std::string second = longNames.Records()[1].description;
    EXPECT_EQ(second.size(), 127u);
    EXPECT_EQ(second.substr(124), "[2]");
}

TEST(MonitorList, RectsForListedAndUnlistedHandles) {
    DesktopScope desktop;
    desktop.SetMonitors({Monitor(0, 1280, 1024), Monitor(1280, 800, 600)});
    MonitorList list;
    RECT r{};
    EXPECT_EQ(list.GetMonitorRect(&r, list.Records()[1].monitor), 0);
    EXPECT_EQ(r.left, 1280);
    // An unlisted handle returns 1 but still fills the rectangle. r holds 1280 from the call
    // before, so a left edge of 0 shows it was written again.
    EXPECT_EQ(list.GetMonitorRect(&r, nullptr), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 1280);  // the primary screen
    EXPECT_EQ(r.bottom, 1024);
    EXPECT_EQ(list.GetWorkArea(&r, list.Records()[1].monitor), 0);
    EXPECT_EQ(r.right, 2080);

    // The first monitor large enough is returned. No monitor is 2000 wide, and a width of 0 is
    // refused rather than fitting everywhere, so both give null.
    EXPECT_EQ(list.FindBySize(1000, 700), list.Records()[0].monitor);
    EXPECT_EQ(list.FindBySize(2000, 700), nullptr);
    EXPECT_EQ(list.FindBySize(0, 700), nullptr);
}

TEST(MonitorList, FitWindowRect) {
    DesktopScope desktop;
    platform::MonitorDesc primary = Monitor(0, 1280, 1024);
    primary.workArea = {0, 0, 1280, 984};
    desktop.SetMonitors({primary, Monitor(1280, 800, 600)});
    MonitorList list;
    // Results are 0 for left in place, 1 for placed anew and -1 for a bad size. Centring uses the
    // work area: the window at 900 has 380 columns on the first monitor and 260 on the second, so
    // it goes to (1280 - 640) / 2 = 320 and (984 - 480) / 2 = 252. The 1000 x 700 window does not
    // fit the 800 x 600 monitor and moves to the first, at 140, 142.
    struct Case {
        const char* name;
        int32_t x, y, w, h;
        bool force, centre;
        int result;
        int32_t wantX, wantY;
    } cases[] = {
        {"inside a work area stays", 1300, 10, 640, 480, false, true, 0, 1300, 10},
        {"forced onto its monitor, centred", 1300, 10, 640, 480, true, true, 1, 1280 + 80, 60},
        {"forced without centre: top-left", 1300, 10, 640, 480, true, false, 1, 1280, 0},
        {"across the edge: the monitor it covers most", 900, 10, 640, 480, false, true, 1, 320, 252},
        {"too large for its monitor: first large enough", 1300, 0, 1000, 700, false, true, 1, 140, 142},
        {"larger than every monitor: top-left, not centred", 1300, 0, 2000, 1500, false, true, 1, 1280, 0},
        {"no width", 0, 0, 0, 480, false, true, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FitWindowRect writes the new position through its pointers, so it works on copies and
        // the table stays constant.
        int32_t x = c.x, y = c.y;
        EXPECT_EQ(list.FitWindowRect(&x, &y, c.w, c.h, c.force, c.centre), c.result);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
    }
}

}  // namespace
}  // namespace pmk

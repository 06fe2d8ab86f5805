/*
 * Checks how the display describes the monitors of a simulated desktop, picks one of them with a
 * colour depth, and fits a 640x480 picture to its screen. Most tests build the device list from
 * made-up monitors and modes, then look at the records or pass the same monitor list on to
 * SelectDevice. The fit is tried alone first, and later as a result of the selection. The last
 * test covers changing and restoring the desktop mode, where the order of calls decides the
 * outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/device/Display.h"
#include "tests/support/DesktopFixtures.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::Adapter;
using testsupport::DesktopScope;
using testsupport::Monitor;

// Lists every height with every depth, heights in the given order. That order matters: for {400,
// 350} the last modes listed are those of height 350, which the "last height seen" case relies on.
std::vector<DisplayModeDesc> Modes(int width, std::vector<int> heights, std::vector<int> depths = {16, 32},
                                   int hz = 60) {
    std::vector<DisplayModeDesc> out;
    for (int h : heights) {
        for (int d : depths) out.push_back({width, h, d, hz});
    }
    return out;
}

class DisplayDeviceListTest : public ::testing::Test {
protected:
    // The logical screen is 640x480 throughout; the fits and mode heights below are worked out
    // from it.
    void SetUp() override { ASSERT_EQ(display_.SetScreenSize(640, 480), 0); }

    // Builds the list of a desktop and answers the first record.
    const DisplayDeviceRecord& Build(const std::vector<MonitorDesc>& monitors, bool useDirectDraw = false) {
        desktop_.SetMonitors(monitors);
        list_ = std::make_unique<MonitorList>();
        EXPECT_EQ(display_.BuildDeviceList(list_.get(), 640, 480, useDirectDraw), 0);
        return *display_.DeviceList().front();
    }

    // Destruction runs in reverse order: display_ goes first, then the monitor list, then the
    // desktop.
    DesktopScope desktop_;
    std::unique_ptr<MonitorList> list_;
    Display display_;
};

// The picture keeps its 4:3 shape. On 1280x1024 it becomes 1280 * 480 / 640 = 960 high, which
// leaves (1024 - 960) / 2 = 32 above and below. On 1280x720 it becomes 720 * 640 / 480 = 960 wide,
// with 160 at each side.
TEST_F(DisplayDeviceListTest, FitToScreen) {
    struct Case {
        const char* name;
        int32_t w, h;
        bool keep;
        // 0 for success, -1 when the screen already has the logical size and nothing is fitted, 1
        // for a size that cannot be used.
        int result;
        bool active, bars;
        // Position and size, while the bars are edges: the lower bar starts at 32 + 960 = 992 and
        // ends at 1024.
        FitRect fit;
        RECT bar0, bar1;
    } cases[] = {
        {"taller: bars above and below",
         1280,
         1024,
         false,
         0,
         true,
         true,
         {0, 32, 1280, 960},
         {0, 0, 1280, 32},
         {0, 992, 1280, 1024}},
        {"wider: bars left and right",
         1280,
         720,
         false,
         0,
         true,
         true,
         {160, 0, 960, 720},
         {0, 0, 160, 720},
         {1120, 0, 1280, 720}},
        {"same aspect and width: off", 640, 480, false, -1, false, false, {}, {}, {}},
        {"same aspect, twice the width", 1280, 960, false, 0, true, false, {0, 0, 1280, 960}, {}, {}},
        {"same aspect, kept off", 1280, 960, true, 0, false, false, {}, {}, {}},
        {"no height", 1280, 0, false, 1, false, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // display_ is shared by all cases, so a fit left from the previous one has to go first.
        display_.ClearFit();
        EXPECT_EQ(display_.FitToScreen(c.w, c.h, c.keep), c.result);
        EXPECT_EQ(display_.FitActive(), c.active);
        if (!c.active) {
            // With no fit the output keeps the logical width. This is not checked after a refused
            // size.
            if (c.result != 1) {
                EXPECT_EQ(display_.OutputWidth(), 640);
            }
            continue;
        }
        EXPECT_EQ(display_.Fit(), c.fit);
        EXPECT_EQ(display_.BarsNeeded(), c.bars);
        EXPECT_EQ(display_.OutputWidth(), c.w);
        EXPECT_EQ(display_.FitScreenHeight(), c.h);
        if (!c.bars) continue;
        const RECT* want[] = {&c.bar0, &c.bar1};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(display_.Bar(i).left, want[i]->left);
            EXPECT_EQ(display_.Bar(i).top, want[i]->top);
            EXPECT_EQ(display_.Bar(i).right, want[i]->right);
            EXPECT_EQ(display_.Bar(i).bottom, want[i]->bottom);
        }
    }
}

// The monitor is 1280x1024, so a mode 640 wide fills it without distortion at 640 * 1024 / 1280 =
// 512 lines. That height is preferred, then the logical 480, then whatever height of that width
// came last.
TEST_F(DisplayDeviceListTest, ModeForTheFittedHeight) {
    struct Case {
        const char* name;
        std::vector<DisplayModeDesc> modes;
        int32_t height;
        // 1 only where the chosen mode has the logical height; the better fitting 512 gives 0.
        uint8_t matches;
    } cases[] = {
        {"the fitted height", Modes(640, {400, 480, 512}), 512, 0},
        {"else the logical height, for good", Modes(640, {400, 480, 350}), 480, 1},
        {"else the last height seen", Modes(640, {400, 350}), 350, 0},
        {"no mode of that width", Modes(800, {600}), 0, 0},
    };
    // Modes can be listed through DirectDraw or through the display settings, and both ways must
    // lead to the same record.
    for (bool useDirectDraw : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (useDirectDraw ? " (DirectDraw)" : " (display settings)"));
            const DisplayDeviceRecord& r = Build({Monitor(0, 1280, 1024, "Card", c.modes)}, useDirectDraw);
            EXPECT_EQ(r.modeHeight, c.height);
            EXPECT_EQ(r.modeWidth, c.height != 0 ? 640 : 0);
            EXPECT_EQ(r.modeMatches, c.matches);
            // The record keeps DirectDraw's own depth flags, DDBD_32 (0x100) and DDBD_16 (0x400).
            EXPECT_EQ(r.supportedDepths, c.height != 0 ? 0x500u : 0u);  // 16 and 32 bits
            EXPECT_EQ(r.has60Hz, c.height != 0);
            EXPECT_EQ(display_.ResolutionThroughDirectDraw(), useDirectDraw);
        }
    }
}

TEST_F(DisplayDeviceListTest, RecordsPerMonitor) {
    const DisplayDeviceRecord& single = Build({Monitor(0, 1280, 1024, "Card")});
    // A single monitor shows the plain card name. The number and "(Primary)" appear once there are
    // two, to tell equal cards apart.
    EXPECT_EQ(single.description, "Card");
    EXPECT_TRUE(single.deviceGuid == IID_IDirect3DHALDevice);
    EXPECT_EQ(single.windowedPrimary, 1);
    EXPECT_EQ(single.deviceName, "\\\\.\\DISPLAY1");

    Build({Monitor(0, 1280, 1024, "Card"), Monitor(1280, 1280, 1024, "Card")});
    ASSERT_EQ(display_.DeviceList().size(), 2u);
    EXPECT_EQ(display_.DeviceList()[0]->description, "Card[1] (Primary)");
    EXPECT_EQ(display_.DeviceList()[1]->description, "Card[2]");
    EXPECT_FALSE(display_.DeviceList()[1]->adapterGuid == GUID{});  // its own adapter
    // Building the list also sets this global to the adapter of the primary monitor.
    EXPECT_TRUE(gPrimaryAdapterGuid == display_.DeviceList()[0]->adapterGuid);
    EXPECT_EQ(display_.DeviceList()[1]->windowedPrimary, 0);

    // A monitor without a width keeps its place, without a mode.
    Build({Monitor(0, 1280, 1024, "Card", Modes(640, {480})), Monitor(1280, 0, 1024, "Card", Modes(640, {480}))});
    ASSERT_EQ(display_.DeviceList().size(), 2u);
    EXPECT_EQ(display_.DeviceList()[0]->modeWidth, 640);
    // The monitor offers 640x480, yet without a width there is no aspect to fit, so no mode is
    // taken.
    EXPECT_EQ(display_.DeviceList()[1]->modeWidth, 0);

    // A monitor no adapter drives.
    desktop_.SetMonitors({Monitor(0, 1280, 1024)});
    // Must follow SetMonitors, which sets up adapters of its own for the monitors.
    SetDirectDrawAdapters({Adapter(false, {}, 1), Adapter(false, {}, 2)});
    MonitorList list;
    EXPECT_EQ(display_.BuildDeviceList(&list, 640, 480, false), -1);
    // A missing monitor list answers 1, unlike the -1 for a monitor without an adapter.
    EXPECT_EQ(display_.BuildDeviceList(nullptr, 640, 480, false), 1);
}

// An offered depth is used as asked. Otherwise 32 is tried before 16, and 8 is not used as a
// substitute, which ends in 3. A request for 0 takes the desktop's 32 bits, even though the modes
// here have just 16.
TEST_F(DisplayDeviceListTest, SelectDeviceDepths) {
    struct Case {
        const char* name;
        std::vector<int> depths;
        int32_t bpp;
        int result;
        uint8_t depth;
    } cases[] = {
        {"24 on 16 and 32 takes 32", {16, 32}, 24, 0, 32}, {"16 on 16 and 32 stays", {16, 32}, 16, 0, 16},
        {"24 on 16 alone takes 16", {16}, 24, 0, 16},      {"8 alone is never a fallback", {8}, 32, 3, 0},
        {"0 takes the desktop's", {16}, 0, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build({Monitor(0, 1280, 1024, "Card", Modes(640, {480}, c.depths))});
        EXPECT_EQ(display_.SelectDevice(true, nullptr, 0, c.bpp, list_.get()), c.result);
        if (c.result == 0) {
            EXPECT_EQ(display_.FullScreenDepth(), c.depth);
        }
    }
}

TEST_F(DisplayDeviceListTest, SelectDeviceRecordAndFit) {
    Build({Monitor(0, 640, 480, "Card", Modes(640, {480})), Monitor(640, 1280, 1024, "Card", Modes(640, {480, 512}))});
    HMONITOR second = display_.DeviceList()[1]->monitor;

    // An index outside the list, such as -1 here or 7 below, selects record 0.
    EXPECT_EQ(display_.SelectDevice(true, nullptr, -1, 32, list_.get()), 0);
    EXPECT_EQ(display_.Selected(), display_.DeviceList()[0].get());
    EXPECT_TRUE(display_.ChangeResolution());
    EXPECT_FALSE(display_.FitActive());  // its mode has the logical height

    // The monitor handle wins over the index, which would have named the first record.
    EXPECT_EQ(display_.SelectDevice(true, second, 0, 32, list_.get()), 0);
    EXPECT_EQ(display_.Selected(), display_.DeviceList()[1].get());
    EXPECT_EQ(display_.FullScreenMonitor(), second);
    // The record's 0x500 moved down by eight bits, which gives the DepthBit numbering.
    EXPECT_EQ(display_.SupportedDepths(), 0x5);  // copied into the DirectDraw part
    EXPECT_TRUE(display_.FitActive());           // 640x512
    // The mode chosen is 640x512, so the 480 lines sit (512 - 480) / 2 = 16 from the top.
    EXPECT_EQ(display_.Fit(), (FitRect{0, 16, 640, 480}));

    EXPECT_EQ(display_.SelectDevice(false, nullptr, 7, 32, list_.get()), 0);  // outside: record 0
    EXPECT_EQ(display_.Selected(), display_.DeviceList()[0].get());
    EXPECT_FALSE(display_.ChangeResolution());
    EXPECT_FALSE(display_.FitActive());  // windowed on a 640x480 monitor

    EXPECT_EQ(display_.SelectDevice(false, second, 0, 32, list_.get()), 0);
    // Windowed, the fit uses the monitor's 1280x1024 and not its 640x512 mode, hence the larger
    // picture.
    EXPECT_EQ(display_.Fit(), (FitRect{0, 32, 1280, 960}));  // the monitor's whole rect

    display_.FreeDeviceList();
    EXPECT_EQ(display_.SelectDevice(false, nullptr, 0, 32, nullptr), 1);
}

TEST_F(DisplayDeviceListTest, ChangeAndRestoreMode) {
    desktop_.SetMonitors({Monitor(0, 1280, 1024, "Card", Modes(640, {480}))});
    // With no change made there is nothing to restore: the answer is 1 and no settings call goes
    // out.
    EXPECT_EQ(display_.RestoreMode(), 1);
    EXPECT_TRUE(GetDisplaySettingsChanges().empty());
    EXPECT_EQ(display_.ChangeMode(800, 600, "\\\\.\\DISPLAY1"), 1);  // not offered
    EXPECT_FALSE(display_.SettingsChanged());
    EXPECT_EQ(display_.ChangeMode(640, 480, "\\\\.\\DISPLAY1"), 0);
    EXPECT_TRUE(display_.SettingsChanged());
    EXPECT_EQ(display_.RestoreMode(), 0);
    // A restore works once for each change; the first one clears the mark, so the desktop is not
    // reset twice.
    EXPECT_EQ(display_.RestoreMode(), 1);
    std::vector<DisplaySettingsChange> changes = GetDisplaySettingsChanges();
    // The refused 800x600 left no entry, so these are the one change and the one restore.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].width, 640);
    // Only width and height are marked as valid, so depth and refresh rate are not part of the
    // request. CDS_FULLSCREEN makes the change temporary.
    EXPECT_EQ(changes[0].fields, DM_PELSWIDTH | DM_PELSHEIGHT);
    EXPECT_EQ(changes[0].flags, CDS_FULLSCREEN);
    EXPECT_TRUE(changes[1].restore);
    EXPECT_EQ(changes[1].device, "\\\\.\\DISPLAY1");
}

}  // namespace
}  // namespace pmk

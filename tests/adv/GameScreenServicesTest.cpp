// What the system natives reach of a game with a main window: the scripts'
// screen-mode switch and window bits, the values of the application and its
// display, the program's own cursors and the files dropped on the window.
#include <gtest/gtest.h>

#include <string>

#include "adv/app/GameApplication.h"
#include "adv/app/GameNativeServices.h"
#include "graphics/TvpglLibrary.h"
#include "platform/backend/HostEvents.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessMenus.h"
#include "platform/core/Clock.h"
#include "platform/win/Cursor.h"
#include "platform/win/Menu.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/GameWindow.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

using namespace platform;

// Each test drives the system natives against a game window on the headless backend, with a clock
// set by hand and dialogs answered by script. Tests that need the window call Open with the screen
// modes they want; the others use the application without one.
class GameScreenServicesTest : public ::testing::Test {
protected:
    // The menu id and the offered modes are set before the window is made. A fatal failure in here
    // leaves only this function, so the calling test goes on with window at its former value.
    void Open(uint8_t screenModes) {
        ResetMenus();
        DiscardThreadQueue();
        app.appInfo.appName = "Game";
        app.windowSettings.SetMenuId(kMainMenuId);
        app.windowSettings.SetScreenModesOffered(screenModes);
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenGameWindow(app, "Pmk Screen Services", WS_CAPTION, kMainMenuId));
        window = app.MainWindow();
    }
    // This must stand being run twice, since the screen-mode test also calls it after each of its
    // cases; IsWindow covers a handle already destroyed or never opened. The window goes before
    // its class, because a class with living windows cannot be unregistered, and the next Open
    // uses the same class name.
    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        UnregisterClassA("Pmk Screen Services", nullptr);
        DiscardThreadQueue();
        ResetMenus();
    }
    void Pump() { testsupport::PumpMessages(); }
    bool MaximizeBox() const { return (GetWindowLongPtrA(window, GWL_STYLE) & WS_MAXIMIZEBOX) != 0; }
    // By the Win32 convention GetMenuState returns all bits set for a missing item, which would
    // read as greyed here.
    bool ScreenCommandGreyed() const {
        return (GetMenuState(GetMenu(window), kCmdScreenMode, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }

    ManualClock clock{10000};
    // The clock and the dialogs are declared before the application, so they are destroyed after
    // it and stay in place for its whole life.
    ScopedClock scopedClock{&clock};
    ScriptedDialogs dialogs;
    ScopedDialogService scopedDialogs{&dialogs};
    GameApplication app;
    GameAppNativeServices services{app};
    HWND window = nullptr;
};

TEST_F(GameScreenServicesTest, TheScreenModeSwitchFollowsTheOfferedModes) {
    struct Case {
        uint8_t screenModes;
        bool acts;      // the switch does anything at all
        bool withBox;   // the maximise box follows it
    };
    // With 0 offered the switch does nothing, with 1 it acts but gives no maximise box, and with 2
    // it brings the box as well.
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
        SCOPED_TRACE(int{c.screenModes});
        Open(c.screenModes);
        // Where the switch does not act, the test only requires that the menu command stays as the
        // window opened with it.
        const bool greyedBefore = ScreenCommandGreyed();
        // The application outlives each round, so flags left by the one before are cleared first.
        app.SetScreenModeFlags(0);
        services.SetWindowSwitch(0, 1);
        EXPECT_EQ(services.ScreenModeSwitchOn(), c.acts);
        EXPECT_EQ(ScreenCommandGreyed(), c.acts ? false : greyedBefore);
        EXPECT_EQ(MaximizeBox(), c.withBox);
        services.SetWindowSwitch(0, 0);
        EXPECT_FALSE(services.ScreenModeSwitchOn());
        EXPECT_EQ(ScreenCommandGreyed(), c.acts ? true : greyedBefore);
        EXPECT_FALSE(MaximizeBox());
        // Only the value 1 counts as full screen only; offering nothing does not.
        EXPECT_EQ(services.FullScreenOnly(), c.screenModes == 1);
        TearDown();
    }
}

TEST_F(GameScreenServicesTest, WindowBitsAndTheChangedBit) {
    Open(2);
    // Both bits lie outside the low two, so they show whether a write spills over.
    app.SetScreenModeFlags(0x04 | 0x08);
    // Only the value's low two bits reach the window-control bits; the rest stays.
    services.SetWindowSwitch(1, 6);
    // The value 6 is binary 110 and its low two bits are 10, so 0x0C becomes 0x0E.
    EXPECT_EQ(app.ScreenModeFlags(), 0x04 | 0x08 | 0x02);
    services.SetWindowSwitch(1, 0);
    EXPECT_EQ(app.ScreenModeFlags() & 0x03, 0);
    // Other selectors change nothing.
    services.SetWindowSwitch(2, 1);
    EXPECT_EQ(app.ScreenModeFlags(), 0x04 | 0x08);
    // The changed bit reads once.
    EXPECT_TRUE(services.TakeScreenModeChanged());
    // The first call cleared 0x08 as it read it, so the second finds nothing and 0x04 is left
    // alone.
    EXPECT_FALSE(services.TakeScreenModeChanged());
    EXPECT_EQ(app.ScreenModeFlags(), 0x04);
}

TEST_F(GameScreenServicesTest, SystemValuesReadTheApplicationAndItsDisplay) {
    Open(2);
    app.display.vblankMode = 2;
    // A mode of 2 reads as 1: the script gets a yes or no, not the mode itself.
    EXPECT_EQ(services.SystemValue(2), 1);
    EXPECT_EQ(services.SystemValue(3), app.display.FullScreenModeSet() ? 1 : 0);
    app.display.vblankMode = 0;
    EXPECT_EQ(services.SystemValue(2), 0);
    EXPECT_EQ(services.SystemValue(3), 0);
    // These expectations are taken from the application's live state, so they hold whether or not
    // the test has a device or the library loaded.
    EXPECT_EQ(services.SystemValue(5), app.pacer.CounterMode() ? 1 : 0);
    EXPECT_EQ(services.SystemValue(12), app.systemInfo.IsNt() ? 1 : 0);
    EXPECT_EQ(services.SystemValue(14), app.display.SupportedDepths());
    EXPECT_EQ(services.SystemValue(17), app.display.GetDevice() != nullptr ? 1 : 0);
    EXPECT_EQ(services.SystemValue(21), gTvpglLibrary != nullptr ? 1 : 0);
    EXPECT_EQ(services.SystemValue(22), app.display.CooperativeState());
    // Selectors below zero, just past 22 and far beyond give 0 instead of an error.
    for (int32_t other : {-1, 23, 100}) EXPECT_EQ(services.SystemValue(other), 0) << other;
    // The option byte is the frame loop's vertical-blank yield.
    services.SetAppOption(true);
    EXPECT_EQ(app.vsyncBusyWait, 1);
    services.SetAppOption(false);
    EXPECT_EQ(app.vsyncBusyWait, 0);
}

TEST_F(GameScreenServicesTest, ProgramCursorsAreTheGamesOwn) {
    Open(2);
    void* module = services.ProgramModule();
    ASSERT_NE(module, nullptr);  // null would name the standard cursors
    HCURSOR pointer = LoadCursorA(module, 120);
    HCURSOR waiting = LoadCursorA(module, 121);
    ASSERT_NE(pointer, nullptr);
    ASSERT_NE(waiting, nullptr);
    // Both images are checked before the pixel comparison below dereferences them.
    ASSERT_NE(pointer->image, nullptr);
    ASSERT_NE(waiting->image, nullptr);
    // Different pixels show that the two numbers do not fall back to one shared picture.
    EXPECT_NE(pointer->image->image.pixels, waiting->image->image.pixels);
    EXPECT_EQ(LoadCursorA(module, 122), nullptr);
}

TEST_F(GameScreenServicesTest, DroppedFilesReachTheList) {
    Open(2);
    testsupport::TempFolder folder;
    folder.WriteHostFile("drop.txt", "x");
    const std::string file = folder.Host() + "/drop.txt";
    // Without acceptance the window gets nothing.
    DropFilesEvent(window, {file}, 4, 4);
    Pump();
    // The queue was pumped first, so an empty list means the drop was refused and not merely still
    // waiting.
    EXPECT_EQ(services.DroppedFiles()->Get(0), nullptr);
    services.DroppedFiles()->Accept(window, true);
    DropFilesEvent(window, {file}, 4, 4);
    Pump();
    const char* name = services.DroppedFiles()->Get(0);
    ASSERT_NE(name, nullptr);
    // Only the file name is looked for, so the spelling of the path before it does not matter.
    EXPECT_NE(std::string(name).find("drop.txt"), std::string::npos);
    // No drop handle may be left, neither from the refused drop nor from the accepted one.
    EXPECT_EQ(CountLiveDrops(), 0);
}

TEST_F(GameScreenServicesTest, NoDeviceToSelectFailsTheSwitch) {
    Open(2);
    // No display device list exists before the devices start.
    int32_t depth = -1;
    EXPECT_FALSE(services.SelectMonitorDevice(32, &depth));
    // A failed selection leaves the caller's depth as it was.
    EXPECT_EQ(depth, -1);
    services.SetExitRequest(2);
    EXPECT_EQ(app.FatalErrorCode(), 2);
    // The code is cleared before TearDown destroys the window, while the application is still
    // alive.
    app.ClearFatalError();
}

// No window is opened: the request is only stored in the application's text input, where the
// second call replaces the prompt.
TEST_F(GameScreenServicesTest, TheTextInputRequestReachesTheApplicationsDialog) {
    services.SetInputTextDialog("T", "P", 1, 20, 0, 300, 10, 20);
    services.SetInputTextDialog(nullptr, "Q", 0, 8, 1, 200, -1, -1);  // a null title keeps the old one
    EXPECT_EQ(app.textInput.Caption(), "T");
    EXPECT_EQ(app.textInput.Prompt(), "Q");
    EXPECT_TRUE(app.textInput.OpensInputMethod());
}

TEST_F(GameScreenServicesTest, TypedTextGoesToTheScriptsWhileAttached) {
    Open(2);
    services.AttachTextInput(true);
    EXPECT_EQ(app.typedInput.GetAttachedWindow(), window);
    services.AttachTextInput(false);
    // Detaching leaves no window attached, not the main window.
    EXPECT_EQ(app.typedInput.GetAttachedWindow(), nullptr);
}

TEST_F(GameScreenServicesTest, SoundSettingsAreTheSettingsFilesBytes) {
    GameMediaNativeServices media{app};
    EXPECT_EQ(media.DuckPercent(), 65);
    // Byte 113 is the settings key (3, 14) with the default 65. It is changed directly in the
    // record, so the next call must read it afresh.
    app.appConfig.Data()[113] = 40;
    EXPECT_EQ(media.DuckPercent(), 40);
    // The warning dialog turns the stored byte off, so the next start does not ask again.
    *media.SoundWarningFlag() = 0;
    // The flag is a pointer to the option's own byte, so a write through it shows in the user
    // options with no further call.
    EXPECT_EQ(app.userOptions.WarnNoSound(), 0);
    *media.SoundWarningFlag() = 1;
    EXPECT_EQ(app.userOptions.WarnNoSound(), 1);
}

}  // namespace
}  // namespace pmk

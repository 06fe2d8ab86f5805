// The screen mode, the window switches, the cursor and the values native 6
// reads of the application and its display.
#include "adv/app/GameApplication.h"
#include "adv/app/GameNativeServices.h"
#include "graphics/TvpglLibrary.h"
#include "platform/win/Cursor.h"
#include "platform/win/Monitor.h"
#include "platform/win/WindowGeometry.h"
#include "script/natives/InputNatives.h"

namespace pmk {

namespace {

constexpr uint8_t kSwitchFlag = 0x04;   // the maximise box may stay: the scripts' screen-mode switch
constexpr uint8_t kChangedFlag = 0x08;  // set by every screen-mode switch
// Selector 0 of SystemValue answers 1 when this bit is clear in the display's caps flags.
constexpr uint32_t kNoHardwareCaps = 0x02000000;

// The program's own cursors 120 and 121 (shapes 13 and 14): a pointer, and the
// same pointer with a small disc beside it for waiting.
platform::CursorImage DrawPointer(bool withDisc) {
    // Starts from a fully transparent 32 x 32 picture and sets just the pixels of the shapes.
    constexpr int kSize = 32;
    platform::CursorImage c;
    c.image.width = kSize;
    c.image.height = kSize;
    c.image.pixels.assign(kSize * kSize, 0);
    // A triangle with its tip at (0, 0), 17 rows high; row y holds y * 2 / 3 + 1 pixels, so row 0
    // has one and row 16 has eleven.
    auto inside = [](int x, int y) { return y >= 0 && y < 17 && x >= 0 && x <= y * 2 / 3; };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            uint32_t& p = c.image.pixels[static_cast<size_t>(y * kSize + x)];
            if (inside(x, y)) {
                // A pixel with a neighbour outside the shape, left, right, above or below, belongs
                // to the black outline; the others are white.
                const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                p = edge ? 0xFF000000u : 0xFFFFFFFFu;
            } else if (withDisc) {
                const int dx = x - 20, dy = y - 20;
                const int d2 = dx * dx + dy * dy;
                // A disc of radius 6 around (20, 20), compared by squared distance: (24, 20) gives
                // 16 and is blue, (25, 20) gives 25 and falls in the black rim, (27, 20) gives 49
                // and stays transparent.
                if (d2 <= 36) p = d2 >= 20 ? 0xFF000000u : 0xFF4080FFu;
            }
        }
    }
    return c;
}

}  // namespace

// The executable has no module handle of its own (null names the standard
// cursors), so its cursors are kept under this one.
void* GameCursorModule() {
    // Just the address matters: it is unique and stays the same for the whole run, so registering
    // and looking up use the same key. The value is never read.
    static char tag;
    return &tag;
}

void RegisterGameCursorResources() {
    platform::RegisterCursorResource(GameCursorModule(), 120, DrawPointer(false));
    platform::RegisterCursorResource(GameCursorModule(), 121, DrawPointer(true));
}

// Chooses the display device by the configured monitor, or by the window's place when the setting
// is 0. Returns 0 for success and 1 for any failure of the display.
int GameApplication::SelectMonitorDevice(platform::HWND window, int32_t depth) {
    const uint8_t index = appConfig.Data()[AppConfig::kMonitorIndex];
    platform::HMONITOR monitor = nullptr;
    if (index != 0) {
        // The setting counts from 1, so 2 names record 1. A number past the list leaves the
        // monitor null.
        if (index <= monitorList.Count()) monitor = monitorList.Records()[index - 1u].monitor;
    } else {
        platform::RECT r{};
        // Without a window, or when its rectangle cannot be read, the stored position and the
        // configured size stand in for it.
        if (!window || !platform::GetWindowRect(window, &r)) {
            r.left = screenState.WindowLeft();
            r.top = screenState.WindowTop();
            r.right = r.left + windowSettings.Width();
            r.bottom = r.top + windowSettings.Height();
        }
        // The nearest monitor is taken when the rectangle touches none, so a window left off the
        // screen still gets one.
        monitor = platform::MonitorFromRect(&r, platform::MONITOR_DEFAULTTONEAREST);
    }
    const bool changesResolution = appConfig.Data()[AppConfig::kFullScreenChangesResolution] != 0;
    // The same choice as an index from 0, with -1 meaning that no monitor was configured.
    const int32_t listed = index != 0 ? index - 1 : -1;
    return display.SelectDevice(changesResolution, monitor, listed, depth, &monitorList) == 0 ? 0 : 1;
}

int GameApplication::OnDropFiles(WindowMessage& m) {
    platform::SetForegroundWindow(MainWindow());
    // A null insert-after handle means the top of the window order, and as SWP_NOZORDER is not
    // given the window is raised; its place and size stay as they are.
    platform::SetWindowPos(MainWindow(), nullptr, 0, 0, 0, 0, platform::SWP_NOMOVE | platform::SWP_NOSIZE);
    // WM_DROPFILES carries the drop handle in wParam.
    droppedFiles.OnDropFiles(reinterpret_cast<platform::HDROP>(m.wParam));
    m.result = 0;
    return 0;
}

uint8_t GameAppNativeServices::MenuShown() { return app_.IsFullScreenMenuShown() ? 1 : 0; }
uint8_t GameAppNativeServices::MenuDialogState() { return app_.modalState; }
bool GameAppNativeServices::ScreenModeSwitchOn() { return (app_.ScreenModeFlags() & kSwitchFlag) != 0; }

// Reads the mark and clears it in one go: after a switch the first call gives true and the next
// false, until another switch sets it again. The other flags are kept.
bool GameAppNativeServices::TakeScreenModeChanged() {
    const uint8_t flags = app_.ScreenModeFlags();
    app_.SetScreenModeFlags(static_cast<uint8_t>(flags & ~kChangedFlag));
    return (flags & kChangedFlag) != 0;
}

// Selector 1 stores a two-bit value and turns the keyboard hook on or off; selector 0 allows or
// forbids the screen-mode switch. Other selectors do nothing.
void GameAppNativeServices::SetWindowSwitch(int32_t selector, int32_t value) {
    const uint8_t flags = app_.ScreenModeFlags();
    if (selector == 1) {
        // Just the two low bits are replaced, so the switch and changed flags in the same byte
        // survive.
        app_.SetScreenModeFlags(static_cast<uint8_t>((flags & ~0x03) | (value & 0x03)));
        if (value != 0)
            app_.keyboardHook.Install();
        else
            app_.keyboardHook.Remove();
        return;
    }
    const uint8_t modes = app_.windowSettings.ScreenModesOffered();
    // The switch has no meaning when no screen modes are offered, so neither the menu nor the flag
    // is touched then.
    if (selector != 0 || modes == 0) return;
    const bool on = value != 0;
    // The menu and the flag are set together, because ScreenModeSwitchOn answers from the flag
    // alone.
    app_.appMenu.SetScreenModeSwitch(on, modes == 2);
    app_.SetScreenModeFlags(static_cast<uint8_t>(on ? flags | kSwitchFlag : flags & ~kSwitchFlag));
}

// The selector numbers are what scripts pass in, so they must keep their meaning. A number without
// a case, such as 4 or 6, gives 0.
int32_t GameAppNativeServices::SystemValue(int32_t selector) {
    const Display& d = app_.display;
    switch (selector) {
    case 0: return (d.CapsFlags() & kNoHardwareCaps) == 0 ? 1 : 0;
    case 1: return d.DeviceClass();
    case 2: return d.vblankMode != 0 ? 1 : 0;
    // Needs both vertical-blank mode 2 and a full-screen mode that is set; selector 2 answers 1
    // for any mode but 0.
    case 3: return d.vblankMode == 2 && d.FullScreenModeSet() ? 1 : 0;
    case 5: return app_.pacer.CounterMode() ? 1 : 0;
    // Two bytes of the application the scripts only read: the result of the last window fit
    // test and whether the input method's status is shown.
    case 11: return app_.WindowFits() ? 1 : 0;
    case 13: return app_.ImeStatusShown() ? 1 : 0;
    // The keyboard hook is refused only where the system offers none.
    case 12: return app_.systemInfo.IsNt() ? 1 : 0;
    case 14: return d.SupportedDepths();
    case 15: return static_cast<int32_t>(d.TotalVideoMemory());
    case 16: return static_cast<int32_t>(app_.display.GetFreeVideoMemory(true));
    case 17: return d.GetDevice() != nullptr ? 1 : 0;
    case 18: return static_cast<int32_t>(d.SupportedTextureFormats());
    case 19: return static_cast<int32_t>(d.MaxTextureWidth());
    case 20: return static_cast<int32_t>(d.MaxTextureHeight());
    case 21: return gTvpglLibrary != nullptr ? 1 : 0;
    case 22: return d.CooperativeState();
    default: return 0;
    }
}

// The frame loop's vertical-blank yield: Sleep(0) instead of a short sleep.
void GameAppNativeServices::SetAppOption(bool on) { app_.vsyncBusyWait = on ? 1 : 0; }

// Returns the number itself and not just yes or no: 0 stands for none offered, and 1 is what
// FullScreenOnly tests for.
uint8_t GameAppNativeServices::ScreenModeSwitching() { return app_.windowSettings.ScreenModesOffered(); }
bool GameAppNativeServices::FullScreenOnly() { return app_.windowSettings.ScreenModesOffered() == 1; }

// Turns the application's 0 for success into true. The depth is written just on success, and the
// caller may pass null for it.
bool GameAppNativeServices::SelectMonitorDevice(int32_t depth, int32_t* chosenDepth) {
    if (app_.SelectMonitorDevice(app_.MainWindow(), depth) != 0) return false;
    if (chosenDepth) *chosenDepth = app_.display.FullScreenDepth();
    return true;
}

bool GameAppNativeServices::RequestScreenMode(int kind, int32_t depth) {
    return app_.RequestScreenMode(kind, depth, 0) == 0;
}

// Just the low byte of the code is kept, so 256 would arrive as 0.
void GameAppNativeServices::SetExitRequest(int32_t code) { app_.SetFatalError(static_cast<uint8_t>(code)); }

// Acts in screen mode 2 alone and leaves the window where it is when its rectangle cannot be read.
void GameAppNativeServices::CenterWindowInWorkArea() {
    platform::HWND window = app_.MainWindow();
    if (!window || app_.screenState.Mode() != 2) return;
    platform::RECT area{}, frame{};
    if (!platform::GetWindowRect(window, &frame)) return;
    app_.monitorList.GetWorkArea(&area, platform::MonitorFromRect(&frame, platform::MONITOR_DEFAULTTONEAREST));
    // A work area narrower than the configured width leaves the window in place; so does an area
    // still at its initial zeros.
    if (area.right - area.left < app_.windowSettings.Width()) return;
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Centres the whole frame, borders included: one of 816 x 639 in a work area of 1920 x 1040 at
    // (0, 0) goes to (552, 200). The zero size is ignored because of SWP_NOSIZE.
    platform::SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2,
                           area.top + (area.bottom - area.top - h) / 2, 0, 0,
                           platform::SWP_NOSIZE | platform::SWP_NOZORDER);
}

DroppedFileList* GameAppNativeServices::DroppedFiles() { return &app_.droppedFiles; }
// The same key the cursors were registered under, so 120 and 121 can be found through it.
void* GameAppNativeServices::ProgramModule() { return GameCursorModule(); }
uint8_t GameAppNativeServices::CursorEdge() { return app_.mouseTracker.GetEdge(); }

void GameAppNativeServices::SetMouseCursor(int32_t flag) {
    MouseDevice* mouse = app_.inputManager.GetMouse();
    // Does nothing until both the window and the mouse device exist.
    if (!app_.MainWindow() || !mouse) return;
    mouse->SetCursorVisible(flag != 0, app_.MainWindow(), kSystemCursorMessage);
}

void GameAppNativeServices::AttachTextInput(bool on) {
    // A null window stands for detaching.
    app_.typedInput.AttachTextInput(on ? app_.MainWindow() : nullptr);
}

// Native 74: full-width only, maximum length, open IME, then width, x and y.
void GameAppNativeServices::SetInputTextDialog(const char* title, const char* prompt, uint8_t a, uint8_t b, uint8_t c,
                                               int32_t x, int32_t y, int32_t z) {
    app_.textInput.SetTexts(title, prompt, a, b, c, x, y, z);
}

}  // namespace pmk

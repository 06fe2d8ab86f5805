/*
 * Builds the menu template and accelerator table for the module, then keeps the window's live menu
 * in step with a shared array of atomic bytes, one per command kind. The resources have to be
 * registered before a menu is loaded from them, and Attach then greys the fresh menu according to
 * the bytes. After that, SetCommandEnabled changes byte and menu together, while
 * SetScreenModeSwitch changes only what the windows show.
 */
#include "adv/app/AppMenu.h"

#include "adv/app/GameMessages.h"
#include "platform/win/Accelerator.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

namespace {

constexpr uint16_t kVkReturn = 0x0D;

// Touches only the maximise bit and writes the style only when that bit changes. It redraws
// nothing, so a caller that wants the box to show at once has to repaint the caption itself.
void SetMaximizeBox(HWND window, bool on) {
    if (!IsWindow(window)) return;
    const auto style = static_cast<uint32_t>(GetWindowLongPtrA(window, GWL_STYLE));
    const uint32_t next = on ? style | WS_MAXIMIZEBOX : style & ~WS_MAXIMIZEBOX;
    if (next != style) SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(next));
}

}  // namespace

// Settings appears both on the bar and in the popup under two ids, so greying it takes both; exit
// appears twice under one id.
void RegisterGameMenuResources(HINSTANCE module) {
    HMENU system = CreateMenu();
    AppendMenuA(system, MF_STRING, kCmdScreenMode, gamemsg::kMenuScreenMode);
    AppendMenuA(system, MF_STRING, kCmdReturnToTitle, gamemsg::kMenuTitle);
    AppendMenuA(system, MF_STRING, kCmdSettingsInPopup, gamemsg::kMenuSettingsInPopup);
    AppendMenuA(system, MF_STRING, kCmdExit, gamemsg::kMenuExitInPopup);
    AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system, MF_STRING, kCmdVersion, gamemsg::kMenuVersion);
    // The popup stays alive as part of the template; each LoadMenuA copies it.
    RegisterMenuResource(module, kMainMenuId,
                         {{0, gamemsg::kMenuSystem, system},
                          {kCmdSettings, gamemsg::kMenuSettings, nullptr},
                          {kCmdSave, gamemsg::kMenuSave, nullptr},
                          {kCmdLoad, gamemsg::kMenuLoad, nullptr},
                          {kCmdExit, gamemsg::kMenuExit, nullptr}});
    // Shift+A, L, G, U and Z name commands nothing handles; they stay in the table as shipped.
    RegisterAcceleratorResource(module, kAcceleratorsId,
                                {{FVIRTKEY | FALT, kVkReturn, 40001},
                                 {FVIRTKEY | FSHIFT, 'V', 40004},
                                 {FVIRTKEY | FSHIFT, 'A', 40012},
                                 {FVIRTKEY | FSHIFT, 'L', 40009},
                                 {FVIRTKEY | FSHIFT, 'G', 40011},
                                 {FVIRTKEY | FSHIFT, 'U', 40010},
                                 {FVIRTKEY | FSHIFT, 'Z', 40013}});
}

namespace {
// The items of kinds 0-3.
constexpr uint32_t kKindItems[4][2] = {
    {kCmdSettings, kCmdSettingsInPopup}, {kCmdSave, 0}, {kCmdLoad, 0}, {kCmdReturnToTitle, 0}};
}  // namespace

void AppMenu::Attach(HWND window, HMENU menu) {
    window_ = window;
    menu_ = menu;
    if (!menu_) return;
    // A later switch to the stored value changes nothing: the bar starts as the bytes stand.
    for (int kind = 0; kind < 4; ++kind) {
        // Settings has two items and the other kinds have one, padded with 0, which must not reach
        // Enable.
        for (uint32_t id : kKindItems[kind]) {
            if (id) Enable(id, enabled_[kind] != 0);
        }
    }
    if (screenModes_() == 0) Enable(kCmdScreenMode, false);
}

void AppMenu::Enable(uint32_t id, bool on) {
    if (menu_) EnableMenuItem(menu_, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void AppMenu::SetScreenModeSwitch(bool on, bool withBox) {
    Enable(kCmdScreenMode, on);
    if (menu_) DrawMenuBar(window_);
    if (!withBox) return;
    for (HWND window : {window_, menuWindow_()}) {
        if (!IsWindow(window)) continue;
        SetMaximizeBox(window, on);
        // WM_NCACTIVATE makes the default handling redraw the caption. Passing the real foreground
        // state keeps an inactive window from being painted as active.
        SendMessageA(window, WM_NCACTIVATE, GetForegroundWindow() == window ? 1 : 0, 0);
    }
}

int AppMenu::SetCommandEnabled(int kind, uint8_t value) {
    if (kind < 0 || kind > 4) return -1;
    // The raw bytes are compared, so going from 1 to 2 runs the update again although both mean
    // on.
    if (enabled_[kind] == value) return 0;
    const bool on = value != 0;
    if (kind < 4) {
        if (menu_) {
            for (uint32_t id : kKindItems[kind]) {
                if (id) Enable(id, on);
            }
            DrawMenuBar(window_);
        }
        // Stored even without a menu, so that a later Attach draws the item this way.
        enabled_[kind] = value;
        return 0;
    }
    const uint8_t modes = screenModes_();
    // With no modes offered the byte stays as it was, yet the call still counts as successful.
    if (modes == 0) return 0;
    SetMaximizeBox(window_, on);
    Enable(kCmdScreenMode, on);
    if (menu_) DrawMenuBar(window_);
    enabled_[4] = value;
    if (modes == 2 && fullScreenMenuStyle_() != 2) SetMaximizeBox(menuWindow_(), on);
    return 0;
}

}  // namespace pmk

/*
 * Translates user input and activation reported by the host into state changes and posted window
 * messages. The input handlers update the state tables before posting, so a window handling the
 * message finds the new state there. One atomic flag, shared by the key handlers, tracks whether
 * Alt was pressed without another key following.
 */
#include "platform/backend/HostEvents.h"

#include <atomic>

#include "platform/ddraw/ExclusiveScreen.h"
#include "platform/win/Cursor.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"
#include "platform/win/ScanCodeMap.h"

namespace platform {

namespace {

constexpr WPARAM kVkF10 = 0x79;
constexpr LPARAM kHitClient = 1;
std::atomic<bool> gAltAlone{false};

}  // namespace

bool AltReleasedAlone() { return gAltAlone.load(); }

void KeyEvent(HWND hwnd, uint8_t scanCode, bool down, bool toInputMethod) {
    uint8_t before[256];
    // Taken before SetScanCodeDown overwrites the table: the old state tells an auto-repeat from a
    // first press, and lets Alt's own release still count as a system key.
    GetScanCodeState(before);
    bool wasDown = before[scanCode] & 0x80;
    bool altBefore = GetKeyState(VK_MENU) & 0x8000;
    SetScanCodeDown(scanCode, down);
    // Alt is a system key both when it goes down and when it comes up.
    bool alt = down ? (GetKeyState(VK_MENU) & 0x8000) != 0 : altBefore;
    auto vk = static_cast<WPARAM>(MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK));
    // DIK codes of E0-prefixed keys carry the prefix in bit 7.
    LPARAM lParam = MakeKeyLParam(1, scanCode & 0x7F, scanCode & 0x80, down ? wasDown : true, !down);
    if (alt) lParam |= kKeyAltContext;
    // Another key going down spoils the lone Alt, while a fresh Alt press starts it anew.
    // Auto-repeats of Alt and all releases leave the flag alone, so it can still be read after Alt
    // comes up.
    if (down && vk != static_cast<WPARAM>(VK_MENU)) {
        gAltAlone.store(false);
    } else if (down && !wasDown) {
        gAltAlone.store(true);
    }
    // F10 is a system key as Alt is: it opens the menu bar.
    const bool sys = alt || vk == kVkF10;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Replaced only after the message is chosen, since the F10 test needs the real key.
    if (down && toInputMethod && !alt) vk = static_cast<WPARAM>(VK_PROCESSKEY);
    if (hwnd) PostMessageA(hwnd, msg, vk, lParam);
}

void KeyPressedElsewhere(uint8_t scanCode) {
    SetScanCodeDown(scanCode, true);
    gAltAlone.store(false);
}

void KeyboardTakenAway() { gAltAlone.store(false); }

void MouseButtonEvent(HWND hwnd, int button, bool down) {
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    // Also keeps the index within the two message tables.
    if (button < 0 || button > 2) return;
    SetMouseButton(button, down);
    if (hwnd) PostMessageA(hwnd, down ? kDown[button] : kUp[button], 0, 0);
}

void ActivateAppEvent(bool active) {
    // The desktop's own part comes first: an exclusive screen's window is minimised or restored.
    ExclusiveScreen::Activation(active);
    // The lambda captures nothing, so the state travels through the LPARAM; returning true
    // continues the enumeration.
    EnumWindows(
        [](HWND hwnd, LPARAM on) {
            PostMessageA(hwnd, WM_ACTIVATEAPP, static_cast<WPARAM>(on), 0);
            return true;
        },
        active ? 1 : 0);
}

void PointerOverClientEvent(HWND hwnd) {
    if (hwnd) {
        PostMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                     static_cast<LPARAM>((uint32_t(WM_MOUSEMOVE) << 16) | uint32_t(kHitClient)));
    }
}

void MouseWheelEvent(HWND hwnd, int16_t delta) {
    AddMouseWheel(delta);
    // The cast to 16 bits stops a negative delta's sign from spreading above the high word: -120
    // becomes 0xFF880000.
    if (hwnd) PostMessageA(hwnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16, 0);
}

void MouseMoveEvent(int screenX, int screenY) {
    int x = 0;
    int y = 0;
    GetCursorPos(&x, &y);
    // Motion is measured from the old position, so it must precede MoveCursorTo: from (100, 50) to
    // (110, 45) adds (10, -5).
    AddMouseMotion(screenX - x, screenY - y);
    MoveCursorTo(screenX, screenY);
}

}  // namespace platform

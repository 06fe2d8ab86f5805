#include "platform/backend/headless/HeadlessInput.h"

#include "platform/input/InputSource.h"
#include "platform/win/Cursor.h"
#include "platform/win/Ime.h"
#include "platform/win/KeyState.h"
#include "platform/win/Message.h"
#include "platform/win/ScanCodeMap.h"

namespace platform {

void HeadlessInput::KeyDown(HWND hwnd, uint8_t scanCode) {
    uint8_t before[256];
    GetScanCodeState(before);
    bool repeat = before[scanCode] & 0x80;
    SetScanCodeDown(scanCode, true);
    auto vk = static_cast<WPARAM>(MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK));
    // DIK codes of E0-prefixed keys carry the prefix in bit 7.
    LPARAM lParam = MakeKeyLParam(1, scanCode & 0x7F, scanCode & 0x80, repeat, false);
    bool alt = GetKeyState(VK_MENU) & 0x8000;
    if (hwnd) PostMessageA(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, lParam);
}

void HeadlessInput::KeyUp(HWND hwnd, uint8_t scanCode) {
    bool alt = GetKeyState(VK_MENU) & 0x8000;
    SetScanCodeDown(scanCode, false);
    auto vk = static_cast<WPARAM>(MapVirtualKeyA(scanCode, MAPVK_VSC_TO_VK));
    LPARAM lParam = MakeKeyLParam(1, scanCode & 0x7F, scanCode & 0x80, true, true);
    if (hwnd) PostMessageA(hwnd, alt ? WM_SYSKEYUP : WM_KEYUP, vk, lParam);
}

void HeadlessInput::MouseButton(HWND hwnd, int button, bool down) {
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    if (button < 0 || button > 2) return;
    SetMouseButton(button, down);
    if (hwnd) PostMessageA(hwnd, down ? kDown[button] : kUp[button], 0, 0);
}

void HeadlessInput::MouseWheel(HWND hwnd, int16_t delta) {
    AddMouseWheel(delta);
    if (hwnd) PostMessageA(hwnd, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16, 0);
}

void HeadlessInput::MoveMouse(int screenX, int screenY) {
    int x = 0;
    int y = 0;
    GetCursorPos(&x, &y);
    AddMouseMotion(screenX - x, screenY - y);
    MoveCursorTo(screenX, screenY);
}

void HeadlessInput::TypeText(HWND hwnd, const std::string& cp932) { CommitImeText(hwnd, cp932); }

void HeadlessInput::Reset() {
    ResetInputSource();
    ResetCursorState();
}

}  // namespace platform

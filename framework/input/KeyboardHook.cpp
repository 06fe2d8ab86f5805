/*
 * Swallows system key combinations in full screen through a low-level hook. Install publishes the
 * host in a global before hooking, and the procedure asks that host afresh at each key, so a mode
 * change counts without reinstalling. Windows calls the procedure on the installing thread, which
 * must keep pumping messages.
 */
#include "framework/input/KeyboardHook.h"

#include <atomic>

#include "platform/win/KeyState.h"

namespace pmk {
namespace {

std::atomic<KeyboardHookHost*> gHookHost{nullptr};
std::atomic<platform::HHOOK> gHookHandle{nullptr};

}  // namespace

int KeyboardHook::Install() {
    if (!host_->IsNtPlatform()) return -1;
    if (hook_ || !host_->IsFullScreen()) return 0;
    uint8_t mode = host_->GetSystemKeyMode();
    bool menuCondition = host_->HasFullScreenMenuCondition();
    // With the menu condition only mode 0 goes on to hook; without it, every mode but 1 does, so
    // mode 2 hooks only there.
    if ((menuCondition && mode != 0) || (!menuCondition && mode == 1)) return 0;
    gHookHost.store(host_);
    platform::HHOOK hook =
        platform::SetWindowsHookExA(platform::WH_KEYBOARD_LL, &LowLevelKeyboardProc, host_->GetInstance(), 0);
    if (!hook) {
        gHookHost.store(nullptr);
        return 1;
    }
    hook_ = hook;
    gHookHandle.store(hook);
    return 0;
}

void KeyboardHook::Remove() {
    if (!hook_) return;
    platform::HHOOK hook = hook_;
    hook_ = nullptr;
    // Cleared before unhooking, so a call arriving in between finds no host and passes its key on.
    gHookHandle.store(nullptr);
    gHookHost.store(nullptr);
    platform::UnhookWindowsHookEx(hook);
}

bool KeyboardHook::ShouldSwallow(const KeyboardHookHost& host, int code, const platform::KBDLLHOOKSTRUCT& key,
                                 bool ctrlDown) {
    if (!host.IsFullScreen()) return false;
    // Matters when the mode turns 1 after installation.
    if (host.GetSystemKeyMode() == 1 && !host.IsFullScreenMenuShown() && !host.IsModalUiUp()) return false;
    if (code != platform::HC_ACTION) return false;
    bool alt = key.flags & platform::LLKHF_ALTDOWN;
    switch (key.vkCode) {
    case platform::VK_ESCAPE: return ctrlDown || alt;
    case platform::VK_TAB: return alt;
    case platform::VK_LWIN:
    case platform::VK_RWIN: return true;
    default: return false;
    }
}

platform::LRESULT KeyboardHook::LowLevelKeyboardProc(int code, platform::WPARAM wParam, platform::LPARAM lParam) {
    KeyboardHookHost* host = gHookHost.load();
    if (host && lParam) {
        const auto& key = *reinterpret_cast<const platform::KBDLLHOOKSTRUCT*>(lParam);
        bool ctrl = platform::GetAsyncKeyState(platform::VK_CONTROL) & 0x8000;
        // A nonzero result ends the key's journey; releases are swallowed like presses, as wParam
        // is not consulted.
        if (ShouldSwallow(*host, code, key, ctrl)) return 1;
    }
    return platform::CallNextHookEx(gHookHandle.load(), code, wParam, lParam);
}

}  // namespace pmk

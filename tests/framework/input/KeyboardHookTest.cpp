/*
 * Checks which key events a full-screen game keeps from the system and when a keyboard hook is
 * wanted at all, using a fake host whose plain fields stand for the game's state. The swallow
 * rules are tested through the static ShouldSwallow, with a hand-built key event and the control
 * key passed as an argument, so they need neither a hook nor key state. The last test calls the
 * hook procedure itself, which depends on process-wide input state and so resets it before and
 * after.
 */
#include "framework/input/KeyboardHook.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessInput.h"
#include "platform/input/InputSource.h"
#include "platform/win/KeyState.h"

namespace pmk {
namespace {

// The defaults describe a full-screen game on NT in mode 0, where the system keys are swallowed,
// so a test has to set just the fields that differ.
struct Host : KeyboardHookHost {
    bool nt = true;
    bool fullScreen = true;
    uint8_t mode = 0;
    bool menuCondition = false;
    bool menuShown = false;
    bool modal = false;
    bool IsNtPlatform() const override { return nt; }
    bool IsFullScreen() const override { return fullScreen; }
    uint8_t GetSystemKeyMode() const override { return mode; }
    bool HasFullScreenMenuCondition() const override { return menuCondition; }
    bool IsFullScreenMenuShown() const override { return menuShown; }
    bool IsModalUiUp() const override { return modal; }
    platform::HINSTANCE GetInstance() const override { return nullptr; }
};

// Alt travels inside the event as LLKHF_ALTDOWN; control has no such flag there, so ShouldSwallow
// takes it separately.
platform::KBDLLHOOKSTRUCT Key(uint32_t vk, bool alt) { return {vk, 0, alt ? platform::LLKHF_ALTDOWN : 0u, 0, 0}; }

TEST(KeyboardHook, SwallowRules) {
    struct Case {
        const char* name;
        bool fullScreen;
        uint8_t mode;
        bool menuShown;
        int code;
        uint32_t vk;
        bool alt;
        bool ctrl;
        bool swallowed;
    };
    // The last row is the left Windows row with code 3 in place of 0: the same key passes on
    // because the code does not mark a key action.
    const Case cases[] = {
        {"Alt+Tab", true, 0, false, 0, platform::VK_TAB, true, false, true},
        {"Alt+Esc", true, 0, false, 0, platform::VK_ESCAPE, true, false, true},
        {"Ctrl+Esc", true, 0, false, 0, platform::VK_ESCAPE, false, true, true},
        {"left Windows", true, 0, false, 0, platform::VK_LWIN, false, false, true},
        {"right Windows", true, 0, false, 0, platform::VK_RWIN, false, false, true},
        {"plain Esc", true, 0, false, 0, platform::VK_ESCAPE, false, false, false},
        {"plain Tab", true, 0, false, 0, platform::VK_TAB, false, false, false},
        {"Alt+A", true, 0, false, 0, 'A', true, false, false},
        {"windowed", false, 0, false, 0, platform::VK_LWIN, false, false, false},
        {"mode 1 over the game", true, 1, false, 0, platform::VK_LWIN, false, false, false},
        {"mode 1 with the menu shown", true, 1, true, 0, platform::VK_LWIN, false, false, true},
        {"mode 2", true, 2, false, 0, platform::VK_TAB, true, false, true},
        {"not an action", true, 0, false, 3, platform::VK_LWIN, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.fullScreen = c.fullScreen;
        host.mode = c.mode;
        host.menuShown = c.menuShown;
        EXPECT_EQ(KeyboardHook::ShouldSwallow(host, c.code, Key(c.vk, c.alt), c.ctrl), c.swallowed);
    }
    // In mode 1 a modal window has the same effect as the shown menu: the Windows key that passes
    // over the game is swallowed.
    Host modal;
    modal.mode = 1;
    modal.modal = true;
    EXPECT_TRUE(KeyboardHook::ShouldSwallow(modal, 0, Key(platform::VK_LWIN, false), false));
}

// Install gives -1 off NT, 0 where no hook is wanted and 1 where one is wanted but refused.
TEST(KeyboardHook, InstallResults) {
    struct Case {
        const char* name;
        bool nt;
        bool fullScreen;
        uint8_t mode;
        bool menuCondition;
        int result;
    };
    // Where a hook is wanted the system refuses it: there is no system-wide hook here.
    const Case cases[] = {
        {"not NT", false, true, 0, false, -1},
        {"windowed", true, false, 0, false, 0},
        {"mode 1 without the menu", true, true, 1, false, 0},
        {"mode 2 with the menu", true, true, 2, true, 0},
        {"mode 0", true, true, 0, false, 1},
        {"mode 0 with the menu", true, true, 0, true, 1},
        {"mode 2 without the menu", true, true, 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.nt = c.nt;
        host.fullScreen = c.fullScreen;
        host.mode = c.mode;
        host.menuCondition = c.menuCondition;
        KeyboardHook hook(&host);
        EXPECT_EQ(hook.Install(), c.result);
        EXPECT_FALSE(hook.IsInstalled());
        // Nothing is installed in any row, so Remove must also work after an Install that declined
        // or failed.
        hook.Remove();
    }
}

TEST(KeyboardHook, ProcedureReadsTheControlKeyAndPassesOthersOn) {
    platform::ResetInputSource();
    platform::KBDLLHOOKSTRUCT esc = Key(platform::VK_ESCAPE, false);
    auto lParam = reinterpret_cast<platform::LPARAM>(&esc);
    // No hook installed: everything goes on.
    EXPECT_EQ(KeyboardHook::LowLevelKeyboardProc(0, 0x100, lParam), 0);
    // With control held the same event becomes Ctrl+Esc, which the rules swallow in full screen;
    // without an installed hook it still goes on.
    platform::SetKeyDown(platform::VK_CONTROL, true);
    EXPECT_EQ(KeyboardHook::LowLevelKeyboardProc(0, 0x100, lParam), 0);
    // The held control key is process-wide and would leak into later tests.
    platform::ResetInputSource();
}

}  // namespace
}  // namespace pmk

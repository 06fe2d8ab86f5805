#pragma once
// The main window's menu bar (menu 101) and accelerators (102), and the
// switches by which scripts make its commands available or greyed: kind 0
// settings, 1 save, 2 load, 3 return to title, 4 screen mode.
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/win/Menu.h"

namespace pmk {

inline constexpr uint32_t kCmdScreenMode = 40001;
inline constexpr uint32_t kCmdReturnToTitle = 40002;
inline constexpr uint32_t kCmdExit = 40003;
inline constexpr uint32_t kCmdVersion = 40004;
inline constexpr uint32_t kCmdSettings = 40005;
inline constexpr uint32_t kCmdSettingsInPopup = 40006;
inline constexpr uint32_t kCmdSave = 40007;
inline constexpr uint32_t kCmdLoad = 40008;
inline constexpr uint16_t kMainMenuId = 101;
inline constexpr uint16_t kAcceleratorsId = 102;

// Makes menu 101 and accelerator table 102 loadable from the module.
void RegisterGameMenuResources(platform::HINSTANCE module);

class AppMenu {
public:
    // The bytes are the application's (menuEnabled), read and written through here; the settings
    // give the screen modes offered and the full-screen menu style as they are now, menuWindow the
    // full-screen menu window while it exists (null: none).
    AppMenu(std::atomic<uint8_t> (&enabled)[5], std::function<uint8_t()> screenModes, std::function<uint8_t()> fullScreenMenuStyle,
            std::function<platform::HWND()> menuWindow)
        : enabled_(enabled),
          screenModes_(std::move(screenModes)),
          fullScreenMenuStyle_(std::move(fullScreenMenuStyle)),
          menuWindow_(std::move(menuWindow)) {}

    // The main window and its menu (null: none). The items of kinds 0-3 are drawn as their bytes
    // stand; with no screen modes the screen-mode command is greyed at once.
    void Attach(platform::HWND window, platform::HMENU menu);

    // 0, or -1 for a kind other than 0-4. A value equal to the stored byte does nothing. Kinds
    // 0-3 enable or grey their items and redraw the bar; kind 4 acts only with screen modes
    // offered: the maximise box and 40001 follow it.
    int SetCommandEnabled(int kind, uint8_t value);
    // The scripts' screen-mode switch: 40001 follows it, and with withBox the maximise box of the
    // main window and of the full-screen menu window, redrawn at once. The stored bytes stay.
    void SetScreenModeSwitch(bool on, bool withBox);
    bool IsCommandEnabled(int kind) const { return kind >= 0 && kind < 5 && enabled_[kind] != 0; }
    // The screen-mode command can run: modes offered and the switch on.
    bool ScreenModeAvailable() const { return screenModes_() != 0 && enabled_[4] != 0; }

    platform::HMENU Menu() const { return menu_; }

private:
    void Enable(uint32_t id, bool on);

    std::atomic<uint8_t> (&enabled_)[5];
    platform::HWND window_ = nullptr;
    platform::HMENU menu_ = nullptr;
    std::function<uint8_t()> screenModes_;
    std::function<uint8_t()> fullScreenMenuStyle_;
    std::function<platform::HWND()> menuWindow_;
};

}  // namespace pmk

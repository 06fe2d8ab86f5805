#pragma once
// The settings sheet "入力・その他設定" as a model: four pages (keyboard, mouse
// and joystick, other, window), each with working copies of its controls
// filled from AppConfig when the page is first shown. Only OK writes them
// back; the defaults button refills the current page only; cancel leaves the
// configuration as it was. Drawing the pages is the window's business.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "adv/app/AppConfig.h"

namespace pmk {

// What the sheet asks of the game when it applies or previews.
class SettingsSheetHost {
public:
    virtual ~SettingsSheetHost() = default;
    virtual void ApplyKeyBindings() = 0;
    virtual void ApplyPadAndMouseBindings() = 0;
    // The window page's drawing method (1-3) and its four flags, at once.
    virtual void ApplyDisplayOptions(uint8_t drawMethod, bool always, bool powerOfTwo, bool bilinear,
                                     bool throughDc) = 0;
    virtual void SetFullScreenTopmost(bool on) = 0;
    // The running movie's volume while the slider moves (0..256).
    virtual void PreviewMovieVolume(int32_t volume) = 0;
    // After OK: the settings written to their files; the hints re-applied when they changed.
    virtual void SaveSettings() = 0;
    virtual void ApplyPopupHints() = 0;
    // A page applied: the game re-applies the user settings at its next chance.
    virtual void MarkSettingsChanged() = 0;
};

enum class SheetPage : uint8_t { Keyboard = 0, MouseJoystick = 1, Other = 2, Window = 3 };
inline constexpr int kSheetPages = 4;
// Rows 1054-1067: input buttons 4-17.
inline constexpr int kSheetRows = 14;
inline constexpr int kSheetFirstRow = 1054;
inline constexpr int kSheetDefaultsButton = 1201;

struct KeyboardPageState {
    std::array<uint8_t, kSheetRows> keys{};  // key index, 0 none
    uint8_t fastForwardKey = 0;               // 0 Shift, 1 Ctrl
    bool noFastForwardUnread = false;
};

struct MousePageState {
    std::array<uint8_t, kSheetRows> pads{};  // joystick key (button + 3), below 4 none
    bool useJoystick = false;
    uint8_t rightAction = 0;  // the mouse-action list's index
    uint8_t wheelAction = 0;
    bool rightClickStopsAuto = false;
    uint8_t wheelUpAction = 0;  // 0 text history, 1 rewind the text
    bool wheelDownAdvances = false;
};

struct OtherPageState {
    bool saveTextAsComment = false, historyAntialias = false, hideFrameAtBottom = false, confirmWebPage = false,
         playMovies = false, useDirectShowWindow = false, showPopupHints = false, saveHistory = false;
    int32_t movieVolume = 0;  // 0..256
    int32_t hintDelay = 0;    // the slider: tens of milliseconds, 0..300
    int32_t historyPages = 0;  // 0..255
};

struct WindowPageState {
    bool changesResolution = false, topmost = false, directDrawResolution = false, startWindowed = false,
         savePosition = false, scalingAlways = false, powerOfTwo = false, bilinear = false, throughDc = false;
    uint8_t monitor = 0;     // 0 the window's monitor, n the n-th of the list
    uint8_t drawMethod = 0;  // list index: 0 automatic, 1 DirectDraw, 2 Direct3D
};

class SettingsSheet {
public:
    struct Facts {
        bool joystick = false;         // the input manager has a joystick the page could open
        bool moviesAvailable = true;   // GameUserOptions' moviesAvailable
        std::vector<std::string> monitors;  // device names for the monitor list
    };

    SettingsSheet(AppConfig& config, SettingsSheetHost& host, Facts facts);

    // Opening: the flags cleared, the start page shown.
    void Open();
    SheetPage StartPage() const;
    // A page becomes the current one (its controls filled on its first showing); its index is
    // remembered as the next start page.
    void Activate(SheetPage page);
    SheetPage Current() const { return current_; }
    bool IsCreated(SheetPage page) const { return created_[static_cast<size_t>(page)]; }

    // The defaults button: the current page's controls from the default configuration.
    void RestoreDefaults();
    // OK: every page shown writes back and applies, then the settings are saved. Cancel: the
    // configuration untouched, the movie volume's preview back to the stored one.
    void Ok();
    void Cancel();

    // Focus on a control of the current page (a row is 1054-1067); false when it is disabled.
    bool Focus(int control);
    int Focused() const { return focus_; }
    // A key went down (DirectInput scan code, from the key's message). On the keyboard page a
    // named key other than the focused row's own moves there from any row holding it; on the
    // mouse page Delete clears the focused row. True when the key was taken.
    bool KeyDown(uint8_t key);
    // A joystick key went down (4 and above are buttons) with a row of the mouse page focused.
    bool PadDown(uint8_t key);

    // Other page: typed into an edit (clamped, the slider follows) or a slider moved.
    void TypeMovieVolume(int32_t volume);
    void TypeHintDelayMs(int32_t ms);
    void TypeHistoryPages(int32_t pages);

    bool IsEnabled(SheetPage page, int control) const;
    // What a row shows: the key's name, "ボタン%d", or "" for none.
    std::string RowText(SheetPage page, int row) const;

    KeyboardPageState keyboard;
    MousePageState mouse;
    OtherPageState other;
    WindowPageState window;

    bool SettingsChanged() const { return settingsChanged_; }
    bool HintsChanged() const { return hintsChanged_; }

private:
    void Fill(SheetPage page, const AppConfig& from);
    void Apply(SheetPage page);
    int NextControl(int control) const;

    AppConfig& config_;
    SettingsSheetHost& host_;
    Facts facts_;
    std::array<bool, kSheetPages> created_{};
    SheetPage current_ = SheetPage::Keyboard;
    int focus_ = 0;
    bool settingsChanged_ = false;
    bool hintsChanged_ = false;
};

// The DirectInput scan code of a key message's lParam: bits 16-22, with the extended-key bit 24 as
// bit 7 (the E0-prefixed keys: the pad's Enter and /, the cursor block, Home ... Delete).
inline uint8_t ScanCodeOfKeyMessage(intptr_t lParam) {
    const auto bits = static_cast<uint32_t>(lParam);
    return static_cast<uint8_t>(((bits >> 16) & 0x7F) | ((bits >> 24) & 1) << 7);
}

// The default configuration as the sheet offers it: AppConfig's defaults with the resolution
// change and drawing method the start-up gives them here (1, automatic).
AppConfig SheetDefaults();

}  // namespace pmk

#pragma once
// The settings sheet drawn in the game's window: the four pages as tabs over
// one panel, each page's controls filled from the sheet's working copies and
// read back after every click. Rows take keys as DirectInput codes from the
// key messages; the lists drop down; each number has a slider and an edit
// that follow each other. OK applies the sheet, Cancel, Escape and the close
// box leave the configuration as it was.
#include <string>
#include <vector>

#include "adv/app/DialogPanel.h"
#include "adv/app/SettingsSheet.h"

namespace pmk {

// Ids of the tabs, beside the pages' own controls.
inline constexpr int kSheetFirstTab = 2001;
inline constexpr int kSheetOk = 1;
inline constexpr int kSheetCancel = 2;

class SettingsSheetPanel {
public:
    // monitors: the device names the window page's monitor list offers after the window's own.
    SettingsSheetPanel(SettingsSheet& sheet, std::vector<std::string> monitors);

    // The panel on the sheet's start page; ends with 1 after OK, 0 after cancel. It must not
    // outlive this.
    DialogPanel& Panel() { return panel_; }

    // The current page's controls from the sheet (texts, ticks, what is enabled, the focus).
    void FromSheet();
    // The current page's ticks, choices and numbers into the sheet.
    void ToSheet();
    // The capture joystick's buttons down now (bit n - 1 for button n), read on every tick of the
    // dialog: a button going down while a row of the mouse page has the focus is that row's. The
    // first read only learns what is held. True when the page changed.
    bool JoystickButtons(uint32_t down);

private:
    void Build();
    void OnCommand(int id);
    void OnNotify(DialogPanel::Event event, int id);
    // The other page's numbers: an edit (1054-1056) and its slider from the sheet, or a value
    // (the edit's unit) into the sheet.
    void NumberFromSheet(int edit);
    void NumberToSheet(int edit, int32_t value);
    // The sheet's value behind an edit, in its slider's unit.
    int SliderValue(int edit) const;
    bool OnKey(int virtualKey, intptr_t lParam);

    SettingsSheet& sheet_;
    std::vector<std::string> monitors_;
    DialogPanel panel_;
    uint32_t padHeld_ = 0;
    bool padRead_ = false;
};

}  // namespace pmk

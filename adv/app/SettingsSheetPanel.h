#pragma once
// The settings sheet drawn in the game's window: the four pages as tabs over
// one panel, each page's controls filled from the sheet's working copies and
// read back after every click. Rows take keys as DirectInput codes from the
// key messages; a drop-down list steps to its next entry on each click; the
// number edits are read when a button is clicked. OK applies the sheet,
// Cancel, Escape and the close box leave the configuration as it was.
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

private:
    void Build();
    void OnCommand(int id);
    bool OnKey(int virtualKey, intptr_t lParam);

    SettingsSheet& sheet_;
    std::vector<std::string> monitors_;
    DialogPanel panel_;
};

}  // namespace pmk

/*
 * Holds the settings pages as working copies between the stored configuration and the controls.
 * Activate fills a page through Fill the first time it is shown, input methods then change the
 * copies, and Ok sends the pages that were shown through Apply into config_ and on to the host.
 * Cancel drops the copies and puts the previewed movie volume back. Open must come first, since it
 * clears the created_ marks that decide which pages are filled and applied. Control ids are reused
 * between pages, so an id has a meaning only together with current_.
 */
#include "adv/app/SettingsSheet.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "adv/app/KeyNames.h"

namespace pmk {

namespace {

// AppConfig offsets the pages edit.
constexpr size_t kConfirmWebPage = 0, kSettingsStartPage = 2, kHideFrameAtBottom = 10, kShowPopupHints = 16,
                 kPopupHintDelay = 20, kHistoryPages = 29, kSaveHistory = 30, kFastForwardKey = 130,
                 kNoFastForwardUnread = 131, kRightButtonAction = 149, kWheelUpAction = 150,
                 kRightClickStopsAuto = 151, kWheelButtonAction = 152, kWheelDownAdvances = 153,
                 kChangesResolution = 154, kFullScreenTopmost = 155, kMonitorIndex = 157, kPlayMovies = 165,
                 kUseDirectShowWindow = 166, kMovieVolume = 168, kSaveTextAsComment = 180, kHistoryAntialias = 190;

// 211 is 0xD3: scan code 0x53 with bit 7 set for an extended key, the form ScanCodeOfKeyMessage
// produces.
constexpr uint8_t kDeleteKey = 211;
constexpr uint8_t kFirstPadButton = 4;
// The hint delay limit is in slider steps of ten milliseconds, so 300 stands for 3000 ms.
constexpr int32_t kMaxVolume = 256, kMaxHintDelay = 300, kMaxHistoryPages = 255;
constexpr uint8_t kMouseActions = 7;
// "ボタン%d"
constexpr char kPadButtonFormat[] = "\x83{\x83^\x83\x93%d";

// Each page's controls in tab order; the rows come first.
constexpr int kRowsEnd = kSheetFirstRow + kSheetRows;
// Indexed by SheetPage. Focus accepts only ids listed here and NextControl walks them in this
// order, so a new control needs an entry on its page.
const std::vector<int> kTabOrder[kSheetPages] = {
    {1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1072, 1073, 1068},
    {1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 1074, 1075, 1069,
     1072, 1073, 1070},
    {1101, 1102, 1103, 1068, 1104, 1105, 1051, 1054, 1106, 1052, 1055, 1069, 1053, 1056},
    {1110, 1111, 1112, 1117, 1118, 1074, 1075, 1113, 1114, 1115, 1116},
};

// Tests the number alone. On the Other page 1054 to 1056 are number edits, so callers have to
// check the page as well.
bool IsRow(int control) { return control >= kSheetFirstRow && control < kRowsEnd; }
bool On(const AppConfig& c, size_t offset) { return c.Byte(offset) != 0; }
uint8_t Flag(bool on) { return on ? 1 : 0; }
size_t Index(SheetPage page) { return static_cast<size_t>(page); }

}  // namespace

AppConfig SheetDefaults() {
    AppConfig defaults;
    defaults.SetByte(AppConfig::kResolutionChangeKind, 1);
    defaults.SetByte(AppConfig::kScalingDrawMethod, 1);
    return defaults;
}

// Both config and host are kept by reference and must outlive the sheet.
SettingsSheet::SettingsSheet(AppConfig& config, SettingsSheetHost& host, Facts facts)
    : config_(config), host_(host), facts_(std::move(facts)) {}

void SettingsSheet::Open() {
    settingsChanged_ = false;
    hintsChanged_ = false;
    // The working copies keep their old values here; clearing the marks is what makes Activate
    // refill them.
    created_.fill(false);
    Activate(StartPage());
}

SheetPage SettingsSheet::StartPage() const {
    const uint8_t page = config_.Byte(kSettingsStartPage);
    // A stored value of 4 or more names no page and falls back to the keyboard page.
    return page < kSheetPages ? static_cast<SheetPage>(page) : SheetPage::Keyboard;
}

void SettingsSheet::Activate(SheetPage page) {
    // Filling once per opening keeps the edits made on a page when the user leaves it and comes
    // back.
    if (!created_[Index(page)]) {
        created_[Index(page)] = true;
        Fill(page, config_);
    }
    current_ = page;
    // The old id could name a different control on the new page, so no control starts focused.
    focus_ = 0;
    // This goes into config_ at once, not through Apply, so Cancel does not take it back.
    config_.SetByte(kSettingsStartPage, static_cast<uint8_t>(page));
}

// The source is a parameter so that RestoreDefaults can reuse this with SheetDefaults instead of
// config_. Stored values are brought into the range of the controls on the way.
void SettingsSheet::Fill(SheetPage page, const AppConfig& c) {
    switch (page) {
    case SheetPage::Keyboard:
        for (int i = 0; i < kSheetRows; ++i) keyboard.keys[i] = c.Byte(AppConfig::kKeyboardKeys + i);
        keyboard.fastForwardKey = c.Byte(kFastForwardKey) ? 1 : 0;
        keyboard.noFastForwardUnread = On(c, kNoFastForwardUnread);
        break;
    case SheetPage::MouseJoystick:
        for (int i = 0; i < kSheetRows; ++i) mouse.pads[i] = c.Byte(AppConfig::kJoystickButtons + i);
        mouse.useJoystick = On(c, AppConfig::kUseJoystickButtons);
        // A stored action beyond the list becomes its last entry: 9 turns into 6.
        mouse.rightAction = std::min<uint8_t>(c.Byte(kRightButtonAction), kMouseActions - 1);
        mouse.wheelAction = std::min<uint8_t>(c.Byte(kWheelButtonAction), kMouseActions - 1);
        mouse.rightClickStopsAuto = On(c, kRightClickStopsAuto);
        mouse.wheelUpAction = c.Byte(kWheelUpAction) ? 1 : 0;
        mouse.wheelDownAdvances = On(c, kWheelDownAdvances);
        break;
    case SheetPage::Other:
        other.saveTextAsComment = On(c, kSaveTextAsComment);
        other.historyAntialias = On(c, kHistoryAntialias);
        other.hideFrameAtBottom = On(c, kHideFrameAtBottom);
        other.confirmWebPage = On(c, kConfirmWebPage);
        other.playMovies = On(c, kPlayMovies);
        other.useDirectShowWindow = On(c, kUseDirectShowWindow);
        other.showPopupHints = On(c, kShowPopupHints);
        other.saveHistory = On(c, kSaveHistory);
        other.movieVolume = std::clamp(c.Word(kMovieVolume), 0, kMaxVolume);
        // Stored in milliseconds, held in tens: 505 becomes 50, which Apply writes back as 500.
        other.hintDelay = std::clamp(c.Word(kPopupHintDelay) / 10, 0, kMaxHintDelay);
        other.historyPages = c.Byte(kHistoryPages);
        break;
    case SheetPage::Window: {
        window.changesResolution = On(c, kChangesResolution);
        window.topmost = On(c, kFullScreenTopmost);
        window.directDrawResolution = c.Byte(AppConfig::kResolutionChangeKind) == 2;
        window.startWindowed = On(c, AppConfig::kStartWindowed);
        window.savePosition = On(c, AppConfig::kSaveWindowPosition);
        window.scalingAlways = On(c, AppConfig::kScalingMethodAlways);
        window.powerOfTwo = On(c, AppConfig::kPowerOfTwoTextures);
        window.bilinear = On(c, AppConfig::kBilinearFilter);
        window.throughDc = On(c, AppConfig::kVramCopyThroughDc);
        // A monitor no longer attached falls back to the window's own.
        const uint8_t monitor = c.Byte(kMonitorIndex);
        // 0 is the window's own monitor and devices count from 1, so with two devices attached 2
        // is still valid and 3 becomes 0.
        window.monitor = monitor <= facts_.monitors.size() ? monitor : 0;
        const uint8_t method = c.Byte(AppConfig::kScalingDrawMethod);
        // Methods are stored as 1 to 3 but the list counts from 0; Apply adds the 1 back.
        window.drawMethod = method >= 1 && method <= 3 ? static_cast<uint8_t>(method - 1) : 0;
        break;
    }
    }
}

void SettingsSheet::RestoreDefaults() {
    Fill(current_, SheetDefaults());
    // The volume is the one value here that is heard before OK, so the preview has to follow the
    // reset.
    if (current_ == SheetPage::Other) host_.PreviewMovieVolume(other.movieVolume);
}

// Needs a page that Fill has loaded; otherwise the initial zeros of its working copy would
// overwrite the stored settings.
void SettingsSheet::Apply(SheetPage page) {
    AppConfig& c = config_;
    switch (page) {
    case SheetPage::Keyboard:
        for (int i = 0; i < kSheetRows; ++i) c.SetByte(AppConfig::kKeyboardKeys + i, keyboard.keys[i]);
        c.SetByte(kFastForwardKey, keyboard.fastForwardKey);
        c.SetByte(kNoFastForwardUnread, Flag(keyboard.noFastForwardUnread));
        host_.ApplyKeyBindings();
        break;
    case SheetPage::MouseJoystick:
        for (int i = 0; i < kSheetRows; ++i) c.SetByte(AppConfig::kJoystickButtons + i, mouse.pads[i]);
        c.SetByte(AppConfig::kUseJoystickButtons, Flag(mouse.useJoystick));
        c.SetByte(kRightButtonAction, mouse.rightAction);
        c.SetByte(kWheelButtonAction, mouse.wheelAction);
        c.SetByte(kRightClickStopsAuto, Flag(mouse.rightClickStopsAuto));
        c.SetByte(kWheelUpAction, mouse.wheelUpAction);
        c.SetByte(kWheelDownAdvances, Flag(mouse.wheelDownAdvances));
        host_.ApplyPadAndMouseBindings();
        break;
    case SheetPage::Other: {
        const int32_t delay = other.hintDelay * 10;
        // The comparison must come before the writes below, which replace the old values it reads.
        if (On(c, kShowPopupHints) != other.showPopupHints || c.Word(kPopupHintDelay) != delay) hintsChanged_ = true;
        c.SetByte(kSaveTextAsComment, Flag(other.saveTextAsComment));
        c.SetByte(kHistoryAntialias, Flag(other.historyAntialias));
        c.SetByte(kHideFrameAtBottom, Flag(other.hideFrameAtBottom));
        c.SetByte(kConfirmWebPage, Flag(other.confirmWebPage));
        c.SetByte(kPlayMovies, Flag(other.playMovies));
        c.SetByte(kUseDirectShowWindow, Flag(other.useDirectShowWindow));
        c.SetByte(kShowPopupHints, Flag(other.showPopupHints));
        c.SetByte(kSaveHistory, Flag(other.saveHistory));
        c.SetWord(kMovieVolume, other.movieVolume);
        c.SetWord(kPopupHintDelay, delay);
        c.SetByte(kHistoryPages, static_cast<uint8_t>(other.historyPages));
        break;
    }
    case SheetPage::Window:
        c.SetByte(kChangesResolution, Flag(window.changesResolution));
        c.SetByte(kFullScreenTopmost, Flag(window.topmost));
        c.SetByte(AppConfig::kResolutionChangeKind, window.directDrawResolution ? 2 : 1);
        c.SetByte(AppConfig::kStartWindowed, Flag(window.startWindowed));
        c.SetByte(AppConfig::kSaveWindowPosition, Flag(window.savePosition));
        c.SetByte(AppConfig::kScalingMethodAlways, Flag(window.scalingAlways));
        c.SetByte(AppConfig::kPowerOfTwoTextures, Flag(window.powerOfTwo));
        c.SetByte(AppConfig::kBilinearFilter, Flag(window.bilinear));
        c.SetByte(AppConfig::kVramCopyThroughDc, Flag(window.throughDc));
        c.SetByte(kMonitorIndex, window.monitor);
        c.SetByte(AppConfig::kScalingDrawMethod, static_cast<uint8_t>(window.drawMethod + 1));
        host_.ApplyDisplayOptions(static_cast<uint8_t>(window.drawMethod + 1), window.scalingAlways, window.powerOfTwo,
                                  window.bilinear, window.throughDc);
        host_.SetFullScreenTopmost(window.topmost);
        break;
    }
    settingsChanged_ = true;
    host_.MarkSettingsChanged();
}

void SettingsSheet::Ok() {
    for (int page = 0; page < kSheetPages; ++page) {
        // Pages not shown were not filled for this opening, so their copies must not reach the
        // configuration.
        if (created_[static_cast<size_t>(page)]) Apply(static_cast<SheetPage>(page));
    }
    host_.SaveSettings();
    // Runs after the loop because Apply on the Other page is what sets hintsChanged_.
    if (hintsChanged_) host_.ApplyPopupHints();
}

void SettingsSheet::Cancel() {
    // Nothing else on the sheet reaches the game before OK, and the preview comes from the Other
    // page.
    if (created_[Index(SheetPage::Other)]) host_.PreviewMovieVolume(config_.Word(kMovieVolume));
}

bool SettingsSheet::Focus(int control) {
    const std::vector<int>& order = kTabOrder[Index(current_)];
    if (std::find(order.begin(), order.end(), control) == order.end()) return false;
    // A refused control leaves the previous focus in place.
    if (!IsEnabled(current_, control)) return false;
    focus_ = control;
    return true;
}

// Searches on from the control and wraps at the end of the page: on the keyboard page 1067 leads
// to 1072, and the last entry, 1068, back to 1054. Returns 0 for a control not on the page, and
// the control itself when no other is enabled.
int SettingsSheet::NextControl(int control) const {
    const std::vector<int>& order = kTabOrder[Index(current_)];
    auto it = std::find(order.begin(), order.end(), control);
    if (it == order.end()) return 0;
    for (size_t n = 1; n < order.size(); ++n) {
        const size_t at = (static_cast<size_t>(it - order.begin()) + n) % order.size();
        if (IsEnabled(current_, order[at])) return order[at];
    }
    return control;
}

bool SettingsSheet::KeyDown(uint8_t key) {
    if (!IsRow(focus_) || !IsEnabled(current_, focus_)) return false;
    const int row = focus_ - kSheetFirstRow;
    if (current_ == SheetPage::MouseJoystick) {
        // Joystick buttons arrive through PadDown, so the keyboard's one use on this page is
        // clearing a row.
        if (key != kDeleteKey) return false;
        mouse.pads[row] = 0;
        return true;
    }
    if (current_ != SheetPage::Keyboard) return false;
    if (key == 0 || key == keyboard.keys[row] || !IsAssignableKey(key)) return false;
    // Taking the key from its old row before assigning it keeps a key on one row at most; the
    // other order would wipe the new assignment.
    for (uint8_t& held : keyboard.keys) {
        if (held == key) held = 0;
    }
    keyboard.keys[row] = key;
    // Moving on lets the user fill the rows from top to bottom with one key press after another.
    focus_ = NextControl(focus_);
    return true;
}

bool SettingsSheet::PadDown(uint8_t key) {
    if (current_ != SheetPage::MouseJoystick || !IsRow(focus_) || !IsEnabled(current_, focus_)) return false;
    // Values below 4 are not buttons and also mean an empty row, so storing one would look like no
    // assignment.
    if (key < kFirstPadButton) return false;
    for (uint8_t& held : mouse.pads) {
        if (held == key) held = 0;
    }
    mouse.pads[focus_ - kSheetFirstRow] = key;
    focus_ = NextControl(focus_);
    return true;
}

void SettingsSheet::TypeMovieVolume(int32_t volume) {
    other.movieVolume = std::clamp(volume, 0, kMaxVolume);
    host_.PreviewMovieVolume(other.movieVolume);
}

// Clamped in milliseconds, then cut to tens: 1234 becomes 123, and 5000 becomes 300.
void SettingsSheet::TypeHintDelayMs(int32_t ms) { other.hintDelay = std::clamp(ms, 0, kMaxHintDelay * 10) / 10; }

void SettingsSheet::TypeHistoryPages(int32_t pages) { other.historyPages = std::clamp(pages, 0, kMaxHistoryPages); }

// Reads the working copies, not config_, so ticking a box changes the controls that depend on it
// before anything is applied.
bool SettingsSheet::IsEnabled(SheetPage page, int control) const {
    switch (page) {
    case SheetPage::MouseJoystick:
        if (control == 1068) return facts_.joystick;
        // The check box itself, 1068, needs just a joystick; if it depended on its own state it
        // could not be ticked again.
        if (IsRow(control)) return facts_.joystick && mouse.useJoystick;
        return true;
    case SheetPage::Other:
        if (control == 1104) return facts_.moviesAvailable;
        if (control == 1105 || control == 1051 || control == 1054) return facts_.moviesAvailable && other.playMovies;
        if (control == 1052 || control == 1055) return other.showPopupHints;
        return true;
    default: return true;
    }
}

std::string SettingsSheet::RowText(SheetPage page, int row) const {
    if (row < 0 || row >= kSheetRows) return {};
    if (page == SheetPage::Keyboard) return KeyName(keyboard.keys[row]);
    if (page != SheetPage::MouseJoystick || mouse.pads[row] < kFirstPadButton) return {};
    char text[16];
    // Key 4 is shown as button 1. The label takes six bytes and the number at most three digits,
    // so the text fits in 16 with its terminator.
    std::snprintf(text, sizeof text, kPadButtonFormat, mouse.pads[row] - 3);
    return text;
}

}  // namespace pmk

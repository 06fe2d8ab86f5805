#pragma once
// A dialog as the game draws it in its own window: a template of controls
// (id, kind, rectangle, text) and their state, the keyboard focus and Tab
// order, and the dialog's procedure, which sees the opening, each command and
// the close box as a Windows dialog procedure would. Input arrives as presses,
// drags and releases at dialog points, keys and typed text; drawing reads the
// state.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/Icon.h"
#include "platform/win/Window.h"

namespace pmk {

// A tab picks one of its group like a radio button; it is drawn as a tab over the page.
enum class PanelItemKind : uint8_t {
    PushButton,
    CheckBox,
    RadioButton,
    Edit,
    Text,
    Frame,
    Trackbar,
    DropList,
    TextView,
    Tab
};

// How a control is drawn when not as the dialog's others: its font and colours.
struct PanelLook {
    std::string face;  // Shift-JIS face name; empty for the dialogs' font
    int pixels = 0;    // the font's height, 0 for the dialogs' 12
    bool italic = false, underline = false;
    int32_t ink = -1, back = -1;  // 0xRRGGBB, -1 for the dialog's own
};

struct PanelItem {
    int id = 0;
    PanelItemKind kind = PanelItemKind::Text;
    platform::RECT rect{};  // dialog pixels
    std::string text;       // Shift-JIS: the caption, or an edit's content
    bool enabled = true;
    bool checked = false;
    int group = 0;  // radio buttons of one group exclude each other
    // A trackbar: its range, its position, and the steps of the arrow keys and of the page keys
    // and track clicks.
    int minimum = 0, maximum = 0, position = 0, lineSize = 1, pageSize = 1;
    int tickFrequency = 0;  // a tick mark every so many positions, 0 for none
    // A drop-down list: its entries (Shift-JIS) and the one chosen, -1 for none.
    std::vector<std::string> entries;
    int selected = -1;
    // An edit's caret: a byte offset into text on a character boundary.
    size_t caret = 0;
    PanelLook look;
    // A text view: the first of its lines shown.
    int firstLine = 0;
    // A push button showing a picture (centred, over the dialog's face) instead of a face and a caption.
    platform::IconImage picture;
};

// A press held on a trackbar's track pages again after the delay, then at each repeat
// (milliseconds of the engine's clock).
inline constexpr uint32_t kPageRepeatDelayMs = 400;
inline constexpr uint32_t kPageRepeatMs = 100;
// A trackbar's thumb at its position, and the position a point on its track stands for.
inline constexpr int kThumbWidth = 10;
platform::RECT TrackbarThumb(const PanelItem& item);
int TrackbarPositionAt(const PanelItem& item, int x);
// An open drop-down list's rectangle (below its box) and the height of one entry.
inline constexpr int kListEntryHeight = 16;
platform::RECT DropListRect(const PanelItem& item);
// A text view's lines ("\n" ends one), the rows it shows, its scroll bar at the right (when the
// lines do not fit) and the line it shows first at most.
inline constexpr int kScrollBarWidth = 14;
int TextViewLines(const PanelItem& item);
int TextViewRows(const PanelItem& item);
int TextViewLastFirstLine(const PanelItem& item);
// The caret blinks at this half period (milliseconds of the engine's clock).
inline constexpr uint32_t kCaretBlinkMs = 530;

class DialogPanel {
public:
    // Command: a button clicked (or command 2 for Escape). Scroll: a trackbar moved by the user.
    // Change: an edit's text or a list's choice changed by the user. FocusLost: the focus left
    // an edit.
    enum class Event : uint8_t { Init, Command, Close, Scroll, Change, FocusLost };
    // The procedure gets the panel, the event and the control's id (none for Init and Close).
    using Procedure = std::function<void(DialogPanel&, Event, int)>;

    DialogPanel(std::string caption, platform::RECT rect, std::vector<PanelItem> items, Procedure procedure);

    // Runs the opening (the procedure's Init); the focus goes to the control Init gave it, else to
    // the first that takes it.
    void Open();
    PanelItem* Find(int id);
    const PanelItem* Find(int id) const;
    const std::vector<PanelItem>& Items() const { return items_; }
    // Another set of controls (a sheet's next page); the focus goes to the first that takes it.
    void SetItems(std::vector<PanelItem> items);
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }
    const platform::RECT& Rect() const { return rect_; }
    void SetRect(const platform::RECT& rect) { rect_ = rect; }

    // The control under a dialog point, 0 for none.
    int HitTest(int x, int y) const;
    // The left button at a dialog point. Press: a trackbar pages toward the point or, on its
    // thumb, starts a drag; a drop-down list opens (an open one closes, its entry under the
    // point chosen on release); an edit takes the caret there. Release: a button pressed and
    // released over the same control is clicked. True when the input did something.
    bool Press(int x, int y);
    bool Drag(int x, int y);
    bool Release(int x, int y);
    // Time passing with input held: a trackbar's track held repeats its page step toward the
    // pointer. True when something moved; Ticking while it wants calling.
    bool Tick();
    bool Ticking() const { return paging_ != 0; }
    // The wheel turned over a dialog point (notches, up positive): a text view there scrolls by
    // three lines a notch; a closed drop-down list steps its choice by an entry a notch.
    bool Wheel(int x, int y, int notches);
    // A press and a release at one point (a disabled control ignores it).
    bool ClickAt(int x, int y);
    // A click on the control: a check box flips, a radio button takes its group, and the procedure
    // gets the command; an edit takes the focus. False for none or a disabled control.
    bool Click(int id);
    // Tab and Shift+Tab walk the controls that take the focus; Enter clicks the focused push button
    // (else button 1), Escape sends command 2, Space clicks the focused button or box. In an
    // edit the arrows, Home and End move the caret, Backspace and Delete take a character out.
    // A trackbar moves by its line size on the arrows, by its page size on Page Up and Page Down,
    // to its ends on Home and End. A text view scrolls by a line on the arrows, by its rows on the
    // page keys, to its ends on Home and End. A list steps its choice on the arrows, Home and End and opens
    // on F4 or Alt+Down; open, the arrows walk it, Enter (or F4) chooses, Escape closes it.
    // True when the key was taken.
    bool KeyDown(int virtualKey, bool shift = false, bool alt = false);
    // Typed Shift-JIS text into the focused edit, at its caret.
    bool Type(std::string_view cp932);
    // The close box: the procedure's Close.
    void Close();
    int Focused() const { return focus_; }
    bool SetFocus(int id);
    // The open drop-down list (0 for none) and its entry under the pointer or the arrows.
    int Dropped() const { return dropped_; }
    int Highlighted() const { return highlight_; }
    // A trackbar's range and position as its procedure sets them: the position is kept inside
    // the range, nothing is notified.
    void SetTrackRange(int id, int minimum, int maximum);
    void SetTrackPosition(int id, int position);
    int TrackPosition(int id) const;
    // Whether the focused edit's caret shows at the engine clock's now (it shows at once after
    // every move, then blinks).
    bool CaretShown() const;
    // The width in pixels the dialog's font gives a text; places the caret at clicks. Without one
    // a byte counts 6 pixels.
    using Measure = std::function<int(std::string_view)>;
    void SetMeasure(Measure measure) { measure_ = std::move(measure); }
    // Sees each key going down (its virtual key and message lParam) before the panel's own keys;
    // true takes it.
    using KeyHook = std::function<bool(DialogPanel&, int virtualKey, intptr_t lParam)>;
    void SetKeyHook(KeyHook hook) { keyHook_ = std::move(hook); }
    bool HookKey(int virtualKey, intptr_t lParam) { return keyHook_ && keyHook_(*this, virtualKey, lParam); }

    // Ends the dialog with a result (the procedure's EndDialog).
    void End(int result);
    bool Ended() const { return ended_; }
    int Result() const { return result_; }

private:
    bool TakesFocus(const PanelItem& item) const;
    // Moves the focus, telling the procedure when it leaves an edit; an edit's caret goes to its end.
    void MoveFocus(int id);
    void Notify(Event event, int id);
    bool MoveTrack(PanelItem& item, int position);
    bool Choose(PanelItem& list, int entry);
    bool ListKey(PanelItem& list, int virtualKey, bool alt);
    bool ScrollView(PanelItem& view, int firstLine);
    bool TrackKey(PanelItem& track, int virtualKey);
    bool ViewKey(PanelItem& view, int virtualKey);
    // The caret's place for a click at dialog x in the edit.
    size_t CaretAt(const PanelItem& edit, int x) const;
    bool EditKey(PanelItem& edit, int virtualKey);
    void CaretMoved();

    std::string caption_;
    platform::RECT rect_;
    std::vector<PanelItem> items_;
    Procedure procedure_;
    KeyHook keyHook_;
    Measure measure_;
    int focus_ = 0;
    int pressed_ = 0;   // the control the left button went down on
    int dragging_ = 0;  // the trackbar whose thumb is held
    int paging_ = 0;    // -1 or 1 while a trackbar's track is held (pressed_ names it)
    int pointerX_ = 0;
    uint32_t nextPageAt_ = 0;
    int dropped_ = 0;
    int highlight_ = -1;
    uint32_t caretSince_ = 0;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace pmk

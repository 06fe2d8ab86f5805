#pragma once
// A dialog as the game draws it in its own window: a template of controls
// (id, kind, rectangle, text) and their state, the keyboard focus and Tab
// order, and the dialog's procedure, which sees the opening, each command and
// the close box as a Windows dialog procedure would. Input arrives as clicks
// at dialog points, keys and typed text; drawing reads the state.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/Window.h"

namespace pmk {

enum class PanelItemKind : uint8_t { PushButton, CheckBox, RadioButton, Edit, Text, Frame };

struct PanelItem {
    int id = 0;
    PanelItemKind kind = PanelItemKind::Text;
    platform::RECT rect{};  // dialog pixels
    std::string text;       // Shift-JIS: the caption, or an edit's content
    bool enabled = true;
    bool checked = false;
    int group = 0;  // radio buttons of one group exclude each other
};

class DialogPanel {
public:
    enum class Event : uint8_t { Init, Command, Close };
    // The procedure gets the panel, the event and the control's id (commands only).
    using Procedure = std::function<void(DialogPanel&, Event, int)>;

    DialogPanel(std::string caption, platform::RECT rect, std::vector<PanelItem> items, Procedure procedure);

    // Runs the opening (the procedure's Init); the focus goes to the first control that takes it.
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
    // A left click at a dialog point: the control there is clicked (a disabled one ignores it).
    bool ClickAt(int x, int y);
    // A click on the control: a check box flips, a radio button takes its group, and the procedure
    // gets the command; an edit takes the focus. False for none or a disabled control.
    bool Click(int id);
    // Tab and Shift+Tab walk the controls that take the focus; Enter clicks the focused push button
    // (else button 1), Escape sends command 2, Space clicks the focused button or box, Backspace
    // takes the last character out of the focused edit.
    bool KeyDown(int virtualKey, bool shift = false);
    // Typed Shift-JIS text into the focused edit.
    bool Type(std::string_view cp932);
    // The close box: the procedure's Close.
    void Close();
    int Focused() const { return focus_; }
    bool SetFocus(int id);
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

    std::string caption_;
    platform::RECT rect_;
    std::vector<PanelItem> items_;
    Procedure procedure_;
    KeyHook keyHook_;
    int focus_ = 0;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace pmk

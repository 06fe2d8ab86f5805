#pragma once
// Owns elements for input purposes. Once per frame Update reads the cursor
// and the devices, hovers the child under the cursor, forwards mouse, key and
// text events, moves the keyboard focus with the direction buttons and Tab,
// and shows a hover hint after a delay. The child list order is at once the
// hit-test priority (earlier wins), the Tab order and the FocusNext order. A
// whole list can be put aside (PushChildList) while a modal screen takes the
// input, and brought back by PopChildList.
//
// The environment (cursor, screen, sounds, devices, hint window, text
// delivery) is virtual with quiet defaults; the script UI root fills it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

namespace pmk {

class ActionMap;
class KeyboardDevice;
class MouseDevice;
class UiElement;

// Update's answers.
enum EUiUpdate : int32_t {
    kUiUpdateInactive = -1,
    kUiUpdateNothing = 0,
    kUiUpdateMouse = 1,
    kUiUpdateKey = 2,
    kUiUpdateText = 3,
    kUiUpdateFocus = 4,
};

// GetFocusMove's answers.
enum EFocusMove : uint8_t { kFocusMoveNone = 0, kFocusMovePrevious = 1, kFocusMoveNext = 2 };

class UiContainer {
public:
    UiContainer() = default;
    // Pops every saved list and removes the children; the elements stay alive.
    virtual ~UiContainer();
    UiContainer(const UiContainer&) = delete;
    UiContainer& operator=(const UiContainer&) = delete;

    // 0 (null clears the focus); 1 empty list; 2 not in the current list;
    // 3 not enabled or not visible.
    virtual int SetFocus(UiElement* element);
    // As SetFocus, but the pointer is not parked: for a caller that moves it itself.
    int SetFocusKeepingPointer(UiElement* element);
    // 0 moved; 1 empty list; 2 nothing focusable and nothing focused;
    // -1 no candidate but the focused child.
    virtual int FocusNext();
    virtual int FocusPrevious();
    virtual void RemoveAllChildren();
    // 0; 1 the current list is empty (nothing pushed); -1 out of memory.
    virtual int PushChildList();
    // 0; 1 nothing saved.
    virtual int PopChildList();
    // 0; 1 no element; 2 already owned; 3 out of memory. position < 0
    // appends, 0 inserts at the front, n > 0 after the n-th child (at the end
    // when there are fewer).
    virtual int AddChild(UiElement* element, int32_t position);
    // Searches the current list, then the saved lists oldest first; an
    // element found nowhere is left alone.
    virtual void RemoveChild(UiElement* element);
    // A bare container has no cursor, screen, sound or hint window of its own: the hooks
    // below do nothing and answer "none" until a subclass gives them a host.
    virtual void SetCursorPos(int32_t x, int32_t y) {}
    virtual void GetCursorPos(int32_t* x, int32_t* y) = 0;
    virtual bool SetCursorShape(int32_t shape) { return false; }
    virtual int GetCursorShape() { return 0; }
    virtual void SetCursorVisible(bool visible) {}
    virtual void RestartHoverTimer() {}
    virtual int GetScreenWidth() { return 0; }
    virtual int GetScreenHeight() { return 0; }
    // 0 a focused control shows its hover look; 1 it warps the cursor to its
    // centre; 2 as 0, then MoveCursorAway.
    virtual uint8_t GetFocusCursorMode() { return 0; }
    // Parks the pointer (ParkCursor) unless SetFocusKeepingPointer is giving the focus.
    void MoveCursorAway() {
        if (!keepPointer_) ParkCursor();
    }
    virtual void ParkCursor() { SetCursorPos(GetScreenWidth() + 1, GetScreenHeight()); }
    // soundNumber >= 0 a channel of the script's, else kSoundClick, kSoundEnter or kSoundLeave.
    virtual int PlayControlSound(const char* soundName, int32_t soundNumber, int32_t, int32_t) { return 0; }
    virtual void RunControlCommand(const char* command, const char* argument, int32_t value) {}
    virtual void SetClickedValue(int32_t value) {}
    virtual void SetImeOpen(bool open) {}
    virtual ActionMap* GetActionMap() = 0;
    virtual KeyboardDevice* GetKeyboard() = 0;
    virtual MouseDevice* GetMouse() = 0;
    // Drops the focus and the hover, stops the hint timer, forgets the cursor.
    virtual void ResetInputState();
    virtual void SetActive(bool active);
    virtual uint8_t GetFocusMove(ActionMap* actions);
    // One input step at the millisecond clock now; an EUiUpdate.
    virtual int Update(uint32_t now);
    // What the last Update answered (0 before the first): a message window
    // leaves input that a part took alone.
    int LastUpdateResult() const { return lastUpdate_; }
    virtual void ShowHint(const char* text, int32_t x, int32_t y) {}
    virtual void HideHintWindow() {}
    // false makes Update return -1; may change *moved.
    virtual bool PreUpdate(uint32_t now, bool* moved, int32_t x, int32_t y) { return true; }
    // Hands pending typed input to the focused element; true when it took it.
    virtual bool HandleTextInput(UiElement* focused) { return false; }
    // move is an EFocusMove; true when dealt with.
    virtual bool MoveFocus(UiElement* focused, uint8_t move);

    // False when nothing was hovered.
    bool ClearHover();
    bool IsHovered(const UiElement* element) const { return element && element == hovered_; }
    bool IsFocused(const UiElement* element) const { return element && element == focused_; }
    UiElement* GetHovered() const { return hovered_; }
    UiElement* GetFocused() const { return focused_; }
    void SetHintMode(bool enabled, uint32_t delay, uint32_t duration);
    void HideHint();
    bool IsHintShown() const { return hintShown_; }
    bool HintEnabled() const { return hintEnabled_; }
    uint32_t HintDelay() const { return hintDelay_; }
    uint32_t HintDuration() const { return hintDuration_; }
    // Set by a dragging child: the hovered child keeps the mouse. Clearing
    // forgets the cursor, so the next Update hit-tests again.
    void SetCapture(bool capture);
    bool HasCapture() const { return capture_; }
    // The cursor position the last Update saw; -1, -1 when forgotten.
    void GetLastCursor(int32_t* x, int32_t* y) const {
        *x = lastX_;
        *y = lastY_;
    }
    bool IsActive() const { return active_; }

    size_t ChildCount() const { return children_.size(); }
    // The n-th child of the current list, or null.
    UiElement* ChildAt(size_t n) const;
    size_t SavedListCount() const { return saved_.size(); }

protected:
    // For RestartHoverTimer overrides: the hint delay counts from now.
    void StartHoverTimer(uint32_t now);

private:
    using ChildList = std::list<UiElement*>;
    // Marks a focus change in progress; elements that pass the focus on call
    // back into the walk from OnSetFocus.
    class FocusWalk;

    int Step(uint32_t now);
    // The first candidate child under the point, or null.
    UiElement* HitChild(int32_t x, int32_t y) const;
    bool InCurrentList(const UiElement* element) const;
    // False when the walk came back to an element it had already focused:
    // the focus is then cleared instead.
    bool ChangeFocus(UiElement* element, int32_t direction);
    int FocusCandidate(UiElement* element, int32_t direction);
    static bool IsCandidate(const UiElement* element);

    ChildList children_;
    int32_t lastX_ = -1;
    int32_t lastY_ = -1;
    bool capture_ = false;
    bool active_ = true;
    int lastUpdate_ = kUiUpdateNothing;
    bool hoverTiming_ = false;  // separate from hoverStart_, which may be any tick, 0 included
    uint32_t hoverStart_ = 0;
    bool hintEnabled_ = false;
    bool hintShown_ = false;
    uint32_t hintDelay_ = 0;
    uint32_t hintDuration_ = 0;
    UiElement* hovered_ = nullptr;
    UiElement* focused_ = nullptr;
    std::deque<std::unique_ptr<ChildList>> saved_;  // a stack: newest at the back
    int32_t walkDepth_ = 0;
    bool keepPointer_ = false;
    std::vector<UiElement*> walked_;  // elements focused during the current walk
};

}  // namespace pmk

#pragma once
// The base of every on-screen interactive element (buttons, scroll bars,
// bars, edit and list boxes, text windows, button items, region groups). Its
// container hit-tests, hovers and focuses it and forwards mouse, key and text
// events to it through the virtual operations below.
#include <cstdint>
#include <memory>

#include "framework/input/TextInputReceiver.h"

namespace pmk {

class ActionMap;
class MouseDevice;
class UiContainer;

// What GetKind answers; scripts and the part factory switch on it.
enum EUiKind : int32_t {
    kUiKindPushButton = 0,
    kUiKindToggleButton = 1,
    kUiKindImagePart = 2,
    kUiKindTextInput = 3,
    kUiKindImageControl = 4,
    kUiKindTextList = 5,
    kUiKindListBox = 6,
    kUiKindButtonItem = 7,
    kUiKindWidget = 9,
    kUiKindRegionGroup = 10,
    kUiKindGameTextWindow = 111,
};

// Direction buttons of the action map, also the neighbour slots.
enum EUiDirection : int32_t { kUiUp = 0, kUiDown = 1, kUiLeft = 2, kUiRight = 3 };
inline constexpr uint32_t kUiDecideButton = 4;

// Sound events a control asks its container for when it has no sound of its own.
inline constexpr int32_t kSoundClick = -4;
inline constexpr int32_t kSoundEnter = -3;
inline constexpr int32_t kSoundLeave = -2;

class UiElement : public TextInputReceiver {
public:
    UiElement() = default;
    // Drops the name, then leaves the container.
    ~UiElement() override;
    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;

    virtual int GetKind() const = 0;
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    // Hiding must drop the owner's focus and hover on this element (DropOwnerFocusAndHover).
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // Place in the element's draw list.
    virtual int SetPriority(int32_t priority, int32_t group, bool keepIfSame) = 0;
    virtual int GetPriority() const = 0;
    virtual void SetAlpha(int32_t alpha) = 0;
    virtual int GetAlpha() const = 0;
    // True when the value changed. Disabling drops the owner's focus and hover on it.
    virtual bool SetEnabled(bool enable);
    // Also the hover hint; an empty or null text leaves no name.
    virtual void SetName(const char* text);
    // Screen coordinates.
    virtual bool HitTest(int32_t x, int32_t y) = 0;
    // The handlers below ignore what they are sent (false: not taken) until a control overrides them.
    // x, y relative to the element's top-left corner.
    virtual void OnMouseMove(int32_t x, int32_t y) {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    // True when handled; x, y element-relative.
    virtual bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) { return false; }
    // direction 1 reached moving forward, 0 backward.
    virtual void OnSetFocus(UiElement* previous, int32_t direction) {}
    virtual void OnKillFocus(UiElement* next) {}
    virtual bool OnKey(ActionMap* actions) { return false; }
    // One pending key code byte; true when handled.
    virtual bool OnKeyDown(uint8_t key) { return false; }
    // Typed Shift-JIS characters; true when handled.
    virtual bool OnChar(const char* text, int32_t length) { return false; }
    // Called by the root container each frame for enabled, visible children.
    virtual int OnFrame(uint32_t now) { return 0; }
    virtual bool IsEnabled() const { return enabled_; }
    virtual const char* GetHintText() const { return name_.get(); }
    virtual int Reserved() { return 0; }
    virtual int GetGroupId() const { return groupId_; }
    virtual void SetUserWord(int32_t value) { userWord_ = value; }
    virtual int32_t GetUserWord() const { return userWord_; }

    // Typed text from the text input reaches the two hooks above.
    bool OnKeyInput(uint8_t key) override { return OnKeyDown(key); }
    bool OnTextInput(const char* text, int32_t length) override { return OnChar(text, length); }

    // Script order left, right, up, down; any may be null.
    void SetNeighbours(UiElement* left, UiElement* right, UiElement* up, UiElement* down);
    // By direction button 0 up, 1 down, 2 left, 3 right; null out of range.
    UiElement* GetNeighbour(int32_t direction) const;
    const char* GetName() const { return name_.get(); }
    UiContainer* GetOwner() const { return owner_; }
    void SetGroupId(int32_t id) { groupId_ = id; }

protected:
    // Whether (x, y) lies in the width x height box at this element's place.
    // The differences are taken unsigned: a point before the box wraps past
    // any size, and none overflows, wherever a script puts either.
    bool WithinBox(int32_t x, int32_t y, int32_t width, int32_t height) const {
        return static_cast<uint32_t>(x) - static_cast<uint32_t>(GetX()) < static_cast<uint32_t>(width) &&
               static_cast<uint32_t>(y) - static_cast<uint32_t>(GetY()) < static_cast<uint32_t>(height);
    }
    // What hiding or disabling does to the owner: the focus and hover leave this element.
    void DropOwnerFocusAndHover();
    // The byte alone, for locks that must not change the look.
    void SetEnabledByte(bool enabled) { enabled_ = enabled; }

private:
    friend class UiContainer;
    bool enabled_ = true;
    std::unique_ptr<char[]> name_;
    UiContainer* owner_ = nullptr;
    UiElement* neighbours_[4] = {};
    int32_t groupId_ = 0;
    int32_t userWord_ = -1;  // buttons report it to the container when clicked
};

}  // namespace pmk

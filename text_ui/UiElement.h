#pragma once
// The base of every on-screen interactive element. Only what typed text and
// keys need so far: visibility, the user word and the two input hooks; the
// rest of the element's interface grows with the controls.
#include <cstdint>

namespace pmk {

class UiContainer;

class UiElement {
public:
    UiElement() = default;
    // Leaves its container.
    virtual ~UiElement();
    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;

    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // One pending key (a virtual-key byte); true when handled.
    virtual bool OnKeyDown(uint8_t key) { return false; }
    // Typed Shift-JIS text, always whole characters; true when handled.
    virtual bool OnChar(const char* text, int32_t length) { return false; }
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetUserWord(int32_t value) { userWord_ = value; }
    virtual int32_t GetUserWord() const { return userWord_; }

    UiContainer* GetOwner() const { return owner_; }

private:
    friend class UiContainer;
    bool enabled_ = true;
    UiContainer* owner_ = nullptr;
    int32_t userWord_ = -1;  // scripts identify elements by it
};

}  // namespace pmk

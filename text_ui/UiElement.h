#pragma once
// The base of every on-screen interactive element. Only what typed text and
// keys need so far: visibility, the user word and the two input hooks of TextInputReceiver; the
// rest of the element's interface grows with the controls.
#include <cstdint>

#include "framework/input/TextInputReceiver.h"

namespace pmk {

class UiContainer;

class UiElement : public TextInputReceiver {
public:
    UiElement() = default;
    // Leaves its container.
    virtual ~UiElement();
    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;

    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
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

#pragma once
// The system bar's ten buttons, taken from the first parts the bar's layout
// file creates, in the order of the table below. A layout with fewer parts
// leaves the missing buttons absent: every operation on one does nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pmk {

class Sprite;

// What the frame does with one button part.
class SystemButton {
public:
    virtual ~SystemButton() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Toggle buttons show their on state when checked; other buttons ignore it.
    virtual bool IsToggle() const = 0;
    virtual void SetChecked(bool checked) = 0;
    // The hover hint.
    virtual void SetHint(const char* text) = 0;
    // The sprite the bar's fade fades; null when the part has none.
    virtual Sprite* FadeSprite() = 0;
    // The UI root has the pointer over it: a press there is the button's, not the page's.
    virtual bool IsUnderPointer() const = 0;
};

class SystemButtons {
public:
    static constexpr int kCount = 10;
    // The hints by button: quick save, quick load, back to the previous
    // choice, save, load, skip to the next choice, auto play, text history,
    // settings, erase the window.
    static const char* const kHints[kCount];

    // Takes the first ten parts as buttons 0-9 and gives each its hint;
    // returns how many there are.
    int Take(const std::vector<SystemButton*>& parts);
    void Clear();
    // 0 disabled, 1 enabled, 2 enabled and checked: 0; 1 a button above 9
    // or below 0. The state is kept whether or not the button exists.
    int SetState(int32_t button, int32_t state);
    void SetVisible(bool visible);
    bool AnyUnderPointer() const;
    uint8_t State(int i) const { return states_[static_cast<size_t>(i)]; }
    SystemButton* Button(int i) const { return buttons_[static_cast<size_t>(i)]; }

private:
    std::array<SystemButton*, kCount> buttons_{};
    std::array<uint8_t, kCount> states_{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

}  // namespace pmk

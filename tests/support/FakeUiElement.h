/*
 * Keeps position, visibility, priority and alpha in private fields and writes what it is told to
 * three logs: events for mouse movement and focus, keys for key codes and texts for typed
 * characters. The public flags set what the input calls return, and passesFocus makes a focus gain
 * call back into the owner.
 */
#pragma once
// A plain rectangle element that records what its container tells it. It can
// pass the keyboard focus on as selected radios and locked groups do.
#include <cstdint>
#include <string>
#include <vector>

#include "text_ui/controls/UiContainer.h"
#include "text_ui/controls/UiElement.h"

namespace pmk::testsupport {

class FakeUiElement : public UiElement {
public:
    FakeUiElement() = default;
    FakeUiElement(int32_t x, int32_t y, int32_t w, int32_t h) : x_(x), y_(y), w_(w), h_(h) {}

    int GetKind() const override { return kind; }
    int GetX() const override { return x_; }
    int GetY() const override { return y_; }
    int GetWidth() const override { return w_; }
    int GetHeight() const override { return h_; }
    void SetPosition(int32_t x, int32_t y) override {
        x_ = x;
        y_ = y;
    }
    void SetVisible(bool visible) override {
        // Only hiding gives up focus and hover. It happens before visible_ changes, so code that
        // asks IsVisible during the call still gets true.
        if (!visible) DropOwnerFocusAndHover();
        visible_ = visible;
    }
    bool IsVisible() const override { return visible_; }
    int SetPriority(int32_t priority, int32_t, bool) override {
        priority_ = priority;
        return 0;
    }
    int GetPriority() const override { return priority_; }
    void SetAlpha(int32_t alpha) override { alpha_ = alpha; }
    int GetAlpha() const override { return alpha_; }
    // The right and bottom edges are outside: with x 10 and width 5, columns 10 to 14 hit and 15
    // does not. A zero size is never hit, and visibility is not considered.
    bool HitTest(int32_t x, int32_t y) override { return x >= x_ && x < x_ + w_ && y >= y_ && y < y_ + h_; }

    void OnMouseMove(int32_t x, int32_t y) override { Log("move " + std::to_string(x) + "," + std::to_string(y)); }
    void OnMouseEnter() override { Log("enter"); }
    void OnMouseLeave() override { Log("leave"); }
    bool OnMouseButton(int32_t, int32_t, MouseDevice*) override { return takesMouse; }
    void OnSetFocus(UiElement* previous, int32_t direction) override {
        Log(std::string("focus ") + (previous == this ? "self " : "") + std::to_string(direction));
        // The log entry comes first, so it precedes anything the next element logs. A non-zero
        // direction moves on and zero moves back; if the move returns non-zero, the owner's focus
        // is cleared.
        if (passesFocus && GetOwner()) {
            int r = direction ? GetOwner()->FocusNext() : GetOwner()->FocusPrevious();
            if (r != 0) GetOwner()->SetFocus(nullptr);
        }
    }
    void OnKillFocus(UiElement*) override { Log("kill"); }
    bool OnKey(ActionMap*) override { return takesKey; }
    bool OnKeyDown(uint8_t key) override {
        keys.push_back(key);
        return takesText;
    }
    bool OnChar(const char* text, int32_t length) override {
        // length sets the end, so text needs no terminating zero, but a negative length would turn
        // into a huge size.
        texts.emplace_back(text, static_cast<size_t>(length));
        return takesText;
    }

    void Log(const std::string& what) { events.push_back(what); }

    int kind = 0;
    bool takesMouse = false;
    bool takesKey = false;
    bool takesText = true;
    bool passesFocus = false;
    std::vector<std::string> events;
    std::vector<uint8_t> keys;
    std::vector<std::string> texts;

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t w_ = 0;
    int32_t h_ = 0;
    bool visible_ = true;
    int32_t priority_ = 0;
    int32_t alpha_ = 255;
};

}  // namespace pmk::testsupport

#pragma once
// An invisible rectangular hot spot over whatever the scene shows there. It
// acts like a push button but fires on the press, has no look, and has a
// cursor point where keyboard focus warps the cursor (focus cursor mode 1).
#include <cstdint>
#include <memory>

#include "text_ui/controls/ControlActionRecord.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

class ButtonItem : public UiElement {
public:
    ButtonItem() = default;
    ~ButtonItem() override;

    int GetKind() const override { return kUiKindButtonItem; }
    int GetX() const override { return x_; }
    int GetY() const override { return y_; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    void SetPosition(int32_t x, int32_t y) override {
        x_ = x;
        y_ = y;
    }
    void SetVisible(bool) override {}
    bool IsVisible() const override { return IsEnabled(); }
    int SetPriority(int32_t, int32_t, bool) override { return 0; }
    int GetPriority() const override { return 0; }
    void SetAlpha(int32_t) override {}
    int GetAlpha() const override { return 0; }
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;

    // 0; 1 width or height not positive (nothing changes). A negative cursor
    // coordinate becomes the centre's.
    virtual int Setup(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cursorX, int32_t cursorY,
                      bool active, bool clickable, int32_t group);
    virtual void ClearNotify() { record_.reset(); }
    virtual void SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                           int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound, const char* enterSound,
                           const char* leaveSound, int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber);
    // False without an owner or when not clickable.
    virtual bool Click();

    int32_t GetCursorX() const { return cursorX_; }
    int32_t GetCursorY() const { return cursorY_; }
    void SetCursorPoint(int32_t x, int32_t y) {
        cursorX_ = x;
        cursorY_ = y;
    }
    bool IsEntered() const { return entered_; }

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t cursorX_ = 0;
    int32_t cursorY_ = 0;
    bool active_ = false;
    bool clickable_ = false;
    bool entered_ = false;
    std::unique_ptr<ControlActionRecord> record_;
};

}  // namespace pmk

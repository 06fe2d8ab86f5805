#pragma once
// A system-bar button that keeps what the frame set on it.
#include <string>

#include "adv/tgs/SystemButtons.h"

namespace pmk::testsupport {

class RecordingSystemButton final : public SystemButton {
public:
    explicit RecordingSystemButton(bool toggle = false) : toggle_(toggle) {}
    void SetEnabled(bool on) override { enabled = on; }
    void SetVisible(bool on) override { visible = on; }
    bool IsToggle() const override { return toggle_; }
    void SetChecked(bool on) override { checked = on; }
    void SetHint(const char* text) override { hint = text ? text : ""; }
    Sprite* FadeSprite() override { return sprite; }
    bool IsUnderPointer() const override { return underPointer; }

    bool enabled = true;
    bool visible = true;
    bool checked = false;
    bool underPointer = false;
    std::string hint;
    Sprite* sprite = nullptr;  // the part's sprite the bar's fade takes; null: it has none

private:
    bool toggle_;
};

}  // namespace pmk::testsupport

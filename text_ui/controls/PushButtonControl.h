#pragma once
// The behaviour of a push button: normal, hover, pressed and disabled looks;
// a click that counts only when the left button is pressed and released over
// the button; the decide key on a focused button (pressed look, click 100 ms
// later); notifications through the action record. The look itself is the
// subclass's (SetState).
#include <cstdint>
#include <memory>
#include <string>

#include "text_ui/controls/ControlActionRecord.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

class FontBase;

enum EButtonState : uint8_t { kButtonNormal = 0, kButtonHover = 1, kButtonPressed = 2, kButtonDisabled = 3 };

class PushButtonControl : public UiElement {
public:
    static constexpr uint32_t kDefaultFace = 0x00D4D0C8;
    static constexpr uint32_t kDefaultHighlight = 0x400080FF;

    PushButtonControl() = default;
    ~PushButtonControl() override = default;

    int GetKind() const override { return kUiKindPushButton; }
    int GetWidth() const override { return frameWidth_; }
    int GetHeight() const override { return height_; }
    bool SetEnabled(bool enable) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;

    virtual void Release() = 0;
    // Re-create the look from a caption or a file: 0; 1 none given; 2 failed.
    virtual int SetText(const char* text) = 0;
    virtual int SetImageFile(const char* fileName) = 0;
    virtual int SetState(uint8_t state) = 0;
    virtual bool PixelHitTest(int32_t x, int32_t y) = 0;
    virtual void ClearNotify() { record_.reset(); }
    virtual void SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                           int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound, const char* enterSound,
                           const char* leaveSound, int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber);
    // False without an owner.
    virtual bool Click();

    uint8_t GetState() const { return state_; }
    void SetRectangleHit(bool on) { rectangleHit_ = on; }
    bool IsRectangleHit() const { return rectangleHit_; }
    void SetFaceColor(uint32_t argb) { faceColor_ = argb; }
    void SetHighlightColor(uint32_t argb) { highlightColor_ = argb; }
    ControlActionRecord* GetActionRecord() const { return record_.get(); }

protected:
    // Frame index for a state, from which frames the strip holds.
    int FrameForState(uint8_t state) const;
    // The decide key and the mouse, without the look: shared with the arrows.
    void Enter() { NotifyEnter(GetOwner(), record_.get()); }

    FontBase* font_ = nullptr;  // not owned
    std::string caption_;
    std::string imageName_;
    int32_t frameWidth_ = 0;
    int32_t height_ = 0;
    bool rectangleHit_ = false;
    bool hasDisabledFrame_ = false;
    bool hasHoverFrame_ = false;
    uint8_t state_ = kButtonNormal;
    uint32_t faceColor_ = kDefaultFace;  // file buttons: the colour key or the key pixel's x
    int32_t keyY_ = -1;
    uint32_t highlightColor_ = kDefaultHighlight;
    std::unique_ptr<ControlActionRecord> record_;
    DecideKeyTimer keyTimer_;
};

}  // namespace pmk

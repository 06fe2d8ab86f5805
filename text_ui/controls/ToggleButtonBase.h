#pragma once
// A two-valued button (off / on) with the push-button input behaviour and an
// optional radio group: a leader holds the members, exactly one button of the
// group is selected, and the group can be locked once the player decided. The
// value is published through a result cell the script owns.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text_ui/controls/ControlActionRecord.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

// States: 0-2 off (normal, hover, pressed), 3-5 on, 6 disabled off, 7 disabled on.
enum EToggleState : uint8_t {
    kToggleOff = 0,
    kToggleOffHover = 1,
    kToggleOffPressed = 2,
    kToggleOn = 3,
    kToggleOnHover = 4,
    kToggleOnPressed = 5,
    kToggleDisabledOff = 6,
    kToggleDisabledOn = 7,
};

// Types: 0 check, 1 check whose hover and pressed share a frame, 2 radio,
// 3 radio sharing likewise. 1 and 3 toggle at once on the decide key.
inline constexpr int32_t kToggleTypeCount = 4;
// Frame index by type and state.
inline constexpr uint8_t kToggleFrameTable[kToggleTypeCount][8] = {
    {0, 1, 2, 3, 4, 5, 6, 7},
    {0, 1, 1, 2, 3, 3, 4, 5},
    {0, 1, 2, 3, 3, 3, 4, 5},
    {0, 1, 1, 2, 2, 2, 3, 4},
};

class ToggleButtonBase : public UiElement {
public:
    ToggleButtonBase() = default;
    // Ungroups; subclasses leave their container first.
    ~ToggleButtonBase() override;

    int GetKind() const override { return kUiKindToggleButton; }
    int GetWidth() const override { return frameWidth_; }
    int GetHeight() const override { return height_; }
    // False while locked; a leader passes it to its members first.
    bool SetEnabled(bool enable) override;
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;

    virtual void Release() = 0;
    virtual int SetState(uint8_t state) = 0;
    virtual bool PixelHitTest(int32_t x, int32_t y) = 0;
    virtual void ClearNotify() { record_.reset(); }
    virtual void SetNotify(const char* argument, int32_t value, const char* command, int32_t* clickedFlag,
                           int32_t* hoverFlag, int32_t* leaveFlag, const char* clickSound, const char* enterSound,
                           const char* leaveSound, int32_t clickNumber, int32_t enterNumber, int32_t leaveNumber);
    // False when already in that half. Turning a radio button off selects the next of its group.
    virtual bool SetChecked(bool on);
    // 0 (also unchanged); 1 no group; 2 index outside 0..member count.
    virtual int SetSelected(int32_t index);
    // Locks the group; radio groups write the selected index to every result cell.
    virtual int Decide();
    virtual void SetLocked(bool locked);
    // 0; 1 none or this button leads no group; 2 already a member.
    virtual int AddMember(ToggleButtonBase* button);
    virtual bool Click();
    virtual void Ungroup();
    virtual void ClearLeader() { leader_ = nullptr; }
    // 0; 1 none or no group; 2 not a member.
    virtual int RemoveMember(ToggleButtonBase* button);
    virtual bool IsSelected(const ToggleButtonBase* button) const;
    // 0; 1 no group or no button. The old selection goes to state 0.
    virtual int SelectMember(ToggleButtonBase* button);

    uint8_t GetState() const { return state_; }
    uint8_t GetType() const { return type_; }
    bool IsOn() const { return IsOnState(state_); }
    bool IsLocked() const { return locked_; }
    bool IsLeader() const { return members_ != nullptr; }
    ToggleButtonBase* GetLeader() const { return leader_; }
    int32_t GetSelectedIndex() const { return selected_; }
    size_t MemberCount() const { return members_ ? members_->size() : 0; }
    void SetRectangleHit(bool on) { rectangleHit_ = on; }

protected:
    static bool IsOnState(uint8_t s) { return (s >= kToggleOn && s <= kToggleOnPressed) || s == kToggleDisabledOn; }
    bool IsRadio() const { return type_ >= 2; }
    // The selected button of its radio group (never hovered or focused).
    bool IsGroupSelection() const;
    ToggleButtonBase* GroupLeader() { return leader_ ? leader_ : this; }
    ToggleButtonBase* ButtonAt(int32_t index) const;
    void Toggle(bool fromMouse);
    // Hover or press back to the resting half; false when neither was on.
    bool DropHover();
    // Turns this button into a leader with no members, itself selected.
    int BecomeLeader();
    void WriteResult(int32_t value) {
        if (result_) *result_ = value;
    }

    std::string imageName_;
    int32_t keyX_ = -1;
    int32_t keyY_ = -1;
    int32_t frameWidth_ = 0;
    int32_t height_ = 0;
    uint8_t type_ = 0;
    bool hasDisabledFrames_ = false;
    bool rectangleHit_ = false;
    uint8_t state_ = kToggleOff;
    int32_t selected_ = 0;
    int32_t* result_ = nullptr;  // the script's cell
    std::unique_ptr<ControlActionRecord> record_;
    bool locked_ = false;
    DecideKeyTimer keyTimer_;
    std::unique_ptr<std::vector<ToggleButtonBase*>> members_;  // leader only; members not owned
    ToggleButtonBase* leader_ = nullptr;
};

}  // namespace pmk

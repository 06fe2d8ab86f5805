#pragma once
// The behaviour of a scroll bar: an arrow sub-control at each end, a track
// between them and a thumb whose length shows the visible share and whose
// offset shows the position. Paging by clicks on the track (repeating while
// held), jumping, dragging the thumb, the wheel, direction, page, Home and End
// keys, and a listener told about scrolling. The images are the subclass's.
#include <cstdint>
#include <string>

#include "text_ui/controls/UiElement.h"

namespace pmk {

class ImageControlBase;

class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void OnActivated(ImageControlBase* bar, int32_t position) = 0;
    virtual void OnLimit(ImageControlBase* bar) = 0;
};

class ImageControlBase : public UiElement {
public:
    static constexpr uint32_t kFirstRepeatMs = 500;
    static constexpr uint32_t kRepeatMs = 100;

    ImageControlBase() = default;
    // Releases a held capture.
    ~ImageControlBase() override;

    int GetKind() const override { return kUiKindImageControl; }
    int GetX() const override { return x_; }
    int GetY() const override { return y_; }
    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    // The arrows first; the track shows the disabled look.
    bool SetEnabled(bool enable) override;
    // Only the track is the bar's own area; the arrows are children of their own.
    bool HitTest(int32_t x, int32_t y) override { return TrackHitTest(x, y); }
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    bool OnKey(ActionMap* actions) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;

    virtual void Release() = 0;
    // 0 moved; -1 unchanged; 1 no thumb.
    virtual int SetScrollPos(int32_t position) = 0;
    virtual int SetThumbOffset(int32_t offset) = 0;
    // 0; -1 no thumb.
    virtual int Step(bool forward) = 0;
    // 0 thumb shown; -1 the content fits; 1 not created or total 0; 2 track
    // image; 3 thumb image.
    virtual int SetRange(int32_t barLength, int32_t total, int32_t visible, int32_t position, int32_t endInset,
                         int32_t minThumb) = 0;
    // Part 0 the track and thumb, 1 and 2 the arrows: 0; 1 or 2 that arrow is missing.
    virtual int SetPartState(int32_t part, uint8_t state) = 0;
    virtual bool TrackHitTest(int32_t x, int32_t y) = 0;
    virtual void SetListener(ScrollListener* listener) { listener_ = listener; }
    // A sound given by name plays as number 0.
    virtual void SetSounds(const char* clickName, const char* enterName, const char* leaveName, int32_t clickNumber,
                           int32_t enterNumber, int32_t leaveNumber);
    // Arrow 1, the bar and arrow 2 side by side from position on (all at the
    // end for a negative one). 1 no container; -1 already owned; else the
    // bar's AddChild result.
    virtual int AddToContainer(UiContainer* container, int32_t position);
    virtual bool RemoveFromContainer();

    // Written by the part factory and by list widgets after creation.
    void SetJumpMode(uint8_t mode) { jumpMode_ = mode; }
    void SetPageActions(uint8_t back, uint8_t forward) {
        pageBackAction_ = back;
        pageForwardAction_ = forward;
    }
    void SetStep(int32_t step) { step_ = step; }
    void SetRectangleTrackHit(bool on) { rectangleTrackHit_ = on; }
    // The wheel and arrow rule: by the step in positions (> 0), in thumb pixels (< 0), or one position.
    void StepBy(bool forward);

    int32_t GetPosition() const { return position_; }
    int32_t GetRange() const { return range_; }
    int32_t GetThumbOffset() const { return thumbOffset_; }
    int32_t GetThumbTravel() const { return thumbTravel_; }
    int32_t GetThumbLength() const { return thumbLength_; }
    uint8_t GetTrackState() const { return trackState_; }
    bool IsVertical() const { return vertical_; }
    UiElement* GetArrow(int32_t n) const { return n == 1 ? arrow1_ : n == 2 ? arrow2_ : nullptr; }

protected:
    // Pixels along the bar of an element (its height on a vertical bar).
    int32_t LengthOf(const UiElement* e) const {
        return e ? (vertical_ ? e->GetHeight() : e->GetWidth()) : 0;
    }
    int32_t AcrossOf(const UiElement* e) const {
        return e ? (vertical_ ? e->GetWidth() : e->GetHeight()) : 0;
    }
    void PlayClick();
    void TakeCapture();
    void ReleaseCapture();
    void Notify(int32_t position) {
        if (listener_) listener_->OnActivated(this, position);
    }
    void NotifyLimit() {
        if (listener_) listener_->OnLimit(this);
    }

    ScrollListener* listener_ = nullptr;  // not owned
    std::string thumbImageName_;
    int32_t thumbStartCap_ = 0;
    int32_t thumbEndCap_ = 0;
    std::string trackImageName_;
    int32_t trackStartCap_ = 0;
    int32_t trackEndCap_ = 0;
    UiElement* arrow1_ = nullptr;
    UiElement* arrow2_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool vertical_ = true;
    uint8_t trackState_ = 0;  // 0 normal, 1 hover, 2 pressed, 3 disabled
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t thumbOffset_ = -1;  // -1: no thumb, the content fits
    int32_t thumbTravel_ = -1;
    int32_t thumbLength_ = 0;
    int32_t thumbInset_ = 0;
    int32_t thumbX_ = 0;
    int32_t thumbY_ = 0;
    int32_t dragAnchor_ = 0;
    int32_t range_ = 0;
    int32_t position_ = -1;
    uint8_t jumpMode_ = 0;  // 0 page, 1 jump, 2 jump and drag
    bool repeatPending_ = false;
    uint32_t repeatAt_ = 0;
    int8_t pageDirection_ = 0;
    bool capturing_ = false;
    bool rectangleTrackHit_ = true;
    uint8_t pageBackAction_ = 0;
    uint8_t pageForwardAction_ = 0;
    int32_t step_ = 0;
    std::string clickName_;
    std::string enterName_;
    std::string leaveName_;
    int32_t clickNumber_ = -1;
    int32_t enterNumber_ = -1;
    int32_t leaveNumber_ = -1;
    UiContainer* container_ = nullptr;
};

}  // namespace pmk

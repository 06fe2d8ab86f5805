/*
 * Builds a toggle button from an image strip and shows its state by moving the sprite's source
 * rectangle to the matching frame. Both create functions go through BeginCreate, their own checks
 * and image source, then Finish, which cuts the strip, links the sprite and settles the radio
 * group; on an error they call Release to undo what was done. Position, visibility, priority and
 * alpha changes are passed on to the members when there is a member list.
 */
#include "text_ui/controls/CheckButtonControl.h"

#include "display/scene/DrawList.h"
#include "framework/core/Saturate.h"
#include "text_ui/controls/ColorKey.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

CheckButtonControl::~CheckButtonControl() {
    if (GetOwner()) GetOwner()->RemoveChild(this);
    Release();
}

void CheckButtonControl::SetPosition(int32_t x, int32_t y) {
    // The shift must be taken before the sprite moves, because GetX and GetY read the sprite.
    // Moving from x 100 to 130 gives 30, so a member at 120 goes to 150 and the group keeps its
    // layout.
    const int64_t dx = int64_t{x} - GetX();
    const int64_t dy = int64_t{y} - GetY();
    sprite_.SetPosition(x, y);
    if (!members_) return;
    for (ToggleButtonBase* m : *members_)
        m->SetPosition(SaturateToInt32(m->GetX() + dx), SaturateToInt32(m->GetY() + dy));
}

void CheckButtonControl::SetVisible(bool visible) {
    if (!visible) DropOwnerFocusAndHover();
    sprite_.SetVisible(visible ? 1 : 0);
    if (!members_) return;
    for (ToggleButtonBase* m : *members_) m->SetVisible(visible);
}

int CheckButtonControl::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (!drawList_) return 1;
    if (sprite_.GetOwnerList() == drawList_) {
        drawList_->SetPriority(&sprite_, static_cast<uint32_t>(priority), keepIfSame);
    } else {
        drawList_->Insert(&sprite_, static_cast<uint32_t>(priority), group);
        sprite_.SetOwnerTag(group);
        SetGroupId(group);
    }
    priority_ = priority;
    if (members_) {
        // Group 0 does not regroup a member whose sprite is already in its list, since SetPriority
        // uses the group only when inserting.
        for (ToggleButtonBase* m : *members_) m->SetPriority(priority, 0, false);
    }
    return 0;
}

void CheckButtonControl::SetAlpha(int32_t alpha) {
    sprite_.SetAlpha(static_cast<uint8_t>(alpha));
    if (!members_) return;
    for (ToggleButtonBase* m : *members_) m->SetAlpha(alpha);
}

void CheckButtonControl::Release() {
    Ungroup();
    if (drawList_ && sprite_.GetOwnerList()) sprite_.GetOwnerList()->Remove(&sprite_);
    drawList_ = nullptr;
    // Finish may have given the sprite image_, so the sprite is reset before that image is
    // destroyed. A borrowed surface is merely forgotten, as it belongs to the caller.
    sprite_.Reset();
    image_.Destroy();
    borrowed_ = nullptr;
    imageName_.clear();
    // Zero also makes ShownFrame return -1 instead of dividing by it.
    frameWidth_ = 0;
    state_ = kToggleOff;
    result_ = nullptr;
    locked_ = false;
}

int32_t CheckButtonControl::FrameFor(uint8_t state) const {
    // Keeps both indexes inside kToggleFrameTable; anything out of range shows frame 0.
    if (type_ >= kToggleTypeCount || state > kToggleDisabledOn) return 0;
    // A strip without disabled frames shows the enabled frame of the same on or off side.
    if (!hasDisabledFrames_) {
        if (state == kToggleDisabledOff) state = kToggleOff;
        if (state == kToggleDisabledOn) state = kToggleOn;
    }
    return kToggleFrameTable[type_][state];
}

int CheckButtonControl::SetState(uint8_t state) {
    if (state == state_) return 0;
    state_ = state;
    // Relies on the numeric order of the states: the off states come first and give 0, then the on
    // states give 1, and the disabled ones after them give 2.
    WriteResult(state <= kToggleOffPressed ? 0 : state <= kToggleOnPressed ? 1 : 2);
    // Frames lie side by side, so frame 2 of a strip with 32-pixel frames starts at x 64.
    sprite_.SetSourceOffset(FrameFor(state) * frameWidth_, 0);
    return 0;
}

void CheckButtonControl::BeginCreate(DrawList* list) {
    // With the same list, a null drawList_ makes Release skip its explicit removal of the sprite;
    // with a different one the sprite leaves the old list first.
    if (list == drawList_) drawList_ = nullptr;
    Release();
    drawList_ = list;
}

int CheckButtonControl::Finish(ImageSurface* image, int32_t* result, uint8_t type, bool hasDisabledFrames,
                               ToggleButtonBase* leader, int32_t x, int32_t y, int blendMode, int32_t alpha,
                               int32_t priority, int32_t group) {
    // The index of the first disabled frame equals the number of enabled frames. If it is 4, a
    // strip with disabled frames has 6, and an image 200 wide gives frames of 33 pixels with the
    // last 2 unused.
    int32_t frames = kToggleFrameTable[type][kToggleDisabledOff] + (hasDisabledFrames ? 2 : 0);
    int32_t frameWidth = image->GetWidth() / frames;
    if (frameWidth <= 0) return -1;  // narrower than its frames
    type_ = type;
    hasDisabledFrames_ = hasDisabledFrames;
    frameWidth_ = frameWidth;
    height_ = image->GetHeight();
    Rect frame{0, 0, frameWidth, height_};
    if (sprite_.SetImage(image, &frame, x, y) != 0) return -1;
    sprite_.SetBlendMode(blendMode);
    sprite_.SetAlpha(static_cast<uint8_t>(alpha));
    SetPriority(priority, group, true);
    result_ = result;
    if (!IsRadio()) {
        WriteResult(0);
    } else if (leader) {
        if (leader->AddMember(this) != 0) return 1;  // not a leader, or already in its group
        leader_ = leader;
        WriteResult(0);
    } else {
        if (BecomeLeader() != 0) return -1;
        // Release, run by BeginCreate, left state_ at kToggleOff, so this is a real change and
        // moves the sprite to the on frame.
        SetState(kToggleOn);
        WriteResult(1);
    }
    return 0;
}

int CheckButtonControl::CreateFromSurface(DrawList* list, int32_t priority, int32_t* result, ImageSurface* surface,
                                          uint8_t type, bool hasDisabledFrames, ToggleButtonBase* leader, int32_t x,
                                          int32_t y, int blendMode, int32_t alpha, int32_t group) {
    BeginCreate(list);
    // The type has to be checked before Finish, which uses it as a table index without a test of
    // its own.
    if (!list || !surface || !surface->GetBits() || type >= kToggleTypeCount) {
        Release();
        return 1;
    }
    if (surface->GetColorKey() == kNoColorKey && blendMode == 0) rectangleHit_ = true;
    int r = Finish(surface, result, type, hasDisabledFrames, leader, x, y, blendMode, alpha, priority, group);
    if (r != 0) {
        // Finish can fail after the sprite was linked, so Release takes it out of the list again
        // and clears the result pointer.
        Release();
        return r;
    }
    borrowed_ = surface;
    return 0;
}

int CheckButtonControl::CreateFromFile(DrawList* list, int32_t priority, int32_t* result, const char* fileName,
                                       uint8_t type, bool hasDisabledFrames, ToggleButtonBase* leader, int32_t x,
                                       int32_t y, int blendMode, int32_t alpha, int32_t keyX, int32_t keyY,
                                       int32_t group) {
    BeginCreate(list);
    if (!list || !fileName || type >= kToggleTypeCount) {
        Release();
        return 1;
    }
    // The file is loaded into the control's own image_, which Release destroys, unlike a surface
    // passed to CreateFromSurface.
    if (image_.LoadImage(fileName, nullptr, 0, 0) != 0) {
        Release();
        return 2;
    }
    if (!ApplyColorKey(image_, keyX, keyY) && blendMode == 0) rectangleHit_ = true;
    keyX_ = keyX;
    keyY_ = keyY;
    int r = Finish(&image_, result, type, hasDisabledFrames, leader, x, y, blendMode, alpha, priority, group);
    if (r != 0) {
        Release();
        return r;
    }
    imageName_ = fileName;
    return 0;
}

}  // namespace pmk

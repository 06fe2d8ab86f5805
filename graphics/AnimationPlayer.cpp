/*
 * Sets up an animation whose frames lie side by side in one strip picture. The strip is either
 * loaded into own_ by Open or borrowed through OpenWithSource, and both then go through SetUp,
 * which finds the target and derives the frame width and draw mode. Failures are returned as
 * non-zero codes.
 */
#include "graphics/AnimationPlayer.h"

#include <algorithm>
#include <new>

namespace pmk {

int AnimationPlayer::Open(const char* name, int32_t frameCount, int32_t timePerFrame, AnimationListener* listener,
                          ImageSurface* target, int32_t x, int32_t y, uint8_t playMode, int32_t endMode, bool flag,
                          bool want8Bit, int32_t colorKey) {
    // The frame width divides by the count.
    if (!name || frameCount <= 0 || timePerFrame == 0) return 1;
    // Refused arguments leave the present animation alone, but a failed load comes after the reset
    // and leaves the player empty.
    Reset();
    const int r = want8Bit ? own_.LoadImage8(name, nullptr, 0, 0) : own_.LoadImage(name, nullptr, 0, 0);
    if (r != 0) return 2;
    // The key must be set before SetUp, which reads it to choose drawMode_. 0xFF8000 is passed on
    // as 255, 128, 0.
    if (colorKey != -1) own_.SetColorKey((colorKey >> 16) & 0xFF, (colorKey >> 8) & 0xFF, colorKey & 0xFF);
    return SetUp(frameCount, timePerFrame, listener, target, x, y, playMode, endMode, flag);
}

int AnimationPlayer::OpenWithSource(ImageSurface* source, int32_t frameCount, int32_t timePerFrame,
                                    AnimationListener* listener, ImageSurface* target, int32_t x, int32_t y,
                                    uint8_t playMode, int32_t endMode, bool flag) {
    if (!source || frameCount <= 0 || timePerFrame == 0) return 1;
    source_ = source;
    return SetUp(frameCount, timePerFrame, listener, target, x, y, playMode, endMode, flag);
}

int AnimationPlayer::SetUp(int32_t frameCount, int32_t timePerFrame, AnimationListener* listener, ImageSurface* target,
                           int32_t x, int32_t y, uint8_t playMode, int32_t endMode, bool flag) {
    if (listener) {
        // A listener's own picture takes precedence over the target argument.
        target_ = listener->GetAnimationTarget();
        if (!target_) return 3;
        listeners_.push_back(listener);
    } else {
        if (!target) return 1;
        target_ = target;
    }
    ImageSurface* strip = GetStrip();
    drawMode_ = strip->GetColorKey() != kNoColorKey ? 2 : (flag ? 1 : 0);
    frameCount_ = frameCount;
    timePerFrame_ = timePerFrame;
    playMode_ = playMode;
    // The division rounds down: 100 pixels in 3 frames give 33, and the last column belongs to no
    // frame.
    frameWidth_ = strip->GetWidth() / frameCount;
    if (x == kStripOffsets) {
        x_ = strip->GetOffsetX();
        y_ = strip->GetOffsetY();
    } else {
        x_ = x;
        y_ = y;
    }
    endMode_ = endMode;
    // The background holds one frame at the target's depth.
    if (endMode == 2 || flag) {
        background_.reset(new (std::nothrow) ImageSurface);
        if (!background_ || background_->Create(frameWidth_, strip->GetHeight(), target_->GetBitsPerPixel(), 0) != 0) {
            return 4;
        }
    }
    return 0;
}

void AnimationPlayer::Reset() {
    own_.Destroy();
    source_ = nullptr;
    target_ = nullptr;
    background_.reset();
    listeners_.clear();
}

int AnimationPlayer::ReplaceSource(ImageSurface* picture) {
    if (!source_ || !picture) return 1;
    // Equal size and depth keep frameWidth_ and the background valid without another SetUp.
    if (picture->GetWidth() != source_->GetWidth() || picture->GetHeight() != source_->GetHeight() ||
        picture->GetBitsPerPixel() != source_->GetBitsPerPixel()) {
        return 2;
    }
    source_ = picture;
    return 0;
}

int AnimationPlayer::QueueSource(AnimationListener* object) {
    if (!object) return 0;
    // An object already listed is not added twice, yet still returns 1.
    if (std::find(listeners_.begin(), listeners_.end(), object) == listeners_.end()) listeners_.push_back(object);
    return 1;
}

void AnimationPlayer::RemoveQueued(AnimationListener* object) {
    auto found = std::find(listeners_.begin(), listeners_.end(), object);
    if (found != listeners_.end()) listeners_.erase(found);
}

}  // namespace pmk

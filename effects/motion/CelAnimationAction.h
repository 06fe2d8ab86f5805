#pragma once
// Plays a cel strip (an AnimationPlayer) into a target picture as a timed
// task: looping, back and forth or in random order, a number of runs with
// pauses between them. Its owner may hold it (the run freezes where it is)
// and release it again.
#include <cstdint>
#include <memory>

#include "display/scene/Drawable.h"
#include "framework/core/TaskBase.h"

namespace pmk {

class AnimationPlayer;
class ImageSurface;
class TimerTaskList;
struct SubtractiveRandomState;

class CelAnimationAction : public TaskBase {
public:
    // Seeds a generator the action makes for itself; null takes the clock.
    static uint32_t (*seedHook)();

    CelAnimationAction();
    ~CelAnimationAction() override;

    int32_t GetTypeCode() const override { return kTypeCelAnimation; }
    int Update(uint32_t now) override;
    // The end picture the player's end mode asks for.
    void Finish() override;
    // Between cels, through a pause and while held nothing changes.
    bool QuietUntil(uint32_t now, uint32_t* tick) const override;

    // loopCount runs (0: endless), pause ms plus up to pauseRange - 1 random
    // ms between them. 0 listed; 1 no list, no player, no target picture, or
    // a player without frames or frame time; 2 the drawable shows no
    // picture, or the list refused.
    int Start(TimerTaskList* list, AnimationPlayer* player, Drawable* target, uint8_t loopCount, uint32_t pause,
              uint32_t pauseRange, bool pauseFirst, SubtractiveRandomState* random);
    // 1 without a player. With redraw and a background copy the background
    // goes back at the old place and is saved at the new one.
    int MoveTo(int32_t x, int32_t y, bool redraw);
    // Copies the frame's rectangle of the image (null: the player's target)
    // into the player's background copy, when it has one. 1 without a player.
    int SaveBackground(ImageSurface* image);
    void PauseNow();
    // The next frame is drawn again even when it has not changed.
    void ResumeNow();
    // The owner freezes the run (it goes on from the same place once released).
    void Hold() {
        if (holdState_ == 0) holdState_ = 1;
    }
    void ReleaseHold() { releaseRequest_ = 1; }

    // Draws frame k of the player's strip into the target (null: the
    // player's target) and reports the rectangle to the drawable, else to
    // the player's listeners.
    static void DrawFrame(AnimationPlayer* player, ImageSurface* target, Drawable* drawable, int32_t frameHeight,
                          int32_t frame);
    // The end picture of the player's end mode: 1 the last frame stays, 0 or
    // -k frame k, 2 or more the saved background.
    static void DrawEnd(AnimationPlayer* player, ImageSurface* target, Drawable* drawable, int32_t frameHeight);

    int32_t CurrentFrame() const { return currentFrame_; }
    uint8_t LoopsLeft() const { return loopCount_; }

private:
    uint32_t NextPause();
    bool TargetGone() const;
    void ShowFrame(int32_t frame);
    // True when two cels of the strip hold the same pixels.
    bool SameCels(int32_t a, int32_t b) const;
    ImageSurface* Target() const;

    AnimationPlayer* player_ = nullptr;
    uint8_t loopCount_ = 0;
    uint32_t pause_ = 0;
    uint32_t pauseRange_ = 0;
    SubtractiveRandomState* random_ = nullptr;
    std::unique_ptr<SubtractiveRandomState> ownRandom_;
    int32_t frameHeight_ = 0;
    // Null once the drawable has been destroyed.
    DrawableRef targetDrawable_;
    bool onDrawable_ = false;
    ImageSurface* targetImage_ = nullptr;
    uint32_t pauseRemaining_ = 0;
    uint32_t runLength_ = 0;
    int32_t currentFrame_ = -1;
    uint8_t firstUpdate_ = 0;
    uint8_t holdState_ = 0;
    uint8_t releaseRequest_ = 0;
    uint32_t startTick_ = 0;
};

}  // namespace pmk

#pragma once
// The frame-sequence tasks scripts start: Task13000 plays one sequence of a
// QAG animation on a sprite of its own, frame by frame with per-frame times
// and offsets; Task13002 makes a cel strip follow the loudness of a playing
// sound, so a mouth moves with a voice.
#include <cstdint>

#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "framework/core/TaskBase.h"

namespace pmk {

class AnimationPlayer;
class Layer;
class QagAnimationData;
class StaticSoundBuffer;
class TimerTaskList;

class Task13000 : public TaskBase {
public:
    // Update results besides 0 (running).
    static constexpr int kEnded = 1;
    static constexpr int kNoNextSequence = 2;

    Task13000() = default;
    ~Task13000() override;

    int32_t GetTypeCode() const override { return kTypeScriptTask; }
    int Update(uint32_t now) override;
    // Lets the table go (when asked to) and takes the sprite out of the layer.
    void Finish() override;

    // Added to every frame's offset; set before Start.
    void SetOffset(int32_t x, int32_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }
    // At the end of the current pass the next sequence follows.
    void RequestNextSequence() { nextSequence_ = 1; }
    // The passes of the sequence to come (negative: endless; 0: stop on the last frame).
    void SetLoopCount(int32_t loopCount) { loopCount_ = loopCount; }
    // loopCount passes (negative: endless; 0: stop on the last frame).
    // 0 listed; 1 bad arguments; 2 no such sequence; 3 an empty sequence;
    // 4 the list refused.
    int Start(TimerTaskList* list, Layer* owner, QagAnimationData* table, int32_t sequence, int32_t loopCount,
              uint32_t priority, bool catchUp, bool endWhenStopped, bool releaseTable, uint32_t startDelay);

    Sprite& GetSprite() { return sprite_; }
    int32_t CurrentRecord() const { return current_; }
    uint8_t State() const { return state_; }

private:
    // 0 moved on (or stopped), else an Update result.
    int Advance();
    void Show();
    void ReleaseTable();

    QagAnimationData* table_ = nullptr;
    int32_t first_ = 0;
    int32_t current_ = 0;
    int32_t loopCount_ = 0;
    Sprite sprite_;
    uint32_t startTick_ = 0;
    uint8_t state_ = 0;  // 0 not started, 1 running, 2 stopped on the last frame
    bool catchUp_ = false;
    bool endWhenStopped_ = false;
    bool releaseTable_ = false;
    int32_t offsetX_ = 0;
    int32_t offsetY_ = 0;
    uint32_t delay_ = 0;
    LayerRef owner_;  // a layer destroyed under the task ends it
    int32_t sequence_ = 0;
    uint8_t nextSequence_ = 0;
};

class Task13002 : public TaskBase {
public:
    int32_t GetTypeCode() const override { return kTypeScriptTask2; }
    // The frame the sound's level at its play cursor picks; the end picture
    // once the sound has stopped (and 1).
    int Update(uint32_t now) override;
    void Finish() override;

    // 0 listed, updated once per frame time; 1 bad arguments, or a buffer
    // that keeps no samples to measure; 2 the sound is not playing; 3 the
    // list refused.
    int Start(TimerTaskList* list, AnimationPlayer* player, StaticSoundBuffer* sound);

    int32_t CurrentFrame() const { return currentFrame_; }

private:
    AnimationPlayer* player_ = nullptr;
    int32_t frameHeight_ = 0;
    int32_t currentFrame_ = -1;
    StaticSoundBuffer* sound_ = nullptr;
};

}  // namespace pmk

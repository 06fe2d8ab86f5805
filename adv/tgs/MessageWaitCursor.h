#pragma once
// A message window's wait cursor: the cels of the cursor strip played into
// the window's picture by a cel animation on a task list. The animation is
// the list's; the cursor reaches it through an owner slot only.
#include <cstdint>

#include "adv/text/MessageWindowHost.h"
#include "graphics/AnimationPlayer.h"

namespace pmk {

class Drawable;
class ImageSurface;
class TaskBase;
class TimerTaskList;

class MessageWaitCursor final : public WaitCursorAnimation {
public:
    MessageWaitCursor() = default;
    MessageWaitCursor(const MessageWaitCursor&) = delete;
    MessageWaitCursor& operator=(const MessageWaitCursor&) = delete;
    ~MessageWaitCursor() override;

    // Plays cells cels of the strip, msPerCell each, into the window's
    // picture, endlessly. 0 running; 1 no strip, picture or list; else the
    // player's or the animation's code (nothing then runs).
    int Open(ImageSurface* strip, int32_t cells, int32_t msPerCell, ImageSurface* picture, Drawable* window,
             TimerTaskList* list);
    // Ends the animation and forgets the strip and the picture.
    void Reset();
    bool IsRunning() const { return task_ != nullptr; }
    const AnimationPlayer& Player() const { return player_; }

    int32_t CellWidth() const override { return player_.GetFrameWidth(); }
    int32_t CellHeight() const override;
    void MoveTo(int32_t x, int32_t y) override;
    void SaveBackground() override;
    void Pause() override;
    void Resume() override;
    void Finish() override;
    void Kill() override;

private:
    AnimationPlayer player_;
    TimerTaskList* list_ = nullptr;
    TaskBase* task_ = nullptr;  // cleared when the list lets the animation go
};

}  // namespace pmk

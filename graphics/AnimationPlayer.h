#pragma once
// One frame-strip animation: a picture whose frames stand side by side in
// equal widths, how many there are and how long each shows, how it plays and
// ends, where on which target it is drawn, and which display objects to tell.
// The cel animation task plays it; the player only carries the values.
#include <cstdint>
#include <deque>
#include <memory>

#include "framework/core/ObjectRevocation.h"
#include "graphics/AnimationListener.h"
#include "graphics/ImageSurface.h"

namespace pmk {

class AnimationPlayer {
public:
    // x meaning "take the strip's placement offsets".
    static constexpr int32_t kStripOffsets = 0xFFFF;

    AnimationPlayer() = default;
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;
    // Revokes the player's script handle.
    virtual ~AnimationPlayer() { RevokeObjectHandle(this); }

    // Loads the strip into the player's own picture (8-bit with want8Bit); a
    // colour key other than -1 (0x00RRGGBB) keys it. 0 ready; 1 no name, a
    // frame count of 0 or less, or a time per frame of 0; 2 the strip failed
    // to load; 3 the listener draws no picture; 4 the background copy could
    // not be made. With a listener the target is its picture.
    int Open(const char* name, int32_t frameCount, int32_t timePerFrame, AnimationListener* listener,
             ImageSurface* target, int32_t x, int32_t y, uint8_t playMode, int32_t endMode, bool flag, bool want8Bit,
             int32_t colorKey);
    // The same over a lent strip; keeps the previous background copy and
    // listeners. 1 also for no source.
    int OpenWithSource(ImageSurface* source, int32_t frameCount, int32_t timePerFrame, AnimationListener* listener,
                       ImageSurface* target, int32_t x, int32_t y, uint8_t playMode, int32_t endMode, bool flag);
    // Frees the own picture's pixels, forgets source and target, destroys the
    // background copy and empties the listener list.
    void Reset();
    // 0 replaced; 1 no source yet or no picture; 2 another width, height or
    // bit depth (the old source stays).
    int ReplaceSource(ImageSurface* picture);
    // Non-zero when the object is listed (appended unless it already was); 0 for null.
    int QueueSource(AnimationListener* object);
    // Removes the first listing of the object, if any.
    void RemoveQueued(AnimationListener* object);

    // The source when lent, else the own picture.
    ImageSurface* GetStrip() { return source_ ? source_ : &own_; }
    ImageSurface* GetSource() const { return source_; }
    int32_t GetFrameCount() const { return frameCount_; }
    int32_t GetTimePerFrame() const { return timePerFrame_; }
    uint8_t GetPlayMode() const { return playMode_; }
    // 2 for a keyed strip, else the caller's flag.
    uint8_t GetDrawMode() const { return drawMode_; }
    ImageSurface* GetTarget() const { return target_; }
    int32_t GetX() const { return x_; }
    // Where the next frame is drawn in the target.
    void SetPosition(int32_t x, int32_t y) {
        x_ = x;
        y_ = y;
    }
    int32_t GetY() const { return y_; }
    int32_t GetEndMode() const { return endMode_; }
    int32_t GetFrameWidth() const { return frameWidth_; }
    // What lay under the frame, when the end mode or the flag asks for it.
    ImageSurface* GetBackgroundCopy() const { return background_.get(); }
    const std::deque<AnimationListener*>& GetListeners() const { return listeners_; }

private:
    int SetUp(int32_t frameCount, int32_t timePerFrame, AnimationListener* listener, ImageSurface* target, int32_t x,
              int32_t y, uint8_t playMode, int32_t endMode, bool flag);

    ImageSurface own_;
    ImageSurface* source_ = nullptr;
    int32_t frameCount_ = 0;
    int32_t timePerFrame_ = 0;
    uint8_t playMode_ = 0;
    uint8_t drawMode_ = 0;
    ImageSurface* target_ = nullptr;
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t endMode_ = 0;
    int32_t frameWidth_ = 0;
    std::unique_ptr<ImageSurface> background_;
    std::deque<AnimationListener*> listeners_;
};

}  // namespace pmk

#pragma once
// What a message window needs of the frame whose page it shows: running the
// command records embedded in the text at their place, the frame's text mode,
// and applying a font change those commands left pending.
#include <cstdint>
#include <span>

namespace pmk {

class MessageWindowHost {
public:
    virtual ~MessageWindowHost() = default;
    // Runs one queued record (its bytes from the length field to its end): the
    // handler's result; positive also when the record cannot be decoded.
    virtual int RunTextCommand(std::span<const uint8_t> record) = 0;
    // 2 choices being set up, 3 skipping, 1 auto mode, 0 normal.
    virtual int TextMode() = 0;
    virtual void ApplyPendingFonts() = 0;
};

// The wait cursor's cel animation, running in the effect task list.
class WaitCursorAnimation {
public:
    virtual ~WaitCursorAnimation() = default;
    // One cel of the strip.
    virtual int32_t CellWidth() const = 0;
    virtual int32_t CellHeight() const = 0;
    // Moves the animation without drawing.
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    // Keeps the window pixels under the cursor, restored by Finish.
    virtual void SaveBackground() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Finish() = 0;
    // Takes the animation out of its task list for good.
    virtual void Kill() = 0;
};

}  // namespace pmk

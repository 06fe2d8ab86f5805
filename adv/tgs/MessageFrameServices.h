#pragma once
// What the message-window frame needs of the application and its neighbours:
// the frame loop, input, the voice's speaker, and the history log the pages
// go to. The application (or a test) supplies them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pmk {

struct MessageWindowSettings;
struct SceneSettings;
struct TgsUserSettings;
class TaskBase;
class TimerTaskList;

class MessageFrameServices {
public:
    virtual ~MessageFrameServices() = default;
    // One frame-loop pass; 0 when the game is ending.
    virtual int RunFramePass() = 0;
    // A pass for a wait that only answers input and its own time-out (a tick
    // of the millisecond clock; none without), once a pass of the wait has
    // drawn: the loop may sleep past frames in which nothing else is due. 0
    // when the game is ending.
    virtual int RunFramePassResting(std::optional<uint32_t> timeOut) = 0;
    virtual bool IsMouseButton0Pressed() = 0;
    virtual bool IsAction4Triggered() = 0;
    virtual bool IsFastForwardKeyDown() = 0;
    // The speaker number of a voice file; negative when none.
    virtual int32_t VoiceSpeaker(const char* voice) = 0;
    // Starts the cursor's glide to (x, y) over ms milliseconds on the
    // secondary task list; the glide in *out, null when none runs.
    virtual void StartCursorGlide(int32_t x, int32_t y, uint32_t ms, TaskBase** out) = 0;
    // The main task list, or the secondary one that holds cursor glides.
    virtual TimerTaskList* TaskList(bool main) = 0;
    // The mouse cursor's shape: 1 the arrow.
    virtual void SetMouseCursor(int32_t shape) = 0;
    // The frame pacer's counting of late frames, which skips drawing them.
    virtual void SetLateFrameCounting(bool on) = 0;
    // The game's settings the scene's commands read, as they stand now.
    virtual void ReadSceneSettings(SceneSettings& settings) = 0;
    // Brings the windows' copy of the game's settings up to date before it is
    // read (scripts and the settings sheet change them at any time).
    virtual void ReadSettings(MessageWindowSettings& settings) = 0;
    // The user settings a run applies at its start (choice highlight, message
    // fonts, history size); the changed flag is left alone.
    virtual void ReadUserSettings(TgsUserSettings& settings) = 0;
};

// The pages of the text history.
class MessageHistorySink {
public:
    virtual ~MessageHistorySink() = default;
    // Pages the log keeps; 0 keeps none.
    virtual int32_t Capacity() = 0;
    virtual int32_t PageCount() = 0;
    virtual void AddPage(std::span<const uint8_t> blob, int32_t height, const std::string& speaker,
                         const std::string& voice, uint8_t pageMark) = 0;
};

// The game's settings the message windows read.
struct MessageWindowSettings {
    uint8_t option0_0 = 0;  // skip everything
    uint8_t option0_2 = 0;  // stop skipping at unread text
    uint8_t option0_9 = 0;  // the bar stays hidden with the windows shown
    uint8_t option8_4 = 1;  // a click or action 4 cuts waits short
    uint8_t skipReadText = 0;
    uint8_t readTextInstant = 0;
    uint8_t unreadTextInstant = 0;
    int32_t readTextDelay = 30;
    int32_t unreadTextDelay = 30;
    uint8_t messageFont6 = 1;          // background mode
    int32_t messageFont7 = 128;        // default background opacity
    uint32_t messageFontColor = 0;     // background colour
    uint8_t saveEnabled = 1, loadEnabled = 1;  // the menu's save and load bytes
};

}  // namespace pmk

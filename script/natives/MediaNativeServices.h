#pragma once
// What the sound and movie natives reach of the game application, which
// lives in a higher layer and installs itself here at start-up. Without one
// the sound natives still work on the program-wide sound objects, and the
// movie natives find no window, display or movie lock.
#include <cstdint>

namespace pmk {

class MovieDisplay;
class MovieResourceDisplay;
class RecursiveLock;
class TimerTaskList;

class MediaNativeServices {
public:
    virtual ~MediaNativeServices() = default;

    // The settings byte that asks for a warning when no sound device opens.
    virtual uint8_t* SoundWarningFlag() = 0;
    // The configured stream-preload value.
    virtual uint8_t DefaultStreamPreload() = 0;
    // The warning dialog on the window thread: kind, text, the option byte it may show and change, two values.
    virtual void RequestDialog(uint8_t kind, const char* text, uint8_t* option, int32_t a, int32_t b) = 0;
    // The list the frame loop runs every pass (sound fades).
    virtual TimerTaskList* FrameTasks() = 0;
    // The duck percentage setting (50 means the duck action's half).
    virtual int32_t DuckPercent() = 0;

    // Movies: the lock the window thread takes around the window movie, the
    // movie state byte (0 none, 1 child window, 2 windowless), the movie mode
    // setting (sprite movies when set), and what the players open on.
    virtual RecursiveLock* MovieLock() = 0;
    virtual uint8_t* MovieStateByte() = 0;
    virtual bool SpriteMovieMode() = 0;
    virtual void* MainWindow() = 0;
    virtual MovieDisplay* WindowMovieDisplay() = 0;
    virtual MovieResourceDisplay* PrimMovieDisplay() = 0;
};

extern MediaNativeServices* gMediaNativeServices;

}  // namespace pmk

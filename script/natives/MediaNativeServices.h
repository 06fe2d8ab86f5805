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
    virtual uint8_t* SoundWarningFlag() { return nullptr; }
    // The configured stream-preload value.
    virtual uint8_t DefaultStreamPreload() { return 0; }
    // The warning dialog on the window thread: kind, text, the option byte it may show and change, two values.
    virtual void RequestDialog(uint8_t kind, const char* text, uint8_t* option, int32_t a, int32_t b) {}
    // The list the frame loop runs every pass (sound fades).
    virtual TimerTaskList* FrameTasks() { return nullptr; }
    // The duck percentage setting (50 means the duck action's half).
    virtual int32_t DuckPercent() { return 50; }

    // Movies: the lock the window thread takes around the window movie, the
    // movie state byte (0 none, 1 child window, 2 windowless), the movie mode
    // setting (sprite movies when set), and what the players open on.
    virtual RecursiveLock* MovieLock() { return nullptr; }
    virtual uint8_t* MovieStateByte() { return nullptr; }
    virtual bool SpriteMovieMode() { return false; }
    virtual void* MainWindow() { return nullptr; }
    virtual MovieDisplay* WindowMovieDisplay() { return nullptr; }
    virtual MovieResourceDisplay* PrimMovieDisplay() { return nullptr; }
};

extern MediaNativeServices* gMediaNativeServices;

}  // namespace pmk

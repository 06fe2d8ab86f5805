#pragma once
// The movie player modules: "movie-sprite.so", "movie-prim.so" and
// "movie-window.so" beside the executable. Each exports "GetDllVersion" and
// one factory; the objects the factories hand back are the interfaces below,
// their operations in table order (the engine calls them by that order).
// Times are signed 64-bit counts of 100 ns. Every object the engine hands in
// is one of the small interfaces here, so a module needs no engine header.

#include <cstdint>

#include "platform/ddraw/DirectDraw.h"
#include "platform/dsound/DirectSound.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Window.h"

namespace platform {

inline constexpr uint32_t kMovieSpriteVersion = 0x10000;
inline constexpr uint32_t kMoviePrimVersion = 0x20000;
inline constexpr uint32_t kMovieWindowVersion = 0x10000;

// The archive stream of a movie. A factory that succeeds keeps it and calls
// Release when done, from any thread; one that fails leaves it to the caller.
class MovieStream {
public:
    virtual void Release() = 0;
    // Bytes read; 0 at the end.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // Absolute position; false past the end.
    virtual bool Seek(int64_t offset) = 0;
    virtual int64_t Size() = 0;

protected:
    ~MovieStream() = default;
};

// One of the sprite variant's two 32-bit frame buffers, owned by the engine.
// The module writes a buffer only between Lock and Unlock.
class MovieFrameBuffer {
public:
    // 0x00RRGGBB pixels, rows top-down; false without memory.
    virtual bool Create(int32_t width, int32_t height) = 0;
    virtual uint8_t* Row(int32_t y) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~MovieFrameBuffer() = default;
};

// The sprite a sprite-variant movie shows in; the module's only call on it,
// made after each new frame, is SetDirty(true).
class MovieSprite {
public:
    virtual void SetDirty(bool dirty) = 0;

protected:
    ~MovieSprite() = default;
};

// One of the primitive variant's two frame surfaces, held by the engine. The
// module has the holder make its surface (through the display's DirectDraw
// object); the engine's blits and the module's writes both take its lock.
class MovieSurfaceHolder {
public:
    // A system-memory surface of that size in the display's format; false when none.
    virtual bool Create(int32_t width, int32_t height) = 0;
    virtual DirectDrawSurface* GetSurface() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~MovieSurfaceHolder() = default;
};

// What the sprite-variant and primitive-variant factories return.
class MovieControl {
public:
    virtual int Reserved0() { return 0; }
    virtual void Release() = 0;  // 1: the engine's last call
    virtual int Reserved2() { return 0; }
    // 3: starts, or restarts from the start after the end.
    virtual int Play() = 0;
    virtual int Pause() = 0;   // 4: freezes the clock
    virtual int Resume() = 0;  // 5
    // 6: halts and rewinds.
    virtual int Stop() = 0;
    virtual int GetPlayPosition(int64_t* time) = 0;  // 7
    virtual int SetPlayPosition(int64_t time) = 0;   // 8
    virtual int GetDuration(int64_t* time) = 0;      // 9
    // 10: 0 stopped, 1 running (also at a run's end), 2 paused.
    virtual int GetStatus(int32_t* status) = 0;
    // 11: attenuation in hundredths of a dB, 0 full, -10000 silent.
    virtual int SetVolume(int32_t attenuation) = 0;
    virtual int SetRealValue1(double value) = 0;  // 12: answers 0, changes nothing
    virtual int SetRealValue2(double value) = 0;  // 13: answers 0, changes nothing
    virtual int GetWidth() = 0;                   // 14
    virtual int GetHeight() = 0;                  // 15
    virtual int Reserved16() { return 0; }
    // 17: which frame buffer (0 or 1) holds the frame to show.
    virtual uint8_t GetCurrentBuffer() = 0;
    // 18: non-zero once playback reached the end.
    virtual int IsAtEnd() = 0;
    // 19: the decode thread has acted on the clock as it stands now (for tests).
    virtual bool IsSettled() = 0;

protected:
    ~MovieControl() = default;
};

// What the window variant's factory returns.
class MoviePlayerObject {
public:
    virtual int Reserved0() { return 0; }
    virtual void Release() = 0;  // 1
    virtual int Reserved2() { return 0; }
    virtual void SetWindow(HWND window) = 0;       // 3
    virtual void SetNotifyWindow(HWND window) = 0;  // 4: receives the end notice
    // 5: 0 accepted.
    virtual int SetDisplayRect(const RECT* rect) = 0;
    virtual void ShowVideo(int show) = 0;  // 6
    virtual int Run() = 0;                 // 7
    virtual int Pause() = 0;               // 8
    virtual int Resume() = 0;              // 9
    virtual int Stop() = 0;                // 10
    virtual int GetPlayPosition(int64_t* time) = 0;  // 11
    virtual int SetPlayPosition(int64_t time) = 0;   // 12
    virtual int GetDuration(int64_t* time) = 0;      // 13
    virtual int GetStatus(int32_t* status) = 0;      // 14
    // 15: the next queued event, *got non-zero when there was one.
    virtual void NextEvent(int32_t* code, int32_t* param1, int32_t* param2, uint8_t* got) = 0;
    virtual int SetVolume(int32_t attenuation) = 0;  // 16
    virtual int Reserved17() { return 0; }
    // 18 to 22 answer 0 and change nothing.
    virtual int Operation18() = 0;
    virtual int Operation19(int32_t value) = 0;
    virtual int SetRealValue1(double value) = 0;
    virtual int SetRealValue2(double value) = 0;
    virtual int GetMode() = 0;
    // 23: non-zero when the engine paints the movie (through Paint).
    virtual int PaintsByEngine() = 0;
    virtual int GetWidth() = 0;   // 24
    virtual int GetHeight() = 0;  // 25
    virtual int Reserved26() { return 0; }
    // 27: the current frame, stretched nearest into the display rect.
    virtual void Paint(HDC dc) = 0;
    virtual void DisplayChanged() = 0;  // 28
    virtual bool IsSettled() = 0;       // 29: as MovieControl's 19

protected:
    ~MoviePlayerObject() = default;
};

// Event codes of NextEvent.
inline constexpr int32_t kMovieEventEnded = 1;
inline constexpr int32_t kMovieEventStopped = 2;
// Posted to the window when an event is queued.
inline constexpr UINT kMovieNotifyMessage = 0x9006;

extern "C" {
using MovieVersionFunc = uint32_t (*)();
// (control out, the two frame buffers, the sprite, stream or null, extension
// code, host-resolvable path or null, 0, 0, 1) -> 0 created.
using MovieSpriteFactory = int (*)(MovieControl** out, MovieFrameBuffer** frames, MovieSprite* sprite,
                                   MovieStream* stream, int32_t extension, const char* path, int32_t, int32_t,
                                   int32_t);
using MoviePrimFactory = int (*)(MovieControl** out, MovieSurfaceHolder** surfaces, MovieStream* stream,
                                 int32_t extension, const char* path, int32_t, int32_t, int32_t);
using MovieWindowFactory = int (*)(MoviePlayerObject** out, HWND window, MovieStream* stream, int32_t extension,
                                   const char* path, DirectDraw* directDraw, DirectDrawSurface* primary,
                                   uint8_t flag);
}

// The sound device movies play through: the engine's, or null for silent movies.
void SetMovieSoundDevice(IDirectSound* device);
IDirectSound* GetMovieSoundDevice();

}  // namespace platform

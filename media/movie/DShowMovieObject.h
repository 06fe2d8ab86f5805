#pragma once
// A movie that shows itself in the game window, wrapped around the window
// variant's player object. It forwards the scripts' requests and turns the
// module's events into looping or stopping. No lock of its own: every caller
// holds the game's movie lock.
#include <cstdint>

#include "framework/core/Rect.h"
#include "platform/modules/movie/MovieModule.h"

namespace pmk {

class FileManager;
class MovieDisplay;

class DShowMovieObject {
public:
    DShowMovieObject() = default;
    virtual ~DShowMovieObject();
    DShowMovieObject(const DShowMovieObject&) = delete;
    DShowMovieObject& operator=(const DShowMovieObject&) = delete;

    // 0 opened; 1 no module; 2 no window, name or file manager; 3 archived with
    // an unknown extension; 4 not found; 6 the factory refused; 7 it threw.
    int Open(platform::HWND window, const char* name, FileManager* files, MovieDisplay* display);
    void Close();
    int Play();
    int Pause();
    int Resume();
    int Stop();
    // The rect is the game picture's; the module gets it where the display shows that part of the
    // picture in the window. The module's refusal is returned and the previous rect kept.
    int SetDisplayRect(const Rect& rect);
    // Paints the movie into the window's DC (position 27), first placing it anew when the display
    // has since moved the picture in the window (a change of screen mode while it plays).
    void Paint(platform::HDC dc);
    int GetPlayPosition(int64_t* time);
    int SetPlayPosition(int64_t time);
    int QueryTimeValue(int64_t* time);
    int QueryState(int32_t* status);
    int SetVolume(int32_t volume);
    int SendCommand();
    int SetOption(int32_t value);
    int SetScalarA(double value);
    int SetScalarB(double value);
    // Drains the module's events, acting on end and stop.
    void ProcessEvents();

    platform::MoviePlayerObject* GetMovieObject() const { return movie_; }
    platform::DirectDrawSurface* GetOwnPrimarySurface() const { return ownPrimary_; }
    const Rect& GetDisplayRect() const { return displayRect_; }
    platform::HWND GetWindow() const { return window_; }
    bool GetLoop() const { return loop_ != 0; }
    void SetLoop(bool loop) { loop_ = loop ? 1 : 0; }
    int32_t GetMovieWidth() const { return movieWidth_; }
    int32_t GetMovieHeight() const { return movieHeight_; }
    int32_t GetVolume() const { return volume_; }

private:
    int CallFactory(platform::HWND window, const struct MovieSource& source, MovieDisplay* display);
    // Position 5 with the rect where the display shows it; remembers what the module was given.
    int SendDisplayRect(const Rect& rect);

    platform::MoviePlayerObject* movie_ = nullptr;
    platform::DirectDrawSurface* ownPrimary_ = nullptr;
    Rect displayRect_;
    MovieDisplay* display_ = nullptr;
    Rect sentRect_;  // in the window, as the module has it
    platform::HWND window_ = nullptr;
    uint8_t loop_ = 0;
    int32_t movieWidth_ = 0;
    int32_t movieHeight_ = 0;
    int32_t volume_ = 256;
};

}  // namespace pmk

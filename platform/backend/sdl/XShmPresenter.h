#pragma once
// Puts a window's picture on the X screen straight from pixel memory the server reads in place
// (SharedPixels.h): no copy into the window's surface on the way. Window thread only; off X, or
// where the server cannot read our memory (another machine), it puts nothing and says so.
#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <set>

namespace platform::sdl {

class XShmPresenter {
public:
    XShmPresenter() = default;
    ~XShmPresenter() = default;
    XShmPresenter(const XShmPresenter&) = delete;
    XShmPresenter& operator=(const XShmPresenter&) = delete;

    // Rows [firstRow, lastRow) of a picture width wide, its row firstRow at rows and the next pitch
    // bytes on, go to the window's client rows from firstRow + strip, and the server has read them
    // when this returns. False, with nothing drawn, where that cannot be done.
    bool Put(SDL_Window* window, const uint8_t* rows, int pitch, int width, int firstRow, int lastRow, int strip);
    // The window goes: what was kept for it goes too.
    void Forget(SDL_Window* window);
    // The server lets go of the memory freed since.
    void LetGoFreed();
    // Everything given to the server goes, while the display is still open.
    void Release();

private:
    struct Target {
        bool usable = false;
        void* visual = nullptr;
        int depth = 0;
        void* gc = nullptr;
    };
    struct Attached {
        unsigned long segment = 0;
        int id = -1;
        const uint8_t* base = nullptr;
    };
    bool Ready();
    Target& TargetOf(SDL_Window* window, void* display, unsigned long xwindow);
    const Attached* AttachedFor(void* display, int id, const uint8_t* base);

    // 0 unknown, 1 usable, -1 not.
    int state_ = 0;
    void* display_ = nullptr;
    std::map<SDL_Window*, Target> targets_;
    std::map<int, Attached> attached_;
    std::set<int> refused_;
};

}  // namespace platform::sdl

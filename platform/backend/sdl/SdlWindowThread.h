#pragma once
// The thread that made the desktop backend: only it touches SDL video and events. Other threads
// hand their changes over and wake it.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <thread>

#include "platform/win/Window.h"

namespace platform::sdl {

class SdlWindowThread {
public:
    SdlWindowThread();
    ~SdlWindowThread();
    SdlWindowThread(const SdlWindowThread&) = delete;
    SdlWindowThread& operator=(const SdlWindowThread&) = delete;

    bool OnIt() const { return std::this_thread::get_id() == id_; }
    uint32_t ThreadId() const { return threadId_; }
    // Ends the window thread's event wait with an event of ours; a wait on the X connection
    // itself ends as the descriptor turns readable (-1: none could be made).
    void Wake() const;
    int WakeFd() const { return wakeFd_; }

private:
    const std::thread::id id_;
    const uint32_t threadId_;
    Uint32 wakeEvent_ = SDL_USEREVENT;
    int wakeFd_ = -1;
};

// Small conversions the backend's parts share.
inline LPARAM PointLParam(int x, int y) { return static_cast<LPARAM>((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
// The text in UTF-8, empty when it has no such form.
std::string ToUtf8(const std::string& cp932);

}  // namespace platform::sdl

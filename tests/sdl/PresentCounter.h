#pragma once
// Counts the pictures SDL puts on the screen: SDL_RenderPresent is taken over
// by this executable and passed on to SDL's own. Include this header in
// exactly one source file of an executable that links the desktop backend.
#include <dlfcn.h>

#include <atomic>

#include <SDL2/SDL.h>

namespace xtest {

inline std::atomic<long> gPresents{0};

// Presents so far, from any thread.
inline long PresentCount() { return gPresents.load(); }

}  // namespace xtest

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static const Present sdl = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    xtest::gPresents.fetch_add(1);
    if (sdl) sdl(renderer);
}

#pragma once
// Counts the pictures SDL puts on the screen, the pixels that go to them and
// the renderers made: SDL_RenderPresent, SDL_UpdateWindowSurfaceRects,
// SDL_UpdateTexture and SDL_CreateRenderer are
// taken over by this executable and passed on to SDL's own. Include this
// header in exactly one source file of an executable that links the desktop
// backend.
#include <dlfcn.h>

#include <atomic>

#include <SDL2/SDL.h>

namespace xtest {

inline std::atomic<long> gPresents{0};
inline std::atomic<long> gUploadedBytes{0};   // into textures
inline std::atomic<long> gLastPresentArea{0};  // pixels of the last present; -1 the whole window
inline std::atomic<long> gRenderersMade{0};

// Presents so far, from any thread.
inline long PresentCount() { return gPresents.load(); }
inline long UploadedBytes() { return gUploadedBytes.load(); }
inline long LastPresentArea() { return gLastPresentArea.load(); }
inline long RenderersMade() { return gRenderersMade.load(); }

}  // namespace xtest

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static const Present sdl = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    xtest::gPresents.fetch_add(1);
    xtest::gLastPresentArea.store(-1);
    if (sdl) sdl(renderer);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    using Update = int (*)(SDL_Window*, const SDL_Rect*, int);
    static const Update sdl = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects"));
    long area = 0;
    for (int i = 0; i < count; ++i) area += long(rects[i].w) * rects[i].h;
    xtest::gPresents.fetch_add(1);
    xtest::gLastPresentArea.store(area);
    return sdl ? sdl(window, rects, count) : -1;
}

extern "C" int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    using Update = int (*)(SDL_Texture*, const SDL_Rect*, const void*, int);
    static const Update sdl = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateTexture"));
    long bytes = 0;
    if (rect) {
        bytes = long(rect->w) * rect->h * 4;
    } else {
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        bytes = long(w) * h * 4;
    }
    xtest::gUploadedBytes.fetch_add(bytes);
    return sdl ? sdl(texture, rect, pixels, pitch) : -1;
}

extern "C" SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    using Create = SDL_Renderer* (*)(SDL_Window*, int, Uint32);
    static const Create sdl = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "SDL_CreateRenderer"));
    xtest::gRenderersMade.fetch_add(1);
    return sdl ? sdl(window, index, flags) : nullptr;
}

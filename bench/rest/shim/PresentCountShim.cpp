// Preloaded into the pellmark executable by the rest bench: logs the pictures
// put on the screen (SDL's renderer presents and window-surface updates, and the
// engine's own puts from shared memory), when each went up and how bright it was,
// into a shared log (PresentLog.h) the bench reads while the game runs. The file is
// named by PMK_PRESENT_COUNT_FILE; without it the shim only passes calls on.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "bench/rest/shim/PresentLog.h"

namespace {

PresentLog* Log() {
    static PresentLog* log = []() -> PresentLog* {
        const char* path = std::getenv("PMK_PRESENT_COUNT_FILE");
        if (!path) return nullptr;
        const int fd = open(path, O_RDWR);
        if (fd < 0) return nullptr;
        void* at = mmap(nullptr, sizeof(PresentLog), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return at == MAP_FAILED ? nullptr : static_cast<PresentLog*>(at);
    }();
    return log;
}

void Count(float brightness) {
    if (PresentLog* log = Log()) log->Record(brightness);
}

// The whole of a window's surface, as SDL puts it up.
float SurfaceBrightness(SDL_Window* window) {
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s || s->format->BytesPerPixel != 4) return -1;
    return MeanBrightness(static_cast<const uint8_t*>(s->pixels), s->pitch, 0, 0, s->w, s->h);
}

// Inside SDL's own window-surface updates, whose puts are counted as the updates.
thread_local bool tInSdlUpdate = false;

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto sdl = Next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    Count(-1);
    if (sdl) sdl(renderer);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto sdl = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    Count(SurfaceBrightness(window));
    tInSdlUpdate = true;
    const int r = sdl ? sdl(window) : -1;
    tInSdlUpdate = false;
    return r;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto sdl = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    Count(SurfaceBrightness(window));
    tInSdlUpdate = true;
    const int r = sdl ? sdl(window, rects, count) : -1;
    tInSdlUpdate = false;
    return r;
}

// The extension library's own, where SDL loaded it (not in the global scope).
extern "C" Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX,
                             int dstY, unsigned width, unsigned height, Bool sendEvent) {
    using Put = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
    static const Put x = [] {
        void* handle = dlopen("libXext.so.6", RTLD_LAZY | RTLD_NOLOAD);
        void* f = handle ? dlsym(handle, "XShmPutImage") : nullptr;
        if (handle) dlclose(handle);
        return reinterpret_cast<Put>(f);
    }();
    if (!tInSdlUpdate) {
        const bool readable = image && image->data && image->bits_per_pixel == 32 && srcX >= 0 && srcY >= 0 &&
                              srcX + int(width) <= image->width && srcY + int(height) <= image->height;
        Count(readable ? MeanBrightness(reinterpret_cast<const uint8_t*>(image->data), image->bytes_per_line, srcX,
                                        srcY, int(width), int(height))
                       : -1);
    }
    return x ? x(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent) : False;
}

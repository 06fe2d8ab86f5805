// Preloaded into the pellmark executable by the rest bench: counts the pictures
// put on the screen (SDL's renderer presents and window-surface updates, and the
// engine's own puts from shared memory) into a
// shared counter the bench reads while the game runs. The file is named by
// PMK_PRESENT_COUNT_FILE; without it the shim only passes calls on.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace {

std::atomic<long>* Counter() {
    static std::atomic<long>* counter = [] () -> std::atomic<long>* {
        const char* path = std::getenv("PMK_PRESENT_COUNT_FILE");
        if (!path) return nullptr;
        const int fd = open(path, O_RDWR);
        if (fd < 0) return nullptr;
        void* at = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return at == MAP_FAILED ? nullptr : static_cast<std::atomic<long>*>(at);
    }();
    return counter;
}

void Count() {
    if (std::atomic<long>* c = Counter()) c->fetch_add(1);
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
    Count();
    if (sdl) sdl(renderer);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto sdl = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    Count();
    tInSdlUpdate = true;
    const int r = sdl ? sdl(window) : -1;
    tInSdlUpdate = false;
    return r;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto sdl = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    Count();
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
    if (!tInSdlUpdate) Count();
    return x ? x(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent) : False;
}

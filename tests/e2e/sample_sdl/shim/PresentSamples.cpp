// Preloaded into the pellmark executable by the real-window plays: writes the colour of one point
// of every picture put on the screen (SDL's renderer presents and window-surface updates, and
// pictures the engine puts from shared memory itself) as a line
// "RRGGBB MS" (MS: milliseconds of the monotonic clock) to the file PMK_PRESENT_SAMPLES names. A play reads the pictures the game presented,
// short ones included, where reading the screen back sees only those still there when it looks.
// PMK_PRESENT_SAMPLE_AT is "x,y,height": the point (x, y) of the picture, which fills the window's
// last HEIGHT rows (a menu strip may lie above it). Windows too small to hold it are not sampled.
// SDL is reached through the dynamic linker alone, so that other programs the game starts, which
// inherit the preload, need no SDL.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace {

template <typename F>
F Sdl(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Sampling {
    int fd = -1;
    int x = 0, y = 0, height = 0;
};

const Sampling& Setup() {
    static const Sampling s = [] {
        Sampling out;
        const char* path = std::getenv("PMK_PRESENT_SAMPLES");
        const char* at = std::getenv("PMK_PRESENT_SAMPLE_AT");
        if (!path || !at || std::sscanf(at, "%d,%d,%d", &out.x, &out.y, &out.height) != 3) return out;
        out.fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        return out;
    }();
    return s;
}

// One line per picture, in one write: pictures presented from two threads stay whole lines.
void Write(uint32_t rgb) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    char line[40];
    const int n = std::snprintf(line, sizeof line, "%06X %lld\n", rgb & 0xFFFFFFu, ms);
    if (n <= 0 || write(Setup().fd, line, size_t(n)) != n) return;
}

// The window row of the sampled point, -1 when a window of H rows cannot hold it.
int RowIn(int w, int h) {
    const Sampling& s = Setup();
    if (s.fd < 0 || s.x < 0 || s.x >= w || s.y < 0 || s.y >= s.height || h < s.height) return -1;
    return h - s.height + s.y;
}

// Read from the window's surface once SDL put it on the screen.
void SampleSurface(SDL_Window* window) {
    static const auto getSurface = Sdl<SDL_Surface* (*)(SDL_Window*)>("SDL_GetWindowSurface");
    static const auto getRgb = Sdl<void (*)(Uint32, const SDL_PixelFormat*, Uint8*, Uint8*, Uint8*)>("SDL_GetRGB");
    if (Setup().fd < 0 || !getSurface || !getRgb) return;
    SDL_Surface* surface = getSurface(window);
    if (!surface || !surface->pixels || surface->format->BytesPerPixel != 4) return;
    const int row = RowIn(surface->w, surface->h);
    if (row < 0) return;
    const auto* line = static_cast<const uint8_t*>(surface->pixels) + size_t(row) * size_t(surface->pitch);
    const uint32_t px = reinterpret_cast<const uint32_t*>(line)[Setup().x];
    Uint8 r = 0, g = 0, b = 0;
    getRgb(px, surface->format, &r, &g, &b);
    Write(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static const auto sdl = Sdl<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    static const auto outputSize = Sdl<int (*)(SDL_Renderer*, int*, int*)>("SDL_GetRendererOutputSize");
    static const auto readPixels =
        Sdl<int (*)(SDL_Renderer*, const SDL_Rect*, Uint32, void*, int)>("SDL_RenderReadPixels");
    // Read from the picture about to be shown, before the buffers turn over.
    int w = 0, h = 0;
    if (Setup().fd >= 0 && outputSize && readPixels && outputSize(renderer, &w, &h) == 0) {
        const int row = RowIn(w, h);
        uint32_t px = 0;
        const SDL_Rect point{Setup().x, row, 1, 1};
        if (row >= 0 && readPixels(renderer, &point, SDL_PIXELFORMAT_RGB888, &px, 4) == 0) Write(px);
    }
    if (sdl) sdl(renderer);
}

// Inside SDL's own window-surface updates, whose puts are sampled as the updates.
static thread_local bool tInSdlUpdate = false;

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    static const auto sdl = Sdl<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    tInSdlUpdate = true;
    const int r = sdl ? sdl(window) : -1;
    tInSdlUpdate = false;
    if (r == 0) SampleSurface(window);
    return r;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static const auto sdl = Sdl<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    tInSdlUpdate = true;
    const int r = sdl ? sdl(window, rects, count) : -1;
    tInSdlUpdate = false;
    // A surface SDL took is valid: reading it makes none anew.
    if (r == 0) SampleSurface(window);
    return r;
}

// The X library's own, found where SDL loaded it (not in the global scope).
template <typename F>
F XFunction(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    void* f = handle ? dlsym(handle, name) : nullptr;
    if (handle) dlclose(handle);
    return reinterpret_cast<F>(f);
}

extern "C" Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX,
                             int dstY, unsigned width, unsigned height, Bool sendEvent) {
    using Put = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
    static const auto x = XFunction<Put>("libXext.so.6", "XShmPutImage");
    const Bool r = x ? x(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent) : False;
    // The window's own size places the point.
    static const auto attributes =
        XFunction<Status (*)(Display*, Window, XWindowAttributes*)>("libX11.so.6", "XGetWindowAttributes");
    XWindowAttributes a{};
    if (!r || tInSdlUpdate || Setup().fd < 0 || !attributes || image->bits_per_pixel != 32 ||
        !attributes(display, drawable, &a)) {
        return r;
    }
    const int row = RowIn(a.width, a.height);
    const int col = Setup().x;
    if (row < dstY || row >= dstY + int(height) || col < dstX || col >= dstX + int(width)) return r;
    const auto* line = reinterpret_cast<const uint8_t*>(image->data) + size_t(srcY + row - dstY) * size_t(image->bytes_per_line);
    Write(reinterpret_cast<const uint32_t*>(line)[srcX + col - dstX]);
    return r;
}

#include "platform/backend/sdl/XShmPresenter.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/backend/sdl/XLibrary.h"
#include "platform/core/SharedPixels.h"

namespace platform::sdl {
namespace {

struct XCalls {
    decltype(&XSync) sync = nullptr;
    decltype(&XCreateGC) createGc = nullptr;
    decltype(&XFreeGC) freeGc = nullptr;
    decltype(&XGetWindowAttributes) attributes = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XShmQueryExtension) shmQuery = nullptr;
    decltype(&XShmAttach) shmAttach = nullptr;
    decltype(&XShmDetach) shmDetach = nullptr;
    decltype(&XShmCreateImage) shmCreateImage = nullptr;
    decltype(&XShmPutImage) shmPutImage = nullptr;
};
XCalls gX;

// Set by the handler while a request that may be refused is checked.
bool gRefused = false;
int NoteRefusal(Display*, XErrorEvent*) {
    gRefused = true;
    return 0;
}

template <typename Function>
bool FindX(const char* name, Function* out) {
    *out = XLibraryFunction<Function>(name);
    return *out != nullptr;
}

// The extension's, as a linked call would find it: a library preloaded ahead of the one SDL
// loaded comes first.
template <typename Function>
bool FindXext(void* library, const char* name, Function* out) {
    void* function = dlsym(RTLD_DEFAULT, name);
    if (function == nullptr) function = dlsym(library, name);
    *out = reinterpret_cast<Function>(function);
    return *out != nullptr;
}

}  // namespace

bool XShmPresenter::Ready() {
    if (state_ != 0) return state_ > 0;
    state_ = -1;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    const bool x11 = FindX("XSync", &gX.sync) && FindX("XCreateGC", &gX.createGc) && FindX("XFreeGC", &gX.freeGc) &&
                     FindX("XGetWindowAttributes", &gX.attributes) &&
                     FindX("XSetErrorHandler", &gX.setErrorHandler) && FindX("XFree", &gX.free);
    if (!x11) return false;
    // SDL loads the extension library with X; the handle is kept for as long as the process runs.
    void* xext = dlopen("libXext.so.6", RTLD_LAZY);
    const bool found = xext && FindXext(xext, "XShmQueryExtension", &gX.shmQuery) &&
                       FindXext(xext, "XShmAttach", &gX.shmAttach) && FindXext(xext, "XShmDetach", &gX.shmDetach) &&
                       FindXext(xext, "XShmCreateImage", &gX.shmCreateImage) &&
                       FindXext(xext, "XShmPutImage", &gX.shmPutImage);
    if (!found) return false;
    state_ = 1;
    return true;
}

XShmPresenter::Target& XShmPresenter::TargetOf(SDL_Window* window, void* display, unsigned long xwindow) {
    auto it = targets_.find(window);
    if (it != targets_.end()) return it->second;
    Target& t = targets_[window];
    auto* d = static_cast<Display*>(display);
    XWindowAttributes a{};
    if (!gX.attributes(d, xwindow, &a) || a.visual == nullptr) return t;
    // The engine's pixels as they are: X8R8G8B8, least significant byte first. The window's surface
    // goes up the same way, as these bytes in this visual, whichever colour class it has.
    const Visual* v = a.visual;
    if (a.depth != 24 || (v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xFF0000 ||
        v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
        return t;
    }
    t.gc = gX.createGc(d, xwindow, 0, nullptr);
    if (t.gc == nullptr) return t;
    t.visual = a.visual;
    t.depth = a.depth;
    t.usable = true;
    return t;
}

const XShmPresenter::Attached* XShmPresenter::AttachedFor(void* display, int id, const uint8_t* base) {
    auto it = attached_.find(id);
    if (it != attached_.end() && it->second.base == base) return &it->second;
    if (refused_.count(id)) return nullptr;
    auto* d = static_cast<Display*>(display);
    XShmSegmentInfo info{};
    info.shmid = id;
    info.shmaddr = reinterpret_cast<char*>(const_cast<uint8_t*>(base));
    info.readOnly = True;
    // A server on another machine, or one not let in to our memory, refuses the attach.
    gX.sync(d, False);
    gRefused = false;
    auto previous = gX.setErrorHandler(&NoteRefusal);
    const bool sent = gX.shmAttach(d, &info) != 0;
    gX.sync(d, False);
    gX.setErrorHandler(previous);
    if (!sent || gRefused) {
        refused_.insert(id);
        if (gRefused) state_ = -1;
        return nullptr;
    }
    MarkSharedGiven(id);
    return &(attached_[id] = Attached{info.shmseg, id, base});
}

bool XShmPresenter::Put(SDL_Window* window, const uint8_t* rows, int pitch, int width, int firstRow, int lastRow,
                        int strip) {
    if (!Ready() || firstRow >= lastRow || width <= 0 || pitch != width * 4) return false;
    // A block freed and its id given to a new one must not find the old one's attachment.
    LetGoFreed();
    SharedBlock block;
    const size_t bytes = size_t(lastRow - firstRow) * size_t(pitch);
    if (!FindSharedPixels(rows, bytes, &block)) return false;
    const size_t offset = size_t(rows - block.base);
    // The image starts at the block and its rows are the picture's: the rows lent start on one.
    if (offset % size_t(pitch) != 0) return false;
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
    Display* d = wm.info.x11.display;
    if (display_ != nullptr && display_ != d) return false;
    if (display_ == nullptr) {
        if (!gX.shmQuery(d)) {
            state_ = -1;
            return false;
        }
        display_ = d;
    }
    Target& t = TargetOf(window, d, wm.info.x11.window);
    if (!t.usable) return false;
    const Attached* a = AttachedFor(d, block.id, block.base);
    if (a == nullptr) return false;
    XShmSegmentInfo info{};
    info.shmseg = a->segment;
    info.shmid = a->id;
    info.shmaddr = reinterpret_cast<char*>(const_cast<uint8_t*>(a->base));
    info.readOnly = True;
    const int imageRows = static_cast<int>(block.size / size_t(pitch));
    XImage* image = gX.shmCreateImage(d, static_cast<Visual*>(t.visual), unsigned(t.depth), ZPixmap, info.shmaddr,
                                      &info, unsigned(width), unsigned(imageRows));
    if (image == nullptr) return false;
    const bool fits = image->bytes_per_line == pitch && image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    if (fits) {
        const int srcY = static_cast<int>(offset / size_t(pitch));
        gX.shmPutImage(d, wm.info.x11.window, static_cast<GC>(t.gc), image, 0, srcY, 0, firstRow + strip,
                       unsigned(width), unsigned(lastRow - firstRow), False);
        // The lender may change the pixels once this returns: the server has read them by then.
        gX.sync(d, False);
    }
    gX.free(image);
    return fits;
}

void XShmPresenter::Forget(SDL_Window* window) {
    auto it = targets_.find(window);
    if (it == targets_.end()) return;
    if (it->second.gc != nullptr && display_ != nullptr) {
        gX.freeGc(static_cast<Display*>(display_), static_cast<GC>(it->second.gc));
    }
    targets_.erase(it);
}

void XShmPresenter::LetGoFreed() {
    if (state_ <= 0 && attached_.empty()) return;
    for (int id : TakeFreedSharedIds()) {
        auto it = attached_.find(id);
        if (it == attached_.end()) continue;
        XShmSegmentInfo info{};
        info.shmseg = it->second.segment;
        info.shmid = id;
        if (display_ != nullptr) gX.shmDetach(static_cast<Display*>(display_), &info);
        attached_.erase(it);
        refused_.erase(id);
    }
}

void XShmPresenter::Release() {
    while (!targets_.empty()) Forget(targets_.begin()->first);
    for (auto& [id, a] : attached_) {
        XShmSegmentInfo info{};
        info.shmseg = a.segment;
        info.shmid = id;
        if (display_ != nullptr) gX.shmDetach(static_cast<Display*>(display_), &info);
    }
    attached_.clear();
    if (display_ != nullptr && state_ > 0) gX.sync(static_cast<Display*>(display_), False);
}

}  // namespace platform::sdl

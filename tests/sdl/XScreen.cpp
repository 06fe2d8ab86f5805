#include "tests/sdl/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace xtest {

std::vector<uint32_t> Grab(int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return pixels;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image) {
        pixels.reserve(size_t(width) * size_t(height));
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) pixels.push_back(uint32_t(XGetPixel(image, col, row)) & 0xFFFFFF);
        }
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return pixels;
}

bool FindWindow(const std::string& title, Geometry* out) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (!XFetchName(d, children[i], &name) || !name) continue;
            if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) {
                *out = {a.x, a.y, a.width, a.height};
                found = true;
            }
            XFree(name);
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return found;
}

std::unique_ptr<platform::Backend> StartSdl(std::string* why) {
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<platform::Backend> sdl = platform::CreateSdlBackend(why);
        if (sdl || attempt == 4) return sdl;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

bool BindSpareKey(unsigned long keysym) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(d, &low, &high);
    KeySym* map = XGetKeyboardMapping(d, KeyCode(low), high - low + 1, &perCode);
    bool bound = false;
    for (int code = high; code >= low && map && !bound; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == NoSymbol;
        if (!empty) continue;
        KeySym both[2] = {keysym, keysym};
        XChangeKeyboardMapping(d, code, 2, both, 1);
        bound = true;
    }
    if (map) XFree(map);
    XSync(d, False);
    XCloseDisplay(d);
    return bound;
}

// xdotool reads its text in the locale's encoding: UTF-8 here.
bool Xdotool(const std::string& args, int seconds) {
    std::string cmd = "LC_ALL=C.UTF-8 timeout " + std::to_string(seconds) + " xdotool " + args;
    return std::system(cmd.c_str()) == 0;
}

}  // namespace xtest

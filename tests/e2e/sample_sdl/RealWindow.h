#pragma once
// The real window as a player's hand and eye meet it: the executable in a process of its own under
// the test's X server, input from xdotool, the picture read back from the server.

#include <gtest/gtest.h>

#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

// Before Xlib, whose macros would rewrite the engine's own names.
#include "tests/sdl/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pmk::realwindow {

using Clock = std::chrono::steady_clock;

// The menu bar the desktop backend draws at the top of the window is no taller.
constexpr int kMaxMenuBar = 40;
// The software renderer copies the picture as it is; the X server keeps 24 bits.
constexpr int kColourTolerance = 2;

// How many times slower than a quiet machine this one answers now: the load per core, from 1 up to
// 8. A real-time bound, which cannot wait for what it checks, stretches by it: a CI machine is not
// always quiet.
inline double LoadFactor() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    return std::clamp(load / double(cores), 1.0, 8.0);
}
inline int Scaled(int ms) { return int(ms * LoadFactor()); }

// Waits until DONE holds, for MS on a quiet machine and longer on a loaded one.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(Scaled(ms));
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// For what must NOT happen: a fixed time in which it would have shown. Everything else waits for
// what it checks.
inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The game's own process answers slower than the backend's tests: a longer bound.
inline bool Xdotool(const std::string& args) { return xtest::Xdotool(args, 10); }

// The X server as the test reads it.
class XServer {
public:
    XServer() : d_(XOpenDisplay(nullptr)) {}
    ~XServer() {
        if (d_) XCloseDisplay(d_);
    }
    bool Open() const { return d_ != nullptr; }

    // The mapped top-level windows, with the process that made each (0 unknown).
    struct TopLevel {
        Window id;
        long pid;
        int x, y, width, height;
    };
    // A window manager puts each client into a frame of its own: its windows are looked
    // for one level down, and places are taken on the root.
    std::vector<TopLevel> Windows() {
        std::vector<TopLevel> out;
        Collect(DefaultRootWindow(d_), 2, &out);
        return out;
    }
    int ScreenWidth() const { return DisplayWidth(d_, DefaultScreen(d_)); }
    int ScreenHeight() const { return DisplayHeight(d_, DefaultScreen(d_)); }
    // Where the pointer is on the screen.
    std::pair<int, int> Pointer() {
        Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(d_, DefaultRootWindow(d_), &root, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }
        // The window holding the keyboard focus (0 none, 1 the pointer's).
    Window Focus() {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(d_, &w, &revert);
        return w;
    }

private:
    void Collect(Window parentWindow, int depth, std::vector<TopLevel>* out) {
        xtest::ScopedXErrorsIgnored gone;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, parentWindow, &root, &parent, &children, &count)) return;
        const Atom pidAtom = XInternAtom(d_, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(d_, children[i], &a) || a.map_state != IsViewable) continue;
            long pid = 0;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success &&
                data && items == 1 && format == 32)
                pid = *reinterpret_cast<long*>(data);
            if (data) XFree(data);
            int x = a.x, y = a.y;
            Window child = 0;
            XTranslateCoordinates(d_, children[i], DefaultRootWindow(d_), 0, 0, &x, &y, &child);
            if (pid != 0 || depth == 1) {
                out->push_back({children[i], pid, x, y, a.width, a.height});
            } else {
                Collect(children[i], depth - 1, out);
            }
        }
        if (children) XFree(children);
    }

    Display* d_;
};

inline bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        if (std::abs(x - y) > kColourTolerance) return false;
    }
    return true;
}

// The executable playing the game in a process of its own.
class Game {
public:
    // runtime: where the game keeps its one-instance lock, away from other plays; mode: "" or "/W";
    // audio: where SDL's disk driver writes the game's sound (empty: as the environment says);
    // environment: further NAME=value settings of the game's process alone.
    Game(const std::string& folder, const std::string& runtime, const std::string& mode = "",
         const std::string& audio = "", const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        pid_ = fork();
        if (pid_ == 0) {
            // The game runs with the allocator a player's has, not the suite's.
            unsetenv("GLIBC_TUNABLES");
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            if (!audio.empty()) setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            if (!mode.empty())
                execl(PELLMARK_EXE, PELLMARK_EXE, mode.c_str(), "/L", folder.c_str(), static_cast<char*>(nullptr));
            else
                execl(PELLMARK_EXE, PELLMARK_EXE, "/L", folder.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Game() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !ended_; }
    // The exit code once the process ended within ms; -1 when it did not.
    int WaitForExit(int ms) {
        int status = 0;
        const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms);
        if (!ended) return -1;
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// The played game's window, its client area below the menu bar.
struct Client {
    XServer& x;
    mutable XServer::TopLevel window{};
    int bar = 0;
    // A window manager may move the window as it likes: its place is read anew each time.
    void Follow() const {
        for (const auto& w : x.Windows())
            if (w.id == window.id) {
                window.x = w.x;
                window.y = w.y;
            }
    }
    std::vector<uint32_t> Grab(int cx, int cy, int w, int h) const {
        Follow();
        return xtest::Grab(window.x + cx, window.y + bar + cy, w, h);
    }
    uint32_t At(int cx, int cy) const {
        const std::vector<uint32_t> p = Grab(cx, cy, 1, 1);
        return p.empty() ? 0xFFFFFFFFu : p[0];
    }
    bool Shows(uint32_t colour, int cx, int cy, int w, int h) const {
        for (uint32_t px : Grab(cx, cy, w, h))
            if (Near(px, colour)) return true;
        return false;
    }
    // Screen coordinates: xdotool's own idea of a framed window's place is off by the frame.
    std::string Move(int cx, int cy) const {
        Follow();
        return "mousemove " + std::to_string(window.x + cx) + " " + std::to_string(window.y + bar + cy);
    }
};

inline bool AllNear(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!Near(a[i], b[i])) return false;
    return true;
}

using Same = std::function<bool(const std::vector<uint32_t>&, const std::vector<uint32_t>&)>;

// A part of the picture once it has come to rest (a page's text revealed, a fade or a glide done):
// read again and again, the same through REST_MS, which a loaded machine's slow frames stretch.
// SAME says which reads count as the same picture. The last read, also after LIMIT_MS without rest.
inline std::vector<uint32_t> Settled(const std::function<std::vector<uint32_t>()>& grab, int restMs = 400,
                                     const Same& same = AllNear, int limitMs = 8000) {
    const auto rest = std::chrono::milliseconds(Scaled(restMs));
    std::vector<uint32_t> since = grab(), last = since;
    auto from = Clock::now();
    WaitFor(
        [&] {
            last = grab();
            if (!same(last, since)) {
                since = last;
                from = Clock::now();
                return false;
            }
            return Clock::now() - from >= rest;
        },
        limitMs);
    return last;
}

// The engine's notice (a save's) rises into the bottom left corner, stays there longer than a
// picture takes to come to rest, and goes: waits for CORNER, reading that part, to leave WITHOUT
// and come back to it.
inline void NoticeCameAndWent(const std::function<std::vector<uint32_t>()>& corner,
                              const std::vector<uint32_t>& without, int limitMs = 8000) {
    WaitFor([&] { return !AllNear(corner(), without); }, limitMs);
    WaitFor([&] { return AllNear(corner(), without); }, limitMs);
}

// Writes pixels read back from the server as a PNG; the server leaves their alpha byte empty.
inline void SavePng(const std::string& path, std::vector<uint32_t> pixels, int width, int height) {
    for (uint32_t& px : pixels) px |= 0xFF000000u;
    if (!pixels.empty())
        testsupport::WritePng(path, reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4);
}

// The loudest sample of the 16-bit sound SDL's disk driver wrote.
inline int Loudest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudest = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<int16_t>(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8);
        loudest = std::max(loudest, std::abs(int(v)));
    }
    return loudest;
}

// A play in the real window: the game written into `folder`, in a temp folder of its own that also
// keeps the game's instance lock away from other plays, and the executable started on it.
class RealWindowPlay : public ::testing::Test {
protected:
    // Starts the executable on the game in `folder` (mode and audio as Game takes them).
    void StartGame(const std::string& mode = "", const std::string& audio = "") {
        ASSERT_TRUE(x.Open());
        game.emplace(folder, temp.Host(), mode, audio);
        ASSERT_GT(game->pid(), 0);
    }
    // The game's window: the last mapped one of its process larger than a pixel, WIDTH wide when given.
    XServer::TopLevel OwnWindow(int width = 0) {
        XServer::TopLevel found{};
        for (const auto& w : x.Windows())
            if (w.pid == game->pid() && w.width > 1 && w.height > 1 && (width == 0 || w.width == width)) found = w;
        return found;
    }

    testsupport::TempFolder temp;
    const std::string folder = temp.Host() + "/game";
    XServer x;
    Client c{x};
    std::optional<Game> game;  // ended before the folder goes
};

}  // namespace pmk::realwindow

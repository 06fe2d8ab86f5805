// The real pellmark executable at rest on the desktop: the share of a core its
// threads take (all but the audio thread) and the pictures it presents a second
// at the title, at the title's choice, at a page's end waiting for a click and
// during the scene's cross-fade; for the sample game and for the same game with
// an animated wait cursor, each with its music, in a 1024x576 window and in
// full screen on a 1920x1080 screen (Alt+Enter); the fade also with the game on a
// worker thread (/W), and for the game drawn at 1920x1080 in a window of that
// size; the screen-sized fades also beside a busy loop on every core but two. A
// preloaded shim logs the presents, when each went up and how bright it was: a
// fade's own pictures are told by their brightness, and counted (pictures_s) with
// the longest the picture stood still in it (hole_ms, the share its first picture
// skipped counted), the reference's beside them. Each scene is checked on the screen to be the one it
// claims (the title's picture, a still choice, a page end where at most the
// cursor's square moves, a fade that changes the picture), else the row fails.
// The reference, measured in the same run, is a small SDL program with a
// window of the same size, on SDL's software renderer as the engine presents,
// that presents only on change: never at a still scene, a cursor-sized square
// ten times a second at an animated page end, a whole picture once per
// refresh during the fade. The fade is found by its pictures: the shots that
// show the scene's background partway in over black. Counters: cpu and presents_s
// (ours), ref_cpu and ref_presents_s, ours / the reference's, and the CPU ms per
// present of each (ms_per_present, ref_ms_per_present).
// Needs a display and xdotool: run under xvfb-run -a -s "-screen 0 1920x1080x24 -noreset".
// BUSY_LOOPS sets how many busy loops the busy rows run (a core but two by default).
// PMK_REST_PELLMARK runs another pellmark executable (the main line's, for a
// before-and-after table); PMK_REST_TRACE=1 prints each play's timeline.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "bench/rest/shim/PresentLog.h"
#include "tests/sdl/XScreen.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/sample_game/SampleGame.h"

// After the engine's headers: X11's macros would rename their types.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

namespace fs = std::filesystem;
using Facts = pmk::testsupport::SampleGameFacts;
using Clock = std::chrono::steady_clock;

constexpr double kStepS = 0.05;  // the timeline's resolution
constexpr int kScreenW = 1920, kScreenH = 1080;

// One point of a play's timeline.
struct Point {
    double t = 0;    // seconds since the child started
    double cpu = 0;  // CPU seconds of the process's threads but audio so far
    long presents = 0;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// CPU seconds of a process's live threads, but SDL's audio threads ("SDLAudioP1").
double ThreadsCpuSeconds(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    double sum = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + e->d_name;
        if (ReadFile(task + "/comm").rfind("SDLAudio", 0) == 0) continue;
        sum += std::strtod(ReadFile(task + "/schedstat").c_str(), nullptr) * 1e-9;
    }
    closedir(dir);
    return sum;
}

// The log of presents shared with the preloaded shim (or with the reference child).
struct SharedLog {
    SharedLog() {
        path = (fs::temp_directory_path() / ("pmk-rest-presents-" + std::to_string(getpid()))).string();
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0 && ftruncate(fd, sizeof(PresentLog)) == 0) {
            void* at = mmap(nullptr, sizeof(PresentLog), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (at != MAP_FAILED) log = static_cast<PresentLog*>(at);
        }
        if (fd >= 0) close(fd);
    }
    ~SharedLog() {
        if (log) munmap(log, sizeof(PresentLog));
        unlink(path.c_str());
    }
    long Count() const { return log ? log->count.load() : 0; }
    std::string path;
    PresentLog* log = nullptr;
};

// What a player does, at seconds after the start: xdotool commands on the game's window.
struct Action {
    double at;
    std::string xdotool;  // "%w" stands for the window
    // What must show first in a play that waits for its scenes (a fade's, which comes wherever
    // a loaded machine puts it): the actions after a wait come as much later.
    enum class Shows { kAnything, kTitle, kChoice } shows = Shows::kAnything;
};

enum class Kind { kTitle, kChoice, kPageEnd, kFade };

// A scene of the play to measure, in seconds after the start.
struct Scene {
    const char* name;
    Kind kind;
    double from;
    double to;
};

// How the game is played: the size it is drawn at, scaled to the screen or in its window, and
// on one thread or with the game on a worker ("/W").
struct Setup {
    int gameW = Facts::kWidth, gameH = Facts::kHeight;
    bool fullScreen = false;
    bool worker = false;
    bool busy = false;  // beside a busy loop on every core but two
};

// Where the game's picture lies on the screen.
struct Place {
    int x = 0, y = 0, width = Facts::kWidth, height = Facts::kHeight;
    int gameW = Facts::kWidth, gameH = Facts::kHeight;  // the picture's own size
    // The screen point showing picture point (px, py).
    int X(int px) const { return x + px * width / gameW; }
    int Y(int py) const { return y + py * height / gameH; }
};

// In full screen; a window's picture is at its own corner (the window's place is asked later).
Place PlaceOf(const Setup& s) {
    if (!s.fullScreen) return {0, 0, s.gameW, s.gameH, s.gameW, s.gameH};
    const double scale = std::min(double(kScreenW) / s.gameW, double(kScreenH) / s.gameH);
    const int w = int(std::lround(s.gameW * scale)), h = int(std::lround(s.gameH * scale));
    return {(kScreenW - w) / 2, (kScreenH - h) / 2, w, h, s.gameW, s.gameH};
}

// A held click at a point of the picture, in the window's own points.
std::string ClickAt(const Place& p, int x, int y) {
    return "mousemove --window %w " + std::to_string(p.X(x)) + " " + std::to_string(p.Y(y)) +
           " mousedown 1 sleep 0.08 mouseup 1";
}

// The play: the title fades in within about 3 s (on a loaded machine) and waits 5 s for a
// click; full screen, when asked, at 1.7 s; a click at 4.3 s brings the choice, whose first row
// (chosen with Return at 7 s) starts the scene: the list goes, the scene loads and crosses over
// in 800 ms from about 0.85 s after the key, then the first page's text is out well within 4 s.
std::vector<Action> Actions(const Setup& s) {
    const Place p = PlaceOf(s);
    // A window of the screen's size goes to the screen's corner, whole on it.
    std::vector<Action> a = {{1.5, s.fullScreen || s.gameH < kScreenH ? "windowfocus %w" : "windowmove %w 0 0 windowfocus %w"}};
    // A held press from the keyboard: a key sent to the window alone is ignored as synthetic.
    if (s.fullScreen) {
        a.push_back({1.7, "windowfocus --sync %w keydown alt keydown Return sleep 0.15 keyup Return keyup alt"});
    }
    a.push_back({4.3, ClickAt(p, 512, 300), Action::Shows::kTitle});
    a.push_back({7.0, "keydown Return sleep 0.1 keyup Return", Action::Shows::kChoice});
    return a;
}

const Scene kScenes[] = {
    {"title", Kind::kTitle, 3.0, 4.1},
    {"choice", Kind::kChoice, 5.0, 6.8},
    {"fade", Kind::kFade, 7.5, 10.0},  // found from there on (see Watch)
    {"page_end", Kind::kPageEnd, 12.0, 15.0},
};

std::string Replace(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

std::string FirstLine(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, p)) out = line;
        pclose(p);
    }
    return out.substr(0, out.find('\n'));
}

// Screen grabs of the picture taken during the scene.
struct Grabs {
    std::vector<std::vector<uint32_t>> shots;
    std::vector<double> times;  // of the shots, seconds after the start
    Place place;
};

// Reads the screen through shared memory: a whole 1080p grab over the socket holds the X server
// for a tenth of a second, and the game's own puts wait behind it, which is not what is measured.
class ScreenReader {
public:
    ScreenReader() {
        display_ = XOpenDisplay(nullptr);
        if (!display_ || !XShmQueryExtension(display_)) return;
        Screen* screen = DefaultScreenOfDisplay(display_);
        image_ = XShmCreateImage(display_, DefaultVisualOfScreen(screen), unsigned(DefaultDepthOfScreen(screen)),
                                 ZPixmap, nullptr, &shm_, unsigned(kScreenW), unsigned(kScreenH));
        if (!image_ || image_->bits_per_pixel != 32) return;
        shm_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(image_->height), IPC_CREAT | 0600);
        if (shm_.shmid < 0) return;
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
        if (shm_.shmaddr == reinterpret_cast<char*>(-1)) return;
        shm_.readOnly = False;
        attached_ = XShmAttach(display_, &shm_) != 0;
        XSync(display_, False);
    }
    ~ScreenReader() {
        if (attached_) XShmDetach(display_, &shm_);
        if (image_) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        if (shm_.shmaddr && shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
        if (display_) XCloseDisplay(display_);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // As xtest::Grab: 0xRRGGBB, rows top-down; empty when the server cannot be read.
    std::vector<uint32_t> Grab(int x, int y, int width, int height) {
        if (!attached_ || width > kScreenW || height > kScreenH) return xtest::Grab(x, y, width, height);
        // The image's size is what the server fills: the grab's, within the segment.
        image_->width = width;
        image_->height = height;
        image_->bytes_per_line = width * 4;
        std::vector<uint32_t> pixels;
        if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, x, y, AllPlanes)) return pixels;
        pixels.resize(size_t(width) * size_t(height));
        const auto* from = reinterpret_cast<const uint32_t*>(image_->data);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = from[i] & 0xFFFFFF;
        return pixels;
    }

private:
    Display* display_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool attached_ = false;
};

// The fraction of sampled picture points that differ between two grabs by more than a little.
double Differs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1;
    size_t differ = 0, n = 0;
    for (size_t i = 0; i < a.size(); i += 7, ++n) {
        const uint32_t x = a[i], y = b[i];
        int d = 0;
        for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((x >> s) & 0xFF) - int((y >> s) & 0xFF)));
        if (d > 24) ++differ;
    }
    return double(differ) / double(n);
}

// The box around every pixel that differs between two grabs of width w; false when none.
bool ChangedBox(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int* bw, int* bh) {
    int x0 = w, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] == b[i]) continue;
        const int x = int(i % size_t(w)), y = int(i / size_t(w));
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (x1 < 0) return false;
    *bw = x1 - x0 + 1;
    *bh = y1 - y0 + 1;
    return true;
}

// A stored picture of the game's size as the screen shows it at the place (nearest point).
std::vector<uint32_t> PictureAt(const std::vector<uint32_t>& picture, const Place& p) {
    std::vector<uint32_t> out(size_t(p.width) * size_t(p.height));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int sx = x * p.gameW / p.width, sy = y * p.gameH / p.height;
            out[size_t(y) * size_t(p.width) + size_t(x)] = picture[size_t(sy) * size_t(p.gameW) + size_t(sx)] & 0xFFFFFF;
        }
    }
    return out;
}

std::vector<uint32_t> TitleAt(const Place& p) {
    return PictureAt(pmk::testsupport::SampleTitlePixels(p.gameW, p.gameH), p);
}

// How far a shot has crossed from picture a to picture b: the share t that best explains it as
// a + t (b - a), or -1 when it is no such mix (a tenth of the sampled points off it by more than a little).
double CrossedShare(const std::vector<uint32_t>& shot, const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (shot.size() != a.size() || shot.size() != b.size() || shot.empty()) return -1;
    auto channel = [](uint32_t v, int s) { return double((v >> s) & 0xFF); };
    double num = 0, den = 0;
    for (size_t i = 0; i < shot.size(); i += 7) {
        for (int s = 0; s < 24; s += 8) {
            const double d = channel(b[i], s) - channel(a[i], s);
            num += (channel(shot[i], s) - channel(a[i], s)) * d;
            den += d * d;
        }
    }
    if (den <= 0) return -1;
    const double t = num / den;
    size_t off = 0, n = 0;
    for (size_t i = 0; i < shot.size(); i += 7, ++n) {
        for (int s = 0; s < 24; s += 8) {
            const double want = channel(a[i], s) + t * (channel(b[i], s) - channel(a[i], s));
            if (std::abs(channel(shot[i], s) - want) > 24) {
                ++off;
                break;
            }
        }
    }
    return 10 * off > n ? -1 : t;
}

// With PMK_REST_SHOTS=FOLDER, each scene's first, middle and last shot as PPM pictures there
// (a fade's middle one shows it partway).
void KeepShots(const std::string& name, const Grabs& g) {
    const char* folder = std::getenv("PMK_REST_SHOTS");
    if (!folder || g.shots.empty()) return;
    const std::pair<const char*, const std::vector<uint32_t>*> kept[] = {{"-first.ppm", &g.shots.front()},
                                                                         {"-middle.ppm", &g.shots[g.shots.size() / 2]},
                                                                         {"-last.ppm", &g.shots.back()}};
    for (const auto& [suffix, shot] : kept) {
        if (shot->empty()) continue;
        std::ofstream out(std::string(folder) + "/" + Replace(name, " ", "-") + suffix, std::ios::binary);
        out << "P6\n" << g.place.width << " " << g.place.height << "\n255\n";
        for (uint32_t p : *shot) {
            const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
            out.write(rgb, 3);
        }
    }
}

// Empty when the grabs show the scene claimed, else what they show instead.
// The times a scene is measured over, in seconds after the start.
struct Span {
    double from = 0;
    double to = 0;
};

std::string CheckScene(Kind kind, bool animated, const Grabs& g, const Span& fade) {
    if (g.shots.size() < 2 || g.shots.front().empty()) return "the screen could not be read";
    const auto& first = g.shots.front();
    const auto& last = g.shots.back();
    const double fromTitle = Differs(first, TitleAt(g.place));
    size_t changedPairs = 0;
    int boxW = 0, boxH = 0;
    for (size_t i = 1; i < g.shots.size(); ++i) {
        int w = 0, h = 0;
        if (ChangedBox(g.shots[i - 1], g.shots[i], g.place.width, &w, &h)) {
            ++changedPairs;
            boxW = std::max(boxW, w);
            boxH = std::max(boxH, h);
        }
    }
    // The cursor is a 24-pixel square of the picture, scaled with it.
    const int cursor = 24 * g.place.width / g.place.gameW + 4;
    char why[160];
    switch (kind) {
    case Kind::kTitle:
        if (std::max(fromTitle, Differs(last, TitleAt(g.place))) > 0.05 || changedPairs != 0) {
            std::snprintf(why, sizeof why, "not the still title (%.0f %% off it, %zu changes)", 100 * fromTitle,
                          changedPairs);
            return why;
        }
        return "";
    case Kind::kChoice:
        if (fromTitle < 0.005 || fromTitle > 0.5 || changedPairs != 0) {
            std::snprintf(why, sizeof why, "not a still choice over the title (%.1f %% off it, %zu changes)",
                          100 * fromTitle, changedPairs);
            return why;
        }
        return "";
    case Kind::kPageEnd:
        // A black screen is far from the title too: the scene must be drawn.
        if (Differs(last, std::vector<uint32_t>(last.size(), 0)) < 0.5) return "a black screen, not a page end";
        if (fromTitle < 0.3 || boxW > cursor || boxH > cursor || (animated && changedPairs == 0)) {
            std::snprintf(why, sizeof why, "not a page end (%.0f %% off the title, changes of %dx%d, %zu of them)",
                          100 * fromTitle, boxW, boxH, changedPairs);
            return why;
        }
        return "";
    case Kind::kFade: {
        // The picture changes over the fade, through at least three different pictures. A fade that
        // stalls on a loaded machine still counts: its presents a second tell the stall.
        size_t inFade = 0, changing = 0;
        const std::vector<uint32_t>* before = nullptr;
        const std::vector<uint32_t>* start = nullptr;
        for (size_t i = 0; i < g.shots.size(); ++i) {
            if (g.times[i] < fade.from || g.times[i] > fade.to) continue;
            int w = 0, h = 0;
            if (before && ChangedBox(*before, g.shots[i], g.place.width, &w, &h)) ++changing;
            if (!start) start = &g.shots[i];
            before = &g.shots[i];
            ++inFade;
        }
        if (inFade < 3 || changing < 2 || Differs(*start, *before) < 0.02) {
            std::snprintf(why, sizeof why, "no fade (%zu of %zu shots changed, %.0f %% changed over it)", changing,
                          inFade > 0 ? inFade - 1 : 0, start ? 100 * Differs(*start, *before) : 0.0);
            return why;
        }
        return "";
    }
    }
    return "";
}

// A picture put on the screen: when, in seconds after the child started, and how bright.
struct Picture {
    double t = 0;
    float brightness = -1;  // below 0: not known
};

std::vector<Picture> Pictures(const SharedLog& presents, Clock::time_point start) {
    std::vector<Picture> out;
    if (!presents.log) return out;
    const long n = std::min(presents.Count(), PresentLog::kEntries);
    const int64_t from = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    for (long i = 0; i < n; ++i) {
        const int64_t ns = presents.log->entries[i].ns.load(std::memory_order_acquire);
        if (ns != 0) out.push_back({double(ns - from) * 1e-9, presents.log->entries[i].brightness});
    }
    std::sort(out.begin(), out.end(), [](const Picture& a, const Picture& b) { return a.t < b.t; });
    return out;
}

// A child: the process, its timeline sampler and its window.
struct Run {
    std::vector<Point> points;
    Grabs grabs;
    std::vector<Picture> pictures;
};

// The pictures a fade crosses between at a place: the black the scene starts on and its background.
struct FadeEnds {
    explicit FadeEnds(const Place& p) {
        to = PictureAt(pmk::testsupport::SampleSceneBackgroundPixels(p.gameW, p.gameH), p);
        from.assign(to.size(), 0);
    }
    std::vector<uint32_t> from, to;
};

// How far a fade may start after the scene's first time on a loaded machine.
constexpr double kFadeWaitS = 30;

// Samples the child until the scene is over, doing the actions on its window and grabbing the
// screen during the scene, then ends it. A fade's scene lasts until a shot shows it crossed all
// the way after one partway (or kFadeWaitS more), wherever the loaded machine put it.
Run Watch(pid_t pid, Clock::time_point start, const SharedLog& presents, const std::vector<Action>& actions,
          const Scene& scene, const Setup& setup) {
    Run run;
    std::atomic<bool> done{false};
    std::thread sampler([&] {
        for (int i = 0; !done.load(); ++i) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(i * kStepS)));
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            run.points.push_back({t, ThreadsCpuSeconds(pid), presents.Count()});
        }
    });
    auto until = [&](double at) {
        std::this_thread::sleep_until(start +
                                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at)));
    };
    auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::string window;
    if (!actions.empty()) {
        window = FirstLine("xdotool search --sync --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
        if (window.empty()) std::fprintf(stderr, "rest bench: the game's window was not found\n");
    }
    run.grabs.place = PlaceOf(setup);
    if (!setup.fullScreen && setup.gameH < kScreenH && !window.empty()) {
        // The picture's place on the screen: below the menu bar's strip of the window, which no
        // window manager frames under Xvfb.
        const std::string position = FirstLine("xdotool getwindowgeometry " + window + " | sed -n 2p");
        const std::string size = FirstLine("xdotool getwindowgeometry " + window + " | sed -n 3p");
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(position.c_str(), " Position: %d,%d", &x, &y) == 2 &&
            std::sscanf(size.c_str(), " Geometry: %dx%d", &w, &h) == 2) {
            run.grabs.place = {x, y + std::max(0, h - setup.gameH), setup.gameW, setup.gameH, setup.gameW, setup.gameH};
        }
    }
    // Shots through the scene, spaced off the cursor's 600 ms round; none of the reference's.
    const bool fade = scene.kind == Kind::kFade;
    const double step = fade ? 0.1 : 0.35;
    const bool shooting = !actions.empty();
    const FadeEnds ends(run.grabs.place);
    ScreenReader reader;
    // How much later than planned the play runs, after waits for what the screen shows.
    double late = 0;
    bool partway = false, crossed = false;
    double shotAt = scene.from;
    size_t nextAction = 0;
    auto shotsDue = [&] {
        if (!shooting) return false;
        if (!fade) return shotAt <= scene.to + 1e-9;
        return !crossed && shotAt <= scene.from + late + kFadeWaitS;
    };
    auto shows = [&](Action::Shows what) {
        if (what == Action::Shows::kAnything) return true;
        const Place& p = run.grabs.place;
        const std::vector<uint32_t> a = reader.Grab(p.x, p.y, p.width, p.height);
        const double fromTitle = Differs(a, TitleAt(p));
        if (what == Action::Shows::kTitle) return fromTitle < 0.05;
        // A still choice over the title.
        if (fromTitle < 0.005 || fromTitle > 0.5) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return reader.Grab(p.x, p.y, p.width, p.height) == a;
    };
    while (nextAction < actions.size() || shotsDue()) {
        const double actionAt = nextAction < actions.size() ? actions[nextAction].at + late : 1e9;
        if (actionAt <= (shotsDue() ? shotAt : 1e9)) {
            until(actionAt);
            bool skip = false;
            if (fade && shooting) {
                const double planned = now();
                const Action::Shows wanted = actions[nextAction].shows;
                while (!shows(wanted) && now() < planned + kFadeWaitS) {
                    // The title gives way to the choice by itself after a while; a click on the choice
                    // would pick a row.
                    if (wanted == Action::Shows::kTitle && shows(Action::Shows::kChoice)) {
                        skip = true;
                        break;
                    }
                    // Nor is the key wanted once the scene is on its way in (black, or partway).
                    const Place& p = run.grabs.place;
                    if (wanted == Action::Shows::kChoice &&
                        CrossedShare(reader.Grab(p.x, p.y, p.width, p.height), ends.from, ends.to) >= 0) {
                        skip = true;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                late += now() - planned;
            }
            if (!window.empty() && !skip) {
                const std::string command =
                    "xdotool " + Replace(actions[nextAction].xdotool, "%w", window) + " >/dev/null 2>&1";
                if (std::system(command.c_str()) != 0) std::fprintf(stderr, "rest bench: failed: %s\n", command.c_str());
            }
            // From the title on, the scene may start before its key (the click can carry on to the
            // choice): the fade's shots start here.
            if (fade && shooting && actions[nextAction].shows == Action::Shows::kTitle) shotAt = now();
            ++nextAction;
            continue;
        }
        until(shotAt);
        const Place& p = run.grabs.place;
        run.grabs.times.push_back(now());
        run.grabs.shots.push_back(reader.Grab(p.x, p.y, p.width, p.height));
        if (fade) {
            const double t = CrossedShare(run.grabs.shots.back(), ends.from, ends.to);
            partway = partway || (t >= 0.03 && t <= 0.97);
            crossed = partway && t > 0.97;
        }
        // A late shot does not make the next ones bunch up.
        shotAt = std::max(shotAt + step, now());
    }
    const double end = fade ? run.grabs.times.empty() ? scene.to : run.grabs.times.back() : scene.to;
    until(std::max(end, scene.to) + 0.1);
    done = true;
    sampler.join();
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return run;
}

// A folder of its own for the single-instance lock and the player's files; the bench's own
// pid in the name keeps two benches run at once apart.
fs::path HomeOf(pid_t bench) { return fs::temp_directory_path() / ("pmk-rest-home-" + std::to_string(bench)); }

void PrivateFolders() {
    const fs::path home = HomeOf(getppid());
    fs::create_directories(home / "runtime");
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    setenv("HOME", home.c_str(), 1);
}

Run PlayGame(const std::string& folder, const Scene& scene, const Setup& setup) {
    SharedLog presents;
    const char* other = std::getenv("PMK_REST_PELLMARK");
    const std::string exe = other && *other ? other : PELLMARK_EXE;
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        PrivateFolders();
        setenv("LD_PRELOAD", PRESENT_COUNT_SHIM, 1);
        setenv("PMK_PRESENT_COUNT_FILE", presents.path.c_str(), 1);
        // The music plays to SDL's disk driver, in real time, into nothing.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        const std::string game = "/L" + folder;
        if (setup.worker) execl(exe.c_str(), exe.c_str(), "/W", game.c_str(), static_cast<char*>(nullptr));
        execl(exe.c_str(), exe.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Run run = Watch(pid, start, presents, Actions(setup), scene, setup);
    run.pictures = Pictures(presents, start);
    return run;
}

// A window of the game's size (or the screen's, borderless, for full screen) that presents only
// on change, as the scene changes: never when still, a cursor's square ten times a second at an
// animated page end, the whole picture each refresh in a fade.
[[noreturn]] void ReferenceChild(const Scene& scene, bool animated, const Setup& setup, PresentLog* presents) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(3);
    const bool fullScreen = setup.fullScreen;
    const int w = fullScreen ? kScreenW : setup.gameW, h = fullScreen ? kScreenH : setup.gameH;
    SDL_Window* window =
        SDL_CreateWindow("rest reference", 0, 0, w, h, fullScreen ? Uint32(SDL_WINDOW_BORDERLESS) : Uint32(0));
    // The engine's own path: SDL's software renderer on the window's surface, which goes to the
    // X server without GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h) : nullptr;
    if (!texture) _exit(3);
    SDL_DisplayMode mode{};
    const int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 1 ? mode.refresh_rate : 60;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0x00203040u);
    auto present = [&](const SDL_Rect* changed) {
        const uint32_t* from = changed ? &pixels[size_t(changed->y) * size_t(w) + size_t(changed->x)] : pixels.data();
        SDL_UpdateTexture(texture, changed, from, w * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        presents->Record(-1);
    };
    present(nullptr);
    const double period = scene.kind == Kind::kFade ? 1.0 / hz : scene.kind == Kind::kPageEnd && animated ? 0.1 : 0;
    auto next = Clock::now();
    for (uint32_t frame = 0;; ++frame) {
        if (period == 0) {
            SDL_Event e;
            SDL_WaitEvent(&e);  // still: only events wake it
            continue;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        if (scene.kind == Kind::kFade) {
            for (uint32_t& p : pixels) p = (p + 0x00010101u) & 0x00FFFFFFu;
            present(nullptr);
        } else {
            const int side = 24 * (fullScreen ? 2 : 1);
            const SDL_Rect cursor{w - 2 * side, h - 2 * side, side, side};
            for (int y = cursor.y; y < cursor.y + side; ++y) {
                for (int x = cursor.x; x < cursor.x + side; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] ^= 0x3F3F3F;
            }
            present(&cursor);
        }
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period));
        std::this_thread::sleep_until(next);
    }
}

Run PlayReference(const Scene& scene, bool animated, const Setup& setup) {
    SharedLog presents;
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) ReferenceChild(scene, animated, setup, presents.log);
    Setup windowed = setup;
    windowed.fullScreen = false;
    Run run = Watch(pid, start, presents, {}, scene, windowed);
    run.pictures = Pictures(presents, start);
    run.grabs.shots.clear();  // the reference is only timed
    return run;
}

// Share of a core and presents a second between two times of a timeline.
struct Rate {
    double cpu = 0;
    double presents = 0;
    bool valid = false;
};

Rate Between(const std::vector<Point>& points, double from, double to) {
    const Point* a = nullptr;
    const Point* b = nullptr;
    for (const Point& p : points) {
        if (!a && p.t >= from) a = &p;
        if (p.t <= to) b = &p;
    }
    if (!a || !b || b->t <= a->t) return {};
    const double span = b->t - a->t;
    return {(b->cpu - a->cpu) / span, static_cast<double>(b->presents - a->presents) / span, true};
}

// The fade: from the first to the last shot between from and to that shows the scene's
// background partway in over the black the scene starts on, both known pictures; empty
// (from == to) when fewer than three shots do.
Span FadeSpan(const Grabs& g, double from, double to) {
    const FadeEnds ends(g.place);
    const std::vector<uint32_t>&a = ends.from, &b = ends.to;
    Span span;
    int mixes = 0;
    for (size_t i = 0; i < g.shots.size(); ++i) {
        if (g.times[i] < from || g.times[i] > to) continue;
        const double t = CrossedShare(g.shots[i], a, b);
        if (std::getenv("PMK_REST_TRACE")) std::fprintf(stderr, "  shot at %.2f s: crossed %.2f\n", g.times[i], t);
        if (t < 0.03 || t > 0.97) continue;
        if (mixes++ == 0) span.from = g.times[i];
        span.to = g.times[i];
    }
    return mixes >= 3 ? span : Span{};
}

// A fade as the pictures put up show it, by their brightness: from the first picture after the
// black one before it to the first showing the background whole.
struct FadeFigures {
    bool valid = false;
    double from = 0;   // when the fade's clock started: its first picture less the share that skipped
    double to = 0;     // the whole background's picture
    int pictures = 0;  // the first partway one to the whole one
    double holeS = 0;  // the longest the picture stood still in it, the start's skip counted
};

FadeFigures FadeByPictures(const Run& run, const Span& span) {
    FadeFigures f;
    const Place& p = run.grabs.place;
    const FadeEnds ends(p);
    std::vector<uint8_t> bytes(ends.to.size() * 4);
    std::memcpy(bytes.data(), ends.to.data(), bytes.size());
    const float whole = MeanBrightness(bytes.data(), long(p.width) * 4, 0, 0, p.width, p.height);
    std::vector<Picture> pics;
    for (const Picture& pic : run.pictures) {
        if (pic.brightness >= 0) pics.push_back(pic);
    }
    if (whole <= 0 || pics.empty()) return f;
    auto share = [&](size_t i) { return pics[i].brightness / whole; };
    // The picture on the screen at the first shot that showed the fade partway.
    size_t at = 0;
    while (at + 1 < pics.size() && pics[at + 1].t <= span.from) ++at;
    if (share(at) <= 0.03 || share(at) >= 0.97) return f;
    size_t first = at;
    // Back to the first picture off black: the fade's first pictures are a share or two in.
    while (first > 0 && share(first - 1) > 0.005 && share(first - 1) <= share(first)) --first;
    size_t end = at;
    while (end + 1 < pics.size() && share(end) < 0.97) ++end;
    if (share(end) < 0.97) return f;
    if (std::getenv("PMK_REST_TRACE")) {
        for (size_t i = first > 2 ? first - 2 : 0; i <= end && i < pics.size(); ++i)
            std::fprintf(stderr, "  picture at %.3f s: %.2f of the way\n", pics[i].t, share(i));
    }
    const double skipped = share(first) * pmk::testsupport::SampleGameFacts::kSceneFadeMs * 1e-3;
    f.holeS = skipped;
    for (size_t i = first; i < end; ++i) f.holeS = std::max(f.holeS, pics[i + 1].t - pics[i].t);
    f.from = pics[first].t - skipped;
    f.to = pics[end].t;
    f.pictures = int(end - first + 1);
    f.valid = f.to > f.from;
    return f;
}

// The longest time between two pictures put up from from to to (the ends counted).
double LongestStill(const std::vector<Picture>& pics, double from, double to) {
    double last = from, longest = 0;
    for (const Picture& pic : pics) {
        if (pic.t < from || pic.t > to) continue;
        longest = std::max(longest, pic.t - last);
        last = pic.t;
    }
    return std::max(longest, to - last);
}

// A busy loop on every core but two for as long as it lives: the machine a player's other
// programs keep busy, the game and the display server left the two. (With every core busy, a
// thread that has just run long waits its turn behind the loops: BUSY_LOOPS sets how many.)
class BusyLoops {
public:
    explicit BusyLoops(bool on) {
        if (!on) return;
        const char* asked = std::getenv("BUSY_LOOPS");
        const long loops = asked ? std::atol(asked) : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN) - 2);
        for (long i = 0; i < loops; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                for (volatile unsigned long n = 0;; n = n + 1) {}
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> pids_;
};

void Trace(const std::string& what, const std::vector<Point>& points) {
    if (!std::getenv("PMK_REST_TRACE")) return;
    std::fprintf(stderr, "%s:\n", what.c_str());
    for (size_t i = 1; i < points.size(); ++i) {
        const double span = points[i].t - points[i - 1].t;
        std::fprintf(stderr, "  %5.2f s  cpu %5.1f %%  %6.1f presents/s\n", points[i].t,
                     100 * (points[i].cpu - points[i - 1].cpu) / span,
                     static_cast<double>(points[i].presents - points[i - 1].presents) / span);
    }
}

// The sample game, or the same game with an animated wait cursor, at its size; for full screen
// with its picture scaled to fit the screen.
std::string GameFolder(bool animated, const Setup& setup) {
    const std::string size = std::to_string(setup.gameW) + "x" + std::to_string(setup.gameH);
    // The bench's pid in the name: two benches run at once would write over each other's game.
    const fs::path folder = fs::temp_directory_path() / ((animated ? "pmk-rest-animated-" : "pmk-rest-sample-") + size +
                                                         "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!pmk::testsupport::WriteSampleGame(folder.string(), 1, animated, setup.gameW, setup.gameH)) return "";
    if (setup.fullScreen) {
        std::vector<uint8_t> block = pmk::testsupport::DefaultAppConfigBlock();
        block[161] = 1;  // scaled even where not enlarged
        fs::create_directories(folder / "SAVEDATA", ec);
        const auto app = pmk::testsupport::AppConfigFile(block);
        std::ofstream(folder / "SAVEDATA" / "APP_CFG.DAT", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(app.data()), static_cast<std::streamsize>(app.size()));
    }
    return folder.string();
}

void BM_Rest(benchmark::State& state, bool animated, const Setup& setup, const Scene& scene) {
    const std::string folder = GameFolder(animated, setup);
    if (folder.empty()) {
        state.SkipWithError("the game cannot be written");
        for (auto _ : state) {}
        return;
    }
    // The game is written anew for each bench; what is left goes with it, and so does the
    // player's folder its plays made.
    const struct Removed {
        std::string path;
        ~Removed() {
            std::error_code ec;
            fs::remove_all(path, ec);
            fs::remove_all(HomeOf(getpid()), ec);
        }
    } removed{folder};
    Rate ours, ref;
    FadeFigures fade;
    double refHoleS = 0, refPicturesS = 0;
    std::string wrong;
    for (auto _ : state) {
        const std::string name = std::string(animated ? "animated " : "sample ") +
                                 (setup.fullScreen ? "1080 " : setup.gameH == kScreenH ? "native-1080 " : "576 ") +
                                 (setup.worker ? "W " : "") + (setup.busy ? "busy " : "");
        const BusyLoops busy(setup.busy);
        const Run game = PlayGame(folder, scene, setup);
        Trace(name + scene.name, game.points);
        KeepShots(name + scene.name, game.grabs);
        // A fade is measured where it runs, found by its pictures wherever it came.
        Span span = scene.kind == Kind::kFade ? FadeSpan(game.grabs, 0, 1e9) : Span{scene.from, scene.to};
        wrong = span.to > span.from ? CheckScene(scene.kind, animated, game.grabs, span)
                                    : "no fade: fewer than three shots cross from black to the scene";
        // Where the pictures' brightness is known, the fade runs from its clock's start to its
        // last picture, which the shots only bracket.
        if (scene.kind == Kind::kFade && wrong.empty()) fade = FadeByPictures(game, span);
        if (fade.valid) span = {fade.from, fade.to};
        if (std::getenv("PMK_REST_TRACE") && fade.valid) {
            std::fprintf(stderr, "  fade %.3f-%.3f s: %d pictures, longest still %.0f ms\n", fade.from, fade.to,
                         fade.pictures, 1e3 * fade.holeS);
        }
        // The reference runs as long as the game's fade came late.
        Scene timed = scene;
        timed.to = std::max(scene.to, span.to);
        const Run reference = PlayReference(timed, animated, setup);
        ours = Between(game.points, span.from, span.to);
        ref = Between(reference.points, span.from, span.to);
        if (fade.valid) {
            refHoleS = LongestStill(reference.pictures, span.from, span.to);
            refPicturesS = double(std::count_if(reference.pictures.begin(), reference.pictures.end(),
                                                [&](const Picture& pic) {
                                                    return pic.t >= span.from && pic.t <= span.to;
                                                })) /
                           (span.to - span.from);
        }
        state.SetIterationTime(std::max(span.to - span.from, 1e-3));
    }
    if (!wrong.empty()) {
        state.SkipWithError(("the scene is wrong: " + wrong).c_str());
        return;
    }
    if (!ours.valid || !ref.valid) {
        state.SkipWithError("no timeline: is there a display (xvfb-run -a)?");
        return;
    }
    state.counters["cpu"] = ours.cpu;
    state.counters["presents_s"] = ours.presents;
    state.counters["ref_cpu"] = ref.cpu;
    state.counters["ref_presents_s"] = ref.presents;
    // CPU time a picture costs, in ms: what a fade, which presents every picture whole, is judged by.
    state.counters["ms_per_present"] = 1e3 * ours.cpu / std::max(ours.presents, 1e-9);
    state.counters["ref_ms_per_present"] = 1e3 * ref.cpu / std::max(ref.presents, 1e-9);
    state.counters["cpu_vs_ref"] = ours.cpu / std::max(ref.cpu, 1e-9);
    state.counters["presents_vs_ref"] = ours.presents / std::max(ref.presents, 1e-9);
    if (fade.valid) {
        // The fade's own pictures a second and the longest the picture stood still, the
        // reference's beside them over the same time.
        const double picturesS = fade.pictures / (fade.to - fade.from);
        state.counters["fade_pictures"] = fade.pictures;
        state.counters["pictures_s"] = picturesS;
        state.counters["hole_ms"] = 1e3 * fade.holeS;
        state.counters["ref_pictures_s"] = refPicturesS;
        state.counters["ref_hole_ms"] = 1e3 * refHoleS;
        state.counters["pictures_vs_ref"] = picturesS / std::max(refPicturesS, 1e-9);
        state.counters["hole_vs_ref"] = fade.holeS / std::max(refHoleS, 1e-9);
    }
}

void Register(const std::string& name, bool animated, const Setup& setup, const Scene& scene) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [animated, setup, &scene](benchmark::State& s) { BM_Rest(s, animated, setup, scene); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// Every scene of both games in the window and scaled to the screen; the fade also with the game on
// a worker thread (/W), and drawn at the screen's own 1920x1080 in a window of that size.
const bool kRegistered = [] {
    for (bool animated : {false, true}) {
        for (bool fullScreen : {false, true}) {
            for (const Scene& scene : kScenes) {
                Setup setup;
                setup.fullScreen = fullScreen;
                const std::string name = std::string("BM_Rest/") + (animated ? "animated/" : "sample/") +
                                         (fullScreen ? "1920x1080/" : "1024x576/") + scene.name;
                Register(name, animated, setup, scene);
            }
        }
    }
    const Scene& fade = kScenes[2];
    for (bool worker : {false, true}) {
        for (int screen = 0; screen < 3; ++screen) {
            Setup setup;
            setup.worker = worker;
            setup.fullScreen = screen == 1;
            if (screen == 2) setup.gameW = kScreenW, setup.gameH = kScreenH;
            if (!worker && screen < 2) continue;  // above
            const char* size = screen == 0 ? "1024x576/" : screen == 1 ? "1920x1080/" : "1920x1080-native/";
            Register(std::string("BM_Rest/sample/") + size + fade.name + (worker ? "/W" : ""), false, setup, fade);
        }
    }
    // The screen-sized fades, native and scaled, in both thread modes beside busy loops.
    for (int screen = 1; screen < 3; ++screen) {
        for (bool worker : {false, true}) {
            Setup setup;
            setup.busy = true;
            setup.worker = worker;
            setup.fullScreen = screen == 1;
            if (screen == 2) setup.gameW = kScreenW, setup.gameH = kScreenH;
            Register(std::string("BM_Rest/sample/") + (screen == 1 ? "1920x1080/" : "1920x1080-native/") +
                         fade.name + (worker ? "/W" : "") + "/busy",
                     false, setup, fade);
        }
    }
    return true;
}();

}  // namespace

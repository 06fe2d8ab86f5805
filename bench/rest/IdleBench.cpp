// The game at rest on the desktop backend: the share of a core it takes and
// the pictures it presents a second at the title, at a page's end waiting for
// a click, and during the scene's cross-fade, for the sample game and for the
// same game with its settings at their defaults. The reference, measured in
// the same run, is a small SDL program with a window of the game's size that
// presents a changed picture once per refresh. Counters: cpu and presents_s
// (ours), ref_cpu and ref_presents_s, and ours / the reference's.
// Needs a display and xdotool: run under xvfb-run -a. Set PMK_REST_TRACE=1 to
// print each play's timeline (seconds, share of a core, presents a second).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "adv/app/GameApplication.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/win/Message.h"
#include "platform/win/WindowGeometry.h"
#include "tests/sdl/PresentCounter.h"
#include "tests/support/SettingsFiles.h"
#include "tests/support/sample_game/SampleGame.h"

namespace {

using Facts = pmk::testsupport::SampleGameFacts;
using Clock = std::chrono::steady_clock;

constexpr double kStepS = 0.05;  // the timeline's resolution

// One point of a play's timeline.
struct Point {
    double t = 0;    // seconds since the child started
    double cpu = 0;  // CPU seconds of the whole process so far
    long presents = 0;
};

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// In the child: samples the process until `seconds` have passed, hands the
// timeline to the parent and ends the process.
[[noreturn]] void RecordAndExit(int fd, double seconds) {
    const auto start = Clock::now();
    std::vector<Point> points;
    for (int i = 0;; ++i) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(i * kStepS));
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        points.push_back({t, CpuSeconds(), xtest::PresentCount()});
        if (t >= seconds) break;
    }
    const auto bytes = static_cast<size_t>(points.size() * sizeof(Point));
    if (write(fd, points.data(), bytes) != static_cast<ssize_t>(bytes)) _exit(4);
    _exit(0);
}

[[noreturn]] void PlayGame(const std::string& folder, int fd, double seconds) {
    std::string why;
    std::unique_ptr<platform::Backend> desktop = platform::CreateSdlBackend(&why);
    if (!desktop) {
        std::fprintf(stderr, "rest bench: no desktop backend: %s\n", why.c_str());
        _exit(3);
    }
    platform::SetBackend(desktop.get());
    platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE);
    std::thread([fd, seconds] { RecordAndExit(fd, seconds); }).detach();
    pmk::GameApplication app;
    app.Run(nullptr, nullptr, ("/L" + folder).c_str(), platform::SW_SHOWNORMAL);
    for (;;) pause();  // the recorder ends the process
}

// A window of the game's size showing a changed picture once per refresh.
[[noreturn]] void PlayReference(int fd, double seconds) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(3);
    SDL_Window* window = SDL_CreateWindow("rest reference", 0, 0, Facts::kWidth, Facts::kHeight, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                        Facts::kWidth, Facts::kHeight)
                                    : nullptr;
    if (!texture) _exit(3);
    SDL_DisplayMode mode{};
    const int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 1 ? mode.refresh_rate : 60;
    std::vector<uint32_t> pixels(size_t(Facts::kWidth) * Facts::kHeight, 0x00203040u);
    std::thread([fd, seconds] { RecordAndExit(fd, seconds); }).detach();
    const auto period = std::chrono::duration<double>(1.0 / hz);
    auto next = Clock::now();
    for (uint32_t frame = 0;; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        pixels[(frame % Facts::kHeight) * size_t(Facts::kWidth)] ^= 0x00FFFFFFu;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), Facts::kWidth * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next += std::chrono::duration_cast<Clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
}

// What a player does, at seconds after the start: xdotool commands on the game's window.
struct Action {
    double at;
    std::string xdotool;  // "%w" stands for the window
};

// A scene of the play to measure, in seconds after the start.
struct Scene {
    const char* name;
    std::vector<Action> actions;
    double from;
    double to;
};

std::string Replace(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

// Runs a child, does the scene's actions on its window (when it is the game), and returns its timeline.
template <typename Child>
std::vector<Point> Play(Child child, const Scene& scene, bool findWindow) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A folder of its own for the single-instance lock: another copy of the game elsewhere
        // on the machine must not stop this one.
        const std::string runtime = std::filesystem::temp_directory_path() / "pmk-rest-runtime";
        std::filesystem::create_directories(runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        child(fds[1], scene.to + 0.2);
    }
    close(fds[1]);
    std::string window;
    if (findWindow && !scene.actions.empty()) {
        const std::string find =
            "xdotool search --sync --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1";
        if (FILE* p = popen(find.c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, p)) window = std::string(line).substr(0, std::string(line).find('\n'));
            pclose(p);
        }
        if (window.empty()) std::fprintf(stderr, "rest bench: the game's window was not found\n");
    }
    for (const Action& a : scene.actions) {
        if (!findWindow) break;  // the reference is only watched
        std::this_thread::sleep_until(start +
                                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(a.at)));
        const std::string command = "xdotool " + Replace(a.xdotool, "%w", window) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "rest bench: failed: %s\n", command.c_str());
    }
    std::vector<Point> points;
    Point p;
    while (read(fds[0], &p, sizeof p) == static_cast<ssize_t>(sizeof p)) points.push_back(p);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return points;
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

void Trace(const char* what, const std::vector<Point>& points) {
    if (!std::getenv("PMK_REST_TRACE")) return;
    std::fprintf(stderr, "%s:\n", what);
    for (size_t i = 1; i < points.size(); ++i) {
        const double span = points[i].t - points[i - 1].t;
        std::fprintf(stderr, "  %5.2f s  cpu %5.1f %%  %6.1f presents/s\n", points[i].t,
                     100 * (points[i].cpu - points[i - 1].cpu) / span,
                     static_cast<double>(points[i].presents - points[i - 1].presents) / span);
    }
}

// The sample game, and the same game with the user settings at their defaults.
std::string GameFolder(bool defaults) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / (defaults ? "pmk-rest-defaults" : "pmk-rest-sample");
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!pmk::testsupport::WriteSampleGame(folder.string())) return "";
    if (defaults) {
        std::ifstream in(folder / "USER.CFG", std::ios::binary);
        const std::vector<uint8_t> sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto blocks = pmk::testsupport::SplitUserConfigBlocks(sample);
        if (blocks.size() < 2) return "";
        // The game's user options as the settings table gives them (the counter-timed pacer, no
        // vertical-blank wait), but for the warning about a missing sound device, which a machine
        // without one would otherwise show over everything measured.
        const std::vector<uint8_t> game{0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0x00, 0x02, 1, 1, 0, 1};
        const auto user = pmk::testsupport::UserConfigFileOf(blocks[0], blocks[1], game);
        std::ofstream(folder / "USER.CFG", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(user.data()), static_cast<std::streamsize>(user.size()));
        fs::create_directories(folder / "SAVEDATA", ec);
        const auto app = pmk::testsupport::AppConfigFile(pmk::testsupport::DefaultAppConfigBlock());
        std::ofstream(folder / "SAVEDATA" / "APP_CFG.DAT", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(app.data()), static_cast<std::streamsize>(app.size()));
    }
    return folder.string();
}

// A held click at a point of the window.
std::string ClickAt(int x, int y) {
    return "mousemove --window %w " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1 sleep 0.08 mouseup 1";
}

// The title shows by 1 s and waits 5 s for a click; a click there brings the
// choice, whose first row (chosen with Return) starts the scene: the list
// goes, the scene loads and crosses over in 800 ms from about 0.85 s after the
// key, then the first page's text is out well within 4 s. The window gets the
// keyboard first, as a window manager would give it.
const std::vector<Action> kToFirstPage = {
    {1.5, "windowfocus %w"}, {2.0, ClickAt(512, 300)}, {4.0, "keydown Return sleep 0.1 keyup Return"}};

const Scene kScenes[] = {
    {"title", {{1.5, "windowfocus %w"}}, 2.0, 4.5},
    {"page_end", kToFirstPage, 9.0, 12.0},
    {"fade", kToFirstPage, 4.9, 5.6},
};

void BM_Rest(benchmark::State& state, bool defaults, const Scene& scene) {
    const std::string folder = GameFolder(defaults);
    if (folder.empty()) {
        state.SkipWithError("the game cannot be written");
        for (auto _ : state) {}
        return;
    }
    Rate ours, ref;
    for (auto _ : state) {
        const auto game = Play([&](int fd, double seconds) { PlayGame(folder, fd, seconds); }, scene, true);
        Trace((std::string(defaults ? "defaults " : "sample ") + scene.name).c_str(), game);
        const auto reference = Play([](int fd, double seconds) { PlayReference(fd, seconds); }, scene, false);
        ours = Between(game, scene.from, scene.to);
        ref = Between(reference, scene.from, scene.to);
        state.SetIterationTime(scene.to - scene.from);
    }
    if (!ours.valid || !ref.valid) {
        state.SkipWithError("no timeline: is there a display (xvfb-run -a)?");
        return;
    }
    state.counters["cpu"] = ours.cpu;
    state.counters["presents_s"] = ours.presents;
    state.counters["ref_cpu"] = ref.cpu;
    state.counters["ref_presents_s"] = ref.presents;
    state.counters["cpu_vs_ref"] = ours.cpu / std::max(ref.cpu, 1e-9);
    state.counters["presents_vs_ref"] = ours.presents / std::max(ref.presents, 1e-9);
}

const bool kRegistered = [] {
    for (bool defaults : {false, true}) {
        for (const Scene& scene : kScenes) {
            const std::string name = std::string("BM_Rest/") + (defaults ? "defaults/" : "sample/") + scene.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [defaults, &scene](benchmark::State& s) { BM_Rest(s, defaults, scene); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

// The sample game's first steps in the real window: the executable on a fresh
// copy of the game under its own X server, the player's hand played by
// xdotool, the sound written by SDL's disk driver. Its waits are real time.
#include <gtest/gtest.h>

// Before Xlib, whose macros would rewrite the engine's own names.
#include "tests/sdl/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/sample_game/SampleGame.h"

namespace pmk {
namespace {

using testsupport::SampleGameFacts;
using Clock = std::chrono::steady_clock;

// The menu bar the desktop backend draws at the top of the window is no taller.
constexpr int kMaxMenuBar = 40;
// The software renderer copies the picture as it is; the X server keeps 24 bits.
constexpr int kColourTolerance = 2;

bool WaitFor(const std::function<bool()>& done, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The game's own process answers slower than the backend's tests: a longer bound.
bool Xdotool(const std::string& args) { return xtest::Xdotool(args, 10); }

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
    std::vector<TopLevel> Windows() {
        std::vector<TopLevel> out;
        Window root = DefaultRootWindow(d_), parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, root, &root, &parent, &children, &count)) return out;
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
            out.push_back({children[i], pid, a.x, a.y, a.width, a.height});
        }
        if (children) XFree(children);
        return out;
    }

private:
    Display* d_;
};

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
        if (std::abs(x - y) > kColourTolerance) return false;
    }
    return true;
}

// The executable playing the game in a process of its own.
class Game {
public:
    // runtime: where the game keeps its one-instance lock, away from other plays.
    Game(const std::string& folder, const std::string& runtime) {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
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

bool SlotFileIn(const std::string& folder) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".SAV") == 0) return true;
    }
    return false;
}

TEST(SampleSdlPlay, TitlePagesQuickSaveAndTheExitQuestion) {
    const char* diskAudio = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_NE(diskAudio, nullptr) << "the sound goes to SDL's disk driver";
    std::filesystem::remove(diskAudio);
    const std::string pngs = std::filesystem::absolute("sample-sdl-play").string();
    std::filesystem::remove_all(pngs);
    std::filesystem::create_directories(pngs);

    testsupport::TempFolder temp;
    const std::string folder = temp.Host() + "/game";
    ASSERT_TRUE(testsupport::WriteSampleGame(folder));
    XServer x;
    ASSERT_TRUE(x.Open());
    Game game(folder, temp.Host());
    ASSERT_GT(game.pid(), 0);

    // The game's window, by the process that made it. Its menu bar is drawn
    // inside the X window, above the client area.
    XServer::TopLevel window{};
    auto findWindow = [&] {
        window = {};
        for (const auto& w : x.Windows())
            if (w.pid == game.pid() && w.width > 1 && w.height > 1) window = w;
        return window.id != 0;
    };
    if (!WaitFor(findWindow, 30000)) {
        std::string seen;
        for (const auto& w : x.Windows())
            seen += " [pid " + std::to_string(w.pid) + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + "]";
        FAIL() << "window: none of process " << game.pid() << " appeared; mapped:" << seen;
    }
    const std::string id = std::to_string(window.id);

    // The title: parts of the picture without text, read back from the server:
    // the sky at the top left and the ground along the bottom edge, so the client
    // area is the picture's 1024 x 576 below the bar.
    const std::vector<uint32_t> title = testsupport::SampleTitlePixels();
    struct Part {
        int x, y, w, h;
    } parts[] = {{40, 40, 200, 120}, {0, SampleGameFacts::kHeight - 60, 300, 60}};
    int bar = -1;
    const bool titleShown = WaitFor(
        [&] {
            if (!findWindow() || window.width != SampleGameFacts::kWidth) return false;
            bar = window.height - SampleGameFacts::kHeight;
            if (bar < 0 || bar > kMaxMenuBar) return false;
            for (const Part& p : parts) {
                const std::vector<uint32_t> shown = xtest::Grab(window.x + p.x, window.y + bar + p.y, p.w, p.h);
                if (shown.size() != size_t(p.w) * size_t(p.h)) return false;
                for (int r = 0; r < p.h; ++r)
                    for (int c = 0; c < p.w; ++c)
                        if (!Near(shown[size_t(r) * size_t(p.w) + size_t(c)],
                                  title[size_t(p.y + r) * SampleGameFacts::kWidth + size_t(p.x + c)]))
                            return false;
            }
            return true;
        },
        15000);
    if (!titleShown) {
        std::vector<uint32_t> whole = xtest::Grab(window.x, window.y, window.width, window.height);
        for (uint32_t& px : whole) px |= 0xFF000000u;
        if (!whole.empty())
            testsupport::WritePng(pngs + "/title.png", reinterpret_cast<const uint8_t*>(whole.data()), window.width,
                                  window.height, window.width * 4);
    }
    EXPECT_TRUE(titleShown) << "title: the client area is not the title picture's 1024 x 576 (window "
                            << window.width << " x " << window.height << ", frame in " << pngs << ")";

    // A click on from the title, then two pages at a reader's pace.
    // Buttons and keys are held a while: the game reads its devices once a frame.
    const std::string click = "mousemove --window " + id + " 200 100 mousedown 1 sleep 0.15 mouseup 1";
    ASSERT_TRUE(Xdotool("windowfocus --sync " + id + " " + click));
    // The title's choice: the list takes the keys, its first row "はじめから" chosen with Return,
    // pressed again until the title's picture gives way to the scene.
    auto titleGone = [&] {
        const std::vector<uint32_t> shown = xtest::Grab(window.x + 40, window.y + bar + 40, 1, 1);
        return shown.size() == 1 && !Near(shown[0], title[40 * SampleGameFacts::kWidth + 40]);
    };
    bool chosen = false;
    for (int attempt = 0; attempt < 5 && !chosen; ++attempt) {
        Pause(1000);
        EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " keydown Return sleep 0.15 keyup Return"));
        chosen = WaitFor(titleGone, 3000);
    }
    EXPECT_TRUE(chosen) << "title: the choice was not taken";

    for (int i = 0; i < 3; ++i) {
        Pause(2000);
        EXPECT_TRUE(Xdotool(click)) << "pages: click " << i;
    }

    // Shift+F1 saves into slot 0; the save folder gets the slot file.
    const std::string saveFolder = folder + "/SAVEDATA";
    bool saved = false;
    for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
        Pause(1000);

        EXPECT_TRUE(Xdotool("windowfocus --sync " + id + " keydown shift keydown F1 sleep 0.15 keyup F1 keyup shift"));
        saved = WaitFor([&] { return SlotFileIn(saveFolder); }, 4000);
    }
    EXPECT_TRUE(saved) << "quick save: no slot file in " << saveFolder;

    // Alt+F4, and the exit question, drawn in the game's window over the middle of
    // the picture, answered with its default, yes.
    const int midX = window.x + SampleGameFacts::kWidth / 2 - 50, midY = window.y + bar + SampleGameFacts::kHeight / 2 - 20;
    const std::vector<uint32_t> before = xtest::Grab(midX, midY, 100, 40);
    ASSERT_TRUE(Xdotool("windowfocus --sync " + id + " keydown alt keydown F4 sleep 0.15 keyup F4 keyup alt"));
    const bool asked = WaitFor([&] { return xtest::Grab(midX, midY, 100, 40) != before; }, 10000);
    EXPECT_TRUE(asked) << "leaving: no exit question";
    int code = -1;
    for (int attempt = 0; attempt < 3 && code == -1; ++attempt) {
        Pause(1000);
        Xdotool("windowfocus --sync " + id + " keydown Return sleep 0.15 keyup Return");
        code = game.WaitForExit(5000);
    }
    EXPECT_EQ(code, 0) << "leaving: the game did not end with 0";

    // The music was heard: the disk driver's output is not silent.
    std::ifstream in(diskAudio, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudest = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<int16_t>(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8);
        loudest = std::max(loudest, std::abs(int(v)));
    }
    EXPECT_GT(loudest, 1000) << "sound: the disk audio holds no music (" << bytes.size() << " bytes)";
}

}  // namespace
}  // namespace pmk

// The pellmark executable: the game. "pellmark GAME_FOLDER" (or "/L
// GAME_FOLDER") runs the game in that folder: its archives, settings and
// save folder, the script host on MAIN, frame by frame until the script
// ends. pellmark's own switches are taken out first: "/W" runs the game in
// worker-thread mode whatever its settings say, "/HEADLESS" keeps it off
// screen. Without a folder the executable's folder is the game's.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "adv/app/GameApplication.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/ExitReport.h"
#include "platform/text/CodePage.h"
#include "platform/win/Message.h"
#include "platform/win/RaiseRequests.h"
#include "platform/win/SessionEnd.h"
#include "platform/win/WindowGeometry.h"

namespace {

class Pellmark : public pmk::GameApplication {
public:
    explicit Pellmark(bool worker) : worker_(worker) {}

    int PreInitialize() override {
        const int code = GameApplication::PreInitialize();
        if (code == 0 && worker_) engineSettings.SetRunMode(1);
        return code;
    }

private:
    bool worker_;
};

constexpr char kUsage[] =
    "usage: pellmark [/W] [/HEADLESS] [[/L] GAME_FOLDER]\n"
    "Plays the game in GAME_FOLDER (without one, the game beside the executable).\n"
    "  /W          run the game on a worker thread whatever its settings say\n"
    "  /HEADLESS   keep the game off the screen\n"
    "  --help      print this and exit\n"
    "The exit code is 0 when the game ended, and not 0 when it could not start or failed.\n";

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The words left once the engine's own switches are out name the game folder: "/L FOLDER",
// or the folder alone. An absolute path starts with a slash too, so a word naming a folder
// is never taken for a switch (a folder "/Lab" is a folder, not "/L" and "ab").
std::string GameCommandLine(const std::string& rest) {
    if (rest.empty()) return rest;
    if (IsFolder(rest)) return "/L" + rest;
    if (rest.size() >= 2 && rest[0] == '/' && (rest[1] == 'L' || rest[1] == 'l')) return rest;
    // Anything else is a folder too; one that is not there is named when the start fails.
    return "/L" + rest;
}

// The display the desktop names, X's or Wayland's; null when it names none, or SDL is told to
// use none of them.
const char* NamedDisplay() {
    if (const char* driver = std::getenv("SDL_VIDEODRIVER");
        driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        return nullptr;
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    std::string rest;
    bool worker = false;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/W") == 0 || std::strcmp(argv[i], "/w") == 0) {
            worker = true;
            continue;
        }
        if (std::strcmp(argv[i], "/HEADLESS") == 0 || std::strcmp(argv[i], "/headless") == 0) {
            headless = true;
            continue;
        }
        if (!rest.empty()) rest += ' ';
        rest += argv[i];
    }
    const std::string commandLine = GameCommandLine(rest);
    // Chosen once, before any window or sound exists; this thread becomes the window thread.
    std::unique_ptr<platform::Backend> desktop;
    std::string why = "/HEADLESS given";
    if (!headless) desktop = platform::CreateSdlBackend(&why);
    if (!desktop && !headless && NamedDisplay()) {
        // A game played unseen would still hold its one-copy lock and make its sounds: only a
        // machine without any display runs headless unasked.
        const std::string reason = "the display " + platform::HostTextToTerminal(NamedDisplay()) +
                                   " cannot be opened (" + why + "); /HEADLESS plays without a window";
        platform::ReportExit(1, reason.c_str());
        return 1;
    }
    if (!desktop) std::fprintf(stderr, "pellmark: running headless: %s\n", why.c_str());
    platform::SetBackend(desktop.get());
    platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE);  // this thread's queue
    // A logout or kill asks the game to save its logs and settings first.
    platform::WatchSessionEnd();
    // A second start of the game asks this one to come forward.
    platform::WatchRaiseRequests();
    int code = 0;
    {
        Pellmark app(worker);
        // A failed start gives its code, so that a caller can tell.
        code = app.Run(nullptr, nullptr, commandLine.c_str(), platform::SW_SHOWNORMAL);
    }
    platform::SetBackend(nullptr);
    return code;
}

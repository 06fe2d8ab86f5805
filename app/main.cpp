// The pellmark executable: the game application, which mounts the game's
// archives, reads the application data and user settings from the game folder
// ("/L <folder>", else the executable's folder), then starts the script host
// on the compiled main script and steps it frame by frame until the script
// ends. "/W" runs it in worker-thread mode. It shows its windows
// on the desktop when a display is reachable; "/HEADLESS" keeps it off screen.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adv/GameApplication.h"
#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"
#include "graphics/TvpglLibrary.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/files/PathModel.h"
#include "platform/win/KeyState.h"
#include "platform/win/WindowGeometry.h"
#include "resources/FileManager.h"

namespace {

// "アプリケーション設定ファイルの読み込みに失敗"
constexpr char kAppDataReadFailed[] =
    "\x83"
    "A\x83v\x83\x8A\x83P\x81[\x83V\x83\x87\x83\x93\x90\xDD\x92\xE8\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x93\xC7"
    "\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s";
// "アプリケーション情報ファイルの読み込みに失敗"
constexpr char kAppInfoReadFailed[] =
    "\x83"
    "A\x83v\x83\x8A\x83P\x81[\x83V\x83\x87\x83\x93\x8F\xEE\x95\xF1\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x93\xC7"
    "\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s";
// "環境設定ファイルの読み込みに失敗"
constexpr char kUserConfigReadFailed[] =
    "\x8A\xC2\x8B\xAB\x90\xDD\x92\xE8\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s";

// Reads a file whole through the file manager (loose, or inside a mounted archive).
bool ReadGameFile(const char* name, std::vector<uint8_t>* out) {
    pmk::File file;
    if (file.OpenRead(name) != 0) return false;
    const auto* data = static_cast<const uint8_t*>(file.GetData());
    out->assign(data, data + (data ? file.GetSize() : 0));
    return true;
}

class StandInGame : public pmk::GameApplication {
public:
    StandInGame(std::string folder, bool worker) : folder_(std::move(folder)), worker_(worker) {}

    int PreInitialize() override {
        Application::PreInitialize();
        if (!folder_.empty() && !UseFolder()) {
            ShowMessage(kAppDataReadFailed, 4, platform::GetDesktopWindow());
            return 1;
        }
        pmk::RegisterQvkDecoder(fileManager);
        pmk::MountStartupArchives(fileManager);
        std::vector<uint8_t> data;
        if (!ReadGameFile("SCRIPT\\QL_APP.SYS", &data)) {
            ShowMessage(kAppDataReadFailed, 4, platform::GetDesktopWindow());
            return 1;
        }
        windowSettings.Load(data.data(), data.size());
        windowSettings.SetStyle(0x00CB0000);
        windowSettings.SetIconId(103);
        if (windowSettings.MenuId()) windowSettings.SetMenuId(101);
        if (windowSettings.AcceleratorId()) windowSettings.SetAcceleratorId(102);
        if (!ReadGameFile("SCRIPT\\QL_APP.INF", &data) || !pmk::ReadAppInfo(data.data(), data.size(), &appInfo)) {
            ShowMessage(kAppInfoReadFailed, 4, platform::GetDesktopWindow());
            return 2;
        }
        if (!ReadGameFile("USER.CFG", &data)) {
            ShowMessage(kUserConfigReadFailed, 4, platform::GetDesktopWindow());
            return 3;
        }
        size_t used = engineSettings.Load(data.data(), data.size());
        screenState.Load(data.data() + used, data.size() - used);
        if (worker_) engineSettings.SetRunMode(1);
        // Optional: without it the settings block keeps its defaults.
        if (ReadGameFile("APP_CFG.DAT", &data)) appConfig.Load(data.data(), data.size());
        saveFolder = pmk::gBaseDirectory;
        return 0;
    }

    ~StandInGame() override { pmk::SetTvpglLibrary(nullptr); }

    int OnCreateWindow() override {
        if (platform::GetKeyState(platform::VK_CONTROL) & 0x8000) screenState.SetMode(2);
        LoadPixelLibrary();
        return 0;
    }

private:
    bool UseFolder() {
        char resolved[PATH_MAX];
        if (!realpath(folder_.c_str(), resolved)) return false;
        std::string engine;
        if (!platform::HostToEnginePath(resolved, &engine)) return false;
        if (pmk::SetBaseDirectory(engine.c_str()) != 0) return false;
        SetOwnBaseFolder(pmk::gBaseDirectory);
        return true;
    }

    // From the executable's folder only: a game folder may hold a Windows
    // module of that name. Without it the surfaces draw with their own kernels.
    void LoadPixelLibrary() {
        char path[pmk::kMaxPath];
        if (!pmk::TvpglModulePath(path, sizeof path)) return;
        auto library = std::make_unique<pmk::TvpglLibrary>(path, &pmk::gCpuInfo);
        if (!library->module()) return;
        tvpgl_ = std::move(library);
        pmk::SetTvpglLibrary(tvpgl_.get());
    }

    std::string folder_;
    bool worker_;
    std::unique_ptr<pmk::TvpglLibrary> tvpgl_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;
    std::string folder;
    bool worker = false;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if ((std::strcmp(argv[i], "/L") == 0 || std::strcmp(argv[i], "/l") == 0) && i + 1 < argc) {
            folder = argv[i + 1];
        }
        if (std::strcmp(argv[i], "/W") == 0) worker = true;
        if (std::strcmp(argv[i], "/HEADLESS") == 0 || std::strcmp(argv[i], "/headless") == 0) headless = true;
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // Chosen once, before any window or sound exists; this thread becomes the window thread.
    std::unique_ptr<platform::Backend> desktop;
    std::string why = "/HEADLESS given";
    if (!headless) desktop = platform::CreateSdlBackend(&why);
    if (!desktop) std::fprintf(stderr, "pellmark: running headless: %s\n", why.c_str());
    platform::SetBackend(desktop.get());
    platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE);  // this thread's queue
    int code = 0;
    {
        StandInGame app(folder, worker);
        code = app.Run(nullptr, nullptr, commandLine.c_str(), platform::SW_SHOWNORMAL);
    }
    platform::SetBackend(nullptr);
    return code;
}

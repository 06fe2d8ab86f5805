// The game application's start-up: decoders, named objects, the base folder,
// the archives, the settings files and the save folder, the install record,
// device start-up and the settings written back at the end.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

#include "adv/app/GameApplication.h"
#include "adv/app/GameMessages.h"
#include "adv/app/InstallRecord.h"
#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/EffectCatalog.h"
#include "effects/patterns/TransitionPatternLibrary.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/sprite/SpPanimeEffect.h"
#include "effects/transitions/MotionTransitions.h"
#include "effects/transitions/TransitionCatalog.h"
#include "framework/core/File.h"
#include "framework/core/FileDialog.h"
#include "framework/core/PathHelpers.h"
#include "media/SoundManager.h"
#include "script/natives/AnimationNatives.h"
#include "script/natives/GameCommandNatives.h"
#include "script/natives/MovieNatives.h"
#include "script/natives/RenderItemNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptWritePaths.h"
#include "script/vm/SaveFolderName.h"
#include "graphics/TvpglLibrary.h"
#include "media/OggVorbisLibrary.h"
#include "media/movie/MovieModuleLoader.h"
#include "platform/core/Module.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/FolderBounds.h"
#include "platform/files/Folders.h"
#include "platform/files/PathModel.h"
#include "platform/text/CodePage.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/KeyState.h"
#include "platform/win/WindowGeometry.h"
#include "framework/app/StartupLog.h"
#include "resources/BmpDecoder.h"
#include "resources/StartupArchives.h"
#include "resources/OzgDecoder.h"
#include "resources/SllDecoderManager.h"
#include "resources/SusiePlugin.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {

namespace {

using namespace gamemsg;

constexpr uint8_t kIconStop = 4, kIconQuestion = 3, kIconExclamation = 1;

// Reads a file whole through the file manager (loose, or inside a mounted archive).
bool ReadGameFile(const char* name, std::vector<uint8_t>* out) {
    File file;
    if (file.OpenRead(name) != 0) return false;
    const auto* data = static_cast<const uint8_t*>(file.GetData());
    out->assign(data, data + (data ? file.GetSize() : 0));
    return true;
}

std::string FormatText(const char* pattern, const std::string& a, const std::string& b = std::string()) {
    char text[2048];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}

// Boxes name folders as the player finds them on this machine.
std::string Shown(const std::string& path) { return platform::HostPathForDisplay(path); }

bool FolderExists(const std::string& path) {
    const uint32_t a = platform::GetFileAttributesA(path.c_str());
    return a != platform::INVALID_FILE_ATTRIBUTES && (a & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool EndsInSeparator(const std::string& path) {
    bool ends = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const bool lead = platform::IsDBCSLeadByte(static_cast<char>(path[i])) && i + 1 < path.size();
        ends = !lead && (path[i] == '\\' || path[i] == '/');
        if (lead) ++i;
    }
    return ends;
}

std::string WithSeparator(std::string path) {
    if (!EndsInSeparator(path)) path += '\\';
    return path;
}

std::string SpecialFolder(int csidl) {
    char path[kMaxPath] = {};
    if (!platform::SHGetSpecialFolderPathA(path, csidl, true)) return {};
    return path;
}

// The host form of an engine path for the terminal; the engine form when it has none.
std::string HostForm(const std::string& path) {
    std::string host;
    if (platform::ResolveHostPath(path, platform::PathLookup::Creatable, &host) == 0)
        return platform::HostTextToTerminal(host);
    return platform::Cp932ToTerminal(path);
}

// The boxes name no file: the terminal gets the file and the folder looked in,
// so that a player who started the game wrongly sees what to change.
void TellMissing(const char* file, const std::string& folder) {
    std::fprintf(stderr, "pellmark: %s is missing or broken in the game folder %s\n", file, HostForm(folder).c_str());
}

// Start-up archives that are there but could not be read (the mounts are the process's, as is this).
std::vector<std::string> gUnreadableArchives;

// A settings file under SCRIPT\ that could not be read: behind a SCRIPT.QVK that could not be read
// it was never looked for, so the archive is named.
void TellScriptFileMissing(const char* file, const std::string& folder) {
    const bool archive = std::find(gUnreadableArchives.begin(), gUnreadableArchives.end(), "SCRIPT.QVK") !=
                         gUnreadableArchives.end();
    TellMissing(archive ? "SCRIPT.QVK" : file, folder);
}

// A module beside the executable, never in the game's folder.
bool ModuleBesideExecutable(const char* name, char* out, size_t size) {
    char exe[kMaxPath];
    if (platform::GetModuleFileNameA(nullptr, exe, sizeof exe) == 0) return false;
    char file[kMaxPath];
    if (!SplitOffFileName(exe, file, sizeof file)) return false;
    return JoinPath(out, size, name, exe) != 0;
}

}  // namespace

std::string GameApplication::SaveFolderLeaf() const {
    if (appInfo.hasSaveFolderName) return appInfo.saveFolderName;
    return appInfo.appName + " SaveData";
}

std::string GameApplication::AppDataFolder() const {
    return WithSeparator(SpecialFolder(platform::CSIDL_APPDATA)) + SaveFolderLeaf();
}

void GameApplication::RegisterNamedObjects() {
    gTransitionRegistry = &transitionRegistry;
    gEffectRegistry = &effectRegistry;
    RegisterStartupTransitions(transitionRegistry);
    RegisterStartupEffects(effectRegistry);
    gTransitionPatternDrawer = &SharedTransitionPatternLibrary();
}

int GameApplication::PreInitialize() {
    Application::PreInitialize();
    imageLoaderManager.RegisterBuiltIn(new OzgDecoder, "OZG\0", "OZG format", 2, nullptr, nullptr, nullptr);
    imageLoaderManager.RegisterBuiltIn(new BmpDecoder, "BMP\0", "Bitmap format", 1, nullptr, nullptr, nullptr);
    imageLoaderManager.LoadPluginsInFolder("plugin");
    RegisterQvkDecoder(fileManager);
    fileManager.LoadArchivePluginsInFolder("plugin");
    if (gSoundDecoderManager) {
        RegisterOggVorbisDecoder(gSoundDecoderManager);
        gSoundDecoderManager->LoadPluginsInFolder("plugin");
    }
    LoadSusiePluginsInFolder("plugin", true, true);
    InstallPriorityHooks();
    RegisterNamedObjects();

    const std::string folder = BaseFolderOf(GetCommandLine());
    if (!folder.empty() && !UseBaseFolder(folder.c_str())) {
        // The executable's folder is no stand-in for a game folder that is not there.
        // A folder in engine form is CP932; one from the command line is the host's own bytes.
        const bool engineForm = folder[1] == ':';
        struct stat st {};
        const bool file = !engineForm && stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
        std::fprintf(stderr,
                     file ? "pellmark: %s is a file, not a game folder\n"
                          : "pellmark: the game folder %s does not exist or cannot be opened\n",
                     (engineForm ? platform::Cp932ToTerminal(folder) : platform::HostTextToTerminal(folder)).c_str());
        ShowMessage(kAppDataReadFailed, kIconStop, platform::GetDesktopWindow());
        return 1;
    }
    baseFolder_ = gBaseDirectory;
    SetOwnBaseFolder(gBaseDirectory);
    // The natives reach the application from here on; script writes stay inside the game folder.
    gAppNativeServices = &appServices_;
    gMediaNativeServices = &mediaServices_;
    gDisplayNativeServices = &displayServices_;
    gGameCommandServices = &commandServices_;
    SetScriptGameFolder(baseFolder_);
    gUnreadableArchives.clear();
    MountStartupArchives(fileManager, &gUnreadableArchives);
    for (const std::string& name : gUnreadableArchives) {
        // Their files are left out, so what the game reads may be older or missing: say which.
        std::fprintf(stderr, "pellmark: %s in the game folder %s cannot be opened or is broken; its files are left out\n",
                     name.c_str(), HostForm(baseFolder_).c_str());
        AddStartupNote(name + " cannot be opened or is broken; its files are left out");
    }

    const int settings = ReadSettings();
    if (settings != 0) return settings;
    ReadInstallRecord();
    if (newCustomFolder_) SaveConfig(0);

    uint8_t& changeKind = appConfig.Data()[AppConfig::kResolutionChangeKind];
    if (changeKind == 0) changeKind = 1;
    uint8_t& scaling = appConfig.Data()[AppConfig::kScalingDrawMethod];
    if (scaling == 0) scaling = 1;
    SetUseDirectDrawForDeviceList(changeKind == 2);
    display.scalingMethod = scaling;
    display.scaleWhenNotEnlarged = appConfig.Byte(AppConfig::kScalingMethodAlways) ? 1 : 0;
    display.powerOfTwoTextures = appConfig.Byte(AppConfig::kPowerOfTwoTextures) ? 1 : 0;
    display.bilinearFilter = appConfig.Byte(AppConfig::kBilinearFilter) ? 1 : 0;
    display.dcTransfer = appConfig.Byte(AppConfig::kVramCopyThroughDc) ? 1 : 0;
    startupScreenMode = screenState.Mode();
    startupScalingMethod = scaling;
    return 0;
}

std::string GameApplication::BaseFolderOf(const char* line) {
    if (!line) return {};
    while (*line == ' ' || *line == '\t') ++line;
    if (line[0] != '/' || (line[1] != 'L' && line[1] != 'l')) return {};
    const char* folder = line + 2;
    while (*folder == ' ' || *folder == '\t') ++folder;
    return folder;
}

bool GameApplication::UseBaseFolder(const char* folder) {
    std::string engine = folder;
    if (folder[0] == 0 || folder[1] != ':') {
        // A host path: resolved, then named as the engine names it.
        char resolved[PATH_MAX];
        struct stat st {};
        if (!realpath(folder, resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode) ||
            !platform::HostFolderToEnginePath(resolved, &engine)) {
            return false;
        }
    }
    return SetBaseDirectory(engine.c_str()) == 0;
}

int GameApplication::ReadSettings() {
    const platform::HWND desktop = platform::GetDesktopWindow();
    std::vector<uint8_t> data;
    if (!ReadGameFile("SCRIPT\\QL_APP.SYS", &data)) {
        TellScriptFileMissing("SCRIPT\\QL_APP.SYS", baseFolder_);
        ShowMessage(kAppDataReadFailed, kIconStop, desktop);
        return 1;
    }
    windowSettings.Load(data.data(), data.size());
    windowSettings.SetStyle(0x00CB0000);
    windowSettings.SetIconId(103);
    if (windowSettings.MenuId()) windowSettings.SetMenuId(101);
    if (windowSettings.AcceleratorId()) windowSettings.SetAcceleratorId(102);
    if (!ReadGameFile("SCRIPT\\QL_APP.INF", &data) || !ReadAppInfo(data.data(), data.size(), &appInfo)) {
        TellScriptFileMissing("SCRIPT\\QL_APP.INF", baseFolder_);
        ShowMessage(kAppInfoReadFailed, kIconStop, desktop);
        return 2;
    }
    if (windowSettings.AllowCdStart() && windowSettings.SaveFolderKind() == 1) windowSettings.SetSaveFolderKind(0);
    // The game names the folder it gets in the player's folders: one name, or it could reach any of the player's files.
    if (const uint8_t kind = windowSettings.SaveFolderKind();
        (kind == 0 || (kind >= 2 && kind <= 4)) && !IsPlainName(SaveFolderLeaf().c_str())) {
        std::fprintf(stderr, "pellmark: the game names its save folder %s, which is not one folder's name\n",
                     platform::Cp932ToTerminal(SaveFolderLeaf()).c_str());
        ShowMessage(FormatText(kSaveFolderRefused, SaveFolderLeaf()).c_str(), kIconStop, desktop);
        SetExitCode(1, "it has no save folder");
        return 4;
    }

    std::string settingsFile, folder;
    const int found = FindUserConfig(&settingsFile, &folder);
    if (found != 0) {
        SetExitCode(1, "its save folder cannot hold its settings");
        return found;
    }
    // A damaged file is its own failure, not one of the devices its values would choose later.
    if (!ReadGameFile(settingsFile.c_str(), &data) ||
        !ReadUserConfig(data.data(), data.size(), {&engineSettings, &screenState, &userOptions, &customSaveFolder})) {
        if (folder.empty()) {
            TellMissing("USER.CFG", baseFolder_);
        } else {
            std::fprintf(stderr, "pellmark: the settings file %s is missing or broken\n",
                         HostForm(settingsFile).c_str());
        }
        ShowMessage(kUserConfigReadFailed, kIconStop, desktop);
        return 3;
    }
    // A save folder named by the game's own defaults was never the player's choice: the player picks one.
    if (settingsFromGame_ && windowSettings.SaveFolderKind() == 2) customSaveFolder.clear();
    if (userOptions.VsyncMode() == 0) display.prefer60Hz = 1;
    savedVsyncMode = userOptions.VsyncMode();
    savedPrecisePacing = userOptions.PrecisePacing();

    const int chosen = ChooseSaveFolder(folder);
    if (chosen != 0) {
        SetExitCode(1, "it has no save folder");
        return chosen;
    }
    // Missing: the defaults stand.
    if (ReadGameFile((saveFolder + "APP_CFG.DAT").c_str(), &data)) appConfig.Load(data.data(), data.size());
    if (appConfig.Byte(AppConfig::kStartWindowed) && screenState.Mode() == 1) screenState.SetMode(2);
    return 0;
}

int GameApplication::FindUserConfig(std::string* settingsFile, std::string* folderOut) {
    settingsFromGame_ = false;
    const uint8_t kind = windowSettings.SaveFolderKind();
    if (kind == 1 || kind >= 5) {
        *settingsFile = "USER.CFG";
        return 0;
    }
    // Common Application Data does not exist here: kind 4 takes Application Data.
    const int csidl = kind == 0 ? platform::CSIDL_PERSONAL : platform::CSIDL_APPDATA;
    const std::string folder = WithSeparator(SpecialFolder(csidl)) + SaveFolderLeaf();
    *folderOut = folder;
    *settingsFile = folder + "\\USER.CFG";
    const platform::HWND desktop = platform::GetDesktopWindow();
    if (FolderExists(folder)) {
        const uint32_t settings = platform::GetFileAttributesA(settingsFile->c_str());
        if (settings != platform::INVALID_FILE_ATTRIBUTES && (settings & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
            return 0;
        }
        if (settings == platform::INVALID_FILE_ATTRIBUTES && platform::GetFileError() == platform::ERROR_ACCESS_DENIED) {
            // Not a new folder: one this user may not enter, whose settings a copy would never reach.
            std::fprintf(stderr, "pellmark: the save folder %s cannot be read\n", HostForm(folder).c_str());
            ShowMessage(FormatText(kFolderUnreadable, Shown(folder), appInfo.appName).c_str(), kIconStop, desktop);
            return 3;
        }
        const std::string ask =
            FormatText(kind == 2 ? kAskCreateSettings : kAskCreateSaveData, Shown(folder), appInfo.appName);
        if (!AskYesNo(ask.c_str(), kIconQuestion, desktop)) {
            ShowMessage(FormatText(kMoveOrRename, Shown(folder), appInfo.appName).c_str(), kIconExclamation, desktop);
            return 3;
        }
    } else if (!platform::CreateDirectoryA(folder.c_str())) {
        ShowMessage(FormatText(kFolderCreateFailed, Shown(folder)).c_str(), kIconStop, desktop);
    }
    const std::string defaults = std::string(baseFolder_) + "USER.CFG";
    if (platform::CopyFileA(defaults.c_str(), settingsFile->c_str(), false)) {
        platform::SetFileAttributesA(settingsFile->c_str(), platform::FILE_ATTRIBUTE_NORMAL);
        settingsFromGame_ = true;
    }
    return 0;
}

int GameApplication::ChooseSaveFolder(const std::string& folder) {
    const platform::HWND desktop = platform::GetDesktopWindow();
    newCustomFolder_ = false;
    std::string chosen;
    switch (windowSettings.SaveFolderKind()) {
    case 0:
    case 3:
    case 4: chosen = folder; break;
    case 1:
        chosen = baseFolder_ + "SAVEDATA";
        // The game folder may bring SAVEDATA as a link to anywhere; its saves and logs would replace files
        // there: only the player's word sends them there.
        if (!platform::IsInsideFolder(baseFolder_, chosen)) {
            const bool use = AskYesNoDefaultNo(FormatText(kAskSaveFolderOutside, Shown(chosen)).c_str(),
                                               kIconExclamation, desktop);
            std::fprintf(stderr, "pellmark: the save folder %s leads outside the game folder; %s\n",
                         HostForm(chosen).c_str(), use ? "the player chose to use it" : "the player did not take it");
            if (!use) return 4;
        }
        if (!FolderExists(chosen) && !platform::CreateDirectoryA(chosen.c_str())) {
            ShowMessage(FormatText(kFolderCreateFailed, Shown(chosen)).c_str(), kIconStop, desktop);
        }
        break;
    case 2: {
        if (!customSaveFolder.empty() && FolderExists(customSaveFolder)) {
            chosen = customSaveFolder;
            break;
        }
        if (!customSaveFolder.empty() &&
            !AskYesNo(FormatText(kFolderMissingAsk, Shown(customSaveFolder)).c_str(), kIconQuestion, desktop)) {
            ShowMessage(kNoSaveFolder, kIconExclamation, desktop);
            return 4;
        }
        char picked[kMaxPath] = {};
        const std::string title = FormatText(kBrowseTitle, appInfo.appName);
        BrowseForFolder(desktop, title.c_str(), SpecialFolder(platform::CSIDL_PERSONAL).c_str(), picked);
        if (!picked[0]) {
            ShowMessage(kNoSaveFolder, kIconExclamation, desktop);
            return 4;
        }
        chosen = WithSeparator(picked) + SaveFolderLeaf();
        if (FolderExists(chosen)) {
            if (!AskYesNo(FormatText(kAskCreateSaveData, Shown(chosen), appInfo.appName).c_str(), kIconQuestion, desktop)) {
                ShowMessage(FormatText(kMoveOrRename, Shown(chosen), appInfo.appName).c_str(), kIconExclamation, desktop);
                return 4;
            }
        } else if (!platform::CreateDirectoryA(chosen.c_str())) {
            ShowMessage(FormatText(kFolderCreateFailed, Shown(chosen)).c_str(), kIconStop, desktop);
            ShowMessage(kNoSaveFolder, kIconExclamation, desktop);
            return 4;
        }
        customSaveFolder = chosen;
        newCustomFolder_ = true;
        break;
    }
    default: chosen = baseFolder_; break;
    }
    saveFolder = WithSeparator(chosen);
    return 0;
}

void GameApplication::ReadInstallRecord() {
    installInfo = 0;
    installSourcePath.clear();
    std::vector<uint8_t> data;
    InstallRecord record;
    if (!ReadGameFile("SET_UP.IFG", &data) || !ParseInstallRecord(data.data(), data.size(), &record)) return;
    // There is no registry to hold the uninstall values: the record is checked and nothing more is
    // found, so installInfo stays 0 and there is no source path.
}

std::string GameApplication::UserConfigTarget() const {
    switch (windowSettings.SaveFolderKind()) {
    case 0:
    case 3:
    case 4: return saveFolder + "USER.CFG";
    case 1: return baseFolder_ + "USER.CFG";
    default: return AppDataFolder() + "\\USER.CFG";
    }
}

int GameApplication::SaveConfig(int flag) {
    if (flag != 0 || windowSettings.SaveFolderKind() == 5) return 0;
    userOptions.SetVsyncMode(savedVsyncMode);
    userOptions.SetPrecisePacing(savedPrecisePacing);
    if (appConfig.Byte(AppConfig::kSaveWindowPosition) == 0) screenState.SetWindowPosition(-1, -1);
    const std::vector<uint8_t> user = UserConfigFile({&engineSettings, &screenState, &userOptions, &customSaveFolder});
    if (!platform::WriteFileAtomically(UserConfigTarget().c_str(), user.data(), user.size())) {
        ShowMessage(kUserConfigSaveFailed, kIconStop, platform::GetDesktopWindow());
        return 1;
    }
    if (!WriteAppConfig()) {
        ShowMessage(kAppConfigSaveFailed, kIconStop, platform::GetDesktopWindow());
        return 2;
    }
    return 0;
}

bool GameApplication::WriteAppConfig() {
    if (windowSettings.SaveFolderKind() == 5) return true;
    const std::vector<uint8_t> app = appConfig.File();
    return platform::WriteFileAtomically((saveFolder + "APP_CFG.DAT").c_str(), app.data(), app.size());
}

int GameApplication::OnCreateWindow() {
    // Saves killed part way leave their temp files beside the slots. Only the owner of the
    // instance lock (taken by now when the game has one) may sweep: another copy's may be a save
    // in progress, and without the lock any copy may be running.
    if (windowSettings.SingleInstance()) {
        platform::RemoveStaleTempFiles(saveFolder.c_str());
        // USER.CFG may live elsewhere, even among the game's own files: only its temp files are swept there.
        if (windowSettings.SaveFolderKind() < 5) {
            std::string settingsFolder = UserConfigTarget();
            settingsFolder.resize(settingsFolder.size() - std::strlen("USER.CFG"));
            platform::RemoveStaleTempFiles(settingsFolder.c_str(), "USER.CFG");
        }
        // So may the start-up log, whose temp file lives only between its making and its rename.
        platform::RemoveStaleTempFiles(baseFolder_.c_str(), "SYS_LOG.TXT");
    }
    if (platform::GetKeyState(platform::VK_CONTROL) & 0x8000) screenState.SetMode(2);
    RegisterGameMenuResources(GetInstance());
    RegisterGameCursorResources();
    mainHost.SetMessageHandler(platform::WM_CREATE, BindHandler(this, &GameApplication::OnCreate));
    mainHost.SetMessageHandler(platform::WM_SYSCOMMAND, BindHandler(this, &GameApplication::OnSysCommand));
    mainHost.SetMessageHandler(platform::WM_COMMAND, BindHandler(this, &GameApplication::OnCommand));
    menuHost.SetMessageHandler(platform::WM_COMMAND, BindHandler(this, &GameApplication::OnCommand));
    mainHost.SetMessageHandler(kMsgDialogRequest, BindHandler(this, &GameApplication::OnDialogRequest));
    mainHost.SetMessageHandler(platform::WM_DESTROY, BindHandler(this, &GameApplication::OnDestroy));
    mainHost.SetMessageHandler(platform::WM_QUERYENDSESSION, BindHandler(this, &GameApplication::OnQueryEndSession));
    mainHost.SetMessageHandler(platform::WM_DROPFILES, BindHandler(this, &GameApplication::OnDropFiles));
    mainHost.SetMessageHandler(platform::kMovieNotifyMessage, BindHandler(this, &GameApplication::OnMovieEvent));
    if ((ScreenModeFlags() & 0x04) == 0) return 0;
    // The full-screen device and its fit are chosen before the first switch, as the screen-mode
    // command chooses them: a game left in full screen starts in it. The stored depth is not asked
    // for here: the device's own is taken.
    if (SelectMonitorDevice(nullptr, 0) != 0) {
        windowSettings.SetScreenModesOffered(0);
        screenState.SetMode(2);
        SetScreenModeFlags(static_cast<uint8_t>(ScreenModeFlags() & ~0x04));
    }
    return 0;
}

void GameApplication::LoadEngineModules() {
    char path[kMaxPath];
    if (TvpglModulePath(path, sizeof path)) {
        auto library = std::make_unique<TvpglLibrary>(path, &gCpuInfo);
        if (library->module()) {
            tvpgl_ = std::move(library);
            SetTvpglLibrary(tvpgl_.get());
        }
    }
    // The movie natives open the variant the screen's composition path loads here.
    movieMode = engineSettings.ScreenCanvas() != 0 ? 1 : 0;
    if (!userOptions.MoviesAvailable()) return;
    if (movieMode != 0) {
        auto sprite = std::make_unique<DShowSpriteDll>();
        if (ModuleBesideExecutable("movie-sprite.so", path, sizeof path)) sprite->Load(path);
        if (sprite->module()) {
            spriteMovies_ = std::move(sprite);
            gDShowSpriteDll = spriteMovies_.get();
            gDShowSpriteFileManager = &fileManager;
        }
    } else {
        auto prim = std::make_unique<DShowPrimDll>();
        if (ModuleBesideExecutable("movie-prim.so", path, sizeof path)) prim->Load(path);
        if (prim->module()) {
            primMovies_ = std::move(prim);
            gDShowPrimDll = primMovies_.get();
            gDShowPrimFileManager = &fileManager;
        }
    }
    auto window = std::make_unique<DShowMovieDll>();
    if (ModuleBesideExecutable("movie-window.so", path, sizeof path)) window->Load(path);
    if (window->module()) {
        windowMovies_ = std::move(window);
        gDShowMovieDll = windowMovies_.get();
        gDShowMovieFileManager = &fileManager;
        gDShowMovieDisplay = &movieDisplay;
    }
}

void GameApplication::UnloadEngineModules() {
    if (gDShowSpriteDll == spriteMovies_.get()) gDShowSpriteDll = nullptr;
    if (gDShowPrimDll == primMovies_.get()) gDShowPrimDll = nullptr;
    if (gDShowMovieDll == windowMovies_.get()) gDShowMovieDll = nullptr;
    if (gDShowMovieDisplay == &movieDisplay) gDShowMovieDisplay = nullptr;
    spriteMovies_.reset();
    primMovies_.reset();
    windowMovies_.reset();
    if (tvpgl_ && gTvpglLibrary == tvpgl_.get()) SetTvpglLibrary(nullptr);
    tvpgl_.reset();
}

int GameApplication::InitDevices() {
    if (startupScreenMode == 3) {
        if (appConfig.Byte(AppConfig::kSaveWindowPosition)) {
            platform::SetWindowPos(MainWindow(), nullptr, screenState.WindowLeft(), screenState.WindowTop(), 0, 0,
                                   platform::SWP_NOSIZE | platform::SWP_NOZORDER);
        } else {
            CentreWindow(MainWindow());
        }
    }
    gMainTaskList = &mainTaskList;
    gEffectTaskList = &effectTaskList;
    gSoundDevice = &soundDevice;
    globalFocus = engineSettings.SoundGlobalFocus();
    softwareBuffers = engineSettings.SoftwareSoundBuffers();
    // Streams start preloaded or not as the setting says, before any script asks.
    soundDecoders.SetNoStreaming(engineSettings.SoundOption2() != 0);
    LoadEngineModules();
    if (!inputManager.GetKeyboard() || !inputManager.GetMouse()) {
        ShowMessage(kNoInputDevices, kIconStop, MainWindow());
        return 1;
    }
    if (actionMap.SetButtonCount(kActionButtons) != 0) {
        ShowMessage(kNoActionMap, kIconStop, MainWindow());
        return 2;
    }
    BindFixedButtons();
    ApplyKeyBindings();
    ApplyPadAndMouseBindings();
    if (!userOptions.DispatchMouseMoves()) {
        if (MouseDevice* mouse = inputManager.GetMouse()) mouse->ShowSystemCursor(false);
    }
    gMovieFactoryFlag = userOptions.MovieOpenFlag();
    imageLoaderManager.SetCacheBudget(ImageCacheBudget(userOptions.ImageCacheSize()));
    gGlyphCacheLimit = userOptions.GlyphCacheLimit();
    ApplyFramePacing(-1);
    // Which layer switch the first byte was meant for was never settled: start-up gives banding the
    // second byte alone, and the merge switch keeps its start value.
    gBandedRedraw = userOptions.LayerDrawOptionB();
    return 0;
}

void GameApplication::ConfigurePartFactory() {
    gPartFactory.SetCaretTaskList(&mainTaskList);
    gPartFactory.SetImeContext(&typedInput.GetImeContext());
    gPartFactory.SetPageActions(18, 19);
}

bool GameApplication::GlobalsPublished() {
    // A call that reached an unset pointer would be refused without a word: stop here instead.
    const char* missing = UnpublishedGlobal();
    if (missing) ShowMessage((std::string(kServiceUnpublished) + missing).c_str(), kIconStop, MainWindow());
    return missing == nullptr;
}

namespace {

struct PublishedGlobal {
    const char* name;
    bool published;
};

const char* FirstUnpublished(std::initializer_list<PublishedGlobal> globals) {
    for (const PublishedGlobal& g : globals)
        if (!g.published) return g.name;
    return nullptr;
}

}  // namespace

const char* GameApplication::UnpublishedGlobal() const {
    const char* missing = FirstUnpublished({
        {"gApplication", gApplication == this},
        {"gGameApplication", gGameApplication == this},
        {"gTrigTables", gTrigTables == &trigTables},
        {"gDisplay", gDisplay == &display},
        {"gFileManager", gFileManager == &fileManager},
        {"gImageLoaderManager", gImageLoaderManager == &imageLoaderManager},
        {"gSoundDecoderManager", gSoundDecoderManager == &soundDecoders},
        {"gSoundDevice", gSoundDevice == &soundDevice},
        {"gMainTaskList", gMainTaskList == &mainTaskList},
        {"gEffectTaskList", gEffectTaskList == &effectTaskList},
        {"gTaskList", gTaskList == &mainTaskList},
        {"gItemMotionTaskList", gItemMotionTaskList == &mainTaskList},
        {"gWipeFactory", gWipeFactory == &wipeFactory},
        {"gTransitionRegistry", gTransitionRegistry == &transitionRegistry},
        {"gEffectRegistry", gEffectRegistry == &effectRegistry},
        {"gTransitionPatternDrawer", gTransitionPatternDrawer != nullptr},
        {"gAppNativeServices", gAppNativeServices == &appServices_},
        {"gMediaNativeServices", gMediaNativeServices == &mediaServices_},
        {"gDisplayNativeServices", gDisplayNativeServices == &displayServices_},
        {"gGameCommandServices", gGameCommandServices == &commandServices_},
    });
    if (missing || !scriptHost_) return missing;
    // What the script host publishes when it starts.
    return FirstUnpublished({
        {"gSoundManager", gSoundManager != nullptr},
        {"gQuakeTransitionRandom", gQuakeTransitionRandom == &gSharedRandom},
        {"gScreenEffectRandom", gScreenEffectRandom == &gSharedRandom},
        {"SpPanimeEffect::random", SpPanimeEffect::random == &gSharedRandom},
    });
}

void GameApplication::OnTerminate(int code) {
    EndOnScenarioFailure();
    if (code == 9 || code == 12) {
        engineSettings.SetU32(43, 0);
        engineSettings.SetU32(63, 0);
    }
    if (FatalErrorCode() == 1) ShowMessage(kRestoreFailed, kIconStop, platform::GetDesktopWindow());
    if (FatalErrorCode() == 2) ShowMessage(kModeSwitchFailed, kIconStop, platform::GetDesktopWindow());
    // The players go before their modules are unloaded.
    CloseMovies();
}

int32_t GameApplication::ReadSystemKey(int32_t key) const {
    switch (key) {
    case 0: return screenState.U8(10);
    case 1: return userOptions.FrameSkip();
    case 2: return screenState.U8(13);
    case 3: return screenState.U16(11);
    case 4: return userOptions.MoviesAvailable();
    case 5: return userOptions.SystemOption5();
    case 6: return userOptions.GlyphCacheLimit();
    case 7:
    case 8:
    case 9:
    case 10: return menuEnabled[key - 7];
    case 11: return windowSettings.ScreenModesOffered() == 0 ? 0 : menuEnabled[4].load();
    case 12: return installInfo;
    case 13: return userOptions.LayerDrawOptionA();
    default: return 0;
    }
}

int32_t GameApplication::WriteSystemKey(int32_t key, int32_t value) {
    const auto byte = static_cast<uint8_t>(value);
    switch (key) {
    case 0: screenState.SetU8(10, byte); return 0;
    case 1:
        userOptions.SetFrameSkip(byte);
        pacer.countSkips = byte != 0;
        return 0;
    case 2: screenState.SetU8(13, byte); return 0;
    case 3: screenState.SetU16(11, static_cast<uint16_t>(value)); return 0;
    case 4: userOptions.SetMoviesAvailable(byte); return 0;
    case 5: userOptions.SetSystemOption5(byte); return 0;
    case 6:
        userOptions.SetGlyphCacheLimit(static_cast<uint16_t>(value));
        gGlyphCacheLimit = static_cast<uint16_t>(value);
        return 0;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        appMenu.SetCommandEnabled(key - 7, byte);
        return 0;
    default: return -1;
    }
}

}  // namespace pmk

namespace pmk {

namespace {

// DirectInput key numbers of the arrows, Enter, keypad Enter and Escape.
constexpr uint8_t kKeyUp = 0xC8, kKeyDown = 0xD0, kKeyLeft = 0xCB, kKeyRight = 0xCD;
constexpr uint8_t kKeyReturn = 0x1C, kKeyPadEnter = 0x9C, kKeyEscape = 0x01;
constexpr int32_t kKeyboard = 0, kMouse = 1, kJoystick = 2;
// The buttons of the mouse-action list: none, system menu, hide window, auto play, skip to the next
// choice, save, load.
constexpr uint8_t kMouseActionButtons[] = {0, 12, 11, 6, 15, 7, 8};

uint8_t MouseActionButton(uint8_t action) {
    return action < sizeof kMouseActionButtons ? kMouseActionButtons[action] : 0;
}

// The device's n-th binding of the button gets key (0 removes it); a button without one gets it added.
void SetNthBinding(ActionMap& map, uint32_t button, int32_t device, uint32_t n, uint8_t key) {
    uint8_t old = 0;
    if (map.GetBinding(button, device, n, &old, nullptr) == 0) {
        if (key == 0) {
            map.Unbind(button, device, old);
        } else if (old != key) {
            map.Rebind(button, device, key, old);
        }
    } else if (key != 0) {
        map.Bind(button, device, key);
    }
}

}  // namespace

void GameApplication::BindFixedButtons() {
    const uint8_t directions[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
    for (uint32_t b = 0; b < 4; ++b) {
        actionMap.Bind(b, kKeyboard, directions[b]);
        actionMap.Bind(b, kJoystick, static_cast<uint8_t>(b));
    }
    actionMap.Bind(4, kKeyboard, kKeyReturn);
    actionMap.Bind(4, kKeyboard, kKeyPadEnter);
    actionMap.Bind(5, kKeyboard, kKeyEscape);
}

void GameApplication::ApplyKeyBindings() {
    const uint8_t* keys = appConfig.Bytes() + AppConfig::kKeyboardKeys;
    SetNthBinding(actionMap, 4, kKeyboard, 2, keys[0]);
    SetNthBinding(actionMap, 5, kKeyboard, 1, keys[1]);
    for (uint32_t b = 6; b < kActionButtons; ++b) SetNthBinding(actionMap, b, kKeyboard, 0, keys[b - 4]);
}

void GameApplication::ApplyPadAndMouseBindings() {
    inputManager.SetJoysticksEnabled(appConfig.Byte(AppConfig::kUseJoystickButtons) != 0);
    const uint8_t* pad = appConfig.Bytes() + AppConfig::kJoystickButtons;
    for (uint32_t b = 4; b < kActionButtons; ++b) {
        SetNthBinding(actionMap, b, kJoystick, 0, pad[b - 4] < 4 ? 0 : pad[b - 4]);
    }
    const uint8_t wanted[4] = {
        MouseActionButton(appConfig.Byte(149)),
        MouseActionButton(appConfig.Byte(152)),
        static_cast<uint8_t>(appConfig.Byte(150) ? 18 : 14),
        static_cast<uint8_t>(appConfig.Byte(153) ? 19 : 0),
    };
    for (int i = 0; i < 4; ++i) {
        if (wanted[i] == mouseBound_[i]) continue;
        const auto input = static_cast<uint8_t>(i + 1);
        if (mouseBound_[i]) actionMap.Unbind(mouseBound_[i], kMouse, input);
        if (wanted[i]) actionMap.Bind(wanted[i], kMouse, input);
        mouseBound_[i] = wanted[i];
    }
}

}  // namespace pmk

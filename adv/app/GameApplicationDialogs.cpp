// The game's own dialogs, drawn in its window on the window thread: the
// message boxes, the version dialog, the text-input dialog and the settings
// sheet.
#include <cstdio>
#include <cstring>
#include <utility>

#include "adv/app/GameApplication.h"
#include "adv/app/GameSettingsSheetHost.h"
#include "adv/app/SettingsSheetPanel.h"
#include "adv/app/VersionDialog.h"
#include "adv/app/WindowDialog.h"
#include "framework/app/SystemReport.h"
#include "framework/core/FileDialog.h"
#include "platform/backend/Backend.h"
#include "platform/core/Clock.h"
#include "platform/core/Sync.h"
#include "platform/files/Folders.h"
#include "platform/files/Process.h"
#include "platform/input/JoystickApi.h"
#include "platform/win/Cursor.h"
#include "platform/win/Dialog.h"
#include "platform/win/Icon.h"
#include "platform/win/Message.h"
#include "script/natives/HostStarts.h"

namespace pmk {

using namespace platform;

namespace {

// Polls of 1 ms the window thread gives a running worker to reach its stop.
constexpr int kParkPolls = 2000;

// The sheet reads the joystick the input manager uses through the multimedia API, apart from the
// game's own device: its slot when the names agree, else the first system joystick with its name
// (the API cuts names at 31 bytes); -1 for none.
int CaptureJoystick(const JoystickDevice* device) {
    if (!device || device->GetSlot() < 0) return -1;
    const std::string name = device->GetName() ? *device->GetName() : std::string();
    auto named = [&name](uint32_t id) {
        JOYCAPSA caps;
        if (joyGetDevCapsA(id, &caps, sizeof caps) != JOYERR_NOERROR) return false;
        const std::string seen = caps.szPname;
        return name.empty() || (!seen.empty() && name.compare(0, seen.size(), seen) == 0);
    };
    if (named(static_cast<uint32_t>(device->GetSlot()))) return device->GetSlot();
    for (uint32_t id = 0; id < joyGetNumDevs(); ++id) {
        if (named(id)) return static_cast<int>(id);
    }
    return -1;
}

uint32_t CaptureButtons(int id) {
    JOYINFOEX info;
    info.dwFlags = JOY_RETURNALL;
    return joyGetPosEx(static_cast<uint32_t>(id), &info) == JOYERR_NOERROR ? info.dwButtons : 0;
}
constexpr size_t kConfirmWebPage = 0, kDetailedSystemInfo = 1;

// "ログを保存"
constexpr char kSaveReportTitle[] = "\x83\x8D\x83O\x82\xF0\x95\xDB\x91\xB6";
// "システム情報ファイル(*.TXT)", tab, "*.txt"
constexpr char kReportFilter[] =
    "\x83V\x83X\x83" "e\x83\x80\x8F\xEE\x95\xF1\x83t\x83@\x83" "C\x83\x8B(*.TXT)\t*.txt\t";

class VersionHost : public VersionDialogHost {
public:
    explicit VersionHost(GameApplication& app) : app_(app) {}

    std::string BuildReport(bool detailed) override {
        StringSink sink;
        ReportSources sources;
        sources.product = &app_.appInfo;
        const DisplayState display = app_.display.State();
        sources.display = &display;
        BuildSystemReport(app_.systemInfo, sink, detailed, sources);
        return sink.text;
    }
    bool CopyToClipboard(const std::string& cp932) override { return GetBackend().SetClipboardText(cp932); }
    std::string AskReportFile(const std::string& initialName) override {
        char file[260] = {};
        std::snprintf(file, sizeof file, "%s", initialName.c_str());
        char documents[260] = {};
        GetSpecialFolderPath(documents, CSIDL_PERSONAL);
        FileDialog chooser;
        if (!chooser.Save(app_.MainWindow(), kSaveReportTitle, file, nullptr, documents, kReportFilter, "txt")) return {};
        return file;
    }
    void Notify(const char* text) override { app_.ShowDialogBox(text, 0, nullptr, nullptr, 1); }
    bool AskYesNoWithCheck(const char* text, uint8_t* dontAsk) override {
        return app_.ShowDialogBox(text, 3, dontAsk, nullptr, 1) != 0;
    }
    void OpenWebPage() override {
        const std::string& page = app_.appInfo.webPage;
        // The page comes from the game's files: the opener would also run a program or launcher named there.
        if (!IsWebAddress(page.c_str()) || page.find('"') != std::string::npos) return;
        // The desktop's opener stands in for the shell's default verb.
        const std::string line = "explorer \"" + page + "\"";
        CreateProcessA(line.c_str(), kWaitNone);
    }
    bool FullScreen() override { return app_.screenState.Mode() == 1; }

private:
    GameApplication& app_;
};

}  // namespace

void GameApplication::ParkWorker() {
    if (parkDepth_++ > 0) return;
    if (SingleThreadMode() || !workerThread.IsRunning() || workerThread.GetThreadId() == GetCurrentThreadId()) return;
    dialogPark_ = 1;
    platform::AlertThread(workerThread.GetThreadId());  // out of a rest
    // Blocked in its send to this thread, it cannot draw until the dialog is over.
    if (WorkerSending()) return;
    for (int i = 0; i < kParkPolls && dialogPark_.load() == 1 && workerThread.IsRunning(); ++i) {
        ProcessSentMessages();
        Sleep(1);
    }
}

void GameApplication::ReleaseWorker() {
    if (parkDepth_ > 0 && --parkDepth_ == 0) dialogPark_ = 0;
}

int GameApplication::RunWindowDialog(DialogPanel& panel, bool centre,
                                     const std::function<void(WindowDialog&)>& shown) {
    HWND window = MainWindow();
    if (!window || !IsWindow(window)) return -1;
    ParkWorker();
    DialogPanel* outer = std::exchange(openPanel_, &panel);
    WindowDialog dialog(window, panel, centre);
    if (shown) dialog.SetOnShown(shown);
    const int result = dialog.Run();
    openPanel_ = outer;
    ReleaseWorker();
    return result;
}

void GameApplication::RunBox(DialogRequest& request) {
    const bool yesNo = request.kind == 2 || request.kind == 3;
    if (!MainWindow()) {
        // Before the main window there is nothing to draw in: the system's box asks.
        const int button = MessageBoxA(nullptr, request.text, request.caption ? request.caption : appInfo.appName.c_str(),
                                       MessageBoxStyle(yesNo ? 1 : 0, 0, true));
        if (yesNo) request.answer = button == IDYES ? 1 : 0;
        return;
    }
    MessageBoxDialog dialog(request);
    dialog.Init(request.fitText ? MeasureMessageText(request.text) : MeasuredText{});
    DialogPanel panel = dialog.MakePanel(appInfo.appName);
    std::function<void(WindowDialog&)> shown;
    if (screenState.KeepCursor() != 0) {
        // The cursor follows the dialogs: onto the first button.
        shown = [&dialog](WindowDialog& d) {
            const POINT at = dialog.CursorOnFirstButton(d.ScreenRectOf(kBoxYes));
            SetCursorPos(at.x, at.y);
        };
    }
    // A loop ended by the program's end takes nothing for a yes.
    if (RunWindowDialog(panel, true, shown) < 0 && yesNo) request.answer = 0;
}

int GameApplication::ShowDialogBox(const char* text, uint8_t kind, uint8_t* checkFlag, const char* caption,
                                   uint8_t fitText) {
    if (!text) return 0;
    DialogRequest request{kind, text, caption, checkFlag, fitText};
    const bool wrap = !IsModal();
    if (wrap) BeginModal();
    RunBox(request);
    if (wrap) EndModal();
    return kind == 2 || kind == 3 ? request.answer : 0;
}

int GameApplication::RunDialogRequest(DialogRequest* request) {
    if (!request || !request->text) return 1;
    modalState = 8;
    const bool wrap = !IsModal();
    if (wrap) BeginModal();
    RunBox(*request);
    if (wrap) EndModal();
    modalState = 0;
    return 0;
}

void GameApplication::ShowVersionDialog() {
    VersionInfo info{appInfo.versionMajor, appInfo.versionMinor, appInfo.versionRevision, appInfo.appName, {}};
    // The icon the window's class was given: the game's own when it names one, else (as the host
    // shows for a window without one) the program's.
    const uint16_t iconId = windowSettings.IconId();
    if (iconId == 0 || !GetIconImage(LoadIconA(GetInstance(), iconId), &info.icon)) {
        GetIconImage(LoadIconA(nullptr, IDI_APPLICATION), &info.icon);
    }
    uint8_t detailed = appConfig.Byte(kDetailedSystemInfo);
    uint8_t confirm = appConfig.Byte(kConfirmWebPage);
    VersionHost host(*this);
    DialogPanel panel = MakeVersionPanel(info, detailed, confirm, host);
    modalState = 6;
    BeginModal();
    const bool moveCursor = screenState.KeepCursor() != 0;
    RunWindowDialog(panel, true, [moveCursor](WindowDialog& d) {
        // The game's hand over the picture that opens the web page.
        d.SetHoverCursor(kVersionPicture, LoadCursorA(GameCursorModule(), 120));
        if (moveCursor) {
            const RECT ok = d.ScreenRectOf(kVersionOk);
            SetCursorPos(ok.left + 52, ok.top + 8);
        }
    });
    EndModal();
    modalState = 0;
    appConfig.SetByte(kDetailedSystemInfo, detailed);
    appConfig.SetByte(kConfirmWebPage, confirm);
}

void GameApplication::ShowSettingsSheet() {
    SettingsSheet::Facts facts;
    const int joystick = CaptureJoystick(inputManager.GetJoystick(0));
    facts.joystick = joystick >= 0;
    facts.moviesAvailable = userOptions.MoviesAvailable() != 0;
    for (const MonitorRecord& monitor : monitorList.Records()) facts.monitors.push_back(monitor.deviceName);
    GameSettingsSheetHost host(*this);
    SettingsSheet sheet(appConfig, host, facts);
    sheet.Open();
    SettingsSheetPanel sheetPanel(sheet, facts.monitors);
    modalState = 1;
    BeginModal();
    std::function<void(WindowDialog&)> shown;
    if (joystick >= 0) {
        shown = [&sheetPanel, joystick](WindowDialog& d) {
            d.SetTicker([&sheetPanel, joystick](DialogPanel&) { return sheetPanel.JoystickButtons(CaptureButtons(joystick)); });
        };
    }
    RunWindowDialog(sheetPanel.Panel(), true, shown);
    EndModal();
    modalState = 0;
}

}  // namespace pmk

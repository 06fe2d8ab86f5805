#include "framework/app/MessageLoopApp.h"


#include "platform/core/ExitReport.h"
#include "platform/win/Dialog.h"

namespace pmk {
namespace {

// "GetMessage()でエラーが発生しました"
constexpr char kGetMessageError[] =
    "GetMessage()\x82\xC5\x83G\x83\x89\x81[\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// "エラー"
constexpr char kErrorCaption[] = "\x83G\x83\x89\x81[";

// WM_SETCURSOR is not among them: a desktop that sends it past the queue shows the game's cursor
// whatever the pump keeps; ours posts it, and throwing it away would leave the script's shape unseen.
bool IsPointerNoise(platform::UINT m) {
    return m == platform::WM_NCHITTEST || m == platform::WM_NCMOUSEMOVE || m == platform::WM_MOUSEMOVE;
}

}  // namespace

MessageLoopApp::MessageLoopApp(uint8_t runMode) : runMode_(runMode) {}

MessageLoopApp::~MessageLoopApp() = default;

void MessageLoopApp::Deliver(const platform::MSG& msg) {
    // A name typed with capitals must not run Shift's commands; Ctrl and Alt chords still do.
    const bool typing = TextBoxHasKeyboard() && platform::TypesCharacter(&msg);
    if (accelTable_ && !typing && platform::TranslateAcceleratorA(accelWindow_, accelTable_, &msg) != 0) return;
    platform::TranslateMessage(&msg);
    platform::DispatchMessageA(&msg);
}

int MessageLoopApp::Run(platform::HINSTANCE instance, platform::HINSTANCE previous, const char* commandLine,
                        int showCommand) {
    instance_ = instance;
    previousInstance_ = previous;
    commandLine_ = commandLine;
    showCommand_ = showCommand;

    int code = Initialize();
    if (code != 0) {
        // The step that failed may have said why; the code returned is Initialize's.
        SetExitCode(code, "it could not start");
        Terminate(code);
        TellFailure(code);
        return code;
    }
    if (runMode_ == 0) {
        MainRoutine();
        Terminate(0);
        TellFailure(ExitCode());
        return ExitCode();
    }
    while (quitSeen_ == 0) {
        platform::MSG msg{};
        int got = platform::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) break;
        if (got == -1) {
            const char* title = GetTitle();
            platform::MessageBoxA(platform::GetDesktopWindow(), kGetMessageError, title ? title : kErrorCaption,
                                  platform::MB_ICONHAND | platform::MB_SYSTEMMODAL | platform::MB_SETFOREGROUND);
            break;
        }
        if (PreTranslateMessage(msg)) continue;
        Deliver(msg);
    }
    Terminate(0);
    TellFailure(ExitCode());
    return ExitCode();
}

void MessageLoopApp::TellFailure(int code) const { platform::ReportExit(code, exitReason_.load()); }

int MessageLoopApp::PumpMessages(bool all) {
    platform::MSG msg{};
    while (platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
        if (!all && IsPointerNoise(msg.message)) continue;
        if (PreTranslateMessage(msg)) continue;
        if (msg.message == platform::WM_QUIT) {
            quitSeen_ = 1;
            return 1;
        }
        Deliver(msg);
    }
    return 0;
}

bool MessageLoopApp::LoadAccelerators(unsigned id) {
    accelTable_ = platform::LoadAcceleratorsA(instance_, id & 0xFFFFu);
    return accelTable_ != nullptr;
}

}  // namespace pmk

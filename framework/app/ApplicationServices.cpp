// Message boxes, the modal bracket, screen-saver suppression and window centring.
#include "framework/app/Application.h"

#include "platform/win/Dialog.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"

namespace pmk {

using namespace platform;

// Builds the style word from two table lookups, and a value outside either table falls back to no
// icon or a plain OK box instead of reading past the end. Kind 3 with iconKind 3, for example,
// gives 0x20 | MB_YESNO | MB_DEFBUTTON2.
uint32_t MessageBoxStyle(uint8_t kind, uint8_t iconKind, bool desktopOwner) {
    static const uint32_t kIcons[] = {0x00, 0x30, 0x40, 0x20, 0x10};  // none, exclamation, information, question, stop
    static const uint32_t kButtons[] = {MB_OK, MB_YESNO, MB_OKCANCEL, MB_YESNO | MB_DEFBUTTON2};
    uint32_t style = (iconKind <= 4 ? kIcons[iconKind] : 0) | (kind <= 3 ? kButtons[kind] : MB_OK);
    // A box owned by the desktop disables no window of the program, so it is made system-modal and
    // brought to the front to keep it from being overlooked.
    if (desktopOwner) style |= MB_SYSTEMMODAL | MB_SETFOREGROUND;
    return style;
}

// Sends synchronously, so the caller waits until the handler has finished. The display lock is
// recursive and some handlers take it (OnActivate, for one), so a caller still holding it would
// deadlock with the window's thread. Each level this thread holds is released first and taken
// again afterwards: a depth of 2 means two unlocks, the send, then two locks. Display state read
// before the call may have changed by the time it returns.
LRESULT Application::SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool fromWorker = workerThread.IsRunning() && workerThread.GetThreadId() == GetCurrentThreadId();
    if (fromWorker) ++workerSends_;
    int32_t held = displayLock.DepthHeldByCurrentThread();
    for (int32_t i = 0; i < held; ++i) displayLock.Unlock();
    LRESULT r = mainHost.Send(message, wParam, lParam);
    for (int32_t i = 0; i < held; ++i) displayLock.Lock();
    if (fromWorker) --workerSends_;
    return r;
}

// All the box methods end here, so the modal bracket always surrounds MessageBoxA. A null owner
// becomes the main window and a null caption the application's name.
int Application::ShowBox(uint8_t kind, const char* text, uint8_t iconKind, HWND owner, const char* caption) {
    if (!owner) owner = MainWindow();
    uint32_t style = MessageBoxStyle(kind, iconKind, owner == GetDesktopWindow());
    BeginModal();
    int answer = MessageBoxA(owner, text, caption ? caption : appInfo.appName.c_str(), style);
    EndModal();
    return answer;
}

void Application::ShowMessage(const char* text, uint8_t iconKind, HWND owner, const char* caption) {
    ShowBox(0, text, iconKind, owner, caption);
}

bool Application::AskYesNo(const char* text, uint8_t iconKind, HWND owner, const char* caption) {
    return ShowBox(1, text, iconKind, owner, caption) == IDYES;
}

bool Application::AskYesNoDefaultNo(const char* text, uint8_t iconKind, HWND owner, const char* caption) {
    return ShowBox(3, text, iconKind, owner, caption) == IDYES;
}

bool Application::AskOkCancel(const char* text, uint8_t iconKind, HWND owner, const char* caption) {
    return ShowBox(2, text, iconKind, owner, caption) == IDOK;
}

// Has the window's thread show the box through OnMessageBoxRequest. The request lives on this
// stack frame, which works only because the send does not return before the handler is done. The
// answer starts at 1, and kind 0 leaves it so; without a live main window the result is 0, the
// same as a refusal.
uint8_t Application::RequestMessageBox(uint8_t kind, const char* text, uint8_t iconKind, const char* caption) {
    if (!mainHost.IsAlive()) return 0;
    MessageBoxRequest r{kind, text, caption, iconKind, 1};
    running_ = false;
    OnModalBegin();
    SendToMainWindow(kMsgMessageBox, reinterpret_cast<WPARAM>(&r), 0);
    running_ = true;
    OnModalEnd();
    return r.answer;
}

// modalFromBox_ stays set for the whole bracket, so that a menu loop ending meanwhile does not
// clear modal_ in OnExitMenuLoop. Must be paired with EndModal.
void Application::BeginModal() {
    modalFromBox_ = true;
    modal_ = true;
    inputManager.BeginModal();
    if (SingleThreadMode()) {
        running_ = false;
        OnModalBegin();
    }
    if (mainHost.IsAlive()) SendToMainWindow(kMsgShowCursor, 1, 0);
    if (display.FullScreenModeSet()) {
        DisableScreenSaver();
        display.BeginGdiAccess();
    }
}

// Undoes BeginModal, with the modal flags cleared last, so code reached from OnModalEnd still sees
// modal_ set.
void Application::EndModal() {
    if (display.FullScreenModeSet()) {
        display.EndGdiAccess();
        RestoreScreenSaver();
    }
    // BeginModal showed the cursor unconditionally; it is hidden again only when the mouse device
    // exists and does not want the system cursor itself.
    MouseDevice* mouse = inputManager.GetMouse();
    if (mouse && !mouse->SystemCursorWish() && mainHost.IsAlive()) SendToMainWindow(kMsgShowCursor, 0, 0);
    // What the player pressed on the dialog, and the key or button still down that answered it, are
    // not the game's.
    inputManager.EndModal();
    if (SingleThreadMode()) {
        running_ = true;
        OnModalEnd();
    }
    modal_ = false;
    modalFromBox_ = false;
}

// Acts only in screen mode 1 and only when the saver is on. saverOffByModal_ records that this
// code turned it off, so a saver the user had disabled is not switched on by RestoreScreenSaver.
void Application::DisableScreenSaver() {
    if (screenState.Mode() != 1) return;
    int32_t active = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    if (active) {
        saverOffByModal_ = true;
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
    }
}

void Application::RestoreScreenSaver() {
    if (!saverOffByModal_) return;
    saverOffByModal_ = false;
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
}

// With a visible parent, the window is centred over the main window's client area and keeps its
// z-order. A client area from 100 to 740 and a window 200 wide give left = 100 + (440 >> 1) = 320.
bool Application::CentreWindow(HWND window) {
    RECT wr{};
    GetWindowRect(window, &wr);
    int width = wr.right - wr.left;
    int height = wr.bottom - wr.top;
    HWND parent = GetParent(window);
    if (parent && IsWindowVisible(parent)) {
        RECT client{};
        GetClientRectOnScreen(&client);
        int left = client.left + ((client.right - client.left - width) >> 1);
        int top = client.top + ((client.bottom - client.top - height) >> 1);
        return SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    }
    // Without a visible parent the work area's size is used instead, and the window also becomes
    // topmost, since SWP_NOZORDER is not passed here.
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int left = ((work.right - work.left) >> 1) - (width >> 1);
    int top = ((work.bottom - work.top) >> 1) - (height >> 1);
    return SetWindowPos(window, HWND_TOPMOST, left, top, 0, 0, SWP_NOSIZE);
}

// GetClientRect reports coordinates relative to the client area itself, so both corners are
// shifted by the screen position of its origin. A null out is ignored.
void Application::GetClientRectOnScreen(RECT* out) const {
    if (!out) return;
    POINT origin{0, 0};
    platform::ClientToScreen(MainWindow(), &origin);
    RECT client{};
    GetClientRect(MainWindow(), &client);
    *out = {client.left + origin.x, client.top + origin.y, client.right + origin.x, client.bottom + origin.y};
}

}  // namespace pmk

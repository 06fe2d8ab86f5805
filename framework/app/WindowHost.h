#pragma once
// One window plus a table from message id to handler. Dispatch runs the
// handler, then the host's default handling, then DefWindowProcA, stopping at
// the first that answers 0. The application's windows use AppWindowHost.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/win/Window.h"

namespace pmk {

class WindowHost;

struct WindowMessage {
    WindowHost* host;
    platform::UINT message;
    platform::WPARAM wParam;
    platform::LPARAM lParam;
    platform::LRESULT result;  // 0 before dispatch; returned to the caller of the procedure
    platform::HWND GetHwnd() const;
};

class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    // 0 handled (the handler sets the result when one is needed); non-zero goes on.
    virtual int Invoke(WindowMessage& msg) = 0;
};

// Calls a member function on an object; with either missing it counts as handled.
template <class T>
class MemberMessageHandler : public MessageHandler {
public:
    using Method = int (T::*)(WindowMessage&);
    MemberMessageHandler(T* object, Method method) : object_(object), method_(method) {}
    int Invoke(WindowMessage& msg) override { return object_ && method_ ? (object_->*method_)(msg) : 0; }

private:
    T* object_;
    Method method_;
};

template <class T>
std::unique_ptr<MessageHandler> BindHandler(T* object, int (T::*method)(WindowMessage&)) {
    return std::make_unique<MemberMessageHandler<T>>(object, method);
}

struct WindowDescription {
    int32_t left = -1;  // screen coordinates, -1 = not placed
    int32_t top = -1;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    uint16_t iconId = 0;
    uint16_t menuId = 0;
    uint8_t placementMode = 0;
    platform::HBRUSH background = nullptr;
    const char* title = nullptr;
    const char* className = nullptr;
};

class WindowHost {
public:
    WindowHost() = default;
    virtual ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // 0 handled; non-zero lets DefWindowProcA run. WM_DESTROY posts quit when asked at Create.
    virtual int DefaultHandler(WindowMessage& msg);

    // 0 created, 1 class registration failed, 2 window creation failed.
    int Create(platform::HINSTANCE instance, const WindowDescription& desc, platform::HWND parent,
               bool postQuitOnDestroy, bool registerClass);
    // Takes ownership; deletes the handler it replaces.
    void SetMessageHandler(platform::UINT message, std::unique_ptr<MessageHandler> handler);
    bool HasHandler(platform::UINT message) const { return handlers_.count(message) != 0; }
    platform::LRESULT Send(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT Post(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    bool IsAlive() const;
    // Destroys the window when alive, then drops every handler.
    void Destroy();
    void ClearHandlers() { handlers_.clear(); }
    void Dispatch(WindowMessage& msg);

    // The window rectangle for a client size; with computePlacement, (left, top, width, height)
    // placed by the host's placement mode.
    void ComputeWindowRect(platform::RECT* out, int clientWidth, int clientHeight, uint32_t style, uint32_t exStyle,
                           bool hasMenu, bool computePlacement, int left, int top) const;

    platform::HWND GetHwnd() const { return hwnd_; }
    uint8_t PlacementMode() const { return placementMode_; }
    void SetPlacementMode(uint8_t mode) { placementMode_ = mode; }

private:
    friend platform::LRESULT WindowHostProc(platform::HWND, platform::UINT, platform::WPARAM, platform::LPARAM);

    platform::HWND hwnd_ = nullptr;
    std::map<platform::UINT, std::unique_ptr<MessageHandler>> handlers_;
    bool postQuitOnDestroy_ = false;
    uint8_t placementMode_ = 0;
};

class AppWindowHost : public WindowHost {
public:
    // Adds the IME messages' default handling to the base's.
    int DefaultHandler(WindowMessage& msg) override;
    // Read by the IME handling; set by the application.
    bool fullScreen = false;
    bool candidateOpen = false;
    platform::POINT candidatePoint{0, 0};
};

// The one procedure of every registered class.
platform::LRESULT WindowHostProc(platform::HWND hwnd, platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam);
// 0 on failure.
platform::ATOM RegisterWindowClass(platform::HINSTANCE instance, const WindowDescription& desc);
// "BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR", "STATIC" (case-sensitive); null counts.
bool IsStandardControlClass(const char* className);

inline constexpr platform::UINT WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr platform::UINT WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr platform::UINT WM_IME_COMPOSITION = 0x010F;
inline constexpr platform::UINT WM_IME_SETCONTEXT = 0x0281;
inline constexpr platform::UINT WM_IME_NOTIFY = 0x0282;
inline constexpr platform::LPARAM GCS_RESULTSTR = 0x800;
inline constexpr platform::WPARAM IMN_CLOSECANDIDATE = 0x0004;
inline constexpr platform::WPARAM IMN_OPENCANDIDATE = 0x0005;
inline constexpr platform::WPARAM IMN_OPENSTATUSWINDOW = 0x0002;

}  // namespace pmk

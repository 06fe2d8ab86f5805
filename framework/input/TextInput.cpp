/*
 * Takes typed input from a window by swapping its procedure for Thunk, which finds the TextInput
 * through gThunkTarget, so one object at a time gets the messages. TextInputWindowProc stores the
 * last key and the character bytes under lock_, then passes the message on to the saved procedure.
 * DeliverTextInput takes them later on its caller's thread. A detach or the destructor puts the
 * old procedure back.
 */
#include "framework/input/TextInput.h"

#include <cstring>

#include "framework/input/TextInputReceiver.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/Message.h"

namespace pmk {
namespace {

// The one text input whose window is subclassed; the thunk has no other context.
std::atomic<TextInput*> gThunkTarget{nullptr};

}  // namespace

TextInput::~TextInput() {
    {
        LockGuard guard(lock_);
        RestoreProcedure();
        attached_.store(nullptr, std::memory_order_release);
    }
    // Clears the target only if it is still this object; another one attached later keeps it.
    TextInput* self = this;
    gThunkTarget.compare_exchange_strong(self, nullptr);
}

// The caller holds lock_. The exchange empties savedProc_, so a second call does nothing, and
// IsWindow skips a window already destroyed.
void TextInput::RestoreProcedure() {
    platform::HWND attached = attached_.load(std::memory_order_acquire);
    platform::WNDPROC saved = savedProc_.exchange(nullptr, std::memory_order_acq_rel);
    if (saved && attached && platform::IsWindow(attached)) {
        platform::SetWindowLongPtrA(attached, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(saved));
    }
}

int TextInput::AttachTextInput(platform::HWND window) {
    // The IME switch is sent before the text lock is taken: the window thread
    // may be waiting for that lock inside a WM_CHAR, and would never run the send.
    platform::HWND previous = attached_.load(std::memory_order_acquire);
    if (window && !IsImeEnabled()) {
        platform::SendMessageA(window, kMsgSetImeEnabled, 1, 0);
    } else if (!window && previous && IsImeEnabled()) {
        platform::SendMessageA(previous, kMsgSetImeEnabled, 0, 0);
    }
    LockGuard guard(lock_);
    RestoreProcedure();
    if (window) {
        ime_.Attach(window);
        attached_.store(window, std::memory_order_release);
        // Read after RestoreProcedure: attaching the same window twice would otherwise save Thunk
        // as the procedure to call next.
        savedProc_.store(
            reinterpret_cast<platform::WNDPROC>(platform::GetWindowLongPtrA(window, platform::GWLP_WNDPROC)),
            std::memory_order_release);
        gThunkTarget.store(this, std::memory_order_release);
        // Comes last, since messages can reach Thunk at once and need gThunkTarget and savedProc_.
        platform::SetWindowLongPtrA(window, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(&Thunk));
    } else if (previous) {
        ime_.Attach(nullptr);
        attached_.store(nullptr, std::memory_order_release);
    }
    pendingKey_ = 0;
    count_ = 0;
    delivered_ = 0;
    leadPending_ = false;
    return 0;
}

int TextInput::SetImeEnabled(bool on) {
    platform::ImmAssociateContextExProc associateEx = platform::GetImmAssociateContextEx();
    if (!associateEx) return 1;
    if (on) {
        if (IsImeEnabled()) return 0;
        // IACE_DEFAULT gives the window its default input context back, so none has to be kept
        // from the removal below.
        bool ok = associateEx(mainWindow_, nullptr, platform::IACE_DEFAULT);
        imeEnabled_.store(true, std::memory_order_release);
        return ok ? 0 : 2;
    }
    if (!IsImeEnabled()) return 0;
    platform::HIMC previous = platform::ImmAssociateContext(mainWindow_, nullptr);
    imeEnabled_.store(false, std::memory_order_release);
    return previous ? 0 : 3;
}

bool TextInput::SetTextInputImeOpen(bool open) {
    platform::HWND attached = GetAttachedWindow();
    if (!attached) return false;
    platform::SendMessageA(attached, kMsgSetImeOpen, open ? 1 : 0, 0);
    return true;
}

int32_t TextInput::PendingKey() const {
    LockGuard guard(lock_);
    return pendingKey_;
}

bool TextInput::DeliverTextInput(TextInputReceiver* receiver) {
    int32_t key = 0;
    char text[kCapacity];
    int32_t count = 0;
    {
        LockGuard guard(lock_);
        key = pendingKey_;
        pendingKey_ = 0;
        if (key == 0) {
            // Text waits while its last character is half there, and delivered_ keeps the same
            // text from going out twice.
            if (delivered_ != 0 || count_ <= 0 || leadPending_) return false;
            count = count_;
            std::memcpy(text, text_, static_cast<size_t>(count));
            // The bytes stay in text_; the next WM_CHAR sees delivered_ and starts over from 0.
            delivered_ = count_;
        }
    }
    // The receiver runs outside the lock: it may send to the window thread.
    if (key != 0) return receiver ? receiver->OnKeyInput(static_cast<uint8_t>(key)) : false;
    return receiver ? receiver->OnTextInput(text, count) : false;
}

platform::LRESULT TextInput::TextInputWindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                                 platform::LPARAM lParam) {
    if (message == platform::WM_KEYDOWN) {
        LockGuard guard(lock_);
        // There is one slot: a later key-down before the delivery replaces this one.
        pendingKey_ = static_cast<int32_t>(wParam);
    } else if (message == platform::WM_CHAR) {
        LockGuard guard(lock_);
        if (delivered_ != 0) {
            count_ = 0;
            delivered_ = 0;
        }
        auto byte = static_cast<uint8_t>(wParam);
        if (count_ >= kCapacity) {
            // Full: the byte is lost, and with it the half character before it.
            if (leadPending_) {
                // With 31 single bytes and a lead byte the buffer holds 32; the trail byte finds
                // it full, and count_ drops to 31.
                --count_;
                leadPending_ = false;
            }
        } else {
            // A byte after a lead is its trail, whatever its value: 0x83 0x83 sets the flag and
            // then clears it, one character of two bytes.
            leadPending_ = leadPending_ ? false : platform::IsDBCSLeadByte(byte);
            text_[count_++] = static_cast<char>(byte);
        }
    } else if (message == kMsgSetImeOpen) {
        ime_.SetOpen(wParam != 0);
    }
    platform::WNDPROC next = savedProc_.load(std::memory_order_acquire);
    // savedProc_ is empty when a detach ran while this message was on its way.
    if (!next) next = reinterpret_cast<platform::WNDPROC>(platform::GetWindowLongPtrA(window, platform::GWLP_WNDPROC));
    // The window's own procedure may be this thunk: never call it again.
    if (!next || next == &Thunk) return platform::DefWindowProcA(window, message, wParam, lParam);
    return platform::CallWindowProcA(next, window, message, wParam, lParam);
}

platform::LRESULT TextInput::Thunk(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                   platform::LPARAM lParam) {
    TextInput* target = gThunkTarget.load(std::memory_order_acquire);
    if (!target) return platform::DefWindowProcA(window, message, wParam, lParam);
    platform::LRESULT result = target->TextInputWindowProc(window, message, wParam, lParam);
    // Detaches after the old procedure has seen the message, which still needs savedProc_ to get
    // there.
    if (message == platform::WM_DESTROY) target->AttachTextInput(nullptr);
    return result;
}

}  // namespace pmk

#pragma once
// The root of the application classes: keeps the process's start arguments,
// owns the message loop and the accelerator table, and fixes the order of
// start-up, main work and shutdown. One instance per process, on the stack of
// the entry function, which returns Run's result as the exit code.
#include <atomic>
#include <cstdint>

#include "platform/win/Accelerator.h"
#include "platform/win/Message.h"

namespace pmk {

class MessageLoopApp {
public:
    // runMode: 0 single-thread (the main routine pumps messages itself), else worker-thread mode.
    explicit MessageLoopApp(uint8_t runMode);
    virtual ~MessageLoopApp();
    MessageLoopApp(const MessageLoopApp&) = delete;
    MessageLoopApp& operator=(const MessageLoopApp&) = delete;

    // 0 success; any other value ends Run with it.
    virtual int Initialize() = 0;
    // The whole program in single-thread mode; the loop itself has none.
    virtual void MainRoutine() {}
    // Called exactly once on every path through Run, with the failure code or 0; nothing to undo here.
    virtual void Terminate(int code) {}
    // True swallows the message; the loop alone swallows none.
    virtual bool PreTranslateMessage(platform::MSG msg) { return false; }
    // Caption for the loop's own error box; null for the default.
    virtual const char* GetTitle() const { return nullptr; }
    // True while a text box has the keyboard: the keys that type go to it, not to the accelerators.
    virtual bool TextBoxHasKeyboard() const { return false; }

    int Run(platform::HINSTANCE instance, platform::HINSTANCE previous, const char* commandLine, int showCommand);
    // Drains the queue without blocking: 1 when WM_QUIT was removed, 0 when the queue is empty.
    // With all false the high-rate pointer messages are thrown away undispatched.
    int PumpMessages(bool all);
    // Loads the low 16 bits of id from the stored instance; true when a table was loaded.
    bool LoadAccelerators(unsigned id);

    platform::HINSTANCE GetInstance() const { return instance_; }
    const char* GetCommandLine() const { return commandLine_; }
    int GetShowCommand() const { return showCommand_; }
    uint8_t GetRunMode() const { return runMode_; }
    bool QuitSeen() const { return quitSeen_ != 0; }
    platform::HACCEL GetAcceleratorTable() const { return accelTable_; }

protected:
    void SetRunMode(uint8_t mode) { runMode_ = mode; }
    void SetAcceleratorWindow(platform::HWND hwnd) { accelWindow_ = hwnd; }
    // What Run returns after the main routine or the message loop: 0 for a game that ended, so a
    // launcher can tell a failure from a finish. The first failure stays, with WHY (a few words,
    // a string that lives on), which Run prints on stderr: a desktop's message box leaves no trace
    // in a log. Any thread may set it.
    void SetExitCode(int code, const char* why) {
        int none = 0;
        if (exitCode_.compare_exchange_strong(none, code)) exitReason_.store(why);
    }
    int ExitCode() const { return exitCode_.load(); }

private:
    // A run that ends with a failure CODE says so on stderr, with the reason kept for it.
    void TellFailure(int code) const;
    // Accelerator translation, then translate and dispatch.
    void Deliver(const platform::MSG& msg);

    platform::HINSTANCE instance_ = nullptr;
    platform::HINSTANCE previousInstance_ = nullptr;
    const char* commandLine_ = nullptr;  // not copied
    int showCommand_ = 0;
    platform::HACCEL accelTable_ = nullptr;
    platform::HWND accelWindow_ = nullptr;
    uint8_t runMode_;
    std::atomic<int> exitCode_{0};
    std::atomic<const char*> exitReason_{nullptr};
    uint8_t quitSeen_ = 0;
};

}  // namespace pmk

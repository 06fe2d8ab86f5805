// The pellmark executable: a minimal application on the message loop until
// the framework application replaces it. "/W" chooses worker-thread mode.
#include <cstring>
#include <string>

#include "framework/MessageLoopApp.h"
#include "framework/WorkerThread.h"
#include "platform/core/Sync.h"

namespace {

class StarterApp : public pmk::MessageLoopApp {
public:
    explicit StarterApp(bool worker) : MessageLoopApp(worker ? 1 : 0) {}
    ~StarterApp() override { thread_.Join(); }

    int Initialize() override {
        if (GetRunMode() == 0) return 0;
        mainThread_ = platform::GetCurrentThreadId();
        return thread_.SetCallback(pmk::RefCountedCallback::Bind(this, &StarterApp::WorkerMain)) == 0 ? 0 : 1;
    }
    void MainRoutine() override { PumpMessages(true); }

private:
    // Ends the window thread's loop from the game thread.
    void WorkerMain() { platform::PostThreadMessageA(mainThread_, platform::WM_QUIT, 0, 0); }

    pmk::WorkerThread thread_;
    uint32_t mainThread_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;
    bool worker = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/W") == 0) worker = true;
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    platform::PeekMessageA(nullptr, nullptr, 0, 0, platform::PM_NOREMOVE);  // makes this thread's queue
    StarterApp app(worker);
    return app.Run(nullptr, nullptr, commandLine.c_str(), 1);
}

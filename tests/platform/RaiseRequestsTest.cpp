// A later start asks the copy that holds the single-instance lock to bring its windows forward.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/MutexOwner.h"
#include "platform/core/Sync.h"
#include "platform/win/Message.h"
#include "platform/win/RaiseRequests.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

uint32_t Raises(HWND hwnd) { return ForegroundRequests(hwnd); }

// Pumps this thread's messages until done holds, for at most 10 s of wall time (the request
// comes from a signal, not from the injected clock).
template <class Done>
bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(RaiseRequests, TheLocksOwnerRestoresAndRaisesItsWindows) {
    pmk::testsupport::TempFolder locks;
    SetMutexFolder(locks.Host().c_str());
    WatchRaiseRequests();
    HANDLE mine = CreateMutexA(nullptr, true, "Pmk Raise Game");
    ASSERT_NE(mine, nullptr);
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "Pmk Raise Class";
    RegisterClassExA(&wc);
    HWND window = CreateWindowExA(0, "Pmk Raise Class", "game", WS_OVERLAPPED | WS_CAPTION, 0, 0, 64, 48, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(window));
    const uint32_t before = Raises(window);

    // As a second start sees it: the lock is held, and its owner is asked.
    HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, false, "Pmk Raise Game");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(MutexOwnerProcessId(other), static_cast<int>(getpid()));
    EXPECT_TRUE(RaiseLockOwner(other));
    EXPECT_TRUE(PumpUntil([&] { return Raises(window) > before; })) << "the window was not brought forward";
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetForegroundWindow(), window);

    CloseHandle(other);
    DestroyWindow(window);
    UnregisterClassA("Pmk Raise Class", nullptr);
    ReleaseMutex(mine);
    CloseHandle(mine);
    SetMutexFolder(nullptr);
}

// SIGUSR1 would end a process that does not catch it: such an owner is not asked.
TEST(RaiseRequests, AnOwnerThatDoesNotWatchIsLeftAlone) {
    pmk::testsupport::TempFolder locks;
    SetMutexFolder(locks.Host().c_str());
    HANDLE probe = CreateMutexA(nullptr, false, "Pmk Raise Other");  // learns the lock file's path
    ASSERT_NE(probe, nullptr);
    CloseHandle(probe);
    std::string file;
    for (const auto& e : std::filesystem::directory_iterator(locks.Host())) file = e.path().string();
    ASSERT_FALSE(file.empty());
    // Another program holds the lock and has written its process id, but never catches SIGUSR1.
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", "echo $$ > \"$0\"; exec flock \"$0\" sleep 30", file.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    HANDLE other = nullptr;
    for (int i = 0; i < 200 && !other; ++i) {
        other = OpenMutexA(MUTEX_ALL_ACCESS, false, "Pmk Raise Other");
        if (!other) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(MutexOwnerProcessId(other), static_cast<int>(child));
    EXPECT_FALSE(RaiseLockOwner(other));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the owner was ended";
    CloseHandle(other);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    SetMutexFolder(nullptr);
}

}  // namespace
}  // namespace platform

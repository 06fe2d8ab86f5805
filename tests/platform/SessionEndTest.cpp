#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Message.h"
#include "platform/win/SessionEnd.h"
#include "platform/win/Window.h"
#include "tests/platform/AllocationFaults.h"

namespace platform {
namespace {

std::mutex gMutex;
std::vector<std::string> gSeen;
HWND gRefusing = nullptr;

LRESULT SessionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION) {
        std::lock_guard<std::mutex> lock(gMutex);
        gSeen.push_back((msg == WM_QUERYENDSESSION ? "query " : "end ") + GetWindowTextA(hwnd) +
                        (msg == WM_ENDSESSION ? " " + std::to_string(wParam) : ""));
        if (msg == WM_QUERYENDSESSION && hwnd == gRefusing) return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SessionEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &SessionProc;
        wc.lpszClassName = "Pmk Session Class";
        RegisterClassExA(&wc);
        gSeen.clear();
        gRefusing = nullptr;
        a_ = CreateWindowExA(0, "Pmk Session Class", "a", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        b_ = CreateWindowExA(0, "Pmk Session Class", "b", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(a_ && b_);
    }
    void TearDown() override {
        DestroyWindow(a_);
        DestroyWindow(b_);
        UnregisterClassA("Pmk Session Class", nullptr);
    }
    std::vector<std::string> Seen() {
        std::lock_guard<std::mutex> lock(gMutex);
        std::vector<std::string> seen = gSeen;
        std::sort(seen.begin(), seen.end());
        return seen;
    }
    HWND a_ = nullptr, b_ = nullptr;
};

TEST_F(SessionEndTest, EveryWindowIsAskedThenToldTheOutcome) {
    struct Case {
        bool bRefuses;
        bool agreed;
        std::vector<std::string> seen;
    } cases[] = {
        {false, true, {"end a 1", "end b 1", "query a", "query b"}},
        {true, false, {"end a 0", "end b 0", "query a", "query b"}},
    };
    for (const Case& c : cases) {
        gSeen.clear();
        gRefusing = c.bRefuses ? b_ : nullptr;
        EXPECT_EQ(EndSession(), c.agreed);
        EXPECT_EQ(Seen(), c.seen);
    }
}

TEST_F(SessionEndTest, SigtermAsksTheWindowsOnTheirThreadThenEnds) {
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    WatchSessionEnd([&ended] { ended.set_value(); });
    raise(SIGTERM);
    // The questions are sent to this thread: they run while it waits for messages.
    while (Seen().size() < 4) WaitMessage();
    done.get();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"end a 1", "end b 1", "query a", "query b"}));
}

// Memory gone for every thread but the windows' (the mapping limit reached
// elsewhere): the end still asks and tells each window, so the game keeps its
// settings, and then ends.
TEST_F(SessionEndTest, SigtermAsksTheWindowsWhenTheWatcherCannotAllocate) {
    if (!testsupport::ScopedAllocationFaults::Available()) GTEST_SKIP() << "the sanitizer's operator new stays";
    std::atomic<bool> ended{false};
    WatchSessionEnd([&ended] { ended = true; });
    {
        testsupport::ScopedAllocationFaults faults;
        raise(SIGTERM);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && std::chrono::steady_clock::now() < giveUp) {
            // Runs what was sent here, or comes back within the backend's pump interval.
            ProcessSentMessages();
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"end a 1", "end b 1", "query a", "query b"}));
}

// A desktop box blocks the window's thread in a host call: the questions of a
// logout still reach the windows while it is up.
TEST_F(SessionEndTest, WindowsAnswerWhileTheirThreadWaitsForABox) {
    std::promise<bool> agreed;
    std::future<bool> outcome = agreed.get_future();
    std::thread logout([&agreed] { agreed.set_value(EndSession()); });
    const int answer = RunServingSends([&outcome] {
        // The box stays up until the logout has its answer (or long past when it cannot get one).
        return outcome.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? 7 : -1;
    });
    logout.join();
    EXPECT_EQ(answer, 7);
    EXPECT_TRUE(outcome.get());
    EXPECT_EQ(Seen(), (std::vector<std::string>{"end a 1", "end b 1", "query a", "query b"}));
}

}  // namespace
}  // namespace platform

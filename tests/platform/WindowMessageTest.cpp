/*
 * Exercises windows, per-thread message queues, waits, accelerators and message boxes without a
 * real display. The window tests share a fixture whose class procedure logs each message it gets
 * in gSeen; a test then compares that log, the return values and what is left in the queue with
 * what it expects. A queue belongs to its thread and outlives a single test, so the fixture drains
 * it before and after. Waits are tried on an injected clock, where a scripted player acts whenever
 * the time is read, and on the host's clock with real threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessDialogs.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/core/Sync.h"
#include "platform/win/Accelerator.h"
#include "platform/win/Dialog.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"

namespace platform {
namespace {

// One message as the window procedure received it. The thread id shows that a send from a worker
// was carried over to the window's own thread.
struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t thread;
};
// RecordingProc can run on a worker's thread as well as on the test's, hence the mutex. Tests
// touch the log without it only while no other thread is sending.
std::vector<Seen> gSeen;
std::mutex gSeenMutex;

// Logs first, then picks the answer: WM_USER + 1 doubles wParam, so a send of 21 must return 42,
// and WM_CREATE with a creation parameter returns -1, which refuses the window. The lock ends
// before DefWindowProcA, because that can come back into this procedure: its answer to WM_CLOSE
// destroys the window, which logs WM_DESTROY, and a std::mutex must not be locked twice by one
// thread.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> lock(gSeenMutex);
        gSeen.push_back({msg, wParam, lParam, GetCurrentThreadId()});
    }
    if (msg == WM_USER + 1) return static_cast<LRESULT>(wParam * 2);
    // The message is tested first, as lParam points to a CREATESTRUCTA only during creation.
    if (msg == WM_CREATE && reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams) return -1;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = "Pmk Test Class";
        RegisterClassExA(&wc);
        // A message left by an earlier test on this thread would otherwise be the first one read
        // here.
        DiscardThreadQueue();
        gSeen.clear();
    }
    void TearDown() override {
        // Windows go before their class is unregistered, as Win32 refuses to unregister a class
        // still in use. A test that destroys its own window clears created_, so no dead handle is
        // destroyed again here.
        for (HWND w : created_) DestroyWindow(w);
        DiscardThreadQueue();
        UnregisterClassA("Pmk Test Class", nullptr);
    }
    // The class name is in capitals, unlike the registered one, so each window made here also
    // relies on names matching in any letter case. A non-null param makes RecordingProc refuse the
    // window; the null result is returned but not kept for TearDown.
    HWND Make(void* param = nullptr) {
        HWND w = CreateWindowExA(0, "PMK TEST CLASS", "t", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, param);
        if (w) created_.push_back(w);
        return w;
    }
    std::vector<UINT> Messages() {
        std::lock_guard<std::mutex> lock(gSeenMutex);
        std::vector<UINT> out;
        for (auto& s : gSeen) out.push_back(s.msg);
        return out;
    }
    std::vector<HWND> created_;
};

TEST_F(WindowTest, CreationMessagesAndRefusal) {
    HWND w = Make();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    // The name comes back as it was registered, not as Make spelled it.
    EXPECT_EQ(GetClassNameA(w), "Pmk Test Class");
    EXPECT_EQ(FindWindowA("pmk test class", "t"), w);
    gSeen.clear();
    int marker = 0;
    EXPECT_EQ(Make(&marker), nullptr);  // WM_CREATE answered -1
    // The refusal comes after WM_NCCREATE has succeeded, so the half-made window still gets both
    // teardown messages.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    WNDCLASSEXA dup{};
    dup.lpfnWndProc = &RecordingProc;
    dup.lpszClassName = "pmk test CLASS";
    // A name that differs only in letter case is a duplicate, and the second registration returns
    // 0.
    EXPECT_EQ(RegisterClassExA(&dup), 0);
}

TEST_F(WindowTest, PointerSizedSlotsAndSubclassing) {
    HWND w = Make();
    // Needs more than 32 bits: a slot or parameter that passed through a 32-bit type would lose
    // its upper half.
    const LONG_PTR wide = static_cast<LONG_PTR>(0x7FEDCBA987654321LL);
    // The setter returns the former value, which is 0 in a new window.
    EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, wide), 0);
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), wide);

    // Static, because a lambda converts to a WNDPROC only if it captures nothing.
    static WNDPROC previous = nullptr;
    static int subclassCalls = 0;
    subclassCalls = 0;
    WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        ++subclassCalls;
        return CallWindowProcA(previous, h, m, wp, lp);
    };
    // The old procedure has to be stored before the next message arrives, since sub passes each
    // one on through it.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
    EXPECT_EQ(previous, &RecordingProc);

    // This is 2^32 + 21, and its double, 2^33 + 42, needs a 64-bit result as well.
    const WPARAM wideW = static_cast<WPARAM>(0x100000000ULL + 21);
    gSeen.clear();
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, wideW, wide), static_cast<LRESULT>(wideW * 2));
    EXPECT_EQ(subclassCalls, 1);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].lParam, wide);
}

TEST_F(WindowTest, QuitComesAfterEarlierPostsAndLaterOnesStay) {
    HWND w = Make();
    PostMessageA(w, WM_USER + 10, 0, 0);
    PostQuitMessage(7);
    PostMessageA(w, WM_USER + 11, 0, 0);
    MSG m{};
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, WM_USER + 10u);
    EXPECT_EQ(m.hwnd, w);
    // The quit keeps its place among the posts: after WM_USER + 10, before WM_USER + 11.
    // GetMessageA returns 0 for it and wParam carries the exit code.
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, 7u);
    // The quit has been used up, so the later post can be reached; PM_NOREMOVE leaves it queued,
    // and the count stays 1.
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 11u);
    EXPECT_EQ(CountPostedMessages(), 1);
}

// The wait for a message or a deadline passes its time on the injected clock:
// a test's clock moves, nothing sleeps.
TEST_F(WindowTest, MessageWaitEndsOnAMessageOrWhenItsTimeHasPassed) {
    ManualClock clock{1000};
    ScopedClock scoped{&clock};
    // Nothing is queued, so the wait uses its whole 250 ms and moves the clock from 1000 to 1250.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 250, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(timeGetTime(), 1250u);
    PostMessageA(Make(), WM_USER + 3, 0, 0);
    // With a message already waiting the call returns at once, and the clock stays at 1250.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 250, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(timeGetTime(), 1250u);
    // Claims one handle but passes no array: the call fails instead of waiting.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, false, 250, QS_ALLINPUT), WAIT_FAILED);
}

// A test's player on the injected clock: at each planned time it posts a message, moves the
// pointer, puts input straight into the engine, or only looks.
class PlannedPlayer final : public ClockSource, public InputSchedule {
public:
    enum class Act { kPost, kMove, kDirect, kLook };
    // Serves as the input schedule for as long as it lives. It keeps only a reference to the
    // clock, which must outlive it.
    explicit PlannedPlayer(ManualClock& clock) : clock_(clock) { SetInputSchedule(this); }
    ~PlannedPlayer() override { SetInputSchedule(nullptr); }
    // Reading the time is what runs the acts: those whose millisecond has come are carried out in
    // order before the reading returns. An act keyed 1300 is due once the clock stands at
    // 1300000000 ns.
    uint64_t NowNanoseconds() override {
        const uint64_t now = clock_.NowNanoseconds();
        while (!acts_.empty() && acts_.begin()->first * 1000000 <= now) {
            const Act act = acts_.begin()->second;
            // Removed before it runs, because a post reads the clock and so enters this function
            // again; an act still in the map would be run over and over.
            acts_.erase(acts_.begin());
            if (act == Act::kPost) PostThreadMessageA(GetCurrentThreadId(), WM_USER + 9, 0, 0);
            if (act == Act::kMove) HeadlessInput::MoveMouse(40, 30);
            if (act == Act::kDirect) direct_ = true;
        }
        return now;
    }
    // Only moves the clock and counts the rest; acts that fall due run at the next reading.
    void SleepMilliseconds(uint32_t ms) override {
        ++steps;
        clock_.AdvanceMs(ms);
    }
    void SleepUntilNanoseconds(uint64_t deadline) override { clock_.SleepUntilNanoseconds(deadline); }
    // Keys are milliseconds, the answer nanoseconds. UINT64_MAX means that nothing is planned, so
    // a wait may go straight to its own deadline.
    uint64_t NextActNanoseconds(uint64_t) override {
        return acts_.empty() ? UINT64_MAX : acts_.begin()->first * 1000000;
    }
    // Reports the direct input once, then forgets it.
    bool TakeDirectInput() override { return std::exchange(direct_, false); }

    // A map key holds a single act, so a second one set for the same millisecond replaces the
    // first.
    std::map<uint64_t, Act> acts_;  // by clock ms
    int steps = 0;

private:
    ManualClock& clock_;
    bool direct_ = false;
};

// A rest on the injected clock never runs the clock past the player's next act: input there
// (a message, a pointer move) ends it, an act without input lets it go on, and a rest with nothing planned, however
// long, takes one step.
TEST_F(WindowTest, MessageWaitOnTheInjectedClockStopsAtThePlayersActs) {
    using Act = PlannedPlayer::Act;
    // Nearly 25 days in milliseconds: such a case can end in time only by an act or by moving the
    // injected clock, not by sleeping.
    constexpr uint32_t kForever = 0x7FFFFFFF;
    struct Case {
        const char* name;
        std::map<uint64_t, Act> acts;  // ms after the start
        uint32_t wait;
        uint32_t result;
        uint64_t endsAfter;
    } cases[] = {
        {"a posted message", {{300, Act::kPost}}, kForever, WAIT_OBJECT_0, 300},
        {"a pointer move", {{300, Act::kMove}}, kForever, WAIT_OBJECT_0, 300},
        {"input put straight in", {{300, Act::kDirect}}, kForever, WAIT_OBJECT_0, 300},
        {"an act without input", {{300, Act::kLook}, {700, Act::kPost}}, kForever, WAIT_OBJECT_0, 700},
        {"the time-out before the act", {{300, Act::kPost}}, 200, WAIT_TIMEOUT, 200},
        {"nothing planned", {}, kForever, WAIT_TIMEOUT, kForever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1000};
        PlannedPlayer player(clock);
        // Declared after the player so that it ends first, while the player it points to still
        // exists.
        ScopedClock scoped{&player};
        // Acts are keyed by clock time and the clock starts at 1000, so an act 300 ms after the
        // start is stored under 1300.
        for (const auto& [at, act] : c.acts) player.acts_[1000 + at] = act;
        EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, c.wait, QS_ALLINPUT), c.result);
        EXPECT_EQ(clock.NowNanoseconds() / 1000000, 1000 + c.endsAfter);
        if (c.acts.empty()) {
            EXPECT_EQ(player.steps, 1);
        }
        // The wait reports a message without removing it, so a posted WM_USER + 9 is still queued
        // and would end the next case's wait.
        DiscardThreadQueue();
    }
}

// A post reads the clock, and on the injected clock the reading may run the player's act, which
// posts too: both messages arrive, whichever way the program posts.
TEST_F(WindowTest, APostWhoseClockReadingRunsThePlayersPostTakesBoth) {
    HWND w = Make();
    ASSERT_NE(w, nullptr);
    const uint32_t me = GetCurrentThreadId();
    struct Case {
        const char* name;
        std::function<void()> post;
        UINT message;
    } cases[] = {
        {"to a window", [w] { PostMessageA(w, WM_USER + 3, 0, 0); }, WM_USER + 3},
        {"to the thread", [me] { PostThreadMessageA(me, WM_USER + 4, 0, 0); }, WM_USER + 4},
        {"the quit", [] { PostQuitMessage(0); }, WM_QUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock{1000};
        PlannedPlayer player(clock);
        ScopedClock scoped{&player};
        std::atomic<bool> posted{false};
        // The player's post goes to the thread whose reading ran it: the program's, which keeps it.
        std::vector<UINT> arrived;
        // The post runs on a thread of its own, so one that blocks hangs only that thread and the
        // test can still report it.
        std::thread program([&] {
            PeekMessageA(nullptr, nullptr, 0, 0, PM_NOREMOVE);  // its queue, before the act is due
            // The clock already stands at 1000, so the act is due at the next reading, the one
            // inside the post under test.
            player.acts_[1000] = PlannedPlayer::Act::kPost;
            c.post();
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) arrived.push_back(m.message);
            posted = true;
        });
        // A bound of real time: the post that waited on itself never returns.
        for (int i = 0; i < 1000 && !posted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!posted) {
            // A thread that hangs cannot be joined, and destroying a std::thread that is still
            // joinable would end the whole process.
            program.detach();
            FAIL() << "the post never returned";
        }
        program.join();
        // This thread made w, so the post to w lands in this queue and not in the program's. Both
        // queues are gathered before the check, which accepts either order.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) arrived.push_back(m.message);
        EXPECT_NE(std::find(arrived.begin(), arrived.end(), c.message), arrived.end());
        EXPECT_NE(std::find(arrived.begin(), arrived.end(), WM_USER + 9u), arrived.end());
    }
}

// On the host's clock a message posted from another thread ends even a rest without end.
TEST_F(WindowTest, MessageWaitOnTheHostClockEndsAtAPostFromAnotherThread) {
    PeekMessageA(nullptr, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the post
    const uint32_t me = GetCurrentThreadId();
    std::thread poster([me] {
        // The delay makes it likely that the wait has begun. Should the post come first, the wait
        // finds it queued and ends just the same.
        Sleep(20);
        PostThreadMessageA(me, WM_USER + 9, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, false, 0x7FFFFFFF, QS_ALLINPUT), WAIT_OBJECT_0);
    poster.join();
    DiscardThreadQueue();
}

TEST_F(WindowTest, PeekFiltersByWindowAndRange) {
    HWND a = Make();
    HWND b = Make();
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(b, WM_TIMER, 3, 0);
    MSG m{};
    // The filter passes over the older message for a and takes the first one for b. A range of 0
    // to 0 sets no limit.
    ASSERT_TRUE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // Equal bounds pick out a single kind of message, here the last one queued for b.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(CountPostedMessages(), 1);
}

TEST_F(WindowTest, DestroyDropsPostedMessagesAndDeadWindowsRefuse) {
    HWND w = Make();
    PostMessageA(w, WM_USER + 3, 0, 0);
    gSeen.clear();
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(CountPostedMessages(), 0);
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    // A live window would have answered 8.
    EXPECT_EQ(SendMessageA(w, WM_USER + 1, 4, 0), 0);
    MSG m{};
    // An invalid window gives -1, which stays distinct from the 0 that stands for a quit.
    EXPECT_EQ(GetMessageA(&m, w, 0, 0), -1);
    created_.clear();
}

TEST_F(WindowTest, CloseByDefaultDestroys) {
    HWND w = Make();
    PostMessageA(w, WM_CLOSE, 0, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // RecordingProc passes WM_CLOSE on to DefWindowProcA, and that is what destroys the window.
    DispatchMessageA(&m);
    EXPECT_FALSE(IsWindow(w));
    created_.clear();
}

TEST_F(WindowTest, SendFromWorkerRunsOnWindowThreadInsideGetMessage) {
    HWND w = Make();
    std::atomic<LRESULT> result{0};
    std::atomic<uint32_t> senderId{0};
    std::thread worker([&] {
        senderId = GetCurrentThreadId();
        // Blocks the worker until the window's thread has run the procedure. GetMessageA does not
        // return for a sent message: it runs it and goes on waiting, so only the post below ends
        // that wait.
        result = SendMessageA(w, WM_USER + 1, 21, 0);
        PostMessageA(w, WM_USER + 5, 0, 0);  // wakes the window thread once the send has returned
    });
    MSG m{};
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);  // the send runs inside this wait
    EXPECT_EQ(m.message, WM_USER + 5u);
    worker.join();
    EXPECT_EQ(result.load(), 42);
    std::lock_guard<std::mutex> lock(gSeenMutex);
    ASSERT_EQ(gSeen.size(), 3u);  // create messages, then the send
    EXPECT_EQ(gSeen[2].msg, WM_USER + 1u);
    EXPECT_EQ(gSeen[2].thread, GetCurrentThreadId());
    EXPECT_NE(gSeen[2].thread, senderId.load());
}

TEST_F(WindowTest, CrossSendsBetweenTwoWindowThreadsDoNotDeadlock) {
    HWND mine = Make();
    std::atomic<HWND> theirs{nullptr};
    std::atomic<LRESULT> fromWorker{0};
    std::thread worker([&] {
        HWND w = CreateWindowExA(0, "Pmk Test Class", "w", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // Published after the window exists, so the main thread's spin on theirs ends with a
        // handle it can send to.
        theirs = w;
        // Sends to the main thread, which is itself blocked sending here.
        fromWorker = SendMessageA(mine, WM_USER + 1, 5, 0);
        MSG m{};
        // Keeps the window and its queue alive until WM_QUIT arrives. The window is then destroyed
        // here, as Win32 lets only the creating thread do that.
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {}
        DestroyWindow(w);
        DiscardThreadQueue();
    });
    while (!theirs.load()) std::this_thread::yield();
    // While blocked here this thread must still answer the worker's send to mine, or each would
    // wait for the other.
    EXPECT_EQ(SendMessageA(theirs.load(), WM_USER + 1, 8, 0), 16);
    // The worker's send may still be waiting for this thread.
    while (fromWorker.load() == 0) {
        // A result of 0 means the send is still open, since its answer is 5 doubled.
        ProcessSentMessages();
        std::this_thread::yield();
    }
    PostThreadMessageA(GetWindowThreadProcessId(theirs.load()), WM_QUIT, 0, 0);
    worker.join();
    EXPECT_EQ(fromWorker.load(), 10);
}

TEST_F(WindowTest, AcceleratorsMatchModifiersExactly) {
    HWND w = Make();
    // Its address serves as a module handle that no other module shares.
    int anchor = 0;
    HINSTANCE module = &anchor;
    RegisterAcceleratorResource(module, 102,
                                {{FVIRTKEY | FCONTROL, 'X', 40001}, {FVIRTKEY, VK_ESCAPE, 40002}, {0, 'q', 40003}});
    HACCEL table = LoadAcceleratorsA(module, 102);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(LoadAcceleratorsA(module, 103), nullptr);
    // A translated key sends WM_COMMAND with the command id in the low word and 1 in the high
    // word: 40001 becomes 40001 + 65536 = 105537. Modifiers must match both ways, so Ctrl held
    // down keeps the plain Escape entry from matching.
    struct Case {
        const char* name;
        UINT msg;
        WPARAM key;
        bool ctrl;
        int translated;
        WPARAM command;
    } cases[] = {
        {"ctrl+x", WM_KEYDOWN, 'X', true, 1, 40001 | 1u << 16},
        {"x alone", WM_KEYDOWN, 'X', false, 0, 0},
        {"escape", WM_KEYDOWN, VK_ESCAPE, false, 1, 40002 | 1u << 16},
        {"ctrl+escape", WM_KEYDOWN, VK_ESCAPE, true, 0, 0},
        {"character q", WM_CHAR, 'q', false, 1, 40003 | 1u << 16},
        {"key up", WM_KEYUP, 'X', true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Key state outlives a case, and a Ctrl left down by the one before would change the
        // match.
        ResetKeyState();
        if (c.ctrl) SetKeyDown(VK_CONTROL, true);
        gSeen.clear();
        MSG m{w, c.msg, c.key, 0, 0, {0, 0}};
        EXPECT_EQ(TranslateAcceleratorA(w, table, &m), c.translated);
        if (c.translated) {
            ASSERT_EQ(gSeen.size(), 1u);
            EXPECT_EQ(gSeen[0].msg, WM_COMMAND);
            EXPECT_EQ(gSeen[0].wParam, c.command);
        } else {
            EXPECT_TRUE(gSeen.empty());
        }
    }
    ResetKeyState();
}

TEST(Dialog, ScriptedAnswersAndRecordedBoxes) {
    ScriptedDialogs dialogs;
    ScopedDialogService scoped(&dialogs);
    dialogs.Answer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "a", "cap", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(GetDesktopWindow(), "b", "cap", MB_YESNO), IDYES);  // first button once answers run out
    EXPECT_EQ(MessageBoxA(nullptr, "c", nullptr, MB_OKCANCEL), IDOK);
    auto shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shown[1].owner, GetDesktopWindow());
    EXPECT_EQ(shown[2].text, "c");
    // A null caption is recorded as an empty string.
    EXPECT_EQ(shown[2].caption, "");
}

TEST(Dialog, WithoutAServiceTheBoxReadsAsUtf8OnTheTerminal) {
    // With no service set, the box becomes one line on stderr, the caption in brackets and then
    // the text, and the call returns without waiting for anyone.
    testing::internal::CaptureStderr();
    // "エラー" in Shift-JIS.
    EXPECT_EQ(MessageBoxA(nullptr, "\x83\x47\x83\x89\x81\x5B", "cap", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[cap] \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\n");
}

// Captions and texts come from game data: control characters are spelled
// out so they cannot drive the player's terminal.
TEST(Dialog, WithoutAServiceControlCharactersReachTheTerminalSpelledOut) {
    testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "clear\x1B[2J", "App\x1B]0;owned\x07", MB_OK);
    // Each control byte turns into a backslash, an x and two lower-case hex digits, so 0x1B prints
    // as four characters. Printable text such as [2J stays as it is, and the final line break
    // belongs to the box's own format.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[App\\x1b]0;owned\\x07] clear\\x1b[2J\n");
}

}  // namespace
}  // namespace platform

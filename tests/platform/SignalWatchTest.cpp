// A signal answered on a thread of its own, after what that thread took first.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/core/SignalWatch.h"

namespace platform {
namespace {

// Waits for done for at most 10 s of wall time (signals do not follow the injected clock).
template <class Done>
bool WaitFor(Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(SignalWatch, EachSignalIsAnsweredOnTheThreadThatBeganBeforeTheWatch) {
    // The watch outlives the test: what its answers touch does too.
    static std::thread::id begun, answeredOn;
    static std::atomic<int> answers{0};
    ASSERT_TRUE(WatchSignal(
        SIGUSR2, [] { begun = std::this_thread::get_id(); },
        [] {
            answeredOn = std::this_thread::get_id();
            answers.fetch_add(1);
        }));
    EXPECT_NE(begun, std::thread::id{}) << "the watch was in place before its thread began";
    EXPECT_NE(begun, std::this_thread::get_id());
    for (int n = 1; n <= 2; ++n) {
        raise(SIGUSR2);
        ASSERT_TRUE(WaitFor([&] { return answers.load() >= n; })) << "signal " << n << " was not answered";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answers.load(), 2) << "one answer a signal";
    EXPECT_EQ(answeredOn, begun);
}

}  // namespace
}  // namespace platform

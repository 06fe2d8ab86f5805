#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/Process.h"

namespace {

// True once this process has no child left at all, reaped or running.
bool NoChildLeft() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

TEST(Process, ChildNotWaitedForDoesNotLingerAfterItEnds) {
    ASSERT_TRUE(NoChildLeft());
    for (uint32_t wait : {platform::kWaitNone, platform::kWaitForInputIdle}) {
        ASSERT_TRUE(platform::CreateProcessA("true", wait));
        // An ended child nobody waits for stays behind as a zombie for good;
        // give the real one ample time to end and be collected.
        bool gone = false;
        for (int i = 0; i < 1000 && !gone; ++i) {
            gone = NoChildLeft();
            if (!gone) ::usleep(5000);
        }
        EXPECT_TRUE(gone) << "wait kind " << wait;
    }
}

}  // namespace

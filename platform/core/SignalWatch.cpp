#include "platform/core/SignalWatch.h"

#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace platform {

namespace {

struct Watch {
    sem_t posts;
    std::function<void()> answer;
};
// By signal number; an entry is filled before its handler is installed.
Watch gWatches[NSIG];

void Post(int sig) { sem_post(&gWatches[sig].posts); }

void Run(int sig, const std::function<void()>* begin, sem_t* ready) {
    if (*begin) (*begin)();
    // BEGIN is the starter's, and it waits for this: gone after the post.
    sem_post(ready);
    Watch& watch = gWatches[sig];
    for (;;) {
        if (sem_wait(&watch.posts) != 0) {
            if (errno == EINTR) continue;
            return;
        }
        watch.answer();
    }
}

}  // namespace

bool WatchSignal(int sig, const std::function<void()>& begin, std::function<void()> answer) {
    if (sig <= 0 || sig >= NSIG) return false;
    Watch& watch = gWatches[sig];
    if (sem_init(&watch.posts, 0, 0) != 0) return false;
    sem_t ready;
    if (sem_init(&ready, 0, 0) != 0) return false;
    watch.answer = std::move(answer);
    std::thread(Run, sig, &begin, &ready).detach();
    while (sem_wait(&ready) != 0 && errno == EINTR) {}
    sem_destroy(&ready);
    struct sigaction action {};
    action.sa_handler = &Post;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(sig, &action, nullptr) == 0;
}

}  // namespace platform

/*
 * Runs an operation under a changed folder mode, and measures how far memory peaks. For root,
 * WithFolderMode forks a child that gives up its rights, and the result comes back through a pipe.
 * PeakMemory resets the kernel's peak at construction and compares it with the starting size
 * later.
 */
#include "tests/support/HostConditions.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace pmk::testsupport {
namespace {

constexpr uid_t kNobody = 65534;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A "Name:   123 kB" line of /proc/self/status, in bytes.
uint64_t StatusBytes(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(name);
    while (std::getline(in, line)) {
        // The colon check keeps a name from matching a longer one that begins with it. stoull
        // skips the blanks and stops before "kB", so 123 kB gives 125952.
        if (line.compare(0, n, name) == 0 && line.size() > n && line[n] == ':')
            return std::stoull(line.substr(n + 1)) * 1024;
    }
    return 0;
}

}  // namespace

int WithReadOnlyFolder(const std::string& hostFolder, const std::function<int()>& op) {
    return WithFolderMode(hostFolder, 0555, op);
}

int WithFolderMode(const std::string& hostFolder, unsigned mode, const std::function<int()>& op) {
    struct stat before;
    if (::stat(hostFolder.c_str(), &before) != 0) return -1000;
    ::chmod(hostFolder.c_str(), mode);
    // -1000 remains when the pipe or the fork fails, -1001 means the child could not give up root,
    // and -1002 that it ended without sending a result.
    int result = -1000;
    if (::geteuid() != 0) {
        result = op();
    } else {
        int pipeFds[2];
        if (::pipe(pipeFds) == 0) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(pipeFds[0]);
                int r = -1001;
                // The group goes first, since after setuid the process may no longer change it.
                // What op changes in memory stays in the child.
                if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) r = op();
                (void)!::write(pipeFds[1], &r, sizeof r);
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            if (child > 0 && ::read(pipeFds[0], &result, sizeof result) != sizeof result) result = -1002;
            ::close(pipeFds[0]);
            if (child > 0) ::waitpid(child, nullptr, 0);
        }
    }
    ::chmod(hostFolder.c_str(), before.st_mode & 07777);
    return result;
}

PeakMemory::PeakMemory() {
    // Writing 5 resets the peak resident size to the present one.
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    available_ = static_cast<bool>(reset) && !kSanitized;
    start_ = StatusBytes("VmRSS");
}

uint64_t PeakMemory::GrowthBytes() const {
    const uint64_t peak = StatusBytes("VmHWM");
    // A peak at or below the start gives 0, as the unsigned difference would wrap.
    return peak > start_ ? peak - start_ : 0;
}

}  // namespace pmk::testsupport

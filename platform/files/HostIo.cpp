/*
 * Turns host errno values into the file layer's codes and carries out descriptor writes under a
 * byte budget shared by the whole process. WriteAllToHost reserves bytes through TakeBudget before
 * each write call and gives back what the call did not take. SetHostWriteBudget replaces the
 * budget, and a negative value switches the accounting off.
 */
#include "platform/files/HostIo.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/files/PathModel.h"

namespace platform {
namespace {

std::atomic<int64_t> gWriteBudget{-1};

// Takes up to n bytes from the budget; how many may be written now.
size_t TakeBudget(size_t n) {
    int64_t left = gWriteBudget.load();
    for (;;) {
        if (left < 0) return n;
        const int64_t take = static_cast<int64_t>(n) < left ? static_cast<int64_t>(n) : left;
        // A failed exchange reloads left, so take is worked out again from the current budget.
        // With 10 left and n 16, take is 10 and 0 remain.
        if (gWriteBudget.compare_exchange_weak(left, left - take)) return static_cast<size_t>(take);
    }
}

}  // namespace

uint32_t ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EISDIR, EROFS, ENOTEMPTY and the rest
    }
}

bool WriteAllToHost(int fd, const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const size_t allowed = TakeBudget(n);
        if (allowed == 0) {
            errno = ENOSPC;
            return false;
        }
        ssize_t w = ::write(fd, p, allowed);
        // Reserved bytes the host did not take go back before the retry or the return: 100 allowed
        // and 60 written gives back 40, a failed call all 100.
        if (w < static_cast<ssize_t>(allowed) && gWriteBudget.load() >= 0)
            gWriteBudget.fetch_add(static_cast<int64_t>(allowed) - (w > 0 ? w : 0));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void SetHostWriteBudget(int64_t bytes) { gWriteBudget.store(bytes); }

}  // namespace platform

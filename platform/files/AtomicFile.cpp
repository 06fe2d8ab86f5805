#include "platform/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/files/FolderBounds.h"
#include "platform/files/HostIo.h"
#include "platform/files/PathModel.h"

namespace platform {
namespace {

constexpr size_t kTempLeafBytes = 200;  // room for the dot and suffix within a 255-byte name

// Puts temp at target in folder without replacing what is there.
int RenameNoReplace(int folder, const char* temp, const char* target) {
    if (::renameat2(folder, temp, folder, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::linkat(folder, temp, folder, target, 0) != 0) return errno;
    ::unlinkat(folder, temp, 0);
    return 0;
}

// The names Begin makes: the dot, a leaf, a dot and six letters or digits;
// with leaf, the names of that leaf's temp files only.
bool IsTempName(const char* name, const char* leaf) {
    const size_t n = std::strlen(name);
    if (n < 9 || name[0] != '.' || name[n - 7] != '.') return false;
    for (size_t i = n - 6; i < n; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    if (!leaf) return true;
    // The host may spell the leaf in other capitals than the engine asks for it.
    const size_t own = std::min(std::strlen(leaf), kTempLeafBytes);
    return n - 8 == own && ::strncasecmp(name + 1, leaf, own) == 0;
}

std::mt19937_64& TempNameRandom() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    return random;
}

// A new file ".<leaf>.XXXXXX" in folder, opened for writing; -1 with errno.
// Never opens what is there: a link or file planted at the name makes the next name be tried.
int CreateTemp(int folder, const std::string& leaf, std::string* name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::mt19937_64& random = TempNameRandom();
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = "." + leaf.substr(0, kTempLeafBytes) + ".";
        for (int i = 0; i < 6; ++i) *name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = ::openat(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(int error) {
    if (error_ == 0) error_ = ErrorFromErrno(error);
    SetFileError(error_);
    return false;
}

bool AtomicFile::Begin(const char* target, int hostMode) {
    Abandon();
    error_ = 0;
    if (!target) {
        SetFileError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string host;
    if (uint32_t e = ResolveHostPath(target, PathLookup::Creatable, &host); e != ERROR_SUCCESS) {
        SetFileError(e);
        return false;
    }
    const size_t slash = host.rfind('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    return StartIn(fd, host.substr(slash + 1), hostMode, true);
}

bool AtomicFile::BeginInside(const char* folder, const char* target, int hostMode) {
    Abandon();
    error_ = 0;
    if (!folder || !target) {
        SetFileError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string leaf;
    const int fd = OpenFolderInside(folder, target, &leaf);
    return fd >= 0 && StartIn(fd, std::move(leaf), hostMode, false);
}

bool AtomicFile::StartIn(int folder, std::string leaf, int hostMode, bool followLeaf) {
    folder_ = folder;
    mode_t mode = hostMode >= 0 ? static_cast<mode_t>(hostMode) : 0644;
    struct stat st;
    if (::fstatat(folder, leaf.c_str(), &st, followLeaf ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
        // Replacing by rename would take over folders and read-only files that an in-place write could not.
        if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
            Abandon();
            SetFileError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (hostMode < 0) mode = st.st_mode & 07777;
    }
    std::string temp;
    const int fd = CreateTemp(folder, leaf, &temp);
    if (fd < 0) {
        const int e = errno;
        Abandon();
        return Fail(e);
    }
    ::fchmod(fd, mode);
    fd_ = fd;
    target_ = std::move(leaf);
    temp_ = std::move(temp);
    return true;
}

bool AtomicFile::Write(const void* data, size_t size) {
    if (error_ != 0) return Fail(0);
    if (fd_ < 0 || (!data && size)) {
        SetFileError(ERROR_INVALID_HANDLE);
        return false;
    }
    return WriteAllToHost(fd_, data, size) || Fail(errno);
}

bool AtomicFile::Commit(bool replace) {
    if (fd_ < 0 && error_ == 0) {
        SetFileError(ERROR_INVALID_HANDLE);
        return false;
    }
    bool ok = error_ == 0 || Fail(0);
    if (ok && ::fsync(fd_) != 0) ok = Fail(errno);
    if (fd_ >= 0 && ::close(fd_) != 0 && ok) ok = Fail(errno);
    fd_ = -1;
    if (ok) {
        const int e = replace ? (::renameat(folder_, temp_.c_str(), folder_, target_.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplace(folder_, temp_.c_str(), target_.c_str());
        if (e != 0) ok = Fail(e);
    }
    if (!ok) {
        Abandon();
        return false;
    }
    // Makes the rename survive a power cut.
    ::fsync(folder_);
    temp_.clear();
    Abandon();
    return true;
}

int AtomicFile::CommitKeepingOpen() {
    if (fd_ < 0 || error_ != 0) {
        Abandon();
        return -1;
    }
    if (::renameat(folder_, temp_.c_str(), folder_, target_.c_str()) != 0) {
        Fail(errno);
        Abandon();
        return -1;
    }
    ::fsync(folder_);
    const int fd = fd_;
    fd_ = -1;
    temp_.clear();
    Abandon();
    return fd;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
    temp_.clear();
    target_.clear();
}

bool WriteFileAtomically(const char* target, const void* data, size_t size) {
    AtomicFile file;
    return file.Begin(target) && file.Write(data, size) && file.Commit();
}

void SeedTempNames(uint64_t seed) { TempNameRandom().seed(seed); }

int RemoveStaleTempFiles(const char* folder, const char* target) {
    std::string host;
    if (!folder || ResolveHostPath(folder, PathLookup::Existing, &host) != ERROR_SUCCESS) return 0;
    DIR* dir = ::opendir(host.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTempName(e->d_name, target)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    // The removals last only once the folder itself is on disk.
    if (removed) ::fsync(::dirfd(dir));
    ::closedir(dir);
    return removed;
}

}  // namespace platform

#include "platform/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/files/HostIo.h"
#include "platform/files/PathModel.h"

namespace platform {
namespace {

constexpr size_t kTempLeafBytes = 200;  // room for the dot and suffix within a 255-byte name

std::string FolderOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

// Makes a rename in the folder survive a power cut.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Puts temp at target without replacing what is there.
int RenameNoReplace(const char* temp, const char* target) {
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // File systems without the flag: a hard link fails on an existing name too.
    if (::link(temp, target) != 0) return errno;
    ::unlink(temp);
    return 0;
}

// The names Begin makes: the dot, a leaf, and mkostemp's dot and six characters.
bool IsTempName(const char* name) {
    const size_t n = std::strlen(name);
    if (n < 9 || name[0] != '.' || name[n - 7] != '.') return false;
    for (size_t i = n - 6; i < n; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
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
    mode_t mode = hostMode >= 0 ? static_cast<mode_t>(hostMode) : 0644;
    struct stat st;
    if (::stat(host.c_str(), &st) == 0) {
        // Replacing by rename would take over folders and read-only files that an in-place write could not.
        if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) {
            SetFileError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (hostMode < 0) mode = st.st_mode & 07777;
    }
    const size_t slash = host.rfind('/');
    std::string temp = FolderOf(host) + "/." + host.substr(slash + 1, kTempLeafBytes) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    ::fchmod(fd, mode);
    fd_ = fd;
    target_ = std::move(host);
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
        const int e = replace ? (::rename(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplace(temp_.c_str(), target_.c_str());
        if (e != 0) ok = Fail(e);
    }
    if (!ok) {
        Abandon();
        return false;
    }
    SyncFolder(FolderOf(target_));
    temp_.clear();
    target_.clear();
    return true;
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    target_.clear();
}

bool WriteFileAtomically(const char* target, const void* data, size_t size) {
    AtomicFile file;
    return file.Begin(target) && file.Write(data, size) && file.Commit();
}

int RemoveStaleTempFiles(const char* folder) {
    std::string host;
    if (!folder || ResolveHostPath(folder, PathLookup::Existing, &host) != ERROR_SUCCESS) return 0;
    DIR* dir = ::opendir(host.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (!IsTempName(e->d_name)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    if (removed) SyncFolder(host);
    return removed;
}

}  // namespace platform

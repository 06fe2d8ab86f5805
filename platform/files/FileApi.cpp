/*
 * Carries out Win32-style file calls with POSIX ones, an HFILE being the host descriptor as a
 * number. Calls that take a path first turn it into a host path through Resolve, and those that
 * take a handle check it for a negative value before using it. Failures record a code with
 * SetFileError and return false or the call's own invalid value. Both reads share ReadFully, and
 * CopyFileA writes through AtomicFile, so a copy that fails midway leaves the old target in place.
 */
#include "platform/files/FileApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files/AtomicFile.h"
#include "platform/files/HostIo.h"

namespace platform {
namespace {

bool Fail(uint32_t code) {
    SetFileError(code);
    return false;
}
// Must run right after the failing call, before anything else can change errno.
bool FailErrno() { return Fail(ErrorFromErrno(errno)); }

bool Resolve(const char* path, PathLookup lookup, std::string* host) {
    if (!path) return Fail(ERROR_INVALID_PARAMETER);
    uint32_t e = ResolveHostPath(path, lookup, host);
    return e == ERROR_SUCCESS || Fail(e);
}

int Fd(HFILE file) { return static_cast<int>(file); }

// Opens without blocking, so a FIFO or device put where a file belongs fails
// at once instead of hanging the open, and keeps only regular files.
int OpenRegularFile(const std::string& host, int flags, mode_t mode) {
    int fd = ::open(host.c_str(), flags | O_NONBLOCK, mode);
    if (fd < 0) {
        FailErrno();
        return -1;
    }
    struct stat st;
    // A folder can be opened read-only without an error, so it is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(ERROR_ACCESS_DENIED);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads until count bytes, the end of the file or an error, retrying
// interrupted calls; readSome(into, want, done) is one read or pread.
template <class ReadSome>
bool ReadFully(void* buffer, uint32_t count, uint32_t* read, ReadSome readSome) {
    // The end of the file is a success with a short count: asking for 10 bytes with 4 left returns
    // true and sets read to 4. On an error read is not touched, so it keeps the 0 the callers
    // stored.
    size_t done = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t r = readSome(p + done, count - done, done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return FailErrno();
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    if (read) *read = static_cast<uint32_t>(done);
    return true;
}

}  // namespace

HFILE CreateFileA(const char* path, uint32_t access, uint32_t shareMode, uint32_t disposition, uint32_t attributes) {
    int flags = O_CLOEXEC;
    bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
    flags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    // O_EXCL makes the open fail if the name is taken, with no gap between check and creation.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: Fail(ERROR_INVALID_PARAMETER); return HFILE_ERROR;
    }
    // POSIX leaves truncating through a read-only open undefined, so CREATE_ALWAYS and
    // TRUNCATE_EXISTING need write access.
    if ((flags & O_TRUNC) && !wr) {
        Fail(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    std::string host;
    PathLookup lookup = (flags & O_CREAT) ? PathLookup::Creatable : PathLookup::Existing;
    if (!Resolve(path, lookup, &host)) return HFILE_ERROR;
    // Counts only when the open creates the file, and the umask still applies. A new 0444 file can
    // be written through this descriptor all the same.
    mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    int fd = OpenRegularFile(host, flags, mode);
    return fd < 0 ? HFILE_ERROR : fd;
}

bool CloseHandle(HFILE file) {
    if (file < 0) return Fail(ERROR_INVALID_HANDLE);
    return ::close(Fd(file)) == 0 || FailErrno();
}

bool ReadFile(HFILE file, void* buffer, uint32_t count, uint32_t* read) {
    if (read) *read = 0;
    if (file < 0 || (!buffer && count)) return Fail(ERROR_INVALID_PARAMETER);
    return ReadFully(buffer, count, read,
                     [fd = Fd(file)](unsigned char* into, size_t want, size_t) { return ::read(fd, into, want); });
}

bool WriteFile(HFILE file, const void* buffer, uint32_t count, uint32_t* written) {
    // The count is all or nothing: it stays 0 unless every byte was written.
    if (written) *written = 0;
    if (file < 0 || (!buffer && count)) return Fail(ERROR_INVALID_PARAMETER);
    if (!WriteAllToHost(Fd(file), buffer, count)) return FailErrno();
    if (written) *written = count;
    return true;
}

bool ReadFileAt(HFILE file, uint64_t offset, void* buffer, uint32_t count, uint32_t* read) {
    if (read) *read = 0;
    // off_t is signed, so larger offsets would turn negative in the cast.
    if (file < 0 || (!buffer && count) || offset > static_cast<uint64_t>(INT64_MAX))
        return Fail(ERROR_INVALID_PARAMETER);
    // pread leaves the file position alone, so these reads do not disturb ReadFile or
    // SetFilePointer on the same handle. Adding done continues after a short read.
    return ReadFully(buffer, count, read, [fd = Fd(file), offset](unsigned char* into, size_t want, size_t done) {
        return ::pread(fd, into, want, static_cast<off_t>(offset + done));
    });
}

uint32_t SetFilePointer(HFILE file, int32_t distance, int32_t* distanceHigh, uint32_t method) {
    // The upper bound also keeps method inside the kWhence table.
    if (file < 0 || method > FILE_END) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high half the low half is taken as unsigned: high 1 and low 0 move by 4294967296,
    // high -1 and low -4 by -4. Without one, distance is sign-extended, so -4 alone also moves
    // back four bytes.
    int64_t move = distanceHigh
                       ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                              static_cast<uint32_t>(distance))
                       : distance;
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // lseek itself refuses a negative result with EINVAL and leaves the position.
    off_t pos = ::lseek(Fd(file), static_cast<off_t>(move), kWhence[method]);
    if (pos < 0) {
        Fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<int32_t>(static_cast<uint64_t>(pos) >> 32);
    return static_cast<uint32_t>(pos);
}

uint32_t GetFileSize(HFILE file, uint32_t* high) {
    struct stat st;
    if (file < 0 || ::fstat(Fd(file), &st) != 0) {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // Split into halves: 5368709120 bytes give high 1 and low 1073741824.
    auto size = static_cast<uint64_t>(st.st_size);
    if (high) *high = static_cast<uint32_t>(size >> 32);
    return static_cast<uint32_t>(size);
}

bool FlushFileBuffers(HFILE file) {
    if (file < 0) return Fail(ERROR_INVALID_HANDLE);
    return ::fsync(Fd(file)) == 0 || FailErrno();
}

uint32_t GetFileAttributesA(const char* path) {
    std::string host;
    struct stat st;
    if (!Resolve(path, PathLookup::Existing, &host)) return INVALID_FILE_ATTRIBUTES;
    if (::stat(host.c_str(), &st) != 0) {
        FailErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    uint32_t attr = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit decides, the same bit SetFileAttributesA sets again when
    // read-only is lifted.
    if (!(st.st_mode & S_IWUSR)) attr |= FILE_ATTRIBUTE_READONLY;
    size_t slash = host.rfind('/');
    // Dot names count as hidden. The size test keeps a path ending in a slash, such as the root,
    // from being indexed past its last character.
    if (host.size() > slash + 1 && host[slash + 1] == '.') attr |= FILE_ATTRIBUTE_HIDDEN;
    return attr;
}

bool SetFileAttributesA(const char* path, uint32_t attributes) {
    std::string host;
    struct stat st;
    if (!Resolve(path, PathLookup::Existing, &host)) return false;
    if (::stat(host.c_str(), &st) != 0) return FailErrno();
    mode_t mode = st.st_mode & 07777;
    // Read-only drops write permission for everyone, but lifting it gives it back to the owner
    // alone: 0664 becomes 0444, then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222u) : (mode | S_IWUSR);
    return ::chmod(host.c_str(), mode) == 0 || FailErrno();
}

bool DeleteFileA(const char* path) {
    std::string host;
    if (!Resolve(path, PathLookup::Existing, &host)) return false;
    struct stat st;
    // Folders are left to RemoveDirectoryA. stat follows links, so a link to a folder is refused
    // as well.
    if (::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    return ::unlink(host.c_str()) == 0 || FailErrno();
}

bool CopyFileA(const char* existing, const char* target, bool failIfExists) {
    std::string from, to;
    if (!Resolve(existing, PathLookup::Existing, &from) || !Resolve(target, PathLookup::Creatable, &to)) return false;
    struct stat st, old;
    const bool targetExists = ::stat(to.c_str(), &old) == 0;
    // An early answer that saves the copying; Commit checks again, so a target that appears
    // meanwhile is not replaced.
    if (failIfExists && targetExists) return Fail(ERROR_FILE_EXISTS);
    int in = OpenRegularFile(from, O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) return false;
    // Copying a file onto itself is refused, under any spelling of its name.
    if (::fstat(in, &st) != 0 || (targetExists && old.st_dev == st.st_dev && old.st_ino == st.st_ino)) {
        ::close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    AtomicFile out;
    // The copy takes the source's permission bits, so a read-only source gives a read-only copy.
    bool ok = out.Begin(target, static_cast<int>(st.st_mode & 0777));
    char buf[65536];
    while (ok) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = FailErrno();
        if (r <= 0) break;
        ok = out.Write(buf, static_cast<size_t>(r));
    }
    ::close(in);
    // Leaving here destroys out, which removes the temp file.
    if (!ok) return false;
    // Set after the last write, since each write would move the modification time again.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.HostDescriptor(), times);
    return out.Commit(!failIfExists);
}

bool MoveFileExA(const char* existing, const char* target, uint32_t flags) {
    std::string from, to;
    if (!Resolve(existing, PathLookup::Existing, &from) || !Resolve(target, PathLookup::Creatable, &to)) return false;
    struct stat st;
    // rename replaces an existing file silently, so the refusal has to come first. Equal paths
    // pass, and renaming a file to itself changes nothing.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::stat(to.c_str(), &st) == 0 && from != to)
        return Fail(ERROR_ALREADY_EXISTS);
    return ::rename(from.c_str(), to.c_str()) == 0 || FailErrno();
}

bool CreateDirectoryA(const char* path) {
    std::string host;
    if (!Resolve(path, PathLookup::Creatable, &host)) return false;
    if (::mkdir(host.c_str(), 0755) == 0) return true;
    // A taken name, file or folder, gets the code meant for directories and not the general errno
    // mapping. mkdir makes one level, so the parent must exist.
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno));
}

bool RemoveDirectoryA(const char* path) {
    std::string host;
    if (!Resolve(path, PathLookup::Existing, &host)) return false;
    // rmdir takes only an empty folder; one with contents fails and stays whole.
    return ::rmdir(host.c_str()) == 0 || FailErrno();
}

}  // namespace platform

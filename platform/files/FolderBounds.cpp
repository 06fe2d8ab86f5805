#include "platform/files/FolderBounds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/HostIo.h"
#include "platform/files/PathModel.h"

namespace platform {
namespace {

// The host path of an engine path with every link of its existing part
// followed; empty when it cannot be placed on the host.
std::string HostReal(std::string_view engine) {
    std::string head(engine);
    std::string tail;
    std::string host;
    while (ResolveHostPath(head, PathLookup::Existing, &host) != ERROR_SUCCESS) {
        const size_t cut = head.find_last_of("\\/");
        if (cut == std::string::npos || cut + 1 >= head.size()) return {};
        const std::string element = head.substr(cut + 1);
        if (element == "..") return {};
        tail = element + (tail.empty() ? "" : "/" + tail);
        // The root keeps its separator ("Z:\").
        head = head.substr(0, cut + (head.find_first_of("\\/") == cut ? 1 : 0));
    }
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(host, ec);
    if (ec) return {};
    if (!tail.empty()) real /= tail;
    return real.lexically_normal().string();
}

bool Inside(const std::string& path, std::string root) {
    if (root.empty() || path.empty()) return false;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (path == root) return true;
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           (path[root.size()] == '/' || root == "/");
}

int Refuse(uint32_t error) {
    SetFileError(error);
    return -1;
}

}  // namespace

bool IsInsideFolder(std::string_view folder, std::string_view target) {
    return Inside(HostReal(target), HostReal(folder));
}

int OpenFolderInside(std::string_view folder, std::string_view target, std::string* leaf) {
    std::string host;
    if (uint32_t e = ResolveHostPath(target, PathLookup::Creatable, &host); e != ERROR_SUCCESS) return Refuse(e);
    if (!IsInsideFolder(folder, target)) return Refuse(ERROR_ACCESS_DENIED);
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash + 1 >= host.size()) return Refuse(ERROR_INVALID_NAME);
    std::string root = HostReal(folder);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::canonical(host.substr(0, slash + 1), ec);
    if (ec) return Refuse(ERROR_PATH_NOT_FOUND);
    // The target may come back inside through a link at its end while its folder lies out.
    if (!Inside(parent.string(), root)) return Refuse(ERROR_ACCESS_DENIED);
    const std::filesystem::path below = parent.lexically_relative(root);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Refuse(ErrorFromErrno(errno));
    for (const std::filesystem::path& step : below) {
        if (step == "." || step.empty()) continue;
        const int next = ::openat(fd, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        // ELOOP or ENOTDIR: a link took the place of a folder since the check.
        if (next < 0) return Refuse(error == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        fd = next;
    }
    *leaf = host.substr(slash + 1);
    return fd;
}

}  // namespace platform

/*
 * Lists the backend's CD-ROM mounts as engine paths, leaving out those that have none, and answers
 * disk space queries from statvfs on the resolved host path.
 */
#include "platform/files/Drives.h"

#include <sys/statvfs.h>

#include "platform/backend/Backend.h"
#include "platform/files/PathModel.h"

namespace platform {

std::vector<std::string> GetCdRomRoots() {
    std::vector<std::string> roots;
    for (const std::string& folder : GetBackend().CdRomMounts()) {
        std::string engine;
        if (!HostFolderToEnginePath(folder, &engine)) continue;
        if (engine.back() != '\\') engine += '\\';
        roots.push_back(engine);
    }
    return roots;
}

bool GetDiskFreeSpaceExA(const char* path, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) {
    std::string host;
    if (!path || ResolveHostPath(path, PathLookup::Existing, &host) != ERROR_SUCCESS) return false;
    struct statvfs st;
    if (::statvfs(host.c_str(), &st) != 0) return false;
    // Block counts are in f_frsize units; f_bsize stands in when that is zero.
    const uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users, which f_bfree below includes.
    if (freeToCaller) *freeToCaller = uint64_t{st.f_bavail} * unit;
    if (total) *total = uint64_t{st.f_blocks} * unit;
    if (totalFree) *totalFree = uint64_t{st.f_bfree} * unit;
    return true;
}

}  // namespace platform

/*
 * Lists running processes by walking the numeric folders of a /proc-form tree and reading each
 * one's exe link. Links that cannot be read or have no engine path are skipped without failing the
 * call, and the result is sorted because directory order is not relied on.
 */
#include "platform/files/ProcessSnapshot.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files/PathModel.h"

namespace platform {

bool SnapshotProcesses(std::vector<ProcessEntry>* out, const std::string& procRoot) {
    out->clear();
    DIR* dir = opendir(procRoot.c_str());
    if (!dir) return false;
    while (dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        uint64_t id = 0;
        bool digits = *name != '\0';
        for (const char* p = name; *p && digits; ++p) {
            // Testing before the multiplication keeps id small; 429496729 may still grow to
            // 4294967299, which the check after the loop rejects.
            if (*p < '0' || *p > '9' || id > 0xFFFFFFFFull / 10)
                digits = false;
            else
                id = id * 10 + static_cast<uint64_t>(*p - '0');
        }
        if (!digits || id > 0xFFFFFFFFull) continue;
        const std::string link = procRoot + "/" + name + "/exe";
        char target[4096];
        const ssize_t n = readlink(link.c_str(), target, sizeof target);
        // readlink cuts silently, so a completely filled buffer may hold only part of a path.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) continue;
        ProcessEntry entry;
        entry.id = static_cast<uint32_t>(id);
        if (!HostToEnginePath(std::string(target, static_cast<size_t>(n)), &entry.path)) continue;
        out->push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(out->begin(), out->end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.id < b.id; });
    return true;
}

}  // namespace platform

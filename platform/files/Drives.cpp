#include "platform/files/Drives.h"

#include <sys/statvfs.h>

#include <fstream>
#include <sstream>

#include "platform/files/PathModel.h"

namespace platform {
namespace {

std::string gMountTable = "/proc/self/mounts";

// The mount table writes space, tab, newline and backslash as \ooo.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

void SetMountTableForTesting(const char* hostPath) { gMountTable = hostPath ? hostPath : "/proc/self/mounts"; }

std::vector<std::string> GetCdRomRoots() {
    std::vector<std::string> roots;
    std::ifstream in(gMountTable);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string device, folder, type;
        if (!(fields >> device >> folder >> type)) continue;
        if (type != "iso9660" && type != "udf") continue;
        std::string engine;
        if (!HostToEnginePath(Unescape(folder), &engine)) continue;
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
    const uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    if (freeToCaller) *freeToCaller = uint64_t{st.f_bavail} * unit;
    if (total) *total = uint64_t{st.f_blocks} * unit;
    if (totalFree) *totalFree = uint64_t{st.f_bfree} * unit;
    return true;
}

}  // namespace platform

/*
 * Finds per-user and temporary folders from the environment and returns them as engine paths in
 * caller buffers. The folder lookups work on a host path, strip its trailing slashes, convert it
 * with HostFolderToEnginePath and pass it to CopyOut. Environment variables count only when they
 * hold an absolute path; otherwise a fallback is used. GetTempFileNameA works on engine paths
 * throughout and claims a free name by creating the file.
 */
#include "platform/files/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/files/PathModel.h"

namespace platform {
namespace {

// Counts the NUL; callers that pass no size must supply this many bytes.
constexpr size_t kMaxPath = 260;

// Copies everything or nothing: a result that does not fit leaves out untouched instead of being
// cut short.
bool CopyOut(const std::string& s, char* out, size_t size) {
    if (!out || s.size() + 1 > size) return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && v[0] == '/') ? std::string(v) : fallback;
}

std::string Home() {
    const char* h = std::getenv("HOME");
    return (h && h[0] == '/') ? std::string(h) : std::string("/tmp");
}

// A user folder as xdg-user-dir finds it: the variable when set, else its line
// in user-dirs.dirs ("$HOME/..." or an absolute path, shell-quoted), else the
// fallback. Desktops in other languages name these folders in that language.
std::string UserDir(const char* name, const std::string& home, const std::string& fallback) {
    if (const char* v = std::getenv(name); v && v[0] == '/') return v;
    const std::string config = EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs";
    FILE* f = std::fopen(config.c_str(), "r");
    if (!f) return fallback;
    std::string found;
    char line[4096];
    const size_t nameLength = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        // The '=' must follow the name directly, which also skips comment lines and longer names
        // that start the same way.
        if (std::strncmp(p, name, nameLength) != 0 || p[nameLength] != '=') continue;
        p += nameLength + 1;
        const bool quoted = *p == '"';
        if (quoted) ++p;
        std::string value;
        for (; *p && *p != '\n' && (quoted ? *p != '"' : *p != ' ' && *p != '\t'); ++p) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value.
            if (*p == '\\' && p[1] && p[1] != '\n') ++p;
            value += *p;
        }
        // "$HOME/Bilder" with home "/home/u" becomes "/home/u/Bilder". The check on the sixth
        // character keeps "$HOMEDIR/x" from being taken for it. A later valid line replaces an
        // earlier one.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            found = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    std::fclose(f);
    return found.empty() ? fallback : found;
}

// mkdir -p over host components.
bool MakeHostDirs(const std::string& path) {
    // Starting at 1 skips the leading slash: "/a/b" tries "/a" at i = 2 and "/a/b" at i = 4, the
    // end of the string.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        struct stat st;
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        // EEXIST passes because another process may have made the folder since the stat.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

uint32_t GetTempPathA(uint32_t size, char* out) {
    std::string host = EnvOr("TMPDIR", "/tmp");
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    std::string engine;
    if (!HostFolderToEnginePath(host, &engine)) return 0;
    // A path that already ends in a backslash, as a root does, must not get a second one.
    if (engine.back() != '\\') engine += '\\';
    if (!CopyOut(engine, out, size)) {
        SetFileError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // The length leaves out the NUL, so size has to be at least one more than this.
    return static_cast<uint32_t>(engine.size());
}

uint32_t GetTempFileNameA(const char* folder, const char* prefix, uint32_t unique, char* out) {
    if (!folder || !out) return 0;
    std::string base = folder;
    if (base.empty() || (base.back() != '\\' && base.back() != '/')) base += '\\';
    std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
    auto nameFor = [&](uint32_t n) {
        char hex[8];
        // The number is not padded: 0x2A with prefix "sav" gives "sav2A.TMP". The mask keeps it to
        // four digits, which fit hex.
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
        return base + pre + hex + ".TMP";
    };
    if (unique != 0) {
        std::string name = nameFor(unique);
        // Only the low 16 bits count, in the name and the result alike: 0x12345 gives 2345 and
        // returns 0x2345.
        return CopyOut(name, out, kMaxPath) ? (unique & 0xFFFF) : 0;
    }
    // Start from the clock and the process so that parallel callers spread out.
    uint32_t start = (timeGetTime() ^ static_cast<uint32_t>(::getpid()) * 2654435761u) & 0xFFFF;
    for (uint32_t i = 0; i < 0x10000; ++i) {
        uint32_t n = (start + i) & 0xFFFF;
        // 0 is the failure result, so it cannot be handed out as a number.
        if (n == 0) continue;
        std::string name = nameFor(n);
        if (name.size() + 1 > kMaxPath) return 0;
        // CREATE_NEW checks and claims the name in one step; a separate existence test would let
        // two callers pick the same one.
        HFILE f = CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (f != HFILE_ERROR) {
            CloseHandle(f);
            CopyOut(name, out, kMaxPath);
            return n;
        }
        // Only a taken name is worth another number. Other errors, such as a missing folder, would
        // likely repeat for each of the remaining tries.
        if (GetFileError() != ERROR_FILE_EXISTS) return 0;
    }
    return 0;
}

bool SHGetSpecialFolderPathA(char* out, int csidl, bool create) {
    std::string home = Home();
    std::string host;
    switch (csidl) {
    case CSIDL_DESKTOP: host = UserDir("XDG_DESKTOP_DIR", home, home + "/Desktop"); break;
    case CSIDL_PERSONAL: host = UserDir("XDG_DOCUMENTS_DIR", home, home + "/Documents"); break;
    case CSIDL_MYPICTURES: host = UserDir("XDG_PICTURES_DIR", home, home + "/Pictures"); break;
    // The three data ids share one folder, so files stored under one are visible under the others.
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA: host = EnvOr("XDG_DATA_HOME", home + "/.local/share"); break;
    default: return false;
    }
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    struct stat st;
    // An existing folder is used as it is; a missing one fails the call unless create is set and
    // the folder can be made.
    if (::stat(host.c_str(), &st) != 0 && !(create && MakeHostDirs(host))) return false;
    std::string engine;
    return HostFolderToEnginePath(host, &engine) && CopyOut(engine, out, kMaxPath);
}

}  // namespace platform

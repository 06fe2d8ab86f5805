#include "platform/files/PathModel.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/ShiftJis.h"

namespace platform {
namespace {

thread_local uint32_t tLastError = 0;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits at separators; a trail byte 0x5C belongs to its character.
std::vector<std::string> SplitComponents(std::string_view s) {
    std::vector<std::string> parts;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsDBCSLeadByte(s[i]) && i + 1 < s.size()) {
            cur += s[i];
            cur += s[++i];
        } else if (IsSeparator(s[i])) {
            if (!cur.empty()) parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    return parts;
}

std::string JoinHost(const std::vector<std::string>& stack) {
    if (stack.empty()) return "/";
    std::string out;
    for (const auto& c : stack) {
        out += '/';
        out += c;
    }
    return out;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// UTF-8 names: non-ASCII bytes are all >= 0x80, so folding ASCII letters never
// touches part of a multi-byte character.
bool EqualsFolded(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return a[i] == '\0' && i == b.size();
}

// The on-disk name in dir that matches name: the exact one when present, else
// the smallest case-insensitive match (so the choice does not depend on
// directory order). Empty when none; *denied when dir may not be searched, so
// the name may well be there.
std::string MatchOnDisk(const std::string& dir, const std::string& name, bool* denied) {
    std::string full = dir == "/" ? "/" + name : dir + "/" + name;
    struct stat st;
    if (::stat(full.c_str(), &st) == 0) return name;
    *denied = errno == EACCES;
    DIR* d = *denied ? nullptr : ::opendir(dir.c_str());
    if (!d) return {};
    std::string best;
    while (dirent* e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        if (EqualsFolded(e->d_name, name) && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    ::closedir(d);
    return best;
}

// A host folder whose path Shift-JIS cannot spell (an accented user name, a localised download
// folder, bytes that are not UTF-8) is a drive of its own: the engine carries its letter, and the
// names it cannot spell stay on the host side. A folder's letter comes from its path (the next
// free one below when taken), so that a path the game stored names the same folder at the next
// start; it is kept for the process's life.
struct HostRoot {
    char drive;
    std::string host;
};
std::mutex gRootsLock;
std::vector<HostRoot> gRoots;
constexpr char kFirstRootDrive = 'Y', kLastRootDrive = 'D';

char FoldDrive(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The host folder of a root drive; false for a letter that names none.
bool RootHost(char drive, std::string* host) {
    std::lock_guard<std::mutex> lock(gRootsLock);
    for (const HostRoot& r : gRoots) {
        if (r.drive != FoldDrive(drive)) continue;
        *host = r.host;
        return true;
    }
    return false;
}

// The drive letter of a root folder, given one when it has none yet; 0 when none is left.
char RootDrive(const std::string& host) {
    std::lock_guard<std::mutex> lock(gRootsLock);
    for (const HostRoot& r : gRoots)
        if (r.host == host) return r.drive;
    constexpr int kLetters = kFirstRootDrive - kLastRootDrive + 1;
    if (gRoots.size() >= kLetters) return 0;
    uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : host) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    for (int i = 0;; ++i) {
        const char drive = static_cast<char>(kFirstRootDrive - static_cast<int>((hash + i) % kLetters));
        bool taken = false;
        for (const HostRoot& r : gRoots) taken = taken || r.drive == drive;
        if (taken) continue;
        gRoots.push_back({drive, host});
        return drive;
    }
}

// A host name as the engine spells it: CP932 that reads back as the same name, without the
// engine's separator.
bool SpellHostName(std::string_view name, std::string* sjis) {
    std::string back;
    return name.find('\\') == std::string_view::npos && Utf8ToCp932(name, sjis) && Cp932ToUtf8(*sjis, &back) &&
           back == name;
}

void PushHostComponents(std::string_view host, std::vector<std::string>* stack) {
    // A host path is UTF-8 (or any bytes): split at '/' only, never by Shift-JIS rules.
    for (size_t i = 0; i < host.size();) {
        size_t j = host.find('/', i);
        if (j == std::string_view::npos) j = host.size();
        if (j > i) stack->emplace_back(host.substr(i, j - i));
        i = j + 1;
    }
}

}  // namespace

uint32_t GetFileError() { return tLastError; }
void SetFileError(uint32_t code) { tLastError = code; }

uint32_t ResolveHostPath(std::string_view path, PathLookup lookup, std::string* host) {
    if (path.empty()) return ERROR_INVALID_NAME;
    std::vector<std::string> stack;
    // ".." never leads above a root drive's folder.
    size_t floor = 0;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        if (path[0] != 'Z' && path[0] != 'z') {
            std::string root;
            if (!RootHost(path[0], &root)) return ERROR_PATH_NOT_FOUND;
            PushHostComponents(root, &stack);
            floor = stack.size();
        }
        rest = path.substr(2);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        return ERROR_PATH_NOT_FOUND;  // no network shares here
    } else if (!IsSeparator(path[0])) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return ERROR_PATH_NOT_FOUND;
        PushHostComponents(cwd, &stack);
    }
    if (rest.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;

    std::vector<std::string> parts = SplitComponents(rest);
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
            if (stack.size() <= floor) return ERROR_PATH_NOT_FOUND;
            stack.pop_back();
            continue;
        }
        std::string name;
        if (!Cp932ToUtf8(parts[i], &name) || name.find('/') != std::string::npos) return ERROR_INVALID_NAME;
        bool denied = false;
        std::string found = MatchOnDisk(JoinHost(stack), name, &denied);
        if (found.empty()) {
            if (denied) return ERROR_ACCESS_DENIED;
            if (!last) return ERROR_PATH_NOT_FOUND;
            if (lookup == PathLookup::Existing) return ERROR_FILE_NOT_FOUND;
            found = name;
        }
        stack.push_back(std::move(found));
    }
    *host = JoinHost(stack);
    return ERROR_SUCCESS;
}

namespace {

// With a spelt leaf, the last name must have a spelling of its own: a file the game is handed
// by name is no drive.
bool ToEnginePath(std::string_view host, bool speltLeaf, std::string* engine) {
    if (host.empty() || host[0] != '/') return false;
    std::vector<std::string> names;
    PushHostComponents(host, &names);
    // The deepest name Shift-JIS cannot spell closes the root folder; the names below it are spelt.
    std::vector<std::string> spelt(names.size());
    size_t rootEnd = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (!SpellHostName(names[i], &spelt[i])) rootEnd = i + 1;
    if (speltLeaf && rootEnd != 0 && rootEnd == names.size()) return false;
    std::string out = "Z:";
    if (rootEnd != 0) {
        std::string root;
        for (size_t i = 0; i < rootEnd; ++i) root += "/" + names[i];
        const char drive = RootDrive(root);
        if (drive == 0) return false;
        out[0] = drive;
    }
    for (size_t i = rootEnd; i < names.size(); ++i) out += "\\" + spelt[i];
    if (out.size() == 2 || host.back() == '/') out += '\\';
    *engine = std::move(out);
    return true;
}

}  // namespace

bool HostToEnginePath(std::string_view host, std::string* engine) { return ToEnginePath(host, true, engine); }

bool HostFolderToEnginePath(std::string_view host, std::string* engine) { return ToEnginePath(host, false, engine); }

std::string HostPathForDisplay(std::string_view path) {
    const bool drive = path.size() >= 3 && path[1] == ':' && IsSeparator(path[2]);
    std::string root;
    const bool onZ = drive && (path[0] == 'Z' || path[0] == 'z');
    if (!onZ && !(drive && RootHost(path[0], &root))) return std::string(path);
    const bool folder = IsSeparator(path.back()) && !(path.size() >= 2 && IsDBCSLeadByte(path[path.size() - 2]));
    std::string host;
    if (ResolveHostPath(path, PathLookup::Creatable, &host) == ERROR_SUCCESS) {
        std::string shown = Utf8ToCp932Shown(host);
        if (folder && shown.back() != '/') shown += '/';
        return shown;
    }
    // The drive's folder holds the same names, with the host's separator.
    std::string shown = Utf8ToCp932Shown(root);
    for (size_t i = 2; i < path.size(); ++i) {
        if (IsDBCSLeadByte(path[i]) && i + 1 < path.size()) {
            shown += path[i];
            shown += path[++i];
        } else {
            shown += IsSeparator(path[i]) ? '/' : path[i];
        }
    }
    return shown;
}

uint32_t GetModuleFileNameA(void* module, char* out, uint32_t size) {
    std::string host;
    if (!module) {
        char buf[4096];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0) return 0;
        host.assign(buf, static_cast<size_t>(n));
    } else {
        link_map* map = nullptr;
        if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return 0;
        host = map->l_name;
    }
    std::string engine;
    if (!out || !HostToEnginePath(host, &engine) || engine.size() + 1 > size) {
        SetFileError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    std::memcpy(out, engine.c_str(), engine.size() + 1);
    return static_cast<uint32_t>(engine.size());
}

}  // namespace platform

#include "platform/files/PathModel.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

}  // namespace

uint32_t GetFileError() { return tLastError; }
void SetFileError(uint32_t code) { tLastError = code; }

uint32_t ResolveHostPath(std::string_view path, PathLookup lookup, std::string* host) {
    if (path.empty()) return ERROR_INVALID_NAME;
    std::vector<std::string> stack;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        if (path[0] != 'Z' && path[0] != 'z') return ERROR_PATH_NOT_FOUND;
        rest = path.substr(2);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        return ERROR_PATH_NOT_FOUND;  // no network shares here
    } else if (!IsSeparator(path[0])) {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd)) return ERROR_PATH_NOT_FOUND;
        // A host path is UTF-8: split at '/' only, never by Shift-JIS rules.
        std::string_view host(cwd);
        for (size_t i = 0; i < host.size();) {
            size_t j = host.find('/', i);
            if (j == std::string_view::npos) j = host.size();
            if (j > i) stack.emplace_back(host.substr(i, j - i));
            i = j + 1;
        }
    }
    if (rest.find('\0') != std::string_view::npos) return ERROR_INVALID_NAME;

    std::vector<std::string> parts = SplitComponents(rest);
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
            if (stack.empty()) return ERROR_PATH_NOT_FOUND;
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

bool HostToEnginePath(std::string_view host, std::string* engine) {
    if (host.empty() || host[0] != '/' || host.find('\\') != std::string_view::npos) return false;
    std::string sjis;
    if (!Utf8ToCp932(host, &sjis)) return false;
    // A trail byte is never 0x2F, so every '/' left is a separator.
    for (char& c : sjis)
        if (c == '/') c = '\\';
    *engine = "Z:" + sjis;
    return true;
}

std::string HostPathForDisplay(std::string_view path) {
    const bool onZ = path.size() >= 3 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':' && IsSeparator(path[2]);
    if (!onZ) return std::string(path);
    const bool folder = IsSeparator(path.back()) && !(path.size() >= 2 && IsDBCSLeadByte(path[path.size() - 2]));
    std::string host, shown;
    if (ResolveHostPath(path, PathLookup::Creatable, &host) == ERROR_SUCCESS && Utf8ToCp932(host, &shown)) {
        if (folder && shown.back() != '/') shown += '/';
        return shown;
    }
    // Z: is the host's root: the same names, with the host's separator.
    shown.clear();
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

#include "resources/PluginFolder.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

std::string HostPath(const std::string& path)
{
    std::string s = path;
    if (s.size() >= 2 && (s[0] == 'Z' || s[0] == 'z') && s[1] == ':') {
        s.erase(0, 2);
    }
    for (char& c : s) {
        if (c == '\\') {
            c = '/';
        }
    }
    return s;
}

// "*.EXT": the name ends in ".EXT", letters in either case.
bool MatchesPattern(const std::string& name, const char* pattern)
{
    const char* suffix = pattern[0] == '*' ? pattern + 1 : pattern;
    const size_t n = std::strlen(suffix);
    if (name.size() < n) {
        return false;
    }
    return platform::lstrcmpiA(name.c_str() + name.size() - n, suffix) == 0;
}

}  // namespace

bool ResolvePluginPath(const char* path, char* out)
{
    if (path == nullptr || out == nullptr || std::strlen(path) >= kPluginPathSize) {
        return false;
    }
    if (std::strchr(path, ':') == nullptr) {
        return false;
    }
    std::strcpy(out, path);
    for (char* p = out; *p != '\0'; ++p) {
        if (platform::IsDBCSLeadByte(*p) && p[1] != '\0') {
            ++p;
        } else if (*p == '/') {
            *p = '\\';
        }
    }
    return true;
}

int LoadModulesInFolder(const char* folder, const char* pattern,
                        const std::function<int(const char* path)>& load)
{
    char resolved[kPluginPathSize];
    if (!ResolvePluginPath(folder, resolved)) {
        return -1;
    }
    std::string base = resolved;
    if (base.empty() || base.back() != '\\') {
        base += '\\';
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(HostPath(base), ec)) {
        std::string name = item.path().filename().string();
        if (item.is_regular_file(ec) && MatchesPattern(name, pattern)) {
            names.push_back(std::move(name));
        }
    }
    int failures = 0;
    for (const std::string& name : names) {
        if (load((base + name).c_str()) != 0) {
            ++failures;
        }
    }
    return failures;
}

std::string UpperExtensionOf(const char* name)
{
    const char* dot = nullptr;
    for (const char* p = name; *p != '\0'; ++p) {
        if (platform::IsDBCSLeadByte(*p) && p[1] != '\0') {
            ++p;
        } else if (*p == '.') {
            dot = p;
        }
    }
    if (dot == nullptr) {
        return {};
    }
    std::string ext(dot + 1);
    platform::CharUpperA(ext.data());
    return ext;
}

}  // namespace pmk

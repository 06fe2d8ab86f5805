#include "resources/PluginFolder.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/FindFile.h"
#include "platform/text/ShiftJis.h"

namespace pmk {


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
    // Names first: loading a module must not disturb the walk.
    std::vector<std::string> names;
    platform::WIN32_FIND_DATAA data;
    platform::HFIND find = platform::FindFirstFileA((base + pattern).c_str(), &data);
    if (find != nullptr) {
        do {
            names.emplace_back(data.cFileName);
        } while (platform::FindNextFileA(find, &data));
        platform::FindClose(find);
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

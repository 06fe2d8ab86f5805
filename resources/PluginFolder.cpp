/*
 * Turns a module path or folder into a resolved path and hands each matching module to a callback,
 * and also extracts file extensions. The folder walk resolves the base once, collects the matching
 * names, closes the search, then calls load per name. A failing module is counted and the loop
 * goes on.
 */
#include "resources/PluginFolder.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/PathHelpers.h"
#include "platform/files/FindFile.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

// The last character, not a trail byte that happens to be 0x5C.
bool EndsWithSeparator(const std::string& path) {
    bool separator = false;
    for (size_t i = 0; i < path.size(); ++i) {
        separator = path[i] == '\\' || path[i] == '/';
        // A lead byte takes its trail byte with it: for 0x83 0x5C the flag set at 0x83 stays
        // false.
        if (platform::IsDBCSLeadByte(path[i]) && i + 1 < path.size()) {
            ++i;
        }
    }
    return separator;
}

}  // namespace

bool ResolvePluginPath(const char* path, char* out) { return JoinPath(out, kPluginPathSize, path, nullptr) != 0; }

int LoadModulesInFolder(const char* folder, const char* pattern, const std::function<int(const char* path)>& load) {
    char resolved[kPluginPathSize];
    if (!ResolvePluginPath(folder, resolved)) {
        return -1;
    }
    std::string base = resolved;
    if (!EndsWithSeparator(base)) {
        // The pattern and the names are appended directly, so the base must end in a separator.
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

std::string UpperExtensionOf(const char* name) {
    char ext[256];
    if (!GetExtensionPart(name, ext, sizeof ext)) {
        // Callers take the empty string as no match.
        return {};
    }
    platform::CharUpperA(ext);
    return ext;
}

}  // namespace pmk

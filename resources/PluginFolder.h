#pragma once
// What every plug-in manager does with paths: resolve a module path against
// the base folder, walk a folder's modules, take a name's extension.
#include <cstddef>
#include <functional>
#include <string>

namespace pmk {

// Longest path a manager builds, terminator included.
inline constexpr size_t kPluginPathSize = 260;

// Resolves a module path against the base folder into out (kPluginPathSize
// bytes); false when it cannot be resolved.
bool ResolvePluginPath(const char* path, char* out);

// Calls load(folder + name) for every file of the folder that matches the
// pattern ("*.GLL", letters in either case) and counts the non-zero results.
// -1 when the folder path cannot be resolved; 0 for a missing folder.
int LoadModulesInFolder(const char* folder, const char* pattern, const std::function<int(const char* path)>& load);

// The text after the last '.' of the name, upper-cased (ASCII letters outside
// two-byte characters); empty when there is no dot.
std::string UpperExtensionOf(const char* name);

}  // namespace pmk

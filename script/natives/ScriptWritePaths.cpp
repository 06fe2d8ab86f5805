#include "script/natives/ScriptWritePaths.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "framework/core/PathHelpers.h"
#include "platform/files/PathModel.h"
#include "script/vm/ScriptVm.h"

namespace pmk {

namespace {

std::string gGameFolder;

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// An absolute engine path with "." and ".." folded; false when ".." climbs
// past the drive.
bool Fold(const std::string& path, std::string* out) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() {
        if (part == "..") {
            if (parts.size() <= 1) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (IsLead(c) && i + 1 < path.size()) {
            part += path[i];
            part += path[++i];
        } else if (c == '\\' || c == '/') {
            if (!flush()) return false;
        } else {
            part += path[i];
        }
    }
    if (!flush() || parts.empty()) return false;
    out->clear();
    for (size_t i = 0; i < parts.size(); ++i) *out += parts[i] + (i + 1 < parts.size() ? "\\" : "");
    if (parts.size() == 1) *out += "\\";
    return true;
}

// The host path of an engine path with every link of its existing part
// followed; empty when it cannot be placed on the host.
std::string HostCanonical(const std::string& engine) {
    std::string folded;
    if (!Fold(engine, &folded)) return {};
    // Walk down to the longest existing prefix the path model can place.
    std::string tail;
    std::string head = folded;
    std::string host;
    while (platform::ResolveHostPath(head, platform::PathLookup::Existing, &host) != 0) {
        const size_t cut = head.find_last_of('\\');
        if (cut == std::string::npos || cut + 1 >= head.size()) return {};
        tail = head.substr(cut + 1) + (tail.empty() ? "" : "/" + tail);
        head = head.substr(0, cut + (head.find('\\') == cut ? 1 : 0));
    }
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(host, ec);
    if (ec) return {};
    if (!tail.empty()) real /= tail;
    return real.lexically_normal().string();
}

bool Inside(const std::string& path, const std::string& root) {
    if (root.empty() || path.empty()) return false;
    std::string r = root;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    if (path == r) return true;
    return path.size() > r.size() && path.compare(0, r.size(), r) == 0 && (path[r.size()] == '/' || r == "/");
}

}  // namespace

void SetScriptGameFolder(const std::string& folder) { gGameFolder = folder; }
const std::string& ScriptGameFolder() {
    if (gGameFolder.empty()) gGameFolder = gBaseDirectory;
    return gGameFolder;
}

bool IsScriptWritePath(NativeArgs& args, const char* name, std::string* engine) {
    if (!name || !*name) return false;
    char joined[kMaxPath];
    const std::string& game = ScriptGameFolder();
    if (JoinPath(joined, sizeof joined, name, nullptr) == 0) return false;
    std::string folded;
    if (!Fold(joined, &folded)) return false;
    const std::string target = HostCanonical(folded);
    if (target.empty()) return false;
    const std::string save = args.Vm() ? args.Vm()->SaveFolder() : std::string();
    if (!Inside(target, HostCanonical(game)) && !(save.size() && Inside(target, HostCanonical(save)))) return false;
    if (engine) *engine = folded;
    return true;
}

}  // namespace pmk

/*
 * Decides whether a script may write to a name: the name is joined into a path, folded to plain
 * components, and tested against the game folder and then the host's save folder. The game folder
 * is shared state, fixed at first use when it has not been set.
 */
#include "script/natives/ScriptWritePaths.h"

#include <vector>

#include "framework/core/PathHelpers.h"
#include "platform/files/FolderBounds.h"
#include "script/vm/ScriptVm.h"

namespace pmk {

namespace {

std::string gGameFolder;

// Lead bytes of two-byte Shift-JIS characters. The second byte can be 0x5C, the backslash, so Fold
// copies both bytes together instead of splitting there.
bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// An absolute engine path with "." and ".." folded; false when ".." climbs
// past the drive.
bool Fold(const std::string& path, std::string* out) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() {
        if (part == "..") {
            // The first part is the drive and must stay: C:\a\..\b folds to C:\b, but C:\.. is
            // refused.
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
    // A bare drive keeps its backslash, since C: alone means the current folder on that drive.
    if (parts.size() == 1) *out += "\\";
    return true;
}

}  // namespace

void SetScriptGameFolder(const std::string& folder) { gGameFolder = folder; }
const std::string& ScriptGameFolder() {
    // Once copied, the folder no longer follows later changes of the base directory.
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
    const std::string save = args.Vm() ? args.Vm()->SaveFolder() : std::string();
    // An empty save folder is skipped, not compared.
    if (!platform::IsInsideFolder(game, folded) && !(save.size() && platform::IsInsideFolder(save, folded)))
        return false;
    if (engine) *engine = folded;
    return true;
}

}  // namespace pmk

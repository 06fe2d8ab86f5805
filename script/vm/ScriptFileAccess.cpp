/*
 * Implements whole-file access for the script engine. Reads go through the engine's File object
 * and writes through an atomic file that is confined to the target folder.
 */
#include "script/vm/ScriptFileAccess.h"

#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"
#include "platform/files/AtomicFile.h"

namespace pmk {

namespace {

class EngineScriptFiles : public ScriptFileAccess {
public:
    bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) override {
        File file;
        if (file.OpenRead(path.c_str()) != 0) return false;
        const uint8_t* data = static_cast<const uint8_t*>(file.GetData());
        // An empty file may have no data pointer; it still succeeds and leaves out empty.
        if (!data && file.GetSize() != 0) return false;
        out.assign(data, data + file.GetSize());
        return true;
    }

    bool WriteWhole(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) override {
        char root[kMaxPath];
        char target[kMaxPath];
        if (JoinPath(root, sizeof root, folder.empty() ? "." : folder.c_str(), nullptr) == 0) return false;
        // Folder and name are joined as they stand, so folder must bring its own trailing
        // separator.
        if (JoinPath(target, sizeof target, (folder + name).c_str(), nullptr) == 0) return false;
        platform::AtomicFile file;
        // Commit runs only after the whole write succeeded.
        return file.BeginInside(root, target) && file.Write(bytes.data(), bytes.size()) && file.Commit();
    }
};

}  // namespace

ScriptFileAccess& DefaultScriptFiles() {
    static EngineScriptFiles files;
    return files;
}

}  // namespace pmk

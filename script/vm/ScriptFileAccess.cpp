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
        if (!data && file.GetSize() != 0) return false;
        out.assign(data, data + file.GetSize());
        return true;
    }

    bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) override {
        char target[260];
        if (JoinPath(target, sizeof target, path.c_str(), nullptr) == 0) return false;
        return platform::WriteFileAtomically(target, bytes.data(), bytes.size());
    }
};

}  // namespace

ScriptFileAccess& DefaultScriptFiles() {
    static EngineScriptFiles files;
    return files;
}

}  // namespace pmk

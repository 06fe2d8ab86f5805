#include "script/vm/ScriptFileAccess.h"

#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"
#include "platform/files/FileApi.h"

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

    // Written beside the target, flushed, then renamed over it, so a crash
    // never leaves a half-written file in the save folder.
    bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) override {
        char target[260];
        if (JoinPath(target, sizeof target, path.c_str(), nullptr) == 0) return false;
        const std::string temp = std::string(target) + ".tmp";
        platform::HFILE h = platform::CreateFileA(temp.c_str(), platform::GENERIC_WRITE, 0, platform::CREATE_ALWAYS,
                                                  platform::FILE_ATTRIBUTE_NORMAL);
        if (h == platform::HFILE_ERROR) return false;
        uint32_t written = 0;
        bool ok = platform::WriteFile(h, bytes.data(), static_cast<uint32_t>(bytes.size()), &written) &&
                  written == bytes.size() && platform::FlushFileBuffers(h);
        platform::CloseHandle(h);
        ok = ok && platform::MoveFileExA(temp.c_str(), target, platform::MOVEFILE_REPLACE_EXISTING);
        if (!ok) platform::DeleteFileA(temp.c_str());
        return ok;
    }
};

}  // namespace

ScriptFileAccess& DefaultScriptFiles() {
    static EngineScriptFiles files;
    return files;
}

}  // namespace pmk

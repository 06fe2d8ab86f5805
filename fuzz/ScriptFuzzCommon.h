#pragma once
// Shared by the script fuzz targets: the files a script host reads, held in
// memory. Writes are answered and dropped, so every run starts alike.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/vm/ScriptFileAccess.h"

namespace pmk::fuzz {

class MemoryScriptFiles : public ScriptFileAccess {
public:
    explicit MemoryScriptFiles(bool writesSucceed) : writesSucceed_(writesSucceed) {}

    bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) override {
        auto it = files.find(path);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
    bool WriteWhole(const std::string&, const std::vector<uint8_t>&) override { return writesSucceed_; }

    std::map<std::string, std::vector<uint8_t>> files;

private:
    bool writesSucceed_;
};

}  // namespace pmk::fuzz

#pragma once
// Shared by the script fuzz targets: the files a script host reads, held in
// memory. Writes are answered and dropped, so every run starts alike.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/core/ByteReader.h"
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
    bool WriteWhole(const std::string&, const std::string&, const std::vector<uint8_t>&) override {
        return writesSucceed_;
    }

    std::map<std::string, std::vector<uint8_t>> files;

private:
    bool writesSucceed_;
};

// The input holds the name table, the variables file and the library, each
// after a 16-bit length, then the module "MAIN" to the end.
inline void SplitProgram(const uint8_t* data, size_t size, MemoryScriptFiles& files) {
    ByteReader r(data, size);
    for (const char* name : {"SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB"}) {
        const uint16_t n = r.U16();
        const uint8_t* p = r.Span(n);
        if (p && n) files.files[name].assign(p, p + n);
    }
    files.files["SCRIPT\\MAIN.SOB"].assign(data + r.Position(), data + size);
}

// A variables file ("SOB1") declaring these variables: kind (0 value, 1 text,
// 2 other), scope, offset and size in the data block, which ends at the last one.
struct FuzzVariable {
    uint8_t kind, scope;
    uint32_t offset, size;
};
inline std::vector<uint8_t> VariablesFile(std::initializer_list<FuzzVariable> vars) {
    auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    uint32_t data = 0;
    for (const FuzzVariable& v : vars) data = v.offset + v.size > data ? v.offset + v.size : data;
    std::vector<uint8_t> out = {'S', 'O', 'B', '1'};
    u32(out, data);
    out.resize(out.size() + data);
    u32(out, static_cast<uint32_t>(vars.size()));
    for (const FuzzVariable& v : vars) {
        out.push_back(v.kind);
        out.push_back(v.scope);
        u32(out, v.offset);
        u32(out, v.size);
    }
    u32(out, 0);
    u32(out, 0);
    return out;
}

}  // namespace pmk::fuzz

// Any bytes as a save slot file, loaded into a host with a few saved
// variables: restored whole, or refused with the variables unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/host/GameScriptHost.h"
#include "script/host/SaveSlotFile.h"

namespace {

// A value and a text in scope 1 (saved) and a value in scope 2.
std::vector<uint8_t> Variables() {
    return pmk::fuzz::VariablesFile({{0, 1, 0, 4}, {1, 1, 4, 16}, {0, 2, 20, 4}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> variables = Variables();
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["V"] = variables;
    auto host = std::make_unique<pmk::GameScriptHost>();
    host->SetFileAccess(&files);
    if (host->LoadProgram(nullptr, "V", nullptr, true, true) != 0) __builtin_trap();
    std::vector<uint8_t> before;
    host->BuildSaveState(&before, true);
    std::vector<uint8_t> state;
    const std::span<const uint8_t> file(data, size);
    const int parsed = pmk::ParseSaveFile(file, nullptr, &state);
    // The state itself is also taken as it stands, as the remembered state would be.
    for (const std::vector<uint8_t>* s : {parsed == 0 ? &state : nullptr, &before}) {
        if (!s) continue;
        std::vector<uint8_t> candidate = s == &before ? std::vector<uint8_t>(data, data + size) : *s;
        std::vector<uint8_t> prior;
        host->BuildSaveState(&prior, true);
        if (host->RestoreSaveState(candidate) != 0) {
            std::vector<uint8_t> after;
            host->BuildSaveState(&after, true);
            if (after != prior) __builtin_trap();
        }
    }
    return 0;
}

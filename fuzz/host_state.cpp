// Any bytes as the host state file, over a three-character voice table and
// a few variables: restored, or refused with nothing changed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/host/ScriptHostBase.h"
#include "tests/support/RecordingScriptHost.h"

namespace {

void U32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Variables of each kind in scopes 1 and 2.
std::vector<uint8_t> Variables() {
    return pmk::fuzz::VariablesFile({{0, 1, 0, 4}, {0, 2, 4, 8}, {1, 2, 12, 16}, {2, 2, 28, 4}});
}

// Extension "OGG"; three characters, one prefix each.
std::vector<uint8_t> Voices() {
    std::vector<uint8_t> out = {4, 'O', 'G', 'G', 0};
    U32(out, 3);
    U32(out, 3);
    for (char c : {'a', 'b', 'c'}) {
        out.insert(out.end(), {2, static_cast<uint8_t>(c), 0, 0});
        U32(out, 1);
        out.insert(out.end(), {2, static_cast<uint8_t>(c), 0});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> variables = Variables();
    static const std::vector<uint8_t> voices = Voices();
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["V"] = variables;
    files.files["VOICEINF.DAT"] = voices;
    files.files["STATE"].assign(data, data + size);
    pmk::testsupport::RecordingScriptHost host;
    host.SetFileAccess(&files);
    if (host.LoadProgram(nullptr, "V", nullptr, false, false) != 0) __builtin_trap();
    host.LoadVoiceInfo("VOICEINF.DAT");
    if (host.Voices().Characters().size() != 3) __builtin_trap();
    std::vector<uint8_t> before;
    host.SaveVariables(&before, 2, false);
    if (host.LoadHostStateFile("STATE") != 0) {
        std::vector<uint8_t> after;
        host.SaveVariables(&after, 2, false);
        if (after != before || host.Voices().Characters()[0].volume != 256) __builtin_trap();
    }
    return 0;
}

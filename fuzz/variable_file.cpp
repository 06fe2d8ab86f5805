// Variable files and variable blocks read back into a fixed set of variables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ByteReader.h"
#include "fuzz/ScriptFuzzCommon.h"
#include "script/host/ScriptHostBase.h"
#include "tests/support/RecordingScriptHost.h"

namespace {

// A value header (kind 0, 8 bytes), a text header (kind 1, 12 bytes) and one
// variable of each kind in scopes 1 and 2.
std::vector<uint8_t> Variables() {
    return pmk::fuzz::VariablesFile(
        {{0, 0, 0, 8}, {1, 0, 8, 12}, {0, 1, 20, 4}, {1, 1, 24, 16}, {0, 2, 40, 4}, {1, 2, 44, 8}, {2, 2, 52, 4}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> variables = Variables();
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["V"] = variables;
    files.files["F"].assign(data, data + size);
    pmk::testsupport::RecordingScriptHost host;
    host.SetFileAccess(&files);
    if (host.LoadProgram(nullptr, "V", nullptr, true, true) != 0) __builtin_trap();
    const pmk::VariableSet& live = host.LiveVariables();
    host.LoadVariableFile("F");
    host.ReadVariableFileHeader("F", live.bindings[0].cell, live.bindings[1].cell);
    host.ReadVariableFileHeader("F", 0, live.bindings[1].cell);
    pmk::ByteReader cursor(data, size);
    host.LoadVariables(cursor);
    host.SaveVariableFile("OUT", 2, live.bindings[0].cell, live.bindings[1].cell, false);
    return 0;
}

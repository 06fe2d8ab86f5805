// Any bytes as VOICEINF.DAT: a whole table or an empty one.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/host/ScriptHostBase.h"
#include "tests/support/RecordingScriptHost.h"

// Loads the input as the voice table, then checks that its parts agree with each other. The load's
// result is ignored, so a refused file must pass the same checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["VOICEINF.DAT"].assign(data, data + size);
    pmk::testsupport::RecordingScriptHost host;
    host.SetFileAccess(&files);
    host.LoadVoiceInfo("VOICEINF.DAT");
    if (std::strlen(host.Voices().Extension()) > 7) __builtin_trap();
    const auto count = static_cast<int32_t>(host.Voices().Characters().size());
    for (const auto& p : host.Voices().Prefixes()) {
        // The character is an index into Characters(): with 2 characters only 0 and 1 pass, and
        // with none any prefix traps.
        if (p.character < 0 || p.character >= count) __builtin_trap();
        if (host.Voices().FindPrefix(p.prefix.c_str()) < 0) __builtin_trap();
    }
    for (int32_t i = 0; i < count; ++i) {
        // Each character needs a name to show, never null.
        if (!host.Voices().ShownName(i)) __builtin_trap();
    }
    host.SetHostStateFileName("SYS");
    host.WriteHostStateFile(nullptr);
    return 0;
}

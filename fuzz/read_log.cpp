// Any bytes as a read log of either machine, over fixed name tables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/host/ScriptHostBase.h"
#include "script/tgs/TgsScriptVm.h"
#include "script/vm/ScriptArena.h"
#include "tests/support/RecordingScriptHost.h"

namespace {

// TGS_INIT.DAT: "A" (10, 2), "B" (0, 0), "A" (3, 1).
std::vector<uint8_t> Init() {
    return {3, 0, 0, 0, 2, 'A', 0, 10, 0,   0, 0, 2, 0, 0, 0, 2, 'B', 0, 0,
            0, 0, 0, 0, 0, 0,   0, 2,  'A', 0, 3, 0, 0, 0, 1, 0, 0,   0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::ScriptArena arena;
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["SCRIPT\\TGS_INIT.DAT"] = Init();
    files.files["LOG"].assign(data, data + size);
    pmk::TgsScriptVm vm(arena, files);
    vm.SetScriptDirectory("SCRIPT");
    if (vm.LoadInitData("TGS_INIT.DAT") != 0) __builtin_trap();
    vm.LoadLog("LOG");
    vm.GetReadMessageCount(nullptr);
    vm.IsAllRead("a");
    vm.SaveLog("OUT");

    // The main script's "TLOG" over the same bytes, with a name table of its own.
    pmk::testsupport::RecordingScriptHost host;
    host.SetFileAccess(&files);
    files.files["N"] = {2, 0, 2, 'M', 0, 5, 0, 2, 0, 2, 'N', 0, 0, 0, 9, 0};
    if (host.LoadProgram("N", nullptr, nullptr, false, false) == 0) {
        host.LoadReadLog("LOG");
        host.IsMessageRead(4, true);
    }
    return 0;
}

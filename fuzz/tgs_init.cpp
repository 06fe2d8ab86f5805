// Any bytes as TGS_INIT.DAT: the name table replaces the old one or is refused.
#include <cstddef>
#include <cstdint>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/tgs/TgsScriptVm.h"
#include "script/vm/ScriptArena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::ScriptArena arena;
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["SCRIPT\\TGS_INIT.DAT"].assign(data, data + size);
    pmk::TgsScriptVm vm(arena, files);
    vm.SetScriptDirectory("SCRIPT");
    if (vm.LoadInitData("TGS_INIT.DAT") != 0 && !vm.NameTable().empty()) __builtin_trap();
    vm.GetMessageCount(nullptr);
    vm.GetReadMessageCount(nullptr);
    vm.IsAllRead(nullptr);
    vm.SaveLog("LOG");
    return 0;
}

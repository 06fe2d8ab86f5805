// Any bytes as the scenario machine's state block, over two loadable
// scripts: loaded whole or refused with the machine as it was.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/tgs/TgsScriptVm.h"
#include "script/vm/ScriptArena.h"

namespace {

// "TOB1" with one label "L" at 2 and entries {1, 3}, over a 4-byte stream.
std::vector<uint8_t> Tob() {
    return {'T', 'O', 'B', '1', 15, 0, 0, 0, 1, 0, 0, 0, 6, 'L', 0, 2, 0, 0, 0, 16,
            0,   0,   0,   2,   0,  0, 0, 1, 0, 0, 0, 3, 0, 0,   0, 9, 9, 9, 9};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::ScriptArena arena;
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["SCRIPT\\A.TOB"] = Tob();
    files.files["SCRIPT\\B.TOB"] = Tob();
    pmk::TgsScriptVm vm(arena, files);
    vm.SetScriptDirectory("SCRIPT");
    if (vm.LoadScript("A") != 0) __builtin_trap();
    pmk::ByteReader r(data, size);
    if (vm.LoadState(&r) != 0) {
        if (!vm.CurrentScript() || vm.CurrentScript()->name != "A") __builtin_trap();
        return 0;
    }
    vm.Return(nullptr, nullptr, 0);
    vm.UnloadResident(nullptr);
    std::vector<uint8_t> block;
    vm.SaveState(&block);
    return 0;
}

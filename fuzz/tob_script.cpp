// Any bytes as a scenario script: loaded, its labels and entries looked up,
// called into, jumped to and returned from, and its state saved and loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/tgs/TgsScriptVm.h"
#include "script/vm/ScriptArena.h"

// Stores the input as F.TOB and stops early if it does not load. Otherwise one machine takes every
// step in turn, so the save covers whatever state the calls left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::ScriptArena arena;
    pmk::fuzz::MemoryScriptFiles files(true);
    files.files["SCRIPT\\F.TOB"].assign(data, data + size);
    pmk::TgsScriptVm vm(arena, files);
    vm.SetScriptDirectory("SCRIPT");
    if (vm.LoadScript("F") != 0) return 0;
    const pmk::TgsScript* s = vm.CurrentScript();
    for (const auto& label : s->labels) {
        // Only a negative index traps, so a repeated label name may resolve to either copy.
        if (pmk::TgsScriptVm::FindLabel(s, label.first.c_str()) < 0) __builtin_trap();
    }
    // -1 is below any table, and 3 is past the end of one with three entries or fewer.
    for (int32_t i = -1; i < 4; ++i) pmk::TgsScriptVm::GetTableEntry(s, i);
    const char* first = s->labels.empty() ? nullptr : s->labels[0].first.c_str();
    const uint32_t at = vm.Call(nullptr, first, 0);
    // Zero passes as no address; any other result must lie in the arena.
    if (at && !arena.Valid(at, 0)) __builtin_trap();
    vm.Call("f", nullptr, static_cast<int32_t>(size));
    vm.Return(nullptr, nullptr, -1);
    vm.Jump(nullptr, first, 1);
    std::vector<uint8_t> block;
    if (vm.SaveState(&block) == 0) {
        // A block the machine has just saved must match its reported size and load back.
        if (block.size() != vm.GetStateSize()) __builtin_trap();
        pmk::ByteReader r(block.data(), block.size());
        if (vm.LoadState(&r) != 0) __builtin_trap();
    }
    return 0;
}

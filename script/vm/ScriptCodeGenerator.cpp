#include "script/vm/ScriptCodeGenerator.h"

#include "script/vm/ScriptArena.h"

namespace pmk {

uint32_t ScriptCodeGenerator::OperandLayout(uint32_t op) {
    static constexpr uint16_t kLayouts[48] = {
        0, 0, 1, 1, 1, 3, 1, 0x102, 1, 1, 1, 1, 1,     // 0-12
        3, 3, 3, 3, 3, 3, 3, 3, 3,                      // 13-21
        2, 2, 3, 3, 1, 1, 1, 1,                         // 22-29
        2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,                // 30-40
        3, 3, 3, 3, 3, 3,                               // 41-46
        0,                                              // entry stub
    };
    return op < 48 ? kLayouts[op] : 0xFFFFFFFFu;
}

uint32_t ScriptCodeGenerator::InstructionWords(const ScriptArena& arena, uint32_t at, uint32_t end) {
    int32_t op;
    if (at >= end || !arena.Read32(at, op)) return 0;
    uint32_t layout = OperandLayout(static_cast<uint32_t>(op));
    if (layout == 0xFFFFFFFFu) return 0;
    uint32_t words = 1 + (layout & 0xFF);
    if (layout >= 0x100) {
        for (;;) {
            int32_t w;
            uint32_t a = at + 4 * words;
            if (a >= end || !arena.Read32(a, w)) return 0;
            ++words;
            if (w == -1) break;
        }
    }
    if (uint64_t{at} + 4ull * words > end) return 0;
    return words;
}

int ScriptCodeGenerator::Translate(const ScriptArena& arena, uint32_t start, uint32_t length) {
    FreeCode();
    uint64_t end64 = uint64_t{start} + length;
    if (end64 > UINT32_MAX) return 1;
    uint32_t end = static_cast<uint32_t>(end64);
    uint32_t count = 0;
    for (uint32_t at = start; at < end;) {
        uint32_t words = InstructionWords(arena, at, end);
        if (words == 0) return 1;
        at += 4 * words;
        ++count;
    }
    instructions_ = count;
    return 0;
}

}  // namespace pmk

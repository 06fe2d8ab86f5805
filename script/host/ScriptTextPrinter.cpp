#include "script/host/ScriptTextPrinter.h"

#include "script/vm/ScriptVm.h"

namespace pmk {

ScriptTextPrinter* gScriptTextPrinter = nullptr;

bool ScriptTextPrinter::IsMessageRead(uint8_t kind, uint32_t number) const {
    return vm_.IsMessageRead(number & 0xFFFF, kind != 0);
}

int ScriptTextPrinter::MarkMessageRead(uint8_t kind, uint32_t number) {
    return vm_.MarkMessageRead(number & 0xFFFF, kind != 0);
}

}  // namespace pmk

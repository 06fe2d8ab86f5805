#include "script/natives/ScriptWrites.h"

namespace pmk {

uint8_t* WritableSpan(NativeArgs& args, uint32_t address, uint64_t size) {
    if (address == 0) return nullptr;
    const uint32_t room = args.Arena().BlockRoom(address);
    if (room == 0 || size > room) {
        args.Fault();
        return nullptr;
    }
    return args.Arena().Ptr(address);
}

uint32_t WritableRoom(NativeArgs& args, uint32_t address) {
    const uint32_t room = args.Arena().BlockRoom(address);
    if (room == 0) args.Fault();
    return room;
}

const uint8_t* ReadableSpan(NativeArgs& args, uint32_t address, uint64_t size) {
    if (size > UINT32_MAX || !args.Arena().Valid(address, static_cast<uint32_t>(size))) {
        args.Fault();
        return nullptr;
    }
    return args.Arena().Ptr(address);
}

}  // namespace pmk

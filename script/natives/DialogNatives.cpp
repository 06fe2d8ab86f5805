/*
 * Opens the text input and the file and folder choosers on behalf of scripts. Each dialog native
 * first checks that the script's buffers can be written, then Run passes the call's own slots to
 * the application as the request and reads the answer back from them.
 */
#include "script/natives/DialogNatives.h"

#include "script/natives/AppNativeServices.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// Sends the command over the call's slots; slot 0 then holds the answer.
int32_t Run(NativeArgs& args, uint32_t command) {
    if (args.Faulted() || !gAppNativeServices) return 0;
    // The handler works on the slots in place, so slot 0 is an argument before this call and the
    // answer after it; its old value is gone.
    gAppNativeServices->SendCommandWithSlots(command, args.Block());
    return args.i32(0);
}

// A buffer the handler fills must have its whole size inside its block.
bool Fits(NativeArgs& args, int slot, uint32_t size) { return WritableSpan(args, args.u32(slot), size) != nullptr; }

}  // namespace

int32_t Native_InputText(NativeArgs& args) {
    const uint32_t buffer = args.u32(0);
    if (args.Faulted()) return 0;
    // A null buffer answers 2, while a fault or an address without writable room answers 0.
    if (!buffer) return 2;
    if (WritableRoom(args, buffer) == 0) return 0;
    return Run(args, kCommandTextInput);
}

int32_t Native_SetInputTextDialog(NativeArgs& args) {
    const char* title = args.str(0);
    const char* prompt = args.str(1);
    const auto a = static_cast<uint8_t>(args.i32(2)), b = static_cast<uint8_t>(args.i32(3)),
               c = static_cast<uint8_t>(args.i32(4));
    const int32_t x = args.i32(5), y = args.i32(6), z = args.i32(7);
    if (!args.Faulted() && gAppNativeServices) gAppNativeServices->SetInputTextDialog(title, prompt, a, b, c, x, y, z);
    return 0;
}

int32_t Native_OpenFileDialog(NativeArgs& args) {
    if (!args.u32(1) || !args.u32(2) || args.Faulted()) return 0;
    // Slot 1 needs all 260 path bytes inside its block; slot 2 is checked for having some writable
    // room.
    if (!Fits(args, 1, kChooserPathSize) || WritableRoom(args, args.u32(2)) == 0) return 0;
    return Run(args, kCommandOpenFile);
}

int32_t Native_SaveFileDialog(NativeArgs& args) {
    if (!args.u32(1) || !args.u32(2) || args.Faulted()) return 0;
    if (!Fits(args, 1, kChooserPathSize) || WritableRoom(args, args.u32(2)) == 0) return 0;
    return Run(args, kCommandSaveFile);
}

int32_t Native_BrowseFolder(NativeArgs& args) {
    if (!args.u32(2) || args.Faulted()) return 0;
    if (!Fits(args, 2, kChooserPathSize)) return 0;
    return Run(args, kCommandBrowseFolder);
}

}  // namespace pmk

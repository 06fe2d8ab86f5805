/*
 * Answers script calls about the application around the script: flags, screen mode, settings,
 * voice characters, menu commands, and the VM's variables and files. A native reads its arguments,
 * checks that none faulted, and then works through gAppNativeServices or through the host found by
 * casting args.Vm(). Flags and settings live in raw byte blocks owned by the services. FindAppFlag
 * and FindSettingField turn a script's numbers into offsets there, and the reading and writing
 * natives share them so that both sides agree on the layout. Without a service or host, a call
 * does nothing and gives a fixed answer.
 */
#include "script/natives/SystemNatives.h"

#include <cstring>

#include "framework/core/CpuInfo.h"
#include "framework/input/InputManager.h"
#include "script/host/GameScriptHost.h"
#include "script/host/ScriptHostBase.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

// Starts null and is neither assigned later nor freed here. Every use in these natives tests it
// first, so a script may call them before it has been set.
AppNativeServices* gAppNativeServices = nullptr;

namespace {

// The size of the stored field including its NUL, which leaves 31 bytes for the name.
constexpr size_t kFaceNameSize = 32;

// Calls the chosen block getter on the current services. Callers must test the result, which is
// null without services and whenever the getter itself answers null.
uint8_t* Block(uint8_t* (AppNativeServices::*which)()) {
    return gAppNativeServices ? (gAppNativeServices->*which)() : nullptr;
}

// memcpy reads the bytes in the machine's own order without needing an aligned or properly typed
// pointer into the block.
int32_t ReadWord(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The 16-bit flags sit at the odd offset 11, where a cast to uint16_t* could be misaligned. The
// value is unsigned, so 0xFFFF reads as 65535 and not -1.
uint16_t ReadHalf(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Keeps the low 16 bits only: 65537 is stored as 1.
void WriteHalf(uint8_t* p, int32_t v) {
    const auto h = static_cast<uint16_t>(v);
    std::memcpy(p, &h, 2);
}

// Where one application flag is stored. It holds the getter and not an address, so the block is
// looked up again at each access.
struct AppFlag {
    uint8_t* (AppNativeServices::*block)();
    uint8_t offset;
    bool half;  // a 16-bit word
};

// Selectors 0-6 and 13 of natives 4 and 5 in USER.CFG's blocks.
bool FindAppFlag(int32_t selector, AppFlag* f) {
    // Selectors 7 to 12 are missing because the callers answer or ignore them without a block. On
    // false, f is left unset and must not be read.
    switch (selector) {
        case 0: *f = {&AppNativeServices::ScreenStateBlock, 10, false}; return true;
        case 1: *f = {&AppNativeServices::GameUserBlock, 5, false}; return true;
        case 2: *f = {&AppNativeServices::ScreenStateBlock, 13, false}; return true;
        case 3: *f = {&AppNativeServices::ScreenStateBlock, 11, true}; return true;
        case 4: *f = {&AppNativeServices::GameUserBlock, 7, false}; return true;
        case 5: *f = {&AppNativeServices::GameUserBlock, 9, false}; return true;
        case 6: *f = {&AppNativeServices::GameUserBlock, 11, true}; return true;
        case 13: *f = {&AppNativeServices::GameUserBlock, 14, false}; return true;
        default: return false;
    }
}

// Both casts give null when there is no VM or it is of another class, so callers have to test the
// result.
ScriptHostBase* Host(NativeArgs& args) { return dynamic_cast<ScriptHostBase*>(args.Vm()); }
GameScriptHost* GameHost(NativeArgs& args) { return dynamic_cast<GameScriptHost*>(args.Vm()); }

// Turns native text into a number that a script can hold. Owner and key together tell the strings
// apart: one voice character uses keys 3 to 6 for its different texts. Null text or a VM that is
// not a GameScriptHost gives 0.
uint32_t HandOut(NativeArgs& args, const void* owner, int key, const char* text) {
    GameScriptHost* host = GameHost(args);
    return host && text ? host->HandOutString(owner, key, text) : 0;
}

}  // namespace

// Turns a group and item into an offset and a kind. The item must not be negative: most tests
// check only the upper bound, and two groups use it as an array index. Both natives guarantee this
// by masking it to 0-255.
SettingField FindSettingField(int32_t group, int32_t item) {
    constexpr SettingField none{-1, 0};
    const auto byte = [](int offset) { return SettingField{static_cast<int16_t>(offset), 0}; };
    const auto word = [](int offset) { return SettingField{static_cast<int16_t>(offset), 1}; };
    switch (group) {
        case 0:
            if (item <= 6) return byte(3 + item);
            // Item 9, for example, lies at 10 + 9 - 8 = 11. Item 7 matches no test and so has no
            // field.
            if (item >= 8 && item <= 13) return byte(10 + item - 8);
            if (item == 14) return byte(16);
            if (item == 15) return word(20);
            return none;
        case 1:
            if (item <= 6) return byte(24 + item);
            if (item == 7) return word(32);
            return none;
        case 2:
            // The 32-byte name fills offsets 36 to 67, so item 1 follows directly at 67 + 1 = 68.
            if (item == 0) return {36, 2};
            if (item <= 7) return byte(67 + item);
            if (item == 8) return word(76);
            return none;
        case 3: {
            // A table, because item order and storage order differ here: items 15, 16 and 17 go
            // back to offsets 86, 81 and 88, between the fields of earlier items.
            static const SettingField kSound[18] = {{80, 0},  {82, 0},  {83, 0},  {84, 0},  {85, 0},  {92, 1},
                                                    {96, 1},  {100, 1}, {104, 1}, {108, 0}, {109, 0}, {110, 0},
                                                    {111, 0}, {112, 0}, {113, 0}, {86, 0},  {81, 0},  {88, 1}};
            return item <= 17 ? kSound[item] : none;
        }
        case 4:
            if (item == 0) return byte(130);
            if (item == 1) return byte(131);
            // Items 2 to 17 fill offsets 114 to 129, just below the bytes of items 0 and 1.
            if (item <= 17) return byte(114 + item - 2);
            return none;
        case 5:
            if (item == 0) return byte(132);
            // Items 1 to 5 are stored after items 6 to 21: the first run takes offsets 149 to 153,
            // the second 133 to 148.
            if (item <= 5) return byte(149 + item - 1);
            if (item <= 21) return byte(133 + item - 6);
            return none;
        case 6: {
            static const SettingField kScreen[7] = {{172, 0}, {173, 0}, {158, 0}, {159, 0},
                                                    {165, 0}, {168, 1}, {166, 0}};
            return item <= 6 ? kScreen[item] : none;
        }
        case 7:
            return item == 0 ? byte(186) : none;
        case 8:
            return item <= 4 ? byte(187 + item) : none;
        default:
            return none;
    }
}

int32_t Native_SetWindowSwitch(NativeArgs& args) {
    const int32_t selector = args.i32(0);
    const int32_t value = args.i32(1);
    if (!args.Faulted() && gAppNativeServices && (selector == 0 || selector == 1))
        gAppNativeServices->SetWindowSwitch(selector, value);
    return 0;
}

// Answers a few selectors from the blocks, the input manager and the CPU flags, and passes the
// others up to 22 to the services. Anything outside that range gives 0.
int32_t Native_GetSystemValue(NativeArgs& args) {
    const int32_t selector = args.i32(0);
    AppNativeServices* app = gAppNativeServices;
    if (args.Faulted() || !app) return 0;
    const uint8_t* engine = app->EngineBlock();
    const uint8_t* screen = app->ScreenStateBlock();
    switch (selector) {
        case 4: return engine ? engine[16] : 0;
        case 6: return app->Input() && app->Input()->GetJoystick(0) ? 1 : 0;
        // The stored mode counts from 1, so a stored 1 answers 0 and a stored 2 answers 1.
        case 9: return screen ? screen[0] - 1 : 0;
        case 10: return screen ? screen[1] : 0;
        // The start-up has already cleared the flags the configuration forbids.
        case 7: return gHasMmx;
        case 8: return gCpuInfo.sse;
        default: return selector >= 0 && selector <= 22 ? app->SystemValue(selector) : 0;
    }
}

// Modes below 3 ask for full screen and the rest for a window. Answers 0 on success, 1 when
// switching is not possible now, 2 when no monitor device fits, and 3 when the switch itself
// failed.
int32_t Native_SetScreenMode(NativeArgs& args) {
    const int32_t mode = args.i32(0);
    AppNativeServices* app = gAppNativeServices;
    if (args.Faulted() || !app) return 1;
    uint8_t* screen = app->ScreenStateBlock();
    if (!screen || app->ScreenModeSwitching() == 0 || !app->ScreenModeSwitchOn() || (mode >= 3 && app->FullScreenOnly()))
        return 1;
    // Kept so that either failure below can put both bytes back and the block goes on describing
    // the mode that was in force before the call.
    const uint8_t savedMode = screen[0], savedDepth = screen[1];
    const bool fullScreen = mode < 3;
    int32_t depth = 0;
    if (fullScreen) {
        static const int32_t kDepths[3] = {16, 24, 32};
        // Mode 1 asks for 24 bits. A negative mode must not index the table and asks for 0
        // instead.
        const int32_t wanted = mode < 0 ? 0 : kDepths[mode];
        if (!app->SelectMonitorDevice(wanted, &depth)) {
            app->RequestMessageBox(0, kScreenModeFailedText, 4, nullptr);
            screen[0] = savedMode;
            screen[1] = savedDepth;
            return 2;
        }
    }
    if (!app->RequestScreenMode(fullScreen ? 1 : 2, depth)) {
        screen[0] = savedMode;
        screen[1] = savedDepth;
        // A failed switch also requests an exit, while the failed device choice above only shows a
        // message and lets the program go on.
        app->SetExitRequest(2);
        return 3;
    }
    // Done only after the switch has succeeded, and only for a window.
    if (!fullScreen) app->CenterWindowInWorkArea();
    app->ApplyFramePacing(-1);
    return 0;
}

int32_t Native_SetAppOption(NativeArgs& args) {
    // Only the lowest bit counts: 3 switches the option on, 2 switches it off.
    const bool on = args.i32(0) & 1;
    if (!args.Faulted() && gAppNativeServices) gAppNativeServices->SetAppOption(on);
    return 0;
}

// The begin, end, lower and restore natives take no arguments and hand back the services' own
// answer, or 0 without services. No nesting is counted here, so pairing the calls is left to the
// script and the services.
int32_t Native_BeginVsyncWait(NativeArgs&) { return gAppNativeServices ? gAppNativeServices->BeginVsyncWait() : 0; }
int32_t Native_EndVsyncWait(NativeArgs&) { return gAppNativeServices ? gAppNativeServices->EndVsyncWait() : 0; }
int32_t Native_BeginCoarsePacing(NativeArgs&) {
    return gAppNativeServices ? gAppNativeServices->BeginCoarsePacing() : 0;
}
int32_t Native_EndCoarsePacing(NativeArgs&) { return gAppNativeServices ? gAppNativeServices->EndCoarsePacing() : 0; }
int32_t Native_LowerGameThreadPriority(NativeArgs&) {
    return gAppNativeServices ? gAppNativeServices->LowerGameThreadPriority() : 0;
}
int32_t Native_RestoreGameThreadPriority(NativeArgs&) {
    return gAppNativeServices ? gAppNativeServices->RestoreGameThreadPriority() : 0;
}
int32_t Native_ApplyFramePacing(NativeArgs& args) {
    const int32_t rate = args.i32(0);
    if (!args.Faulted() && gAppNativeServices) gAppNativeServices->ApplyFramePacing(rate);
    return 0;
}

// Selectors 7 to 11 switch menu commands and 0 to 6 write a flag in a block. Others are ignored,
// and the answer is 0 in every case.
int32_t Native_SetAppFlag(NativeArgs& args) {
    const int32_t selector = args.i32(0);
    const int32_t value = args.i32(1);
    if (args.Faulted() || !gAppNativeServices) return 0;
    if (selector >= 7 && selector <= 11) {
        // Menu commands count from 0, so selector 9 switches command 2.
        gAppNativeServices->SetMenuCommandEnabled(selector - 7, value != 0);
        return 0;
    }
    AppFlag f;
    // The limit of 6 keeps selector 13 from being written: FindAppFlag knows it, but only for
    // reading.
    if (selector > 6 || !FindAppFlag(selector, &f)) return 0;
    uint8_t* block = Block(f.block);
    if (!block) return 0;
    // Selector 1 is reduced to 0 or 1 from the value's low byte, so 2 stores 1 and 256 stores 0.
    // Other byte flags just keep their low 8 bits.
    if (f.half)
        WriteHalf(block + f.offset, value);
    else
        block[f.offset] = selector == 1 ? (value & 0xFF ? 1 : 0) : static_cast<uint8_t>(value);
    // Two flags also act on the running program. Both are passed on as read back from the block,
    // so the services get the shortened value: 65537 for selector 6 arrives as 1.
    if (selector == 1) gAppNativeServices->SetFrameSkipping(block[f.offset] != 0);
    if (selector == 6) gAppNativeServices->SetGlyphCacheLimit(ReadHalf(block + f.offset));
    return 0;
}

int32_t Native_GetAppFlag(NativeArgs& args) {
    const int32_t selector = args.i32(0);
    return args.Faulted() ? 0 : AppFlagValue(selector);
}

// Needs no NativeArgs, which lets other code ask for a flag directly. Selectors 7 to 12 are
// answered by the services, the rest from the blocks, and unknown ones give 0.
int32_t AppFlagValue(int32_t selector) {
    if (!gAppNativeServices) return 0;
    if (selector >= 7 && selector <= 10) return gAppNativeServices->IsMenuCommandEnabled(selector - 7) ? 1 : 0;
    // The window-style switch means something only where the screen mode can change.
    if (selector == 11)
        return gAppNativeServices->ScreenModeSwitching() != 0 && gAppNativeServices->IsMenuCommandEnabled(4) ? 1 : 0;
    if (selector == 12) return gAppNativeServices->MenuShown();
    AppFlag f;
    if (!FindAppFlag(selector, &f)) return 0;
    const uint8_t* block = Block(f.block);
    if (!block) return 0;
    return f.half ? ReadHalf(block + f.offset) : block[f.offset];
}

// Selector 3 is valid and yields an empty string, while an unknown selector answers -1 and writes
// nothing. Otherwise the answer is whatever PutBoundedString returns.
int32_t Native_GetAppString(NativeArgs& args) {
    const int32_t selector = args.i32(0);
    if (args.Faulted()) return 0;
    std::string text;
    switch (selector) {
        case 0: text = kProductIdentifier; break;
        case 1: text = gAppNativeServices ? gAppNativeServices->Title() : ""; break;
        case 2: text = gAppNativeServices ? gAppNativeServices->SaveFolder() : ""; break;
        case 3: break;
        default: return -1;
    }
    return PutBoundedString(args, 1, 2, text.c_str());
}

// Answers 0 when the value was stored, but also when there is no block or the group lies outside 0
// to 5 and has no such field. Within groups 0 to 5 a missing field gives -1, except item 7 of
// group 0, which gives 1.
int32_t Native_SetSetting(NativeArgs& args) {
    const int32_t group = args.i32(0);
    const int32_t item = args.i32(1) & 0xFF;
    if (args.Faulted()) return 0;
    if (group == 0 && item == 7) return 1;
    const SettingField f = FindSettingField(group, item);
    if (f.offset < 0) return group >= 0 && group <= 5 ? -1 : 0;
    uint8_t* block = Block(&AppNativeServices::SettingsBlock);
    // Slot 2 is a string address for the face name and a plain number for the other kinds, so it
    // is read only once the kind is known.
    if (f.kind == 2) {
        // At most 31 bytes and a NUL: the face name always stays terminated.
        const char* face = args.str(2);
        if (args.Faulted() || !block) return 0;
        if (!face) face = "";
        const size_t n = strnlen(face, kFaceNameSize - 1);
        // Clearing all 32 bytes first removes the tail of a longer earlier name and supplies the
        // NUL, since at most 31 bytes are copied.
        std::memset(block + f.offset, 0, kFaceNameSize);
        std::memcpy(block + f.offset, face, n);
        return 0;
    }
    const int32_t value = args.i32(2);
    if (args.Faulted() || !block) return 0;
    // A byte field keeps the low 8 bits: 300 is stored as 44.
    if (f.kind == 1)
        std::memcpy(block + f.offset, &value, 4);
    else
        block[f.offset] = static_cast<uint8_t>(value);
    return 0;
}

// A missing field, a missing block and a stored zero all answer 0, so a script cannot tell them
// apart.
int32_t Native_GetSetting(NativeArgs& args) {
    const int32_t group = args.i32(0);
    const int32_t item = args.i32(1) & 0xFF;
    if (args.Faulted() || (group == 0 && item == 7)) return 0;
    const SettingField f = FindSettingField(group, item);
    const uint8_t* block = Block(&AppNativeServices::SettingsBlock);
    if (f.offset < 0 || !block) return 0;
    if (f.kind == 2) {
        // One byte longer than the field, so the copy ends in a NUL even if all 32 stored bytes
        // are in use.
        char face[kFaceNameSize + 1] = {};
        std::memcpy(face, block + f.offset, kFaceNameSize);
        return static_cast<int32_t>(HandOut(args, block + f.offset, 0, face));
    }
    return f.kind == 1 ? ReadWord(block + f.offset) : block[f.offset];
}

// Only selectors 0 to 2 can be written; the texts that the reading native offers cannot. Answers 0
// when stored and -1 for a fault, a missing host, an unknown index or another selector.
int32_t Native_SetVoiceCharacter(NativeArgs& args) {
    const int32_t index = args.i32(0);
    const int32_t selector = args.i32(1);
    const int32_t value = args.i32(2);
    ScriptHostBase* host = Host(args);
    if (args.Faulted() || !host) return -1;
    VoiceCharacter* c = host->Voices().CharacterAt(index);
    if (!c) return -1;
    switch (selector) {
        case 0: c->volume = value; return 0;
        case 1: c->voiceEnabled = static_cast<uint8_t>(value); return 0;
        case 2: c->hiddenName = static_cast<uint8_t>(value); return 0;
        default: return -1;
    }
}

int32_t Native_GetVoiceCharacter(NativeArgs& args) {
    const int32_t index = args.i32(0);
    const int32_t selector = args.i32(1);
    ScriptHostBase* host = Host(args);
    if (args.Faulted() || !host) return 0;
    VoiceCharacter* c = host->Voices().CharacterAt(index);
    // An index without a character answers the size of the table, whatever the selector, so a
    // script can learn the count this way.
    if (!c) return static_cast<int32_t>(host->Voices().Characters().size());
    switch (selector) {
        case 0: return c->volume;
        case 1: return c->voiceEnabled;
        case 2: return c->hiddenName;
        case 3: return static_cast<int32_t>(HandOut(args, c, 3, c->name.c_str()));
        // Without an alternative name this passes null, which HandOut turns into 0.
        case 4: return static_cast<int32_t>(HandOut(args, c, 4, c->hasAltName ? c->altName.c_str() : nullptr));
        case 5: return static_cast<int32_t>(HandOut(args, c, 5, host->Voices().ShownName(index)));
        case 6:
            // A character may have several prefixes; the first one in the list is the one handed
            // out.
            for (const VoiceNamePrefix& p : host->Voices().Prefixes()) {
                if (p.character == index) return static_cast<int32_t>(HandOut(args, c, 6, p.prefix.c_str()));
            }
            return 0;
        default: return 0;
    }
}

int32_t Native_GetFramesPerSecond(NativeArgs&) {
    return gAppNativeServices ? gAppNativeServices->FramesPerSecond() : 0;
}

// Tells the services only. Unlike selector 1 of native 4, it does not write the flag in
// GameUserBlock itself.
int32_t Native_SetFrameSkipping(NativeArgs& args) {
    const bool on = args.i32(0) & 1;
    if (gAppNativeServices && !args.Faulted()) gAppNativeServices->SetFrameSkipping(on);
    return 0;
}

// The switch first picks the message and checks whether it is allowed, so a refused command
// returns before anything is sent or stopped. The value matters for kind 7 only.
int SendMenuCommand(int kind, bool synchronous, int32_t value) {
    AppNativeServices* app = gAppNativeServices;
    if (!app) return 0;
    uint32_t message = kWmCommand, wParam = 0;
    switch (kind) {
        case 0: wParam = 40005; if (!app->IsMenuCommandEnabled(0)) return 0; break;
        case 1: wParam = 40007; if (!app->IsMenuCommandEnabled(1)) return 0; break;
        case 2: wParam = 40008; if (!app->IsMenuCommandEnabled(2)) return 0; break;
        case 3: message = kWmClose; break;
        case 4: wParam = 40001; if (!app->ScreenModeSwitchOn()) return 0; break;
        case 5: wParam = 40004; break;
        // Kind and menu command numbers part here: kind 6 is guarded by command 3. Kind 4 has no
        // command number and depends on the screen mode switch.
        case 6: wParam = 40002; if (!app->IsMenuCommandEnabled(3)) return 0; break;
        case 7:
            if (value == 0) return 0;
            message = kPrivateMenuMessage;
            wParam = static_cast<uint32_t>(value);
            break;
        default: return 0;
    }
    if (!synchronous) {
        app->SendWindowMessage(message, wParam, false);
        return 1;
    }
    // The send must stay between these calls, which are undone in reverse order. An early return
    // added in between would leave the frame loop stopped and the modal state open.
    app->BeginModal();
    app->SetFrameLoopRunning(false);
    app->SendWindowMessage(message, wParam, true);
    app->SetFrameLoopRunning(true);
    app->EndModal();
    return 1;
}

int32_t Native_SendMenuCommand(NativeArgs& args) {
    const int kind = args.i32(0) & 0xFF;
    const bool synchronous = (args.i32(1) & 0xFF) != 0;
    if (args.Faulted()) return 0;
    // The value is fixed at 0, so kind 7 is always refused when a script asks for it.
    return SendMenuCommand(kind, synchronous, 0);
}

int32_t Native_GetMenuDialogState(NativeArgs&) {
    return gAppNativeServices ? gAppNativeServices->MenuDialogState() : 0;
}

// This and the next three natives pass the low byte of each argument to the VM, so 256 arrives as
// 0. They answer 0 even when there is no VM or an argument faulted, and nothing was done.
int32_t Native_RestoreInitialValues(NativeArgs& args) {
    const int a = args.i32(0) & 0xFF, b = args.i32(1) & 0xFF;
    if (args.Vm() && !args.Faulted()) args.Vm()->RestoreInitialValues(a, b);
    return 0;
}

int32_t Native_ClearVariables(NativeArgs& args) {
    const int a = args.i32(0) & 0xFF, b = args.i32(1) & 0xFF;
    if (args.Vm() && !args.Faulted()) args.Vm()->ClearVariables(a, b);
    return 0;
}

int32_t Native_SaveSnapshot(NativeArgs& args) {
    const int a = args.i32(0) & 0xFF, b = args.i32(1) & 0xFF;
    if (args.Vm() && !args.Faulted()) args.Vm()->SaveSnapshot(a, b);
    return 0;
}

int32_t Native_RestoreSnapshot(NativeArgs& args) {
    const int a = args.i32(0) & 0xFF, b = args.i32(1) & 0xFF;
    if (args.Vm() && !args.Faulted()) args.Vm()->RestoreSnapshot(a, b);
    return 0;
}

// Hands the variable's script address to the VM as a number, without resolving it here. A missing
// VM or a fault answers 1.
int32_t Native_SnapshotVariable(NativeArgs& args) {
    const uint32_t cell = args.u32(0);
    if (!args.Vm() || args.Faulted()) return 1;
    return args.Vm()->SnapshotVariable(cell);
}

// The two script addresses go to the host unresolved. The answer is the host's own result, or 1
// when the arguments faulted or the VM is not a ScriptHostBase, as in the next two natives.
int32_t Native_SaveVariableFile(NativeArgs& args) {
    const char* name = args.str(0);
    const uint32_t values = args.u32(1), texts = args.u32(2);
    const bool fromSnapshot = (args.i32(3) & 0xFF) != 0;
    ScriptHostBase* host = Host(args);
    if (args.Faulted() || !host) return 1;
    return host->SaveVariableFile(name, 0, values, texts, fromSnapshot);
}

int32_t Native_ReadVariableFileHeader(NativeArgs& args) {
    const char* name = args.str(0);
    const uint32_t values = args.u32(1), texts = args.u32(2);
    ScriptHostBase* host = Host(args);
    if (args.Faulted() || !host) return 1;
    return host->ReadVariableFileHeader(name, values, texts);
}

int32_t Native_LoadVariableFile(NativeArgs& args) {
    const char* name = args.str(0);
    ScriptHostBase* host = Host(args);
    if (args.Faulted() || !host) return 1;
    return host->LoadVariableFile(name);
}

int32_t Native_SetHostStateFileName(NativeArgs& args) {
    const char* name = args.str(0);
    ScriptHostBase* host = Host(args);
    if (!args.Faulted() && host) host->SetHostStateFileName(name);
    return 0;
}

// The frame's log is saved only if the VM is a GameScriptHost that has a frame. The answer reports
// the host state alone, so a script does not learn how saving the log went.
int32_t Native_SaveSystemLogs(NativeArgs& args) {
    ScriptHostBase* host = Host(args);
    if (!host) return 1;
    if (GameScriptHost* game = GameHost(args); game && game->Frame()) game->Frame()->SaveLog(nullptr);
    return host->SaveHostState();
}

int32_t Native_LoadHostStateFile(NativeArgs& args) {
    ScriptHostBase* host = Host(args);
    return host ? host->LoadHostStateFile(nullptr) : 1;
}

int32_t Native_TakeScreenModeChanged(NativeArgs&) {
    return gAppNativeServices && gAppNativeServices->TakeScreenModeChanged() ? 1 : 0;
}

}  // namespace pmk

/*
 * Natives 0 to 2 do not switch modules themselves: they leave a request code and a script name in
 * process-wide variables. RunUntilRequest looks at the code each time the interpreter stops, then
 * swaps, stacks or drops modules and runs on in the same call. A jump replaces the innermost
 * module, while a call keeps the caller beneath the new one and pushes its return. The constructor
 * and ResetScript clear the request and the call depth, since both outlive a single host.
 */
#include "script/host/ScriptHostBase.h"

#include <cstring>

#include "script/host/NativeTable.h"

namespace pmk {

int32_t gScriptRequest = 0;
char gScriptRequestName[260] = {};
int32_t gScriptCallDepth = 0;

namespace {

// The code is set last, so a faulting argument leaves an earlier request and name untouched. A
// null name is recorded as an empty one.
int32_t RecordRequest(NativeArgs& args, int32_t request) {
    const char* name = args.str(0);
    if (args.Faulted()) return 0;  // the interpreter stops the script
    // A name too long for the buffer is cut to 259 bytes, which LoadScript refuses.
    std::strncpy(gScriptRequestName, name ? name : "", sizeof gScriptRequestName - 1);
    gScriptRequestName[sizeof gScriptRequestName - 1] = 0;
    gScriptRequest = request;
    return 0;
}

}  // namespace

int32_t Native_CallScript(NativeArgs& args) { return RecordRequest(args, 2); }
int32_t Native_JumpScript(NativeArgs& args) { return RecordRequest(args, 1); }
int32_t Native_EndScript(NativeArgs&) {
    gScriptRequest = 3;
    return 0;
}

ScriptHostBase::ScriptHostBase() {
    RegisterNativeRange(*this, 0, 2);
    bootFlag_ = Arena().Allocate(4);
    retAppProc_ = Arena().Allocate(4);
    RegisterHostSymbol("ScriptBootFlg", bootFlag_);
    RegisterHostSymbol("retAppProc", retAppProc_);
    gScriptRequest = 0;
    gScriptCallDepth = 0;
}

ScriptHostBase::~ScriptHostBase() {
    if (hasHostStateName_) WriteHostStateFile(nullptr);
}

int ScriptHostBase::LoadScript(const char* name, ScriptExecContext* context) {
    if (!name) name = gScriptRequestName;
    // At the limit the path is 7 + 52 + 4 = 63 bytes, and 64 with its NUL.
    if (std::strlen(name) > kMaxScriptName) return 1;
    std::string path = "SCRIPT\\";
    path += name;
    path += ".SOB";
    return LoadModule(path.c_str(), context);
}

int ScriptHostBase::RunUntilRequest() {
    ScriptExecContext& ctx = Context();
    for (;;) {
        const int r = ctx.Run();
        // Out of this frame's allowance: any request stays pending for the next frame.
        if (r == ScriptExecContext::kPaused) return kWaiting;
        if (r == ScriptExecContext::kFaulted) return kBadScript;
        switch (gScriptRequest) {
        case 0:
            if (r == ScriptExecContext::kYielded) return kWaiting;
            if (gScriptCallDepth == 0) return kEnded;
            // A called module returned: its caller resumes after its yield.
            --gScriptCallDepth;
            PopModule();
            if (ctx.PopReturn() != 0) return kBadScript;
            gScriptRequest = 0;
            break;
        case 1:
            // A jump gives its module up, so that must have returned; a call resumes its caller
            // later, so that must have yielded.
            if (r != ScriptExecContext::kReturned) return kBadScript;
            PopModule();
            if (LoadScript(nullptr, nullptr) != 0) return kJumpFailed;
            gScriptRequest = 0;
            break;
        case 2:
            if (r != ScriptExecContext::kYielded) return kBadScript;
            // The depth is tested first, so nothing is pushed at the limit. When the load fails
            // instead, the pushed return is popped again and the request cleared, so a later run
            // does not repeat the call.
            if (gScriptCallDepth >= kMaxCallDepth || ctx.PushReturn() != 0) {
                gScriptRequest = 0;
                return kCallFailed;
            }
            if (LoadScript(nullptr, nullptr) != 0) {
                ctx.PopReturn();
                gScriptRequest = 0;
                return kCallFailed;
            }
            ++gScriptCallDepth;
            gScriptRequest = 0;
            break;
        case 3: return kEnded;
        default: return kBadScript;
        }
    }
}

void ScriptHostBase::ResetScript(int32_t bootValue) {
    OnReset();
    WriteWord(bootFlag_, bootValue);
    Context().SetStackPointer(Context().StackBase());
    // A jump or call the script asked for before it stopped is not the restarted script's.
    gScriptRequest = 0;
    gScriptCallDepth = 0;
    while (!Modules().empty() && !Modules().back()->isLibrary) DropInnermostModule();
}

}  // namespace pmk

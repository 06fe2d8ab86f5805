/*
 * Gives scripts the time and a set of stopwatches. The stopwatch natives hand their arguments to
 * one shared TimerArray, which does the timekeeping, so all callers work on the same stopwatches.
 */
#include "script/natives/ClockNatives.h"

#include <ctime>

#include "framework/core/TimerResolution.h"

namespace pmk {

TimerArray gScriptStopwatches;

namespace {
// Keeps the low 16 bits of slot 0, so 65536 names the same stopwatch as 0.
uint16_t Index(NativeArgs& args) { return static_cast<uint16_t>(args.i32(0)); }
}  // namespace

// The cast makes the result negative once the clock passes 2147483647 ms, about 24.8 days.
int32_t Native_GetTime(NativeArgs&) { return static_cast<int32_t>(NowMs()); }

int32_t Native_GetLocalTime(NativeArgs& args) {
    ScriptRef refs[5];
    for (int i = 0; i < 5; ++i) refs[i] = args.ref(i);
    if (args.Faulted()) return 0;
    // All five references are checked before the first write, so a refused call leaves the
    // script's variables as they were.
    for (const ScriptRef& r : refs) {
        if (!r) {
            args.Fault();  // every reference must be given
            return 0;
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2 and is stored as
    // 2024 and 3.
    const int32_t values[5] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
    for (int i = 0; i < 5; ++i) refs[i].Set(values[i]);
    return 0;
}

int32_t Native_AllocStopwatches(NativeArgs& args) { return gScriptStopwatches.Allocate(Index(args)); }
int32_t Native_ResetStopwatch(NativeArgs& args) { return gScriptStopwatches.Reset(Index(args)) ? 1 : 0; }
int32_t Native_GetStopwatch(NativeArgs& args) {
    return static_cast<int32_t>(gScriptStopwatches.GetElapsed(Index(args)));
}
int32_t Native_SetStopwatch(NativeArgs& args) {
    const uint16_t index = Index(args);
    gScriptStopwatches.SetElapsed(index, args.u32(1));
    return 0;
}
int32_t Native_PauseStopwatch(NativeArgs& args) {
    gScriptStopwatches.Pause(Index(args));
    return 0;
}
int32_t Native_ResumeStopwatch(NativeArgs& args) {
    gScriptStopwatches.Resume(Index(args));
    return 0;
}
int32_t Native_PauseAllStopwatches(NativeArgs&) {
    gScriptStopwatches.PauseAll();
    return 0;
}
int32_t Native_ResumeAllStopwatches(NativeArgs&) {
    gScriptStopwatches.ResumeAll();
    return 0;
}

}  // namespace pmk

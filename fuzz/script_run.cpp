// Running compiled scripts: the program (input layout: SplitProgram) is
// loaded, linked and run frame by frame through the host, with every native
// registered as the engine has it (placeholders where not built). The run is
// bounded by a budget of control transfers and a number of frames, so any
// code, looping or not, ends.
#include <cstddef>
#include <cstdint>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/host/NativeTable.h"
#include "script/host/ScriptHostBase.h"
#include "tests/support/RecordingScriptHost.h"

namespace {
constexpr uint64_t kTransfers = 4096;
constexpr int kFrames = 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::fuzz::MemoryScriptFiles files(true);
    pmk::fuzz::SplitProgram(data, size, files);

    pmk::testsupport::RecordingScriptHost host;
    pmk::RegisterNativeRange(host, 3, pmk::kNativeCount - 1);
    host.SetFileAccess(&files);
    if (host.LoadProgram("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true) != 0)
        return 0;
    if (host.LoadScript("MAIN", nullptr) != 0) return 0;
    host.Context().SetStepLimit(kTransfers);
    int r = pmk::ScriptHostBase::kWaiting;
    for (int frame = 0; frame < kFrames && r == pmk::ScriptHostBase::kWaiting; ++frame) r = host.RunUntilRequest();
    // Whatever state the run left, a restart must take it back.
    host.ResetScript(1);
    host.Context().SetStepLimit(kTransfers);
    if (host.LoadScript("MAIN", nullptr) == 0) host.RunUntilRequest();
    return 0;
}

// Loading and linking compiled scripts (input layout: SplitProgram).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/ScriptFuzzCommon.h"
#include "script/host/NativeTable.h"
#include "script/host/ScriptHostBase.h"
#include "tests/support/RecordingScriptHost.h"

// Splits the input into in-memory script files, loads them as a program and, if MAIN loads, writes
// its variables to a block and reads them back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::fuzz::MemoryScriptFiles files(false);
    pmk::fuzz::SplitProgram(data, size, files);

    pmk::testsupport::RecordingScriptHost host;
    pmk::RegisterNativeRange(host, 3, pmk::kNativeCount - 1);
    host.SetFileAccess(&files);
    host.LoadProgram("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true);
    // LoadProgram's result is ignored, so MAIN is tried even after a refused program.
    if (host.LoadScript("MAIN", nullptr) == 0) {
        // Variable blocks over whatever the program declared.
        std::vector<uint8_t> block;
        host.SaveVariables(&block, 2, true);
        // If nothing was saved, block is still empty and the cursor spans zero bytes.
        pmk::ByteReader cursor(block.data(), block.size());
        host.LoadVariables(cursor);
        host.ClearVariables(0, 0);
        host.PopModule();
    }
    return 0;
}

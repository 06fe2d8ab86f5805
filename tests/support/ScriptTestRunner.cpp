/*
 * Runs a script program held in memory and keeps a text trace of what it did. The constructor
 * points the host at the in-memory files and gives the natives from 3 up one shared entry, which
 * leads back to the runner. Files must be added before Load, and Load comes before Run; formats
 * and handlers are looked up at each call, so they can be set later.
 */
#include "tests/support/ScriptTestRunner.h"

#include "script/host/NativeTable.h"

namespace pmk::testsupport {

bool MemoryScriptFiles::ReadWhole(const std::string& path, std::vector<uint8_t>& out) {
    auto it = files.find(path);
    if (it == files.end()) return false;
    out = it->second;
    return true;
}

bool MemoryScriptFiles::WriteWhole(const std::string& folder, const std::string& name,
                                   const std::vector<uint8_t>& bytes) {
    if (failWrites) return false;
    files[folder + name] = bytes;
    return true;
}

ScriptTestRunner::ScriptTestRunner() : host_(this) {
    host_.SetFileAccess(&files_);
    for (uint32_t n = 3; n < kNativeCount; ++n) host_.RegisterNative(&TraceNative);
}

int32_t ScriptTestRunner::TraceNative(NativeArgs& args) {
    // The downcast holds because the constructor registers this entry on host_, which is a
    // TraceHost.
    return static_cast<TraceHost*>(args.Vm())->runner->Record(args);
}

int32_t ScriptTestRunner::Record(NativeArgs& args) {
    const uint32_t n = args.Number();
    std::string line = NativeEntry(n).name;
    line += "(";
    auto fmt = formats_.find(n);
    if (fmt != formats_.end()) {
        for (size_t k = 0; k < fmt->second.size(); ++k) {
            if (k) line += ", ";
            if (fmt->second[k] == 's') {
                const char* s = args.str(static_cast<int>(k));
                line += s ? "\"" + std::string(s) + "\"" : "null";
            } else {
                line += std::to_string(args.i32(static_cast<int>(k)));
            }
        }
    }
    auto h = handlers_.find(n);
    int32_t result = 0;
    if (h != handlers_.end()) result = h->second(args);
    // Appended after the handler, so calls from a script the handler runs are traced first, while
    // the arguments show their values from before it ran.
    trace_ += line + ") -> " + std::to_string(result) + "\n";
    return result;
}

int ScriptTestRunner::Load() {
    int rc = host_.LoadProgram("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", "SCRIPT\\FUNC_LIB.SOB", true, true);
    if (rc == 0) rc = host_.LoadScript("MAIN", nullptr);
    if (rc != 0) trace_ += "load " + std::to_string(rc) + "\n";
    return rc;
}

int ScriptTestRunner::Run(int maxSteps) {
    int r = ScriptHostBase::kWaiting;
    for (int step = 0; step < maxSteps && r == ScriptHostBase::kWaiting; ++step) {
        r = host_.RunUntilRequest();
        trace_ += r == ScriptHostBase::kWaiting ? "yield\n" : "result " + std::to_string(r) + "\n";
    }
    // Still kWaiting when the steps run out, or when maxSteps is 0 and nothing ran.
    return r;
}

}  // namespace pmk::testsupport

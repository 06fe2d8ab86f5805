#pragma once
// Runs assembled script programs headless: an in-memory file set, a script
// host whose natives 3-808 record each call, and a readable trace of those
// calls ("Native_Name(1, "text") -> 0", one per line, plus "yield" and the
// final step result). A call no handler answers is recorded and answers 0.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "script/host/ScriptHostBase.h"
#include "script/vm/ScriptFileAccess.h"
#include "tests/support/RecordingScriptHost.h"

namespace pmk::testsupport {

class MemoryScriptFiles : public ScriptFileAccess {
public:
    bool ReadWhole(const std::string& path, std::vector<uint8_t>& out) override;
    bool WriteWhole(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) override;
    std::map<std::string, std::vector<uint8_t>> files;
    bool failWrites = false;
};

class ScriptTestRunner {
public:
    ScriptTestRunner();

    // Places a file ("SCRIPT\MAIN.SOB" and so on).
    void Add(const std::string& path, std::vector<uint8_t> bytes) { files_.files[path] = std::move(bytes); }
    // How a native's arguments are printed: one letter per slot, 'i' an
    // integer, 's' a string. Natives without a format print no arguments.
    void Format(uint32_t number, const std::string& slots) { formats_[number] = slots; }
    // Gives a native its own behaviour; the call is still traced.
    void Handle(uint32_t number, std::function<int32_t(NativeArgs&)> fn) { handlers_[number] = std::move(fn); }

    // LoadProgram with both copies, then the module "MAIN"; "load N" on failure.
    int Load();
    // RunUntilRequest until it returns other than 1 or after maxSteps steps;
    // the last result.
    int Run(int maxSteps = 100);
    std::string Trace() const { return trace_; }
    ScriptHostBase& Host() { return host_; }
    // The host's unload and reset hooks as they were called.
    const RecordingScriptHost& Hooks() const { return host_; }
    MemoryScriptFiles& Files() { return files_; }

private:
    class TraceHost : public RecordingScriptHost {
    public:
        explicit TraceHost(ScriptTestRunner* runner) : runner(runner) {}
        ScriptTestRunner* runner;
    };
    static int32_t TraceNative(NativeArgs& args);
    int32_t Record(NativeArgs& args);

    MemoryScriptFiles files_;
    TraceHost host_;
    std::map<uint32_t, std::string> formats_;
    std::map<uint32_t, std::function<int32_t(NativeArgs&)>> handlers_;
    std::string trace_;
};

}  // namespace pmk::testsupport

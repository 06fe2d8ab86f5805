#pragma once
// Script machines for code that needs no game around them: each records the
// hooks the machine calls, with the modules still on the stack at that moment.
#include <cstddef>
#include <vector>

#include "script/host/ScriptHostBase.h"

namespace pmk::testsupport {

class RecordingScriptVm : public ScriptVm {
public:
    void OnModuleUnload() override { unloads.push_back(Modules().size()); }
    std::vector<size_t> unloads;  // the stack's size at each unload, the leaving module counted
};

class RecordingScriptHost : public ScriptHostBase {
public:
    void OnModuleUnload() override { unloads.push_back(Modules().size()); }
    void OnReset() override { resets.push_back(Modules().size()); }
    std::vector<size_t> unloads;  // as RecordingScriptVm's
    std::vector<size_t> resets;   // the stack's size at each reset, before it is emptied
};

}  // namespace pmk::testsupport

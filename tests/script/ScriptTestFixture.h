/*
 * Building a LoadedModule puts the assembled code in an in-memory file and has the host load it;
 * labels then resolve to the loaded code base plus their offset.
 */
#pragma once
// A script host over in-memory files with one assembled module loaded, and
// access to the module's labelled words.
#include <gtest/gtest.h>

#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"

namespace pmk::testsupport {

class LoadedModule {
public:
    explicit LoadedModule(const SobAssembler& code) : code_(code) {
        runner_.Add("SCRIPT\\T.SOB", code.Module());
        loadResult_ = runner_.Host().LoadModule("SCRIPT\\T.SOB", nullptr);
        base_ = runner_.Host().GetModuleCodeBase();
    }
    // The constructor only records the result, so a test should check it before using labels.
    int LoadResult() const { return loadResult_; }
    ScriptHostBase& Host() { return runner_.Host(); }
    ScriptExecContext& Context() { return runner_.Host().Context(); }
    ScriptTestRunner& Runner() { return runner_; }
    uint32_t Address(const std::string& label) const { return base_ + code_.Offset(label); }
    int32_t Word(const std::string& label) { return runner_.Host().ReadWord(Address(label)); }
    void SetWord(const std::string& label, int32_t v) { runner_.Host().WriteWord(Address(label), v); }
    int Run() { return Context().Run(); }

private:
    // Held by reference: the assembler must outlive this object, or label lookups would read freed
    // memory.
    const SobAssembler& code_;
    ScriptTestRunner runner_;
    int loadResult_ = -1;
    uint32_t base_ = 0;
};

}  // namespace pmk::testsupport

#pragma once
// The script host: control flow between modules (jump, call and end
// requests made by natives 0-2), the host variables scripts reach as host
// symbols 1 and 2, and the variable files scripts ask for.
#include <cstdint>
#include <string>
#include <vector>

#include "media/VoiceInfoTable.h"
#include "script/vm/ScriptVm.h"

namespace pmk {

// The pending request (0 none, 1 jump, 2 call, 3 end), its script name and
// the number of called modules waiting to return. One set per process.
extern int32_t gScriptRequest;
extern char gScriptRequestName[260];
extern int32_t gScriptCallDepth;

int32_t Native_CallScript(NativeArgs& args);
int32_t Native_JumpScript(NativeArgs& args);
int32_t Native_EndScript(NativeArgs& args);

class ScriptHostBase : public ScriptVm {
public:
    // Longest script name: "SCRIPT\" + name + ".SOB" must fit 64 bytes.
    static constexpr size_t kMaxScriptName = 52;
    // Nested calls beyond this fail like a call whose target cannot load.
    static constexpr int32_t kMaxCallDepth = 256;

    // RunUntilRequest results.
    static constexpr int kEnded = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kBadScript = 2;
    static constexpr int kJumpFailed = 3;
    static constexpr int kCallFailed = 4;

    ScriptHostBase();
    ~ScriptHostBase() override;

    // Fills the voice-character table from SCRIPT\VOICEINF.DAT. Always 0: a file
    // that cannot be opened or is broken anywhere leaves an empty table.
    int LoadVoiceInfo(const char* path);
    VoiceInfoTable& Voices() { return voices_; }
    const VoiceInfoTable& Voices() const { return voices_; }

    // The host state file in the save folder: per-character voice settings
    // and the scope-2 variables.
    bool SetHostStateFileName(const char* name);
    bool HasHostStateFileName() const { return hasHostStateName_; }
    // 0; 1 no name; 2 out of memory; 3 the file cannot be created (or its name leaves the folder).
    int WriteHostStateFile(const char* name);
    // 0; 1 no name, or the file cannot be opened; 2 unpacking failed or the
    // body is broken (nothing changes then).
    int LoadHostStateFile(const char* name);
    // Writes the host state file and the main script's read log, as named.
    int SaveHostState();

    // Loads "SCRIPT\<name>.SOB" as a module (null: the pending name); the
    // LoadModule result, 1 for a name longer than kMaxScriptName.
    virtual int LoadScript(const char* name, ScriptExecContext* context);
    // Called first by ResetScript, before any module is freed.
    virtual void OnReset() = 0;

    // Runs until the script waits for the next frame or ends: kEnded,
    // kWaiting, kBadScript (a fault, or a request out of turn), kJumpFailed,
    // kCallFailed.
    int RunUntilRequest();
    void ResetScript(int32_t bootValue);

    int32_t ScriptBootFlag() const { return ReadWord(bootFlag_); }
    int32_t RetAppProc() const { return ReadWord(retAppProc_); }
    void SetRetAppProc(int32_t v) { WriteWord(retAppProc_, v); }

    // Variable files in the save folder; header variables are given by their
    // cell addresses as the script sees them. A null file name gives 1.
    // 0; 1 null name or the file cannot be created; 2 no variables chosen;
    // 3 out of memory; 4 a header variable is wrong.
    int SaveVariableFile(const char* fileName, int selectorB, uint32_t valueVar, uint32_t textVar, bool fromSnapshot);
    // 0; 1 no name or the file cannot be opened; 2 a wanted header block is
    // empty or cut short; 3 a header variable is wrong, or the stored value
    // block is larger than the value variable.
    int ReadVariableFileHeader(const char* fileName, uint32_t valueVar, uint32_t textVar);
    // 0; 1 no name or the file cannot be opened; 2 checksum mismatch, unpack
    // failure, a cut-short file or a kind byte that differs from the binding's.
    int LoadVariableFile(const char* fileName);
    // 0; -1 both null; 1 the value variable is not kind 0; 2 the text
    // variable is not kind 1; 3 a given variable has no binding.
    int FindHeaderVariables(uint32_t valueVar, uint32_t textVar, uint32_t* valueSize, uint32_t* textSize) const;

private:
    std::string SavePath(const char* fileName) const { return SaveFolder() + fileName; }

    VoiceInfoTable voices_;
    std::string hostStateName_;
    bool hasHostStateName_ = false;
    uint32_t bootFlag_ = 0;
    uint32_t retAppProc_ = 0;
};

}  // namespace pmk

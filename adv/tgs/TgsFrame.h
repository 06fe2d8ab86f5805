#pragma once
// The TGS frame: runs scenario scripts record by record. Text bytes collect
// in the page's text buffer; command records are decoded (condition skip,
// then arguments from constants, script variables or expression blocks run
// on the main script's machine) and run: opcodes 0-11 here, 12-129 through
// the command table, whose handlers reach the scene, windows and sound
// through TgsFrameOps. Every read of the code stream is bounded by the end
// of the loaded script: a record that runs past it, or any field out of its
// range, ends the run as a bad record (-4). A variable the table does not have
// reads as 0, and what a page holds past its text buffer is left out; both are
// said on the terminal and the run goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "adv/tgs/TgsFrameOps.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "script/host/GameScriptHost.h"
#include "script/vm/ScriptExecContext.h"

namespace pmk {

// A decoded command argument. Strings are held as their script address and
// stored length (with the NUL); an absent string has address 0.
struct TgsCommandArg {
    static constexpr uint32_t kString = 2;
    static constexpr uint32_t kOffsetTarget = 0xFF;
    uint32_t flags = 0;  // the stored flag byte (0 absent), plus kString for a string
    int32_t value = 0;
    uint32_t address = 0;
    uint32_t length = 0;
};

class TgsFrame;

// A handler's view of its arguments: aK, aK (D), aK as a flag, texts.
class TgsArgs {
public:
    TgsArgs(std::span<const TgsCommandArg> args, const ScriptArena& arena) : args_(args), arena_(arena) {}
    size_t Count() const { return args_.size(); }
    bool Given(size_t k) const { return k < args_.size() && args_[k].flags != 0; }
    int32_t Int(size_t k) const { return k < args_.size() ? args_[k].value : 0; }
    int32_t Int(size_t k, int32_t fallback) const { return Given(k) ? Int(k) : fallback; }
    int32_t Flag(size_t k) const { return Int(k) != 0 ? 1 : 0; }
    // Null when absent, empty or not a string.
    const char* Text(size_t k) const;
    // A word that carries a text on to an effect: a string's script address
    // (0 when empty), else the value.
    int32_t Word(size_t k) const {
        if (k < args_.size() && (args_[k].flags & TgsCommandArg::kString) != 0)
            return static_cast<int32_t>(args_[k].address);
        return Int(k);
    }
    std::span<const TgsCommandArg> All() const { return args_; }

private:
    std::span<const TgsCommandArg> args_;
    const ScriptArena& arena_;
};

// A queued record read back from the text buffer; its strings live in a
// script-memory block sized by the record.
struct TgsQueuedCommand {
    int32_t opcode = 0;
    std::vector<TgsCommandArg> args;
    uint32_t room = 0;  // script address of the strings' block (0 none)
};

// The user settings a running frame applies, and the settings sheet's
// changed flag.
struct TgsUserSettings {
    uint8_t option0_1 = 1;  // the choice list's highlight
    uint8_t messageFont1 = 1, messageFont2 = 0, messageFont3 = 2, messageFont4 = 0, messageFont5 = 0;
    std::string messageFontName;
    uint8_t historyPages = 100;
    uint8_t settingsChanged = 0;
};

class TgsFrame : public TgsFrameBase {
public:
    using Handler = int (*)(TgsFrame&, const TgsArgs&);
    static constexpr int kCommandCount = 130;
    static constexpr size_t kTextBufferSize = 4096;
    static constexpr uint32_t kExecStackWords = 8192;
    static constexpr int32_t kEndOfScenario = 0x7FFFFFFF;
    static constexpr int kBadRecord = -4;
    static constexpr int kModuleNotLoaded = 4;
    static constexpr size_t kSpeakerBytes = 16;
    static constexpr size_t kVoiceBytes = 15;
    static constexpr size_t kSaveTitleBytes = 40;

    // ops: the scene, window and sound operations (null: the frame's own,
    // which do nothing yet). The host must outlive the frame.
    TgsFrame(GameScriptHost& host, TgsFrameOps* ops = nullptr);
    ~TgsFrame() override;

    int LoadResident(const char* name) override { return LoadFile(name, false); }
    int BeginRun(bool resume) override;
    int Interpret() override;
    void EndRun() override;

    // The next record's address, or 0 to stop with the result word set.
    uint32_t ExecuteRecord(uint32_t at);
    // Runs a handler as the message window does when its text reaches a
    // queued record; the result also goes into retTgsExp.
    int DispatchCommand(int32_t opcode, std::span<const TgsCommandArg> args);
    // Writes a queued record at the text buffer's end: 0; 1 no room.
    int QueueCommand(int32_t opcode, std::span<const TgsCommandArg> args);
    // Reads the queued record whose length field is at *readPos in the text
    // buffer and moves *readPos past it: 0; 1 a broken record or no room for
    // its strings. Free out->room with ReleaseQueued.
    int DecodeQueuedCommand(size_t* readPos, TgsQueuedCommand* out);
    // The same over any bytes that start at a record's length field (a message
    // window's copy of the page); *used receives the record's length.
    int DecodeQueuedRecord(std::span<const uint8_t> bytes, TgsQueuedCommand* out, uint32_t* used = nullptr);
    void ReleaseQueued(TgsQueuedCommand* command);
    int RegisterCommand(Handler handler);

    // Main-script code nested in the scenario: 0 finished; -1 the game is
    // ending; 1 a call's module failed to load; 2 a jump's; 3 a jump where
    // none is allowed; kBadRecord the code faulted or popped out of order.
    int RunScriptCode(bool allowJump, bool alreadyStarted);
    // Loads a main-script module into the frame's context and runs it with
    // jumps allowed: as RunScriptCode, or kModuleNotLoaded when the module itself cannot load.
    int CallSystemScript(const char* module);
    // One frame-loop pass while nested code or a wait waits: 0 when the game must end.
    void SetFramePass(std::function<int()> pass) { framePass_ = std::move(pass); }

    // Applies the user settings: returns settingsChanged as it was on entry.
    using TgsFrameBase::ApplyUserConfig;
    uint8_t ApplyUserConfig(TgsUserSettings& settings, bool choiceList, bool fonts, bool historySize,
                            bool onlyIfChanged, bool clearChanged);

    // At most this many records more per run before Interpret stops as at
    // the scenario's end (unbounded unless set: for untrusted streams).
    void SetRecordLimit(uint64_t records) { recordBudget_ = records; }

    TgsFrameOps& Ops() { return *ops_; }
    GameScriptHost& Host() { return host_; }
    ScriptExecContext& ExecContext() { return exec_; }
    const std::vector<uint8_t>& TextBuffer() const { return text_; }
    void ClearText() {
        text_.clear();
        pageCut_ = false;
    }
    // What a page holds past its text buffer is left out, and the game goes on: the first
    // loss on a page says on the terminal where the page ran over.
    void LeaveOutOfPage();
    bool InDispatch() const { return inDispatch_; }
    int32_t CurrentOpcode() const { return opcode_; }
    int32_t ResultWord() const { return result_; }
    int32_t ArgumentCount() const { return argCount_; }

    // Frame state the commands keep (read by the save and window machinery).
    int32_t waitChain = 0;
    int32_t messageNumber = -1;
    bool messageRead = false;
    bool resumed = false;
    bool choiceFlush = false;
    bool pageWaiting = false;
    bool historyRendering = false;
    bool historyPageOpen = false;
    bool skipButtonEnabled = true;
    int32_t windowIndex = 0;
    int32_t choiceCount = 0;
    uint8_t choiceMarks[5] = {};
    uint8_t fontRefresh = 0;
    bool tintSwitch = false;
    bool ruleMirrorH = false, ruleMirrorV = false;
    int32_t ruleNumber = -1;
    int32_t bgmNumber = 0;
    std::string speaker, voice, saveTitle;
    // The user settings as they stand, once a player is attached; byte 5: skipping stops at unread text.
    const uint8_t* settingsRecord = nullptr;
    bool StopsSkipAtUnread() const { return settingsRecord != nullptr && settingsRecord[5] != 0; }
    std::string messageFontName;    // the settings' face for "user"
    uint8_t textFontBold = 0;

private:
    struct Bounds {
        uint32_t codeStart = 0;
        uint32_t end = 0;
    };
    bool BoundsAt(uint32_t address, Bounds* out) const;
    uint32_t Fail();
    int AppendTextChar(const uint8_t* p, size_t avail);
    uint32_t RunScriptBlock(uint32_t at, Bounds b);
    bool LinkScriptCode(class TgsCursor& cursor, uint32_t code, uint32_t codeLength, bool u32Counts);
    bool Evaluate(class TgsCursor& c, uint8_t kind, int32_t* value);
    int InterpretRecords();
    void ReportMissingVariable(uint32_t index, uint32_t element);
    // "pellmark: scenario NAME: WHERE code offset NWHAT" on the terminal and in the start-up notes.
    void TellScenarioFault(const char* where, const char* what);
    bool ReadExpression(class TgsCursor& c, int32_t* value);
    uint32_t RunBuiltIn(int32_t opcode, std::span<const TgsCommandArg> args, uint32_t next, Bounds b);

    GameScriptHost& host_;
    TgsFrameOpsRouter nullOps_;  // no parts: every operation answers 0
    TgsFrameOps* ops_;
    ScriptExecContext exec_;
    std::vector<Handler> commands_;
    std::vector<TgsCommandArg> argArea_;
    std::vector<uint8_t> text_;
    bool pageCut_ = false;                  // the page's buffer has run over since it was last emptied
    std::set<uint32_t> missingVariableAt_;  // records of this run that read a variable the table lacks
    std::string inserted_;  // pending inserted text (opcodes 5 and 6)
    size_t insertedPos_ = 0;
    int32_t opcode_ = 0;
    int32_t result_ = 0;
    int32_t argCount_ = 0;
    bool inDispatch_ = false;
    uint64_t recordBudget_ = UINT64_MAX;
    std::function<int()> framePass_;
};

// The first installed name of a comma-separated face list ("@" in front
// for vertical text): 0 found or none (out empty); 1 no list; 2 a name over
// 32 bytes.
int FindInstalledFace(std::string* out, const char* list, bool vertical, const std::vector<std::string>& installed);
// Cuts text to at most max bytes without splitting a two-byte character.
std::string CutOnCharacter(const char* text, size_t max);

// The command table's handlers for opcodes 12-129, registered in order.
void RegisterTgsCommands(TgsFrame& frame);

}  // namespace pmk

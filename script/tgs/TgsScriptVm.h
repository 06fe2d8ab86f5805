#pragma once
// The scenario-script machine the game's TGS frame is built on. It does not
// interpret commands: it loads TOB scripts into script memory, keeps the
// name table with the message-read marks, resolves labels, keeps the call
// stack, turns call, jump and return requests into code addresses, provides
// the frame's work stack and saves and restores all of this in a state block.
// Addresses are script addresses (0 is null).
//
// TOB layout: magic "TOB0"/"TOB1"; at 4 the label section of A bytes (A, the
// label count, labels {u8 n; name; NUL; u32 offset}); at 4 + A the entry
// section of B bytes (B, E, E entry words; "TOB1" reads its entry table from
// 4 + A + B - 4E); the command stream from 4 + A + B, where label and entry
// offsets count from.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/BitArray.h"
#include "framework/core/ByteReader.h"

namespace pmk {

class ScriptArena;
class ScriptFileAccess;

struct TgsScript {
    uint32_t image = 0;  // script address of the file image
    uint32_t imageSize = 0;
    std::string name;  // as given, not upper-cased
    int32_t nameIndex = -1;
    uint32_t codeOffset = 0;
    bool hasEntryTable = false;  // "TOB1"
    std::vector<std::pair<std::string, uint32_t>> labels;
    std::vector<uint32_t> entries;
    uint32_t CodeStart() const { return image + codeOffset; }
    uint32_t CodeSize() const { return imageSize - codeOffset; }
};

struct TgsNameEntry {
    std::string name;
    uint8_t length = 0;  // stored length, counting the NUL
    bool logMatched = false;
    BitArray messageRead;
    BitArray second;
};

class TgsScriptVm {
public:
    static constexpr int kCallStackSize = 128;
    static constexpr uint32_t kWorkStackWords = 4096;
    // Mark counts above these (per entry, and over the whole table) are a
    // broken file, not a reason to take gigabytes.
    static constexpr uint32_t kMaxMarks = 1u << 20;
    static constexpr uint64_t kMaxTableMarks = uint64_t{1} << 27;
    // Caller ids on the call stack.
    static constexpr int32_t kSameScript = -2;
    static constexpr int32_t kStackTop = -1;

    struct CallEntry {
        int32_t caller = 0;
        int32_t returnOffset = 0;
    };

    // The arena holds the images and the work stack and must outlive the machine.
    TgsScriptVm(ScriptArena& arena, ScriptFileAccess& files);
    // Writes the log when its name is set, then frees everything.
    virtual ~TgsScriptVm();
    TgsScriptVm(const TgsScriptVm&) = delete;
    TgsScriptVm& operator=(const TgsScriptVm&) = delete;

    // 0; 1 cannot open, or the file is broken (the old table is kept); 2 out of memory.
    virtual int LoadInitData(const char* fileName);
    // 0; 1 the script stack is not empty; else the LoadFile code plus 1.
    virtual int LoadScript(const char* name);
    // The LoadFile code; the script is appended to the resident list.
    virtual int LoadResident(const char* name);
    // 0; 1 no resident; 2 no resident of that name; 3 current or on the call stack.
    virtual int UnloadResident(const char* name);
    // Where execution continues, or 0.
    virtual uint32_t Call(const char* name, const char* label, int32_t offset);
    virtual uint32_t Jump(const char* name, const char* label, int32_t offset);
    virtual uint32_t Return(const char* name, const char* label, int32_t offset);
    virtual uint32_t GetStateSize() const;
    // 0; 1 without a buffer or a current script.
    virtual int SaveState(std::vector<uint8_t>* cursor) const;
    // 0; 1 no buffer or a broken block; 2 a named script failed to load;
    // 3 the saved resident index has no script. Any failure changes nothing.
    virtual int LoadState(ByteReader* cursor);

    // 0; 1 null or empty; 2 out of memory. A backslash is appended when missing.
    int SetScriptDirectory(const char* path);
    // 0; 1 cannot open; 2 not a whole TOB; 3 not in the name table.
    int LoadFile(const char* name, bool ontoStack);
    static int32_t FindLabel(const TgsScript* script, const char* label);
    // Entry i of a "TOB1" entry table; -1 for "TOB0" or i not below E.
    static int32_t GetTableEntry(const TgsScript* script, int32_t i);
    void AllocateWorkStack(uint32_t words);
    void UnloadAll();

    // Message-read marks of the current script.
    bool IsMessageRead(uint32_t n) const;
    int MarkMessageRead(uint32_t n);
    // 0; 1 null; 2 out of memory.
    int SetLogFileName(const char* name);
    void SetLogFolder(const std::string& folder) { logFolder_ = folder; }
    // As the main script's read log, with "TSLG".
    int SaveLog(const char* name);
    int LoadLog(const char* name);
    uint32_t GetMessageCount(const char* name) const;
    uint32_t GetReadMessageCount(const char* name) const;
    bool IsAllRead(const char* name) const;

    const TgsScript* CurrentScript() const { return current_; }
    int32_t CurrentResidentIndex() const { return currentResident_; }
    uint32_t Position() const { return position_; }
    void SetPosition(uint32_t address) { position_ = address; }
    const std::vector<CallEntry>& CallStack() const { return callStack_; }
    const std::vector<std::unique_ptr<TgsScript>>& StackScripts() const { return stack_; }
    const std::list<std::unique_ptr<TgsScript>>& Residents() const { return residents_; }
    const std::vector<TgsNameEntry>& NameTable() const { return names_; }
    const TgsNameEntry* CurrentNameEntry() const { return currentName_; }
    // The current script's marks, for those who record into them (the choice list).
    TgsNameEntry* CurrentNameEntry() { return currentName_; }
    uint32_t WorkStackBase() const { return workBase_; }
    uint32_t WorkStackCursor() const { return workCursor_; }
    void SetWorkStackCursor(uint32_t address) { workCursor_ = address; }
    uint32_t WorkStackWords() const { return workWords_; }
    ScriptArena& Arena() const { return arena_; }

private:
    int ReadScript(const char* name, std::unique_ptr<TgsScript>* out);
    void FreeScript(std::unique_ptr<TgsScript>& script);
    TgsScript* FindOrLoad(const char* name);
    bool PopScript();
    TgsScript* ResidentAt(int32_t index) const;
    void SelectNameEntry();
    uint32_t Target(const TgsScript* script, const char* label, int64_t offset) const;
    std::string LogPath(const char* name) const;
    std::vector<const TgsNameEntry*> Matching(const char* name) const;

    ScriptArena& arena_;
    ScriptFileAccess& files_;
    std::vector<std::unique_ptr<TgsScript>> stack_;
    std::list<std::unique_ptr<TgsScript>> residents_;
    TgsScript* current_ = nullptr;
    int32_t currentResident_ = -1;
    std::vector<CallEntry> callStack_;
    uint32_t position_ = 0;
    uint32_t workBase_ = 0;
    uint32_t workCursor_ = 0;
    uint32_t workWords_ = 0;
    std::vector<TgsNameEntry> names_;
    TgsNameEntry* currentName_ = nullptr;
    std::string directory_;
    bool hasDirectory_ = false;
    std::string logFolder_;
    std::string logName_;
    bool hasLogName_ = false;
};

}  // namespace pmk

#pragma once
// The compiled main script as a container: the name table, the three
// variable sets, the native and host-symbol tables, the module stack and the
// execution context, all code and data placed in the VM's script arena.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/BitArray.h"
#include "framework/core/ByteReader.h"
#include "script/natives/NativeArgs.h"
#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptCodeGenerator.h"
#include "script/vm/ScriptExecContext.h"

namespace pmk {

class ScriptFileAccess;

// How linked code reaches one variable. Kinds 0 and 2: cell is the storage.
// Kind 1: cell is a pointer-cell entry holding the storage's address.
struct VariableBinding {
    uint32_t cell = 0;
    uint8_t kind = 0;
    uint8_t scope = 0;
    uint32_t size = 0;
};

// One copy of the variables: its data block and pointer cells in the arena.
struct VariableSet {
    bool present = false;
    uint32_t data = 0;
    uint32_t dataSize = 0;
    uint32_t cells = 0;
    uint32_t cellCount = 0;
    std::vector<VariableBinding> bindings;
};

struct ScriptNameEntry {
    std::string name;
    uint8_t length = 0;  // stored length, counting the NUL
    // Sized to the module's message and choice counts (empty for a count of 0).
    std::unique_ptr<BitArray> messageRead = std::make_unique<BitArray>();
    std::unique_ptr<BitArray> choiceTaken = std::make_unique<BitArray>();
};

struct ScriptModule {
    uint32_t image = 0;  // arena address of the writable code image
    uint32_t imageSize = 0;
    uint32_t instructionLength = 0;
    int32_t nameIndex = -1;
    bool isLibrary = false;
    std::unique_ptr<ScriptCodeGenerator> code;  // bound to the context it was loaded for
};

struct HostSymbol {
    uint32_t address = 0;
    std::string name;  // documentation only
};

class ScriptVm {
public:
    static constexpr uint32_t kStackWords = 0x4000;

    ScriptVm();
    virtual ~ScriptVm();
    ScriptVm(const ScriptVm&) = delete;
    ScriptVm& operator=(const ScriptVm&) = delete;

    // 0 loaded; 1 cannot be opened; 2 not "SOB0", or not in the name table;
    // 3 linking failed. A null context means the VM's own.
    virtual int LoadModule(const char* path, ScriptExecContext* context);
    virtual int PopModule();
    virtual uint32_t GetModuleCodeBase() const { return moduleBase_; }
    virtual int PushReturnSentinel() { return context_.PushSentinel(); }
    virtual int RunEntry(uint32_t address) { return context_.RunFrom(address); }
    // Called before a module is freed.
    virtual void OnModuleUnload() = 0;

    // 0 success; 1 already loaded; 2 out of memory for the name table; 3 the
    // variables file is not "SOB1"; 4 the variables file is malformed (bad
    // terminator, truncated, or a record or fixup outside its data block);
    // 5 the library is not "SOB2"; 6 the library failed to link; 7 the name
    // table is truncated or holds an unterminated name. Missing files are
    // skipped.
    int LoadProgram(const char* nameTablePath, const char* variablesPath, const char* libraryPath, bool makeInitialCopy,
                    bool makeSnapshotCopy);
    // 0 linked; 1 the relocation terminator is not 0, a site or index is out
    // of range, or the block is truncated. A failed link leaves the module
    // stack as it was. A library or self reference may point one past the
    // end of its image (where an empty block placed last starts).
    int LinkModule(const uint8_t* block, size_t size, int32_t nameIndex, bool isLibrary);
    // Why the last link was refused, for the one who has to mend the file;
    // kNone after a link that worked.
    enum class LinkFault { kNone, kTruncated, kNoMemory, kSite, kIndex, kTarget, kTerminator };
    LinkFault LastLinkFault() const { return linkFault_; }
    const std::string& LastLinkFaultText() const { return linkFaultText_; }

    int RegisterNative(NativeFn fn);
    int RegisterHostSymbol(const char* name, uint32_t address);

    // Variables, selected by scope selector A (1-3 one scope, else all) and a
    // kind filter (0 all, 1-3 kind 0-2 only, else none).
    void ClearVariables(int selectorA, int kindFilter);
    int RestoreInitialValues(int selectorA, int kindFilter);
    int SaveSnapshot(int selectorA, int kindFilter);
    int RestoreSnapshot(int selectorA, int kindFilter);
    int SnapshotVariable(uint32_t cell);
    int FindVariableIndex(uint32_t cell) const;
    int MarkVariable(uint32_t cell);
    void ClearMarkedVariables() { marked_.clear(); }
    const std::vector<int>& MarkedVariables() const { return marked_; }
    // Variable blocks, selected by scope selector B (0 scope 1, 1 scope 2,
    // else all; kinds 0 and 1 only).
    uint32_t GetVariableBlockSize(int selectorB, bool fromSnapshot) const;
    // 0; 1 null cursor; 2 the snapshot is asked for and does not exist.
    int SaveVariables(std::vector<uint8_t>* cursor, int selectorB, bool fromSnapshot) const;
    // 0; 1 a kind byte differs from the binding's; 2 the block ends early.
    // Variables before the failing one stay loaded.
    int LoadVariables(ByteReader& cursor);
    // A script word a timed object may clear when it goes (its handle slot):
    // only a word inside the live variables' data block, which outlives every
    // task; null for any other address.
    int32_t* HandleSlotAt(uint32_t address);
    // Address of variable i's storage in a set (through the pointer cell for
    // kind 1); 0 when it does not lie in script memory.
    uint32_t VariableStorage(const VariableSet& set, size_t i) const;

    // Read marks of the current module's name entry (the table's last entry
    // with last set): messages read and choices taken.
    bool IsMessageRead(uint32_t n, bool last) const;
    // 0 without a name table or entry, else the BitArray::Set result.
    int MarkMessageRead(uint32_t n, bool last);
    bool IsChoiceTaken(uint32_t n, bool last) const;
    int MarkChoiceTaken(uint32_t n, bool last);
    bool SetReadLogFileName(const char* name);
    bool HasReadLogFileName() const { return hasReadLogName_; }
    // "TLOG" in the save folder (a null name: the stored one). 0; 1 no name,
    // or the file cannot be created; 2 no name table; 3 out of memory.
    int SaveReadLog(const char* name);
    // 0 (also without a name table); 1 no name, or the file cannot be opened;
    // 2 a bad magic, a broken packed area or an area cut short (marks unchanged).
    int LoadReadLog(const char* name);

    void SetFileAccess(ScriptFileAccess* files);
    ScriptFileAccess& Files() const { return *files_; }
    void SetSaveFolder(const std::string& folder) { saveFolder_ = folder; }
    const std::string& SaveFolder() const { return saveFolder_; }

    ScriptArena& Arena() { return *arena_; }
    const ScriptArena& Arena() const { return *arena_; }
    ScriptExecContext& Context() { return context_; }
    const std::vector<NativeFn>& Natives() const { return natives_; }
    const std::vector<HostSymbol>& HostSymbols() const { return hostSymbols_; }
    const VariableSet& LiveVariables() const { return live_; }
    const VariableSet& InitialVariables() const { return initial_; }
    const VariableSet& SnapshotVariables() const { return snapshot_; }
    const std::vector<ScriptNameEntry>& NameTable() const { return names_; }
    const ScriptNameEntry* CurrentNameEntry() const;
    const std::vector<std::unique_ptr<ScriptModule>>& Modules() const { return modules_; }
    uint32_t LibraryCodeBase() const { return libraryBase_; }
    bool IsLoaded() const { return loaded_; }
    // Address of the "retTgsExp" word.
    uint32_t RetTgsExpAddress() const { return retTgsExp_; }
    int32_t ReadWord(uint32_t address) const;
    void WriteWord(uint32_t address, int32_t value);

protected:
    // Frees the innermost module without the unload hook.
    void DropInnermostModule();

private:
    int ParseNameTable(const std::vector<uint8_t>& bytes);
    int ParseVariables(const std::vector<uint8_t>& bytes, bool makeInitialCopy, bool makeSnapshotCopy);
    void CopyChosen(const VariableSet& from, VariableSet& to, int selectorA, int kindFilter);
    void Translate(ScriptModule& module, ScriptExecContext& context);
    void UpdateCurrentEntries();
    ScriptNameEntry* MarkEntry(bool last) const;

    // Declared first: everything below lives in it.
    std::unique_ptr<ScriptArena> arena_;
    std::vector<NativeFn> natives_;
    ScriptExecContext context_;
    std::vector<std::unique_ptr<ScriptModule>> modules_;
    std::vector<HostSymbol> hostSymbols_;
    VariableSet live_, initial_, snapshot_;
    std::vector<int> marked_;
    bool loaded_ = false;
    uint32_t libraryBase_ = 0;
    uint32_t libraryImageSize_ = 0;
    uint32_t moduleBase_ = 0;
    LinkFault linkFault_ = LinkFault::kNone;
    std::string linkFaultText_;
    uint32_t retTgsExp_ = 0;
    std::vector<ScriptNameEntry> names_;
    int currentName_ = -1;
    std::string saveFolder_;
    std::string readLogName_;
    bool hasReadLogName_ = false;
    ScriptFileAccess* files_;
};

}  // namespace pmk

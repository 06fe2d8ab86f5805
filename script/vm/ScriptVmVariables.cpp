// ScriptVm: the variable sets beyond running code (clear, restore, snapshot,
// and the variable blocks that saves embed).
#include <cstring>

#include "script/vm/ScriptVm.h"

namespace pmk {

namespace {

// The selector is the scope plus one, so 2 chooses scope 1. Other values, 0 and negatives among
// them, choose every scope.
bool ScopeChosenA(int selector, uint8_t scope) {
    switch (selector) {
    case 1: return scope == 0;
    case 2: return scope == 1;
    case 3: return scope == 2;
    default: return true;
    }
}

// The filter is the kind plus one, but unlike the scope selector an unknown value chooses nothing:
// a filter of 4 makes a clear or copy do no work.
bool KindChosen(int filter, uint8_t kind) {
    switch (filter) {
    case 0: return true;
    case 1: return kind == 0;
    case 2: return kind == 1;
    case 3: return kind == 2;
    default: return false;
    }
}

// Blocks and files keep the selector as one byte, so the choice follows that
// byte: what is saved is what a load of the same block chooses.
bool ChosenB(int selector, const VariableBinding& b) {
    // Kind 2 stays out of the blocks whatever the selector, so size, save and load must all choose
    // through this function to agree.
    if (b.kind != 0 && b.kind != 1) return false;
    // A selector of 257 becomes 1 here and chooses scope 2, and the byte SaveVariables writes for
    // it is 1 as well.
    switch (static_cast<uint8_t>(selector)) {
    case 0: return b.scope == 1;
    case 1: return b.scope == 2;
    default: return true;
    }
}

}  // namespace

uint32_t ScriptVm::VariableStorage(const VariableSet& set, size_t i) const {
    const VariableBinding& b = set.bindings[i];
    uint32_t at = b.cell;
    // The pointer cell is script memory, so the script may have changed it.
    if (b.kind == 1 && !arena_->Read32(b.cell, reinterpret_cast<int32_t&>(at))) return 0;
    // The whole b.size range is checked, so callers may copy or clear that many bytes once they
    // have a nonzero result.
    return arena_->Valid(at, b.size) ? at : 0;
}

void ScriptVm::ClearVariables(int selectorA, int kindFilter) {
    for (size_t i = 0; i < live_.bindings.size(); ++i) {
        const VariableBinding& b = live_.bindings[i];
        if (!ScopeChosenA(selectorA, b.scope) || !KindChosen(kindFilter, b.kind)) continue;
        // For kind 1 this clears the storage pointed to and leaves the pointer cell alone. A
        // variable whose storage cannot be reached is skipped without a report.
        if (uint32_t at = VariableStorage(live_, i)) std::memset(arena_->Ptr(at), 0, b.size);
    }
}

// Scope, kind and size come from the live bindings for both sets, so index i has to mean the same
// variable in each. Each side follows its own pointer cell, and the cells themselves are not
// copied.
void ScriptVm::CopyChosen(const VariableSet& from, VariableSet& to, int selectorA, int kindFilter) {
    for (size_t i = 0; i < live_.bindings.size(); ++i) {
        const VariableBinding& b = live_.bindings[i];
        if (!ScopeChosenA(selectorA, b.scope) || !KindChosen(kindFilter, b.kind)) continue;
        uint32_t src = VariableStorage(from, i), dst = VariableStorage(to, i);
        // memmove, because a pointer cell changed by the script can make the two storages overlap.
        if (src && dst) std::memmove(arena_->Ptr(dst), arena_->Ptr(src), b.size);
    }
}

int ScriptVm::RestoreInitialValues(int selectorA, int kindFilter) {
    if (!initial_.present) return 1;
    CopyChosen(initial_, live_, selectorA, kindFilter);
    return 0;
}

// Returns 1 when no snapshot set exists; 0 says the copy was run, not that each variable could be
// reached.
int ScriptVm::SaveSnapshot(int selectorA, int kindFilter) {
    if (!snapshot_.present) return 1;
    CopyChosen(live_, snapshot_, selectorA, kindFilter);
    return 0;
}

int ScriptVm::RestoreSnapshot(int selectorA, int kindFilter) {
    if (!snapshot_.present) return 1;
    CopyChosen(snapshot_, live_, selectorA, kindFilter);
    return 0;
}

// Compares the cell address, not the storage, so a kind 1 variable is found by its pointer cell.
// The first match wins; -1 when there is none.
int ScriptVm::FindVariableIndex(uint32_t cell) const {
    for (size_t i = 0; i < live_.bindings.size(); ++i)
        if (live_.bindings[i].cell == cell) return static_cast<int>(i);
    return -1;
}

// Returns 1 without a snapshot set and 2 for an unknown cell. Storage outside script memory skips
// the copy and still returns 0.
int ScriptVm::SnapshotVariable(uint32_t cell) {
    if (!snapshot_.present) return 1;
    int i = FindVariableIndex(cell);
    if (i < 0) return 2;
    uint32_t src = VariableStorage(live_, static_cast<size_t>(i));
    uint32_t dst = VariableStorage(snapshot_, static_cast<size_t>(i));
    if (src && dst) std::memmove(arena_->Ptr(dst), arena_->Ptr(src), live_.bindings[static_cast<size_t>(i)].size);
    return 0;
}

int ScriptVm::MarkVariable(uint32_t cell) {
    if (!snapshot_.present) return 1;
    int i = FindVariableIndex(cell);
    if (i < 0) return 2;
    // The index is kept, not the address, and a cell marked twice is listed twice until the marks
    // are cleared.
    marked_.push_back(i);
    return 0;
}

uint32_t ScriptVm::GetVariableBlockSize(int selectorB, bool fromSnapshot) const {
    if (fromSnapshot && !snapshot_.present) return 0;
    // One byte for the selector, then a kind byte and the data for each chosen variable: sizes 4
    // and 8 give 1 + 5 + 9 = 15. A block is thus at least 1 byte, and 0 is left to mean no
    // snapshot.
    uint64_t size = 1;
    for (const VariableBinding& b : live_.bindings)
        if (ChosenB(selectorB, b)) size += uint64_t{b.size} + 1;
    return static_cast<uint32_t>(size);
}

// Appends to the vector and keeps what is already there. The layout has to match
// GetVariableBlockSize and LoadVariables step for step.
int ScriptVm::SaveVariables(std::vector<uint8_t>* cursor, int selectorB, bool fromSnapshot) const {
    if (!cursor) return 1;
    if (fromSnapshot && !snapshot_.present) return 2;
    const VariableSet& set = fromSnapshot ? snapshot_ : live_;
    cursor->push_back(static_cast<uint8_t>(selectorB));
    for (size_t i = 0; i < live_.bindings.size(); ++i) {
        const VariableBinding& b = live_.bindings[i];
        if (!ChosenB(selectorB, b)) continue;
        cursor->push_back(b.kind);
        const size_t at = cursor->size();
        cursor->resize(at + b.size);  // zeros when the storage left script memory
        if (uint32_t src = VariableStorage(set, i)) std::memcpy(cursor->data() + at, arena_->Ptr(src), b.size);
    }
    return 0;
}

// Walks the live bindings in the order SaveVariables wrote them, choosing by the selector stored
// in the block. The data goes to the live set even if it was saved from the snapshot.
int ScriptVm::LoadVariables(ByteReader& cursor) {
    const uint8_t selector = cursor.U8();
    if (!cursor.Ok()) return 2;
    for (size_t i = 0; i < live_.bindings.size(); ++i) {
        const VariableBinding& b = live_.bindings[i];
        if (!ChosenB(selector, b)) continue;
        const uint8_t kind = cursor.U8();
        if (!cursor.Ok()) return 2;
        if (kind != b.kind) return 1;
        const uint8_t* bytes = cursor.Span(b.size);
        if (!bytes) return 2;
        // The bytes have been taken from the cursor already, so a variable without reachable
        // storage is passed over and the next record still lines up.
        if (uint32_t dst = VariableStorage(live_, i)) std::memcpy(arena_->Ptr(dst), bytes, b.size);
    }
    return 0;
}

int32_t* ScriptVm::HandleSlotAt(uint32_t address) {
    // The order matters for unsigned arithmetic: address is compared with data before the
    // subtraction, and dataSize with 4 before 4 is taken off. With 16 bytes of data the last
    // offset let through is 12; 13 fails here and 10 fails the alignment test below.
    if (!live_.present || address < live_.data || address - live_.data > live_.dataSize || live_.dataSize < 4 ||
        address - live_.data > live_.dataSize - 4 || !arena_->Valid(address, 4)) {
        return nullptr;
    }
    // Variables are laid out by the script compiler on word boundaries.
    if ((address - live_.data) % 4 != 0) return nullptr;
    return reinterpret_cast<int32_t*>(arena_->Ptr(address));
}

}  // namespace pmk

/*
 * Loads script images into the script arena and tracks which one is current and how calls, jumps
 * and returns move between them. Scripts live either on a stack, whose top is current while
 * currentResident_ is -1, or in a resident list addressed by index; call entries store the same
 * index. SelectNameEntry has to follow a switch of current_, so that read marks reach the right
 * name entry. The name table should be loaded before the scripts, because ReadScript matches a
 * script to it once. Saved states hold names and offsets instead of addresses, so LoadState reads
 * the images again.
 */
#include "script/tgs/TgsScriptVm.h"

#include <cstring>
#include <iterator>

#include "platform/text/ShiftJis.h"
#include "script/vm/ReadLog.h"
#include "script/vm/SaveFolderName.h"
#include "script/vm/ScriptArena.h"
#include "script/vm/ScriptFileAccess.h"

namespace pmk {

namespace {

// Checks a TOB image whole and reads its labels and entries.
bool ParseTob(const std::vector<uint8_t>& bytes, TgsScript* out) {
    ByteReader r(bytes.data(), bytes.size());
    const uint8_t* magic = r.Span(4);
    if (!magic) return false;
    // Only TOB1 images get their entry table read; in TOB0 the count is still checked but the
    // entries are ignored.
    if (std::memcmp(magic, "TOB1", 4) == 0) {
        out->hasEntryTable = true;
    } else if (std::memcmp(magic, "TOB0", 4) != 0) {
        return false;
    }
    const uint32_t a = r.U32();
    const uint32_t labelCount = r.U32();
    // The label section holds its own size and count; the entry section's two words follow it.
    if (!r.Ok() || a < 8 || uint64_t{4} + a + 8 > bytes.size()) return false;
    // The size word counts itself and the label count but not the magic: with a = 20, labels fill
    // bytes 12 to 23 and labelEnd is 24.
    const size_t labelEnd = 4 + size_t{a};
    // A label takes at least 6 bytes: its length byte, a terminator and a 4-byte offset. With a =
    // 20, more than 2 labels are refused before the loop starts.
    if (labelCount > (a - 8) / 6) return false;
    for (uint32_t i = 0; i < labelCount; ++i) {
        const uint8_t n = r.U8();
        // The minimum of 5 also keeps the p[n - 5] index below from going negative.
        if (n < 5 || r.Position() + n > labelEnd) return false;
        const uint8_t* p = r.Span(n);
        // The byte just before the offset must be the terminator, so the strlen below cannot run
        // past the span.
        if (!p || p[n - 5] != 0) return false;
        const char* name = reinterpret_cast<const char*>(p);
        const uint32_t offset = static_cast<uint32_t>(p[n - 4]) | static_cast<uint32_t>(p[n - 3]) << 8 |
                                static_cast<uint32_t>(p[n - 2]) << 16 | static_cast<uint32_t>(p[n - 1]) << 24;
        out->labels.emplace_back(std::string(name, std::strlen(name)), offset);
    }
    // Skips whatever is left between the last label and the declared end of the section.
    r.Seek(labelEnd);
    const uint32_t b = r.U32();
    const uint32_t e = r.U32();
    // This size also includes its own two words; the sum is made in 64 bits so that a huge value
    // cannot wrap.
    if (!r.Ok() || b < 8 || labelEnd + uint64_t{b} > bytes.size()) return false;
    if (e > (b - 8) / 4) return false;  // the entry table lies inside the section
    out->codeOffset = static_cast<uint32_t>(labelEnd + b);
    const uint32_t codeSize = static_cast<uint32_t>(bytes.size()) - out->codeOffset;
    for (const auto& label : out->labels) {
        // An offset equal to the code size is accepted, the same limit Target applies.
        if (label.second > codeSize) return false;
    }
    if (out->hasEntryTable) {
        // The table is taken from the end of the section: with codeOffset 100 and 3 entries it is
        // bytes 88 to 99.
        ByteReader t(bytes.data() + out->codeOffset - 4 * size_t{e}, 4 * size_t{e});
        // An entry past the stream is kept: only a resume that reaches it is refused.
        for (uint32_t i = 0; i < e; ++i) out->entries.push_back(t.U32());
    }
    return true;
}

// Appends the lowest byte first, so 1 is written as 01 00 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 16-bit length counts the terminator: "AB" is written as 3, 0, A, B, 0. A name thus takes its
// size plus 3 bytes, which GetStateSize relies on.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    const uint16_t length = static_cast<uint16_t>(name.size() + 1);
    out.push_back(static_cast<uint8_t>(length));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
}

bool ReadNames(ByteReader* r, std::vector<std::string>* names) {
    const uint32_t n = r->U32();
    // The shortest record is 3 bytes, a length word and a terminator, so an impossible count is
    // refused before looping.
    if (!r->Ok() || n > r->Remaining() / 3) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t length = r->U16();
        const uint8_t* p = r->Span(length);
        // The zero-length test has to stand before p[length - 1].
        if (!r->Ok() || length == 0 || !p || p[length - 1] != 0) return false;
        const char* text = reinterpret_cast<const char*>(p);
        // Refuses a name with a zero byte inside, which would otherwise be cut short without
        // notice.
        if (std::strlen(text) != size_t{length} - 1u) return false;
        names->emplace_back(text);
    }
    return true;
}

}  // namespace

TgsScriptVm::TgsScriptVm(ScriptArena& arena, ScriptFileAccess& files) : arena_(arena), files_(files) {
    callStack_.reserve(kCallStackSize);
    AllocateWorkStack(kWorkStackWords);
}

TgsScriptVm::~TgsScriptVm() {
    // Saves under the stored name only if one was set; the result is dropped, so a failed write
    // goes unreported.
    if (hasLogName_) SaveLog(nullptr);
    UnloadAll();
    arena_.Free(workBase_);
}

int TgsScriptVm::SetScriptDirectory(const char* path) {
    // Refusing an empty path also keeps back() valid below.
    if (!path || !*path) return 1;
    directory_ = path;
    if (directory_.back() != '\\') directory_ += '\\';
    hasDirectory_ = true;
    return 0;
}

int TgsScriptVm::LoadInitData(const char* fileName) {
    if (!fileName) return 1;
    std::vector<uint8_t> bytes;
    if (!files_.ReadWhole(directory_ + fileName, bytes)) return 1;
    ByteReader r(bytes.data(), bytes.size());
    const uint32_t count = r.U32();
    if (!r.Ok() || count > r.Remaining() / 10) return 1;  // an entry takes at least 10 bytes
    // Built aside and moved in at the end, so a malformed file leaves the previous table in use.
    std::vector<TgsNameEntry> table(count);
    uint64_t marks = 0;
    for (TgsNameEntry& entry : table) {
        const uint8_t n = r.U8();
        const uint8_t* name = r.Span(n);
        const uint32_t messages = r.U32();
        const uint32_t second = r.U32();
        // The n == 0 test guards name[n - 1]; the length byte includes the terminator.
        if (!r.Ok() || n == 0 || !name || name[n - 1] != 0) return 1;
        if (messages > kMaxMarks || second > kMaxMarks) return 1;
        marks += uint64_t{messages} + second;
        if (marks > kMaxTableMarks) return 1;
        entry.name = reinterpret_cast<const char*>(name);
        entry.length = n;
        // A count of zero skips the resize and leaves the array empty. Failed resizes return 2,
        // malformed data 1.
        if (messages && entry.messageRead.Resize(messages) != 0) return 2;
        if (second && entry.second.Resize(second) != 0) return 2;
    }
    names_ = std::move(table);
    // The old pointer led into the replaced table; it stays null until SelectNameEntry runs again.
    currentName_ = nullptr;
    return 0;
}

// Returns 1 for a missing name, unreadable file or full arena, 2 for a bad or oversized image, and
// 3 for a script absent from a loaded name table. The output is set only on success.
int TgsScriptVm::ReadScript(const char* name, std::unique_ptr<TgsScript>* out) {
    if (!name) return 1;
    std::vector<uint8_t> bytes;
    if (!files_.ReadWhole(directory_ + name + ".TOB", bytes)) return 1;
    auto script = std::make_unique<TgsScript>();
    if (bytes.size() > ScriptArena::kLimit || !ParseTob(bytes, script.get())) return 2;
    if (!names_.empty()) {
        std::string upper = name;
        // Only the script's name is upper-cased; table names are compared as stored and so need to
        // be in upper case.
        platform::CharUpperA(upper.data());
        for (size_t i = 0; i < names_.size(); ++i) {
            if (platform::lstrcmpA(upper.c_str(), names_[i].name.c_str()) == 0) {
                script->nameIndex = static_cast<int32_t>(i);
                break;
            }
        }
        if (script->nameIndex < 0) return 3;
    }
    // Arena memory is taken after the other checks, so the refusals above have nothing to free.
    script->image = arena_.Allocate(static_cast<uint32_t>(bytes.size()));
    if (!script->image) return 1;
    std::memcpy(arena_.Ptr(script->image), bytes.data(), bytes.size());
    script->imageSize = static_cast<uint32_t>(bytes.size());
    script->name = name;
    *out = std::move(script);
    return 0;
}

// Releases the arena image explicitly, since the script holds only its address, and clears
// current_ if it pointed here. The emptied slot stays in its container for the caller to remove.
void TgsScriptVm::FreeScript(std::unique_ptr<TgsScript>& script) {
    if (!script) return;
    if (current_ == script.get()) current_ = nullptr;
    arena_.Free(script->image);
    script.reset();
}

// Only stores the script and leaves current_ and position_ alone; selecting it is up to the
// caller.
int TgsScriptVm::LoadFile(const char* name, bool ontoStack) {
    std::unique_ptr<TgsScript> script;
    const int result = ReadScript(name, &script);
    if (result != 0) return result;
    if (ontoStack) {
        stack_.push_back(std::move(script));
    } else {
        residents_.push_back(std::move(script));
    }
    return 0;
}

int TgsScriptVm::LoadScript(const char* name) {
    if (!stack_.empty()) return 1;
    const int result = LoadFile(name, true);
    // Shifts ReadScript's codes by one because 1 already means the stack is in use: an unreadable
    // file gives 2, a bad image 3.
    if (result != 0) return result + 1;
    current_ = stack_.back().get();
    currentResident_ = -1;
    position_ = current_->CodeStart();
    SelectNameEntry();
    return 0;
}

int TgsScriptVm::LoadResident(const char* name) { return LoadFile(name, false); }

int TgsScriptVm::UnloadResident(const char* name) {
    if (residents_.empty()) return 1;
    int32_t index = 0;
    auto it = residents_.begin();
    if (name) {
        for (; it != residents_.end(); ++it, ++index) {
            if (platform::lstrcmpiA((*it)->name.c_str(), name) == 0) break;
        }
        if (it == residents_.end()) return 2;
    } else {
        // Without a name the most recently added resident is chosen.
        index = static_cast<int32_t>(residents_.size()) - 1;
        it = std::prev(residents_.end());
    }
    if (index == currentResident_) return 3;
    // A caller still waiting in the call stack must stay loaded, or Return would have no script to
    // go back to.
    for (const CallEntry& e : callStack_) {
        if (e.caller == index) return 3;
    }
    FreeScript(*it);
    residents_.erase(it);
    for (CallEntry& e : callStack_) {
        // Indexes above the removed one move down: after removing resident 1, a caller of 2
        // becomes 1. Negative markers are below any index and stay unchanged.
        if (e.caller > index) --e.caller;
    }
    if (currentResident_ > index) --currentResident_;
    return 0;
}

TgsScript* TgsScriptVm::ResidentAt(int32_t index) const {
    // Negative values, such as the stack marker, give null rather than a resident.
    if (index < 0 || static_cast<size_t>(index) >= residents_.size()) return nullptr;
    auto it = residents_.begin();
    std::advance(it, index);
    return it->get();
}

// Clears the entry first, so a script without a table match has none and its messages cannot mark
// another script's entry.
void TgsScriptVm::SelectNameEntry() {
    currentName_ = nullptr;
    if (current_ && current_->nameIndex >= 0 && static_cast<size_t>(current_->nameIndex) < names_.size())
        currentName_ = &names_[static_cast<size_t>(current_->nameIndex)];
}

// Prefers a loaded resident, compared without regard to case, over reading the file onto the
// stack. On failure it returns null and leaves the current script fields as they were.
TgsScript* TgsScriptVm::FindOrLoad(const char* name) {
    int32_t index = 0;
    for (auto& resident : residents_) {
        if (platform::lstrcmpiA(resident->name.c_str(), name) == 0) {
            current_ = resident.get();
            currentResident_ = index;
            SelectNameEntry();
            return current_;
        }
        ++index;
    }
    if (LoadFile(name, true) != 0) return nullptr;
    current_ = stack_.back().get();
    currentResident_ = -1;
    SelectNameEntry();
    return current_;
}

bool TgsScriptVm::PopScript() {
    if (stack_.empty()) return false;
    FreeScript(stack_.back());
    stack_.pop_back();
    return true;
}

// Gives an arena address, or 0 on failure, without moving position_ itself. A label takes
// precedence over the numeric offset.
uint32_t TgsScriptVm::Target(const TgsScript* script, const char* label, int64_t offset) const {
    if (!script) return 0;
    if (label) {
        offset = FindLabel(script, label);
        if (offset < 0) return 0;
    }
    // An offset outside the command stream is a broken request, not an address.
    if (offset < 0 || offset > script->CodeSize()) return 0;
    return script->CodeStart() + static_cast<uint32_t>(offset);
}

uint32_t TgsScriptVm::Call(const char* name, const char* label, int32_t offset) {
    if (!current_ || callStack_.size() >= kCallStackSize) return 0;
    const int64_t back = int64_t{position_} - current_->CodeStart();
    // Pushed before FindOrLoad, which overwrites currentResident_. The return point is an offset
    // from the code start, so it stays valid if the script is later loaded at another address.
    callStack_.push_back({name ? currentResident_ : kSameScript, static_cast<int32_t>(back)});
    TgsScript* script = name ? FindOrLoad(name) : current_;
    return Target(script, label, offset);
}

uint32_t TgsScriptVm::Jump(const char* name, const char* label, int32_t offset) {
    TgsScript* script = current_;
    if (name) {
        // Only a current stack top goes: after a failed jump there is none to pop.
        if (current_ && currentResident_ == -1) {
            current_ = nullptr;
            if (!PopScript()) return 0;
        }
        // A script jumped away from is already gone if it was on the stack, while a resident stays
        // loaded; the call stack is not changed.
        script = FindOrLoad(name);
    }
    return Target(script, label, offset);
}

uint32_t TgsScriptVm::Return(const char* name, const char* label, int32_t offset) {
    if (callStack_.empty()) return 0;
    const CallEntry entry = callStack_.back();
    callStack_.pop_back();
    if (entry.caller != kSameScript) {
        // A callee on the stack is dropped on return, whereas a resident one remains.
        if (current_ && currentResident_ == -1) {
            current_ = nullptr;
            if (!PopScript()) return 0;
        }
        TgsScript* caller = nullptr;
        if (entry.caller == kStackTop) {
            // With the callee popped, the caller is the new top.
            caller = stack_.empty() ? nullptr : stack_.back().get();
        } else {
            caller = ResidentAt(entry.caller);
        }
        if (!caller) return 0;
        current_ = caller;
        // Call stored currentResident_ in this field, so kStackTop has to equal the -1 that marks
        // a stack script.
        currentResident_ = entry.caller;
        SelectNameEntry();
    }
    if (name) {
        // A named return leaves the caller as well: if that is a stack script, it is popped before
        // the named one is selected.
        if (current_ && currentResident_ == -1) {
            current_ = nullptr;
            if (!PopScript()) return 0;
        }
        if (!FindOrLoad(name)) return 0;
    }
    int64_t target = offset;
    if (!label) {
        // Without a label, 0 means the saved return offset and -1 the script's start; another
        // value, such as 40, is used directly.
        if (offset == 0) target = entry.returnOffset;
        if (offset == -1) target = 0;
    }
    return Target(current_, label, target);
}

int32_t TgsScriptVm::FindLabel(const TgsScript* script, const char* label) {
    if (!script || !label) return -1;
    for (const auto& l : script->labels) {
        // The match is exact, including case, and the first of several equal labels wins.
        if (l.first == label) return static_cast<int32_t>(l.second);
    }
    return -1;
}

int32_t TgsScriptVm::GetTableEntry(const TgsScript* script, int32_t i) {
    if (!script || !script->hasEntryTable || i < 0 || static_cast<size_t>(i) >= script->entries.size()) return -1;
    return static_cast<int32_t>(script->entries[static_cast<size_t>(i)]);
}

void TgsScriptVm::AllocateWorkStack(uint32_t words) {
    // A refused size leaves the existing work stack in place; an accepted one discards its
    // contents.
    if (words == 0 || words > ScriptArena::kLimit / 4) return;
    arena_.Free(workBase_);
    workBase_ = arena_.Allocate(words * 4);
    // If the allocation fails, base, size and cursor all become 0.
    workWords_ = workBase_ ? words : 0;
    workCursor_ = workBase_;
}

// Names, log settings and the work stack's memory survive; only the cursor is rewound.
void TgsScriptVm::UnloadAll() {
    current_ = nullptr;
    for (auto& s : stack_) FreeScript(s);
    stack_.clear();
    for (auto& s : residents_) FreeScript(s);
    residents_.clear();
    currentResident_ = -1;
    callStack_.clear();
    position_ = 0;
    workCursor_ = workBase_;
    currentName_ = nullptr;
}

uint32_t TgsScriptVm::GetStateSize() const {
    // The 20 bytes are five words: three counts, the current index and the offset. One stacked
    // script "MAIN" with one call entry makes 20 + 8 + 7 = 35.
    uint32_t size = 20 + 8 * static_cast<uint32_t>(callStack_.size());
    for (const auto& s : stack_) size += static_cast<uint32_t>(s->name.size()) + 3;
    for (const auto& s : residents_) size += static_cast<uint32_t>(s->name.size()) + 3;
    return size;
}

int TgsScriptVm::SaveState(std::vector<uint8_t>* cursor) const {
    if (!cursor || !current_) return 1;
    PutU32(*cursor, static_cast<uint32_t>(stack_.size()));
    for (const auto& s : stack_) PutName(*cursor, s->name);
    PutU32(*cursor, static_cast<uint32_t>(residents_.size()));
    for (const auto& s : residents_) PutName(*cursor, s->name);
    PutU32(*cursor, static_cast<uint32_t>(callStack_.size()));
    for (const CallEntry& e : callStack_) {
        // Negative markers keep their bit pattern through the cast, and LoadState reads them back
        // as signed.
        PutU32(*cursor, static_cast<uint32_t>(e.caller));
        PutU32(*cursor, static_cast<uint32_t>(e.returnOffset));
    }
    PutU32(*cursor, static_cast<uint32_t>(currentResident_));
    PutU32(*cursor, static_cast<uint32_t>(position_ - current_->CodeStart()));
    return 0;
}

int TgsScriptVm::LoadState(ByteReader* cursor) {
    if (!cursor) return 1;
    std::vector<std::string> stackNames, residentNames;
    if (!ReadNames(cursor, &stackNames) || !ReadNames(cursor, &residentNames)) return 1;
    const uint32_t k = cursor->U32();
    if (!cursor->Ok() || k > kCallStackSize) return 1;
    std::vector<CallEntry> calls(k);
    for (CallEntry& e : calls) {
        e.caller = cursor->I32();
        e.returnOffset = cursor->I32();
        // Accepts the negative markers or an index into the residents just read, so Return can
        // later use it unchecked against the list of names.
        if (e.caller < kSameScript || (e.caller >= 0 && static_cast<size_t>(e.caller) >= residentNames.size()))
            return 1;
    }
    const int32_t index = cursor->I32();
    const int32_t offset = cursor->I32();
    if (!cursor->Ok() || index < -1) return 1;
    if (index >= 0 && static_cast<size_t>(index) >= residentNames.size()) return 3;
    if (index == -1 && stackNames.empty()) return 3;

    // Everything loads aside first, so a failure leaves the machine as it was.
    std::vector<std::unique_ptr<TgsScript>> stack(stackNames.size());
    std::list<std::unique_ptr<TgsScript>> residents;
    // Needed because destroying the pointers alone would not give the images back to the arena.
    auto discard = [&] {
        for (auto& s : stack) FreeScript(s);
        for (auto& s : residents) FreeScript(s);
    };
    for (size_t i = 0; i < stackNames.size(); ++i) {
        if (ReadScript(stackNames[i].c_str(), &stack[i]) != 0) {
            discard();
            return 2;
        }
    }
    for (const std::string& name : residentNames) {
        // An empty slot is added first and filled by ReadScript; if that fails, discard passes
        // over the null.
        residents.emplace_back();
        if (ReadScript(name.c_str(), &residents.back()) != 0) {
            discard();
            return 2;
        }
    }
    TgsScript* selected = stack.empty() ? nullptr : stack.back().get();
    if (index >= 0) selected = std::next(residents.begin(), index)->get();
    // Checked against the freshly read image, which may differ in size from the one that was
    // saved.
    if (offset < 0 || static_cast<uint32_t>(offset) > selected->CodeSize()) {
        discard();
        return 1;
    }

    // Up to here old and new images are in the arena together, so it must have room for both.
    UnloadAll();
    // Moving the containers does not move the script objects, so selected stays valid.
    stack_ = std::move(stack);
    residents_ = std::move(residents);
    callStack_ = std::move(calls);
    current_ = selected;
    currentResident_ = index;
    position_ = selected->CodeStart() + static_cast<uint32_t>(offset);
    SelectNameEntry();
    workCursor_ = workBase_;
    return 0;
}

bool TgsScriptVm::IsMessageRead(uint32_t n) const {
    // No current entry or a number out of range counts as unread.
    return currentName_ && n < currentName_->messageRead.BitCount() && currentName_->messageRead.Test(n);
}

int TgsScriptVm::MarkMessageRead(uint32_t n) {
    if (!currentName_) return -1;
    return currentName_->messageRead.Set(n, true);
}

int TgsScriptVm::SetLogFileName(const char* name) {
    if (!name) return 1;
    logName_ = name;
    hasLogName_ = true;
    return 0;
}

std::string TgsScriptVm::LogPath(const char* name) const {
    if (!name) name = hasLogName_ ? logName_.c_str() : nullptr;
    // A name that is not plain yields an empty path, which SaveLog and LoadLog report as 1.
    if (!name || !IsPlainName(name)) return std::string();
    return logFolder_ + name;
}

int TgsScriptVm::SaveLog(const char* name) {
    if (!name && !hasLogName_) return 1;
    const std::string path = LogPath(name);
    if (names_.empty()) return 2;
    if (path.empty()) return 1;
    std::vector<ReadLogEntry> entries;
    // The entries point into names_, so they must be used before the table changes.
    for (TgsNameEntry& e : names_) entries.push_back({&e.name, &e.messageRead, &e.second, &e.logMatched});
    std::vector<uint8_t> file;
    if (!BuildReadLog("TSLG", entries, &file)) return -1;
    // The writer takes folder and file name separately, so the folder is cut off again.
    return files_.WriteWhole(logFolder_, path.substr(logFolder_.size()), file) ? 0 : 1;
}

int TgsScriptVm::LoadLog(const char* name) {
    // With no table there is nothing to mark, which counts as success and not as an error.
    if (names_.empty()) return 0;
    const std::string path = LogPath(name);
    if (path.empty()) return 1;
    std::vector<uint8_t> file;
    if (!files_.ReadWhole(path, file)) return 1;
    std::vector<ReadLogEntry> entries;
    for (TgsNameEntry& e : names_) entries.push_back({&e.name, &e.messageRead, &e.second, &e.logMatched});
    return ApplyReadLog("TSLG", file.data(), file.size(), entries);
}

// Null selects the whole table, a name at most its first match. The pointers last only until
// names_ is replaced.
std::vector<const TgsNameEntry*> TgsScriptVm::Matching(const char* name) const {
    std::vector<const TgsNameEntry*> out;
    for (const TgsNameEntry& e : names_) {
        if (!name) {
            out.push_back(&e);
        } else if (platform::lstrcmpiA(e.name.c_str(), name) == 0) {
            out.push_back(&e);
            break;
        }
    }
    return out;
}

uint32_t TgsScriptVm::GetMessageCount(const char* name) const {
    uint32_t n = 0;
    for (const TgsNameEntry* e : Matching(name)) n += e->messageRead.BitCount();
    return n;
}

uint32_t TgsScriptVm::GetReadMessageCount(const char* name) const {
    uint32_t n = 0;
    for (const TgsNameEntry* e : Matching(name)) n += static_cast<uint32_t>(e->messageRead.CountSet());
    return n;
}

bool TgsScriptVm::IsAllRead(const char* name) const {
    const auto matching = Matching(name);
    // An unknown name or an empty table is not reported as fully read.
    if (matching.empty()) return false;
    for (const TgsNameEntry* e : matching) {
        // Entries without messages do not stand in the way of a positive answer.
        if (e->messageRead.BitCount() != 0 && !e->messageRead.AllSet()) return false;
    }
    return true;
}

}  // namespace pmk

// ScriptVm: message-read and choice-taken marks and their "TLOG" read log.
#include "script/vm/ReadLog.h"
#include "script/vm/SaveFolderName.h"
#include "script/vm/ScriptFileAccess.h"
#include "script/vm/ScriptVm.h"

namespace pmk {

// Picks the entry for the test and mark methods below, so a mark is set and read through the same
// choice. The casts let const queries and the setters share it; the queries take the result back
// as const.
ScriptNameEntry* ScriptVm::MarkEntry(bool last) const {
    if (names_.empty()) return nullptr;
    if (last) return const_cast<ScriptNameEntry*>(&names_.back());
    return const_cast<ScriptNameEntry*>(CurrentNameEntry());
}

bool ScriptVm::IsMessageRead(uint32_t n, bool last) const {
    const ScriptNameEntry* e = MarkEntry(last);
    // The count is checked before Test, so a number past the entry's messages reads as unread;
    // with 10 messages, n = 10 gives false.
    return e && n < e->messageRead->BitCount() && e->messageRead->Test(n);
}

int ScriptVm::MarkMessageRead(uint32_t n, bool last) {
    ScriptNameEntry* e = MarkEntry(last);
    return e ? e->messageRead->Set(n, true) : 0;
}

bool ScriptVm::IsChoiceTaken(uint32_t n, bool last) const {
    const ScriptNameEntry* e = MarkEntry(last);
    return e && n < e->choiceTaken->BitCount() && e->choiceTaken->Test(n);
}

int ScriptVm::MarkChoiceTaken(uint32_t n, bool last) {
    ScriptNameEntry* e = MarkEntry(last);
    return e ? e->choiceTaken->Set(n, true) : 0;
}

bool ScriptVm::SetReadLogFileName(const char* name) {
    // A null name changes nothing, so a name stored earlier stays in force.
    if (!name) return false;
    readLogName_ = name;
    hasReadLogName_ = true;
    return true;
}

int ScriptVm::SaveReadLog(const char* name) {
    if (!name) name = hasReadLogName_ ? readLogName_.c_str() : nullptr;
    if (!name) return 1;
    // The missing table is reported before the name's form is checked: with no table, an
    // unsuitable name still gives 2, not 1.
    if (names_.empty()) return 2;
    if (!IsPlainName(name)) return 1;
    std::vector<ReadLogEntry> entries;
    // The entries only point into names_, so the table must not be resized while they are in use.
    for (ScriptNameEntry& e : names_) entries.push_back({&e.name, e.messageRead.get(), e.choiceTaken.get(), nullptr});
    std::vector<uint8_t> file;
    if (!BuildReadLog("TLOG", entries, &file)) return 3;
    return Files().WriteWhole(SaveFolder(), name, file) ? 0 : 1;
}

int ScriptVm::LoadReadLog(const char* name) {
    // Tested before the name, the reverse of saving: without a table even a null name counts as
    // success.
    if (names_.empty()) return 0;
    if (!name) name = hasReadLogName_ ? readLogName_.c_str() : nullptr;
    if (!name || !IsPlainName(name)) return 1;
    std::vector<uint8_t> file;
    // Folder and name are joined as they stand, so the stored folder has to end in its own
    // separator.
    if (!Files().ReadWhole(SaveFolder() + name, file)) return 1;
    std::vector<ReadLogEntry> entries;
    for (ScriptNameEntry& e : names_) entries.push_back({&e.name, e.messageRead.get(), e.choiceTaken.get(), nullptr});
    return ApplyReadLog("TLOG", file.data(), file.size(), entries);
}

}  // namespace pmk

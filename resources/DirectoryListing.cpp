/*
 * Walks a folder on disk through the find calls and flattens what it meets into a list of records.
 * List fixes the root and empties the old list, ListDirectory visits one folder and calls itself
 * for sub-folders, and Append turns each accepted match into an entry. The root stays the same
 * during the walk while the relative part grows, and entry names hold the relative part alone.
 * Sub-folders are handled before a folder's own files, so with recursion deeper entries come
 * first.
 */
#include "resources/DirectoryListing.h"

#include <cstring>

#include "framework/core/PathHelpers.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

namespace {

// The longest path handed to the file system, terminator excluded.
constexpr size_t kMaxListedPath = kMaxPath - 1;

// Walks whole characters, because the second byte of a Shift-JIS character can equal a backslash,
// as in 0x95 0x5C. A lead byte right before the terminator advances by one, so the end is not
// overrun.
bool EndsInBackslash(const char* path) {
    bool last = false;
    for (size_t i = 0; path[i];) {
        last = path[i] == '\\' || path[i] == '/';
        i += (platform::IsDBCSLeadByte(path[i]) && path[i + 1]) ? 2 : 1;
    }
    return last;
}

bool IsDots(const char* name) { return !std::strcmp(name, ".") || !std::strcmp(name, ".."); }

// Calls each(find data) for every match of the search path; nothing for a
// path too long to hand over.
template <class Each>
void Enumerate(const std::string& search, Each&& each) {
    if (search.size() > kMaxListedPath) return;
    platform::WIN32_FIND_DATAA data;
    platform::HFIND find = platform::FindFirstFileA(search.c_str(), &data);
    if (!find) return;
    // The callback may recurse, so each level of the tree keeps its own find handle open until its
    // loop ends.
    do each(data);
    while (platform::FindNextFileA(find, &data));
    platform::FindClose(find);
}

}  // namespace

// Translates bit by bit through the table: read-only plus directory gives 0x01 | 0x10 = 0x11.
uint8_t EntryAttributes(uint32_t findAttributes) {
    static constexpr struct {
        uint32_t find;
        uint8_t entry;
    } kMap[] = {
        {platform::FILE_ATTRIBUTE_READONLY, kEntryReadOnly}, {platform::FILE_ATTRIBUTE_HIDDEN, kEntryHidden},
        {platform::FILE_ATTRIBUTE_SYSTEM, kEntrySystem},     {platform::FILE_ATTRIBUTE_ARCHIVE, kEntryArchive},
        {platform::FILE_ATTRIBUTE_DIRECTORY, kEntryFolder},
    };
    uint8_t bits = 0;
    for (const auto& m : kMap)
        if (findAttributes & m.find) bits |= m.entry;
    return bits;
}

int DirectoryListing::List(const char* folder, const char* pattern, uint8_t folderMode, uint8_t recurse) {
    char root[kMaxPath];
    if (folder) {
        // One byte of the buffer is held back for the backslash that may be added next.
        if (JoinPath(root, sizeof root - 1, folder, nullptr) == 0) return 0;
        if (!EndsInBackslash(root)) std::strcat(root, "\\");
    } else {
        // Used as it stands, so the base folder must already end in a separator; names are
        // appended straight to the root.
        std::strcpy(root, gBaseDirectory);
    }
    Clear();
    ListDirectory(root, "", pattern ? pattern : "*.*", folderMode, recurse != 0);
    return GetCount();
}

void DirectoryListing::ListDirectory(const std::string& root, const std::string& relative, const char* pattern,
                                     uint8_t folderMode, bool recurse) {
    std::string here = root + relative;
    if (folderMode != kNoFolders || recurse) {
        // Folders are searched with "*.*" instead of the caller's pattern, so that a pattern such
        // as "*.txt" does not hide the sub-folders to enter. The dot entries must be skipped, or
        // the recursion would circle.
        Enumerate(here + "*.*", [&](const platform::WIN32_FIND_DATAA& data) {
            if (!(data.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) || IsDots(data.cFileName)) return;
            std::string name = relative + data.cFileName + "\\";
            // A folder with too long a path is neither listed nor entered.
            if (root.size() + name.size() > kMaxListedPath) return;
            if (folderMode != kNoFolders) Append(name, data, true);
            // A linked folder may lead back up the tree.
            if (recurse && !(data.dwFileAttributes & platform::FILE_ATTRIBUTE_REPARSE_POINT))
                ListDirectory(root, name, pattern, folderMode, true);
        });
        if (folderMode == kFoldersOnly) return;
    }
    Enumerate(here + pattern, [&](const platform::WIN32_FIND_DATAA& data) {
        // Folders whose names fit the pattern were dealt with above, if wanted.
        if (data.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY) return;
        std::string name = relative + data.cFileName;
        if (root.size() + name.size() > kMaxListedPath) return;
        Append(name, data, false);
    });
}

void DirectoryListing::Append(const std::string& name, const platform::WIN32_FIND_DATAA& data, bool folder) {
    auto entry = std::make_unique<DirectoryEntry>();
    entry->name = std::make_unique<char[]>(name.size() + 1);
    std::memcpy(entry->name.get(), name.c_str(), name.size() + 1);
    platform::FILETIME local;
    platform::SYSTEMTIME time;
    // If either conversion fails, the date and time fields stay 0 and the entry is still added.
    if (platform::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
        platform::FileTimeToSystemTime(&local, &time)) {
        entry->year = time.wYear;
        entry->month = static_cast<uint8_t>(time.wMonth);
        entry->day = static_cast<uint8_t>(time.wDay);
        entry->dayOfWeek = static_cast<uint8_t>(time.wDayOfWeek);
        entry->hour = static_cast<uint8_t>(time.wHour);
        entry->minute = static_cast<uint8_t>(time.wMinute);
        entry->second = static_cast<uint8_t>(time.wSecond);
    }
    entry->size = folder ? 0 : data.nFileSizeLow;
    entry->attributes = EntryAttributes(data.dwFileAttributes | (folder ? platform::FILE_ATTRIBUTE_DIRECTORY : 0));
    entries_.push_back(std::move(entry));
}

// The record belongs to the listing and goes with the next Clear or successful List.
const DirectoryEntry* DirectoryListing::GetEntry(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

const char* DirectoryListing::GetEntryName(int index) const {
    const DirectoryEntry* entry = GetEntry(index);
    return entry ? entry->name.get() : nullptr;
}

void DirectoryListing::Clear() { entries_.clear(); }

}  // namespace pmk

#pragma once
// The loose files and folders of a folder tree on disk, as an indexed list of
// records that scripts read by index. Archive contents are not listed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
struct WIN32_FIND_DATAA;
}

namespace pmk {

// Entry attribute bits.
inline constexpr uint8_t kEntryReadOnly = 0x01;
inline constexpr uint8_t kEntryHidden = 0x02;
inline constexpr uint8_t kEntrySystem = 0x04;
inline constexpr uint8_t kEntryArchive = 0x08;
inline constexpr uint8_t kEntryFolder = 0x10;

struct DirectoryEntry {
    // The path relative to the listed folder, sub-folders joined with
    // backslashes; a folder's own name ends in a backslash.
    std::unique_ptr<char[]> name;
    // Last-write time in local time.
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t dayOfWeek = 0;  // 0 = Sunday
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint32_t size = 0;  // low 32 bits; 0 for a folder
    uint8_t attributes = 0;
};

// Find-data attributes to entry bits (read-only, hidden, system, archive,
// folder); nothing else passes.
uint8_t EntryAttributes(uint32_t findAttributes);

class DirectoryListing {
public:
    // Folder mode of List.
    static constexpr uint8_t kNoFolders = 0;
    static constexpr uint8_t kFoldersAndFiles = 1;
    static constexpr uint8_t kFoldersOnly = 2;

    DirectoryListing() = default;
    virtual ~DirectoryListing() { Clear(); }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // Replaces the entries with the listing of folder (resolved against the
    // base folder; null = the base folder) and returns their count. Null
    // pattern = "*.*"; the pattern selects files only. A folder that cannot
    // be resolved gives 0 and keeps the old entries. Paths over 259 bytes are
    // skipped, and a linked folder is listed but never entered.
    int List(const char* folder, const char* pattern, uint8_t folderMode, uint8_t recurse);
    // Null when index is not below the count.
    const DirectoryEntry* GetEntry(int index) const;
    const char* GetEntryName(int index) const;
    int GetCount() const { return static_cast<int>(entries_.size()); }
    void Clear();

private:
    void ListDirectory(const std::string& root, const std::string& relative, const char* pattern, uint8_t folderMode,
                       bool recurse);
    void Append(const std::string& name, const platform::WIN32_FIND_DATAA& data, bool folder);

    std::vector<std::unique_ptr<DirectoryEntry>> entries_;
};

}  // namespace pmk

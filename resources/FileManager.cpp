/*
 * Resolves file names to loose files or to entries of mounted archives, and reads or opens what it
 * finds. A name is tried on disk at the base folder, then in each search folder, and after that
 * the same paths are tried in the archives, so loose files win. The search folders and mounts are
 * immutable lists behind shared pointers: a reader loads one snapshot and works on it without the
 * lock, while a change copies the list under changeLock_, edits the copy and stores it. The
 * decoder registry has no snapshots and is used under changeLock_. Mounts are kept in groups of
 * related prefixes, which lets a lookup skip whole groups.
 */
#include "resources/FileManager.h"

#include "resources/StartupArchives.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/FileStream.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/PathHelpers.h"
#include "platform/text/ShiftJis.h"
#include "resources/QvkArchive.h"

namespace pmk {

FileManager* gFileManager = nullptr;

namespace {

using platform::HFILE;
using platform::HFILE_ERROR;

// JoinPath's answers.
constexpr int kBadName = 0;
// The name was relative, the one case in which the search folders apply.
constexpr int kRelative = 2;

HFILE OpenForReading(const char* path) {
    return platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::OPEN_EXISTING,
                                 platform::FILE_ATTRIBUTE_NORMAL);
}

// Cuts the path to kPathSize - 1 bytes and terminates it, so callers should hand in a buffer of
// kPathSize bytes, or null when they don't want the path.
void CopyPath(char* out, const std::string& path) {
    if (!out) return;
    size_t n = std::min(path.size(), FileManager::kPathSize - 1);
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
}

std::string Lower(const char* path) {
    std::string s(path);
    platform::CharLowerA(s.data());
    return s;
}

// True when the last character is a separator (never the trail byte of a
// two-byte character).
bool EndsWithSeparator(const std::string& s) {
    bool last = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (platform::IsDBCSLeadByte(s[i]) && i + 1 < s.size()) {
            ++i;
            last = false;
            continue;
        }
        last = s[i] == '\\' || s[i] == '/';
    }
    return last;
}

// Counts equal leading bytes, not whole folders: "c:\game\a\" and "c:\game\b\" share 8.
size_t CommonLength(const std::string& a, const std::string& b) {
    size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

// Asks the directory instead of opening the file, so a folder matches as well as a file. Both
// outputs stay untouched when nothing matches.
bool FindLooseAt(const char* path, char* resolvedPath, platform::WIN32_FIND_DATAA* findData) {
    platform::WIN32_FIND_DATAA data;
    platform::HFIND find = platform::FindFirstFileA(path, &data);
    if (!find) return false;
    platform::FindClose(find);
    CopyPath(resolvedPath, path);
    if (findData) *findData = data;
    return true;
}

// Reads a loose file whole. The handle stays the caller's.
int ReadLooseFile(HFILE file, AllocBlockFunc alloc, FreeBlockFunc release, void* context) {
    uint32_t high = 0;
    // INVALID_FILE_SIZE is also the low half of a possible size, so the error is cleared first and
    // decides which of the two it is.
    platform::SetFileError(0);
    uint32_t size = platform::GetFileSize(file, &high);
    // A non-zero high half means 4 GB or more, which a 32-bit block size cannot express.
    if ((size == platform::INVALID_FILE_SIZE && platform::GetFileError() != 0) || high != 0) return kAdlSizeUnavailable;
    // Called for an empty file too, so the allocator must return a non-null pointer for size 0, or
    // the read counts as out of memory.
    void* block = alloc(size, context, nullptr);
    if (!block) return kAdlOutOfMemory;
    uint32_t read = 0;
    // A short read fails too: the caller would take the rest of the block for data.
    if (size && (!platform::ReadFile(file, block, size, &read) || read != size)) {
        if (release) release(context);
        return kAdlReadFailed;
    }
    return kAdlOk;
}

}  // namespace

// Where steps 1 to 3 of a resolution ended: the name joined to the base
// folder, and an open loose file when one was found.
struct FileManager::LooseHit {
    // Kept so that the archive lookup can reuse the joined path.
    char basePath[kPathSize] = {};
    bool searched = false;  // a relative name, with search folders to try
    // HFILE_ERROR means no loose file was found. Otherwise the handle is open, and whoever called
    // LocateLoose has to close it or pass it on.
    HFILE file = HFILE_ERROR;
    std::string openedPath;
};

// Both lists start empty but not null, so readers can dereference a loaded list without a check.
FileManager::FileManager()
    : folders_(std::make_shared<const FolderList>()), mounts_(std::make_shared<const MountList>()) {}

// The mounts go before the decoders, because the mounted archives were made by those decoders'
// Open.
FileManager::~FileManager() {
    ClearSearchFolders();
    UnmountAllArchives();
    UnloadAllArchivePlugins();
}

// ---- search folders -------------------------------------------------------

bool FileManager::FolderKey(const char* folder, std::string* out) {
    // Builds the form in which folders are stored and compared: joined to the base folder, ending
    // in a separator, lower-cased. AddSearchFolder, RemoveSearchFolder and UnmountArchive all use
    // it, so different spellings of letter case meet in one key. On failure the output is left
    // alone.
    char joined[kPathSize];
    if (!folder || JoinPath(joined, sizeof joined, folder, nullptr) == kBadName) return false;
    std::string s(joined);
    if (!EndsWithSeparator(s)) {
        // The added backslash and the terminator must both still fit.
        if (s.size() + 1 >= kPathSize) return false;
        s += '\\';
    }
    platform::CharLowerA(s.data());
    *out = std::move(s);
    return true;
}

int FileManager::GetSearchFolderCount() { return static_cast<int>(folders_.load()->size()); }

void FileManager::ClearSearchFolders() {
    std::lock_guard guard(changeLock_);
    // Readers that already loaded the old list finish their work on it.
    folders_.store(std::make_shared<const FolderList>());
}

// Returns 0 when added, 1 for an unusable folder, 2 when memory runs out. Duplicates are not
// looked for, so a folder added twice is searched twice and must be removed twice.
int FileManager::AddSearchFolder(const char* folder, bool atEnd) {
    std::string key;
    if (!FolderKey(folder, &key)) return 1;
    std::lock_guard guard(changeLock_);
    try {
        // The copy shares the strings with the old list; just the pointers are duplicated.
        auto list = std::make_shared<FolderList>(*folders_.load());
        auto entry = std::make_shared<const std::string>(std::move(key));
        list->insert(atEnd ? list->end() : list->begin(), std::move(entry));
        folders_.store(std::move(list));
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return 0;
}

// A folder, when given, decides alone and index is ignored; otherwise a negative index means the
// last one. Returns 0 when removed, 1 for an unusable folder, -1 when nothing fits.
int FileManager::RemoveSearchFolder(const char* folder, int index) {
    std::string key;
    if (folder && !FolderKey(folder, &key)) return 1;
    std::lock_guard guard(changeLock_);
    auto list = std::make_shared<FolderList>(*folders_.load());
    // The list's size stands for "not found". The loop stops at the first match, since at then
    // differs from it.
    size_t at = list->size();
    if (folder) {
        for (size_t i = 0; i < list->size() && at == list->size(); ++i)
            if (*(*list)[i] == key) at = i;
    } else if (index < 0) {
        at = list->empty() ? list->size() : list->size() - 1;
    } else {
        at = static_cast<size_t>(index);
    }
    if (at >= list->size()) return -1;
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(at));
    folders_.store(std::move(list));
    return 0;
}

// A negative index gives the last folder. The text stays valid as long as the folder remains in
// the list, since edited lists go on sharing the same string.
const char* FileManager::GetSearchFolder(int index) {
    auto list = folders_.load();
    if (list->empty()) return nullptr;
    if (index < 0) return list->back()->c_str();
    if (static_cast<size_t>(index) >= list->size()) return nullptr;
    return (*list)[static_cast<size_t>(index)]->c_str();
}

// ---- loose files ----------------------------------------------------------

int FileManager::FindFile(char* resolvedPath, const char* name, platform::WIN32_FIND_DATAA* findData) {
    return FindLoose(*folders_.load(), resolvedPath, name, findData);
}

// Returns 0 when found, 1 for an unusable name, 2 when a name that is not relative is missing, and
// 3 when a relative one is missing everywhere. The list is passed in so that the caller decides
// which snapshot is searched.
int FileManager::FindLoose(const FolderList& folders, char* resolvedPath, const char* name,
                           platform::WIN32_FIND_DATAA* findData) {
    char path[kPathSize];
    int joined = JoinPath(path, sizeof path, name, nullptr);
    if (joined == kBadName) return 1;
    if (FindLooseAt(path, resolvedPath, findData)) return 0;
    if (joined != kRelative) return 2;
    for (const auto& folder : folders) {
        char other[kPathSize];
        // A folder whose joined path is unusable is passed over and the search goes on.
        if (JoinPath(other, sizeof other, name, folder->c_str()) != kBadName &&
            FindLooseAt(other, resolvedPath, findData))
            return 0;
    }
    return 3;
}

// Returns 0 when opened, 1 for an unusable name or a missing one that is not relative, 2 when a
// relative name is found nowhere. Without shareRead, others cannot open the file while the handle
// is open. Archives are not consulted.
int FileManager::OpenFileHandle(HFILE* handle, const char* name, bool shareRead, char* resolvedPath) {
    auto folders = folders_.load();
    // Holds the result of the latest attempt, so after a failed search it is HFILE_ERROR again and
    // is handed out as such.
    HFILE last = HFILE_ERROR;
    auto open = [&](const char* p) {
        last = platform::CreateFileA(p, platform::GENERIC_READ, shareRead ? platform::FILE_SHARE_READ : 0,
                                     platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
        if (last == HFILE_ERROR) return false;
        CopyPath(resolvedPath, p);
        return true;
    };
    char path[kPathSize];
    int joined = JoinPath(path, sizeof path, name, nullptr);
    int code = 2;
    if (joined == kBadName) {
        code = 1;
    } else if (open(path)) {
        code = 0;
    } else if (joined != kRelative) {
        code = 1;
    } else {
        for (const auto& folder : *folders) {
            char other[kPathSize];
            if (JoinPath(other, sizeof other, name, folder->c_str()) != kBadName && open(other)) {
                code = 0;
                break;
            }
        }
    }
    // Without a handle pointer the call is merely a test, and the file it opened is closed again.
    if (handle)
        *handle = last;
    else if (last != HFILE_ERROR)
        platform::CloseHandle(last);
    return code;
}

// The return value tells whether the name was usable, not whether a file was found: kAdlOk with
// hit->file still HFILE_ERROR means the archives are next.
int FileManager::LocateLoose(const FolderList& folders, const char* name, LooseHit* hit) {
    int joined = JoinPath(hit->basePath, sizeof hit->basePath, name, nullptr);
    if (joined == kBadName) return kAdlMissingArgument;
    // With no search folders the flag stays false even for a relative name, which also spares the
    // archive lookup a second round.
    hit->searched = joined == kRelative && !folders.empty();
    hit->file = OpenForReading(hit->basePath);
    if (hit->file != HFILE_ERROR) {
        hit->openedPath = hit->basePath;
        return kAdlOk;
    }
    if (!hit->searched) return kAdlOk;
    for (const auto& folder : folders) {
        char other[kPathSize];
        if (JoinPath(other, sizeof other, name, folder->c_str()) == kBadName) continue;
        hit->file = OpenForReading(other);
        if (hit->file != HFILE_ERROR) {
            hit->openedPath = other;
            break;
        }
    }
    return kAdlOk;
}

// Steps 4 and 5 of a resolution: the lower-cased path in the mounted archives,
// then, when the search folders were tried, the name in each of them.
template <class Look>
bool FileManager::LookInArchives(const MountList& mounts, const FolderList& folders, const char* name,
                                 const LooseHit& hit, Look&& look) {
    // Saves joining and lower-casing paths when there is nothing to look in.
    if (mounts.empty()) return false;
    // MountArchive stores its prefixes lower-cased and they are compared byte by byte, so the path
    // has to be lower-cased as well.
    if (look(Lower(hit.basePath))) return true;
    if (!hit.searched) return false;
    for (const auto& folder : folders) {
        char other[kPathSize];
        if (JoinPath(other, sizeof other, name, folder->c_str()) == kBadName) continue;
        if (look(Lower(other))) return true;
    }
    return false;
}

// On success the block is reached through the caller's context. The release callback may run more
// than once, and also when nothing was allocated, because ReadFromArchives calls it after each
// candidate that fails.
int FileManager::ReadWholeFile(const char* name, AllocBlockFunc alloc, FreeBlockFunc release, void* context,
                               char* resolvedPath) {
    if (!alloc) return kAdlMissingArgument;
    // Both snapshots are taken once and held to the end, so a mount or folder change made
    // meanwhile does not affect this read, and the mounts it uses stay alive.
    auto folders = folders_.load();
    auto mounts = mounts_.load();
    try {
        LooseHit hit;
        int code = LocateLoose(*folders, name, &hit);
        if (code != kAdlOk) return code;
        // An existing loose file settles the matter: if reading it fails, that code is returned
        // and the archives are not tried.
        if (hit.file != HFILE_ERROR) {
            code = ReadLooseFile(hit.file, alloc, release, context);
            platform::CloseHandle(hit.file);
            if (code == kAdlOk) CopyPath(resolvedPath, hit.openedPath);
            return code;
        }
        std::string found;
        bool inArchive = LookInArchives(*mounts, *folders, name, hit, [&](const std::string& path) {
            if (!ReadFromArchives(*mounts, path, alloc, release, context)) return false;
            // An archive hit therefore reports the lower-cased path, while a loose hit reports the
            // path as joined.
            found = path;
            return true;
        });
        if (!inArchive) return kAdlNotFound;
        CopyPath(resolvedPath, found);
        return kAdlOk;
    } catch (const std::bad_alloc&) {
        return kAdlOutOfMemory;
    } catch (...) {
        return kAdlOther;
    }
}

// Returns a stream that the caller owns, or null with the reason in error, which may be null
// itself. memoryFallback allows an entry that cannot be streamed to be read whole into memory
// instead.
StreamBase* FileManager::OpenFile(const char* name, char* resolvedPath, int* error, bool memoryFallback) {
    auto folders = folders_.load();
    auto mounts = mounts_.load();
    int code = kAdlOk;
    StreamBase* stream = nullptr;
    try {
        LooseHit hit;
        code = LocateLoose(*folders, name, &hit);
        if (code == kAdlOk && hit.file != HFILE_ERROR) {
            auto* fileStream = new (std::nothrow) FileStream;
            if (!fileStream) {
                // No stream exists to take the handle over, so it is closed here.
                platform::CloseHandle(hit.file);
                code = kAdlOutOfMemory;
            } else {
                fileStream->Attach(hit.file);
                stream = fileStream;
                CopyPath(resolvedPath, hit.openedPath);
            }
        } else if (code == kAdlOk) {
            std::string found;
            LookInArchives(*mounts, *folders, name, hit, [&](const std::string& path) {
                stream = OpenFromArchives(*mounts, path, memoryFallback);
                if (!stream) return false;
                found = path;
                return true;
            });
            if (stream)
                CopyPath(resolvedPath, found);
            else
                code = kAdlNotFound;
        }
    } catch (const std::bad_alloc&) {
        code = kAdlOutOfMemory;
    } catch (...) {
        code = kAdlOther;
    }
    if (error) *error = code;
    return stream;
}

// Finds out where a name would come from without opening it: 0 for a loose file, -1 for an archive
// entry, 1 for an unusable name, 2 for nowhere. findData is filled for a loose file alone. The
// order of the four searches has to match ReadWholeFile and OpenFile, or the answer would name a
// different source than the one they use.
int FileManager::ResolveFile(char* resolvedPath, const char* name, platform::WIN32_FIND_DATAA* findData) {
    auto folders = folders_.load();
    auto mounts = mounts_.load();
    char path[kPathSize];
    int joined = JoinPath(path, sizeof path, name, nullptr);
    if (joined == kBadName) return 1;
    if (FindLooseAt(path, resolvedPath, findData)) return 0;
    const bool searched = joined == kRelative && !folders->empty();
    if (searched) {
        for (const auto& folder : *folders) {
            char other[kPathSize];
            if (JoinPath(other, sizeof other, name, folder->c_str()) != kBadName &&
                FindLooseAt(other, resolvedPath, findData))
                return 0;
        }
    }
    std::string lower = Lower(path);
    if (ExistsInArchives(*mounts, lower)) {
        CopyPath(resolvedPath, lower);
        return -1;
    }
    if (searched) {
        for (const auto& folder : *folders) {
            char other[kPathSize];
            if (JoinPath(other, sizeof other, name, folder->c_str()) == kBadName) continue;
            lower = Lower(other);
            if (ExistsInArchives(*mounts, lower)) {
                CopyPath(resolvedPath, lower);
                return -1;
            }
        }
    }
    return 2;
}

// ---- archive lookups ------------------------------------------------------

size_t FileManager::GroupEnd(const MountList& mounts, size_t first) {
    // Marker scheme: the first record of a group of several holds the number of bytes their
    // prefixes share, the last holds -1, and those between hold 0. A group of one holds 0. With
    // markers 8, 0, -1, 0 the group at 0 ends at 3 and the one at 3 ends at 4.
    if (mounts[first].groupMarker <= 0) return first + 1;
    size_t k = first + 1;
    while (k < mounts.size() && mounts[k].groupMarker != -1) ++k;
    // The limit applies if no end marker was met before the end of the list.
    return std::min(k + 1, mounts.size());
}

// Only the first record of each group is compared with a path that shares no
// byte with it; every mount that could hold the path lies in one group.
bool FileManager::WalkArchives(const MountList& mounts, const std::string& path, ArchiveTry tryArchive, void* state) {
    size_t i = 0;
    while (i < mounts.size()) {
        const size_t end = GroupEnd(mounts, i);
        // Prefixes that share a first byte are put in one group, so a mismatch on that byte with
        // one member rules out all of them, as with "c:\" against "d:\".
        if (CommonLength(path, mounts[i].mount->prefix) == 0) {
            i = end;
            continue;
        }
        for (size_t k = i; k < end; ++k) {
            const MountedArchive& m = *mounts[k].mount;
            // The archive gets the path without the prefix: under "c:\game\data\" the path
            // "c:\game\data\a.txt" is asked for as "a.txt". A refusal leads on to the next mount
            // of the group, so list order is priority.
            if (m.archive && StartsWith(path, m.prefix) && tryArchive(m.archive, path.c_str() + m.prefix.size(), state))
                return true;
        }
        // The other groups begin with a different byte, so they cannot hold the path.
        return false;
    }
    return false;
}

bool FileManager::ExistsInArchives(const MountList& mounts, const std::string& path) {
    return WalkArchives(
        mounts, path, [](Archive* a, const char* entry, void*) { return a->HasEntry(entry); }, nullptr);
}

bool FileManager::ReadFromArchives(const MountList& mounts, const std::string& path, AllocBlockFunc alloc,
                                   FreeBlockFunc release, void* context) {
    // The callback is a plain function pointer that cannot capture, so the arguments travel
    // through the state pointer.
    struct State {
        AllocBlockFunc alloc;
        FreeBlockFunc release;
        void* context;
    } state{alloc, release, context};
    return WalkArchives(
        mounts, path,
        [](Archive* a, const char* entry, void* p) {
            auto* s = static_cast<State*>(p);
            // Any failure, not just a missing entry, moves on to the next archive, so a damaged
            // entry can be covered by one further back.
            if (a->ReadEntryByName(entry, s->alloc, s->context, nullptr, nullptr) == kAdlOk) return true;
            // A failed read may have allocated; the next candidate starts clean.
            if (s->release) s->release(s->context);
            return false;
        },
        &state);
}

StreamBase* FileManager::OpenFromArchives(const MountList& mounts, const std::string& path, bool memoryFallback) {
    struct State {
        bool memoryFallback;
        StreamBase* stream;
    } state{memoryFallback, nullptr};
    WalkArchives(
        mounts, path,
        [](Archive* a, const char* entry, void* p) {
            auto* s = static_cast<State*>(p);
            int error = kAdlOk;
            s->stream = a->OpenEntryStreamByName(entry, &error);
            if (s->stream) return true;
            // Reading into memory is a substitute for kAdlCannotStream alone; other errors pass
            // the search to the next archive.
            if (error != kAdlCannotStream || !s->memoryFallback) return false;
            GlobalBlock block;
            if (a->ReadEntryByName(entry, &GlobalAllocBlock, &block, nullptr, nullptr) == kAdlOk) {
                auto* memory = new (std::nothrow) MemoryStream;
                // After a successful Attach the block is left to the stream, which is why this way
                // out skips the free below.
                if (memory && memory->Attach(block.pointer, block.size) == 0) {
                    s->stream = memory;
                    return true;
                }
                delete memory;
            }
            // Reached when the read, the stream's allocation or its Attach failed, so whatever the
            // block holds is given back.
            GlobalFreeBlock(&block);
            return false;
        },
        &state);
    return state.stream;
}

// ---- mounts ---------------------------------------------------------------

int FileManager::GetMountedArchiveCount() { return static_cast<int>(mounts_.load()->size()); }

void FileManager::UnmountAllArchives() {
    std::lock_guard guard(changeLock_);
    mounts_.store(std::make_shared<const MountList>());
}

// Mounts a loose archive file so that its entries appear below a prefix made from its path. The
// lock is held throughout, as the decoders are used directly and the mount list is copied, edited
// and stored; a second change in between would be lost. Keys are not checked for duplicates.
int FileManager::MountArchive(const char* archiveName, int32_t key, uint8_t prefixMode, bool append,
                              Archive** archiveOut) {
    std::lock_guard guard(changeLock_);
    char path[kPathSize];
    // A file that is not there gives kAdlMissingArgument, and MountStartupArchives relies on this
    // to tell an absent archive from an unreadable one.
    if (FindLoose(*folders_.load(), path, archiveName, nullptr) != 0) return kAdlMissingArgument;
    HFILE file = OpenForReading(path);
    if (file == HFILE_ERROR) return kAdlNotFound;

    Archive* archive = nullptr;
    int code = kAdlOk;
    try {
        // A decoder registered for the extension is the sole one asked. Without one, each
        // registered decoder gets a try in turn.
        if (ArchiveDecoder* decoder = plugins_.FindByExtension(archiveName)) {
            // Set beforehand so that a decoder returning null without a reason still yields an
            // error.
            code = kAdlUnrecognised;
            archive = decoder->Open(path, file, &code);
        } else {
            code = kAdlUnrecognised;
            for (const auto& entry : plugins_.Entries()) {
                int ignored = kAdlOk;
                // All decoders are offered the same handle, so one that refuses must leave it
                // open. The reasons for refusing are dropped, because a later decoder may accept
                // the file.
                if (entry->object && (archive = entry->object->Open(path, file, &ignored)) != nullptr) break;
            }
        }
    } catch (...) {
        archive = nullptr;
        code = kAdlOther;
    }
    if (!archive) {
        platform::CloseHandle(file);
        return code != kAdlOk ? code : kAdlUnrecognised;
    }
    // The handle belongs to the archive from here on.

    try {
        std::string prefix(path);
        // With a prefix mode the archive acts as a folder of its own name: "c:\game\script.qvk"
        // gives "c:\game\script\". Without one its entries appear beside it, in "c:\game\".
        if (prefixMode) {
            RemoveExtension(prefix.data(), nullptr, 0);
            // The helper shortens the text in place, so the string's length has to be brought back
            // in line with the terminator.
            prefix.resize(std::strlen(prefix.c_str()));
            prefix += '\\';
        } else {
            SplitOffFileName(prefix.data(), nullptr, 0);
            prefix.resize(std::strlen(prefix.c_str()));
        }
        platform::CharLowerA(prefix.data());
        std::shared_ptr<const MountedArchive> mount;
        try {
            mount = std::make_shared<const MountedArchive>(archive, std::move(prefix), key);
        } catch (...) {
            // No mount holds the archive yet, so it is released by hand. Once the mount exists,
            // this must not be done again.
            archive->Release();
            throw;
        }
        auto list = std::make_shared<MountList>(*mounts_.load());
        Insert(*list, MountRecord{std::move(mount), 0}, append);
        mounts_.store(std::move(list));
    } catch (const std::bad_alloc&) {
        return kAdlOutOfMemory;
    } catch (...) {
        return kAdlOther;
    }
    // Set on success only, and without taking a further reference for the caller.
    if (archiveOut) *archiveOut = archive;
    return kAdlOk;
}

// Later mounts placed in front win over the earlier ones of their group;
// appended ones come after them.
void FileManager::Insert(MountList& mounts, MountRecord record, bool append) {
    // Finds the group whose first record shares at least one byte with the new prefix and puts the
    // record at its front or end. This keeps groups contiguous and their first bytes distinct,
    // which WalkArchives depends on to stop after one group.
    const std::string& p = record.mount->prefix;
    auto at = [&](size_t i) { return mounts.begin() + static_cast<std::ptrdiff_t>(i); };
    size_t i = 0;
    while (i < mounts.size()) {
        const size_t end = GroupEnd(mounts, i);
        auto common = static_cast<int32_t>(std::min<size_t>(CommonLength(p, mounts[i].mount->prefix), INT32_MAX));
        if (common == 0) {
            i = end;
            continue;
        }
        MountRecord& first = mounts[i];
        // A lone record becomes a group of two: "c:\game\" appended to "c:\game\script\" gives the
        // markers 8 and -1. The markers are written before the insert, which invalidates the
        // reference first.
        if (first.groupMarker == 0) {
            if (append) {
                first.groupMarker = common;
                record.groupMarker = -1;
                mounts.insert(at(i + 1), std::move(record));
            } else {
                record.groupMarker = common;
                first.groupMarker = -1;
                mounts.insert(at(i), std::move(record));
            }
            return;
        }
        // The shared length can only shrink as members join: a group sharing 12 bytes that takes
        // in a prefix sharing 8 goes down to 8.
        common = std::min(common, first.groupMarker);
        if (append) {
            first.groupMarker = common;
            // The former last record becomes an inner one, as the new record now carries the end
            // mark.
            mounts[end - 1].groupMarker = 0;
            record.groupMarker = -1;
            mounts.insert(at(end), std::move(record));
        } else {
            record.groupMarker = common;
            // The former first record becomes an inner one, turning 8, -1 into 8, 0, -1.
            first.groupMarker = 0;
            mounts.insert(at(i), std::move(record));
        }
        return;
    }
    // No group shares a byte with the prefix, so the record starts its own at either end of the
    // list.
    record.groupMarker = 0;
    mounts.insert(append ? mounts.end() : mounts.begin(), std::move(record));
}

// Hands the marker of a record about to go to its neighbour, so it must run before the erase.
// Taking the first from 8, 0, -1 leaves 8, -1, and taking the first again leaves a lone 0. Taking
// the last works the same way backwards. An inner or lone record has marker 0 and needs nothing.
void FileManager::FixGroupMarkers(MountList& mounts, size_t index) {
    const int32_t marker = mounts[index].groupMarker;
    if (marker > 0 && index + 1 < mounts.size()) {
        int32_t& next = mounts[index + 1].groupMarker;
        next = next != 0 ? 0 : marker;
    } else if (marker == -1 && index > 0) {
        int32_t& previous = mounts[index - 1].groupMarker;
        previous = previous != 0 ? 0 : -1;
    }
}

void FileManager::RemoveMount(MountList& mounts, size_t index) {
    FixGroupMarkers(mounts, index);
    mounts.erase(mounts.begin() + static_cast<std::ptrdiff_t>(index));
}

// Three ways to choose, in this order: a prefix folder removes every mount with that prefix, a key
// other than -2 removes the first mount with that key, and otherwise index removes one, a negative
// index meaning the last. Nothing is reported when no mount fits.
void FileManager::UnmountArchive(const char* prefixFolder, int32_t key, int32_t index) {
    std::string folder;
    if (prefixFolder && !FolderKey(prefixFolder, &folder)) return;
    std::lock_guard guard(changeLock_);
    auto list = std::make_shared<MountList>(*mounts_.load());
    if (prefixFolder) {
        for (size_t i = 0; i < list->size();) {
            // After a removal the next record has moved to position i, so i advances only when
            // nothing was removed.
            if ((*list)[i].mount->prefix == folder)
                RemoveMount(*list, i);
            else
                ++i;
        }
    } else if (key != -2) {
        for (size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].mount->key == key) {
                RemoveMount(*list, i);
                break;
            }
        }
    } else if (!list->empty()) {
        if (index < 0)
            RemoveMount(*list, list->size() - 1);
        else if (static_cast<size_t>(index) < list->size())
            RemoveMount(*list, static_cast<size_t>(index));
    }
    mounts_.store(std::move(list));
}

// Any key but -1 picks the first mount carrying it and ignores index. With -1 the index picks, a
// negative one meaning the last mount.
const MountedArchive* FileManager::SelectMount(const MountList& mounts, int32_t key, int32_t index) {
    if (key != -1) {
        for (const auto& m : mounts)
            if (m.mount->key == key) return m.mount.get();
        return nullptr;
    }
    if (mounts.empty()) return nullptr;
    if (index < 0) return mounts.back().mount.get();
    if (static_cast<size_t>(index) >= mounts.size()) return nullptr;
    return mounts[static_cast<size_t>(index)].mount.get();
}

// The text belongs to the mount, so it must not be used after that mount is removed.
const char* FileManager::GetArchivePrefix(int32_t key, int32_t index) {
    const MountedArchive* m = SelectMount(*mounts_.load(), key, index);
    return m ? m->prefix.c_str() : nullptr;
}

// Hands out the mount's own pointer with no reference added; it is subject to the same limit as
// the prefix text.
Archive* FileManager::GetArchive(int32_t key, int32_t index) {
    const MountedArchive* m = SelectMount(*mounts_.load(), key, index);
    return m ? m->archive : nullptr;
}

// Reads an entry from the first mount with the key, bypassing prefixes and search order. Index -1
// looks the entry up by name, any other index by position. The key is compared as it is, with no
// special value.
int FileManager::ExtractArchiveEntry(int32_t key, int32_t index, const char* name, AllocBlockFunc alloc,
                                     FreeBlockFunc release, void* context, char* resolvedPath) {
    auto mounts = mounts_.load();
    const MountedArchive* mount = nullptr;
    for (const auto& m : *mounts) {
        if (m.mount->key == key && m.mount->archive) {
            mount = m.mount.get();
            break;
        }
    }
    if (!mount) return kAdlNotFound;
    int code = index == -1
                   ? mount->archive->ReadEntryByName(name, alloc, context, nullptr, nullptr)
                   : mount->archive->ReadEntryByIndex(static_cast<uint32_t>(index), alloc, context, nullptr, nullptr);
    if (code != kAdlOk) {
        // Runs after every failed read, so the callback must cope with a context that holds no
        // block.
        if (release) release(context);
        return code;
    }
    if (resolvedPath) {
        // A given name is used for the path even when the entry was read by index. Without one,
        // index 12 yields "000012.DAT" behind the prefix.
        if (name)
            std::snprintf(resolvedPath, kPathSize, "%s%s", mount->prefix.c_str(), name);
        else
            std::snprintf(resolvedPath, kPathSize, "%s%06d.DAT", mount->prefix.c_str(), index);
    }
    return kAdlOk;
}

// ---- archive decoders -----------------------------------------------------

void FileManager::UnregisterArchivePlugin(int32_t typeId) {
    std::lock_guard guard(changeLock_);
    plugins_.Unregister(typeId);
}

void FileManager::UnloadAllArchivePlugins() {
    std::lock_guard guard(changeLock_);
    plugins_.UnloadAll();
}

int FileManager::RegisterBuiltInArchivePlugin(ArchiveDecoder* decoder, const char* extensions, const char* typeString,
                                              int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                              PluginConfigDlgFunc configDialog) {
    std::lock_guard guard(changeLock_);
    return plugins_.RegisterBuiltIn(decoder, extensions, typeString, typeId, assist, assist2, configDialog);
}

int FileManager::LoadArchivePlugin(const char* path) {
    std::lock_guard guard(changeLock_);
    return plugins_.LoadPlugin(path);
}

int FileManager::LoadArchivePluginsInFolder(const char* folder) {
    std::lock_guard guard(changeLock_);
    return plugins_.LoadPluginsInFolder(folder);
}

// The decoder stays with the registry and the lock ends on return, so the pointer is good until
// the decoder is unregistered or unloaded. MountArchive asks plugins_ directly, as it already
// holds the lock.
ArchiveDecoder* FileManager::FindArchivePluginByExtension(const char* name) {
    std::lock_guard guard(changeLock_);
    return plugins_.FindByExtension(name);
}

PluginAssistFunc2 FileManager::GetArchivePluginAssistFunc2(int32_t typeId) {
    std::lock_guard guard(changeLock_);
    return plugins_.GetAssistFunc2ByType(typeId);
}

// Sets both globals to the same object so that they cannot disagree; null withdraws both.
// Ownership stays with the caller.
void PublishFileManager(FileManager* manager) {
    gFileManager = manager;
    gFileSource = manager;
}

int RegisterQvkDecoder(FileManager& manager) {
    auto* decoder = new (std::nothrow) QvkDecoder;
    if (!decoder) return 2;
    // The explicit zero plus the literal's own terminator end the extension list with two zero
    // bytes.
    return manager.RegisterBuiltInArchivePlugin(decoder, "QVK\0", "QVK format", 1, nullptr, &QvkAssistFunc2, nullptr);
}

void MountStartupArchives(FileManager& manager) { MountStartupArchives(manager, nullptr); }

void MountStartupArchives(FileManager& manager, std::vector<std::string>* unreadable) {
    // An archive that is not there is no fault; one that is there and cannot be read is.
    auto mount = [&](const char* name, uint8_t prefixMode, bool append) {
        // All start-up mounts share the key -2, which UnmountArchive takes as "no key", so there
        // they are removed by prefix or index.
        const int code = manager.MountArchive(name, -2, prefixMode, append, nullptr);
        if (unreadable && code != kAdlOk && code != kAdlMissingArgument) unreadable->emplace_back(name);
        return code == kAdlOk;
    };
    // The numbered patches are tried only after PATCH.QVK itself was mounted.
    if (mount("PATCH.QVK", 0, true)) {
        char name[32];
        for (int n = 2;; ++n) {
            std::snprintf(name, sizeof name, "PATCH%d.QVK", n);
            // Each one goes in front of the earlier ones of its group, so the highest number wins.
            // The first that fails to mount ends the series: without PATCH3.QVK, PATCH4.QVK is not
            // looked at.
            if (!mount(name, 0, false)) break;
        }
    }
    // Mounted last and appended, so with all archives in one folder the patches are asked first:
    // "script\a.txt" in PATCH.QVK hides "a.txt" in SCRIPT.QVK.
    mount("SCRIPT.QVK", 1, true);
}

}  // namespace pmk

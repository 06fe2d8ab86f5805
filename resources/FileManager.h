#pragma once
// The program's one file finder. A name resolves against loose files in the
// base folder, loose files in the search folders, and then the mounted
// archives; loose files always win. Paths are Windows-form Shift-JIS, at most
// 260 bytes, and every resolved-path output buffer holds 260 bytes.
//
// Reads may come from several threads at once (the game and the preloader):
// each works on a snapshot of the mount and folder lists, which the game
// thread replaces when it mounts, unmounts or changes folders, so no read ever
// sees an archive go away under it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/Archive.h"
#include "framework/core/FileSource.h"
#include "framework/core/StreamBase.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "resources/ArchiveDecoder.h"
#include "resources/ArchivePluginList.h"

namespace pmk {

// One mount: the archive (one reference, released with the record), its
// folder (full path, lower case, ending in a backslash) and the caller's key.
struct MountedArchive {
    MountedArchive(Archive* a, std::string p, int32_t k) : archive(a), prefix(std::move(p)), key(k) {}
    ~MountedArchive() {
        if (archive) archive->Release();
    }
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

    Archive* const archive;
    const std::string prefix;
    const int32_t key;
};

// A place in the search order. Groups let a lookup compare a path with the
// first record of each group only: a group is a run of at least two adjacent
// records whose first has a positive marker n (every member's prefix shares
// its first n bytes), whose last has -1 and whose others have 0; single
// records have 0. Any two prefixes that share their first byte lie in one group.
struct MountRecord {
    std::shared_ptr<const MountedArchive> mount;
    int32_t groupMarker = 0;
};

class FileManager : public FileSource {
public:
    static constexpr size_t kPathSize = 260;

    FileManager();
    ~FileManager() override;
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // A stream without reading the file whole: a FileStream over a loose file,
    // an ArchiveEntryStream over a stored entry or, with the memory fallback,
    // a MemoryStream holding an entry that cannot be streamed. Null with the
    // code in *error. The caller owns one reference.
    StreamBase* OpenFile(const char* name, char* resolvedPath, int* error, bool memoryFallback) override;
    // The whole file in one block from alloc; release is called when a read
    // fails after the allocation.
    int ReadWholeFile(const char* name, AllocBlockFunc alloc, FreeBlockFunc release, void* context,
                      char* resolvedPath) override;

    virtual int GetSearchFolderCount();
    virtual void ClearSearchFolders();
    // 0 added, 1 the folder cannot be resolved, 2 out of memory.
    virtual int AddSearchFolder(const char* folder, bool atEnd);
    // 0 removed, 1 the folder cannot be resolved, -1 no such folder or index.
    virtual int RemoveSearchFolder(const char* folder, int index);
    // Index < 0: the last folder. Null past the end or for an empty list. The
    // text stays valid until the folder is removed.
    virtual const char* GetSearchFolder(int index);

    // Loose files only. 0 found, 1 bad name, 2 an absolute name that does not
    // exist, 3 a relative name found nowhere.
    int FindFile(char* resolvedPath, const char* name, platform::WIN32_FIND_DATAA* findData) override;
    // Loose files only. 0 opened, 1 bad name or an absolute name that does not
    // open, 2 a relative name that opens nowhere. *handle gets the last open's
    // result; the caller closes it.
    virtual int OpenFileHandle(platform::HFILE* handle, const char* name, bool shareRead, char* resolvedPath);

    virtual int GetMountedArchiveCount();
    virtual void UnmountAllArchives();
    // Prefix mode non-zero: the archive's contents appear in a folder named as
    // the archive without its extension; zero: in the archive's own folder.
    // Append clear puts the mount ahead of the others of its group.
    virtual int MountArchive(const char* archiveName, int32_t key, uint8_t prefixMode, bool append,
                             Archive** archiveOut);
    // By prefix folder (every mount with it), else by key (-2: by index).
    virtual void UnmountArchive(const char* prefixFolder, int32_t key, int32_t index);
    // Key -1 selects by index (< 0: the last mount), any other key the first
    // mount with it. Valid until that mount goes.
    virtual const char* GetArchivePrefix(int32_t key, int32_t index);
    // By key only; index -1 reads by name, any other index by index.
    int ExtractArchiveEntry(int32_t key, int32_t index, const char* name, AllocBlockFunc alloc, FreeBlockFunc release,
                            void* context, char* resolvedPath) override;
    // No reference is added.
    virtual Archive* GetArchive(int32_t key, int32_t index);
    // 0 a loose file, -1 found only in a mounted archive (resolvedPath holds the
    // lower-cased full path), 1 bad name, 2 not found.
    virtual int ResolveFile(char* resolvedPath, const char* name, platform::WIN32_FIND_DATAA* findData);

    virtual void UnregisterArchivePlugin(int32_t typeId);
    virtual void UnloadAllArchivePlugins();
    virtual int RegisterBuiltInArchivePlugin(ArchiveDecoder* decoder, const char* extensions, const char* typeString,
                                             int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                             PluginConfigDlgFunc configDialog);
    virtual int LoadArchivePlugin(const char* path);
    virtual int LoadArchivePluginsInFolder(const char* folder);
    virtual ArchiveDecoder* FindArchivePluginByExtension(const char* name);
    PluginAssistFunc2 GetArchivePluginAssistFunc2(int32_t typeId);

    using MountList = std::vector<MountRecord>;
    using FolderList = std::vector<std::shared_ptr<const std::string>>;
    // The mounts in search order, as they stand now.
    std::shared_ptr<const MountList> Mounts() const { return mounts_.load(); }

private:
    struct LooseHit;
    using ArchiveTry = bool (*)(Archive* archive, const char* entry, void* state);

    static int FindLoose(const FolderList& folders, char* resolvedPath, const char* name,
                         platform::WIN32_FIND_DATAA* findData);
    static int LocateLoose(const FolderList& folders, const char* name, LooseHit* hit);
    template <class Look>
    static bool LookInArchives(const MountList& mounts, const FolderList& folders, const char* name,
                               const LooseHit& hit, Look&& look);
    static bool WalkArchives(const MountList& mounts, const std::string& path, ArchiveTry tryArchive, void* state);
    static size_t GroupEnd(const MountList& mounts, size_t first);
    static bool ExistsInArchives(const MountList& mounts, const std::string& path);
    static bool ReadFromArchives(const MountList& mounts, const std::string& path, AllocBlockFunc alloc,
                                 FreeBlockFunc release, void* context);
    static StreamBase* OpenFromArchives(const MountList& mounts, const std::string& path, bool memoryFallback);
    static void Insert(MountList& mounts, MountRecord record, bool append);
    static void FixGroupMarkers(MountList& mounts, size_t index);
    static void RemoveMount(MountList& mounts, size_t index);
    static const MountedArchive* SelectMount(const MountList& mounts, int32_t key, int32_t index);
    // Resolved, given a final backslash and lower-cased; false when it cannot be.
    static bool FolderKey(const char* folder, std::string* out);

    // A list that readers copy out and changes replace whole. The lock guards
    // only the pointer, never a read or a callback.
    template <class List>
    class Snapshot {
    public:
        explicit Snapshot(std::shared_ptr<const List> list) : list_(std::move(list)) {}
        std::shared_ptr<const List> load() const {
            std::lock_guard guard(lock_);
            return list_;
        }
        void store(std::shared_ptr<const List> list) {
            {
                std::lock_guard guard(lock_);
                list_.swap(list);
            }
            // The old list (and a mount's last reference) goes here, outside the lock.
        }

    private:
        mutable std::mutex lock_;
        std::shared_ptr<const List> list_;
    };

    Snapshot<FolderList> folders_;
    Snapshot<MountList> mounts_;
    // Changes are made one at a time (the game thread's), each publishing a new list.
    std::mutex changeLock_;
    ArchivePluginList plugins_;
};

// The program's file manager, published by the application object.
extern FileManager* gFileManager;
// Publishes the manager (or null) in gFileManager and, for the file object, gFileSource.
void PublishFileManager(FileManager* manager);

// Registers the built-in QVK decoder: type id 1, "QVK format", extension
// "QVK", with its second assist entry (the script sets the key pair through it).
int RegisterQvkDecoder(FileManager& manager);

// Start-up mounts in the base folder: "PATCH.QVK" appended; only when that
// mounted, "PATCH2.QVK", "PATCH3.QVK", ... each in front of the ones before,
// until one fails for any reason; then "SCRIPT.QVK" as the folder SCRIPT\.
void MountStartupArchives(FileManager& manager);

}  // namespace pmk

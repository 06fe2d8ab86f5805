#pragma once
// A Susie archive plug-in ("00AM") as an archive decoder of the file manager,
// and the archives it opens: the plug-in lists the entries once, a name table
// of their own finds them, and the plug-in reads each entry whole.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Module.h"
#include "resources/ArchiveDecoder.h"
#include "resources/NameHashTable.h"
#include "resources/SusiePluginApi.h"

namespace pmk {

class FileManager;

class SpiArchive : public Archive {
public:
    SpiArchive(std::string path, SpiGetFileFunc getFile) : path_(std::move(path)), getFile_(getFile) {}
    ~SpiArchive() override = default;

    // The build of Open: 0, or 8 out of memory, 10 a name that cannot enter the table, 5 a name too long.
    int AddEntry(const char* name, ArchiveEntryInfo* info, bool withTable);

    uint32_t GetEntryCount() override { return names_.Count(); }
    const ArchiveEntryRef* GetEntryTable() override { return table_.empty() ? nullptr : table_.data(); }
    bool HasEntry(const char* name) override { return names_.Find(name) != nullptr; }
    ArchiveEntryInfo* FindEntry(const char* name) override;
    ArchiveEntryInfo* GetEntryInfo(uint32_t index, const char** name) override;
    int ReadEntryByName(const char* name, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                        void* progressContext) override;
    int ReadEntryByIndex(uint32_t index, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                         void* progressContext) override;
    int ExtractEntryByName(const char* name, const char* destination, ProgressFunc progress,
                           void* progressContext) override;
    int ExtractEntryByIndex(uint32_t index, const char* destination, ProgressFunc progress,
                            void* progressContext) override;
    // Never a stream: -3 for a present entry (read it whole instead), else 3.
    StreamBase* OpenEntryStreamByName(const char* name, int* error) override;
    StreamBase* OpenEntryStreamByIndex(uint32_t index, int* error) override;

private:
    int ReadEntry(const ArchiveEntryInfo* info, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                  void* progressContext);
    int ExtractEntry(const ArchiveEntryInfo* info, const char* destination, ProgressFunc progress,
                     void* progressContext);

    std::vector<ArchiveEntryRef> table_;
    NameHashTable names_;
    std::string path_;
    SpiGetFileFunc getFile_;
};

class SpiArchiveDecoder : public ArchiveDecoder {
public:
    explicit SpiArchiveDecoder(const std::string& extensions) : extensions_(extensions) {}
    ~SpiArchiveDecoder() override;

    // 0; 5 no manager; -2 GetArchiveInfo or GetFile missing; 10 registration
    // failed (the manager deleted this decoder). On success the decoder owns the module.
    int Bind(FileManager* manager, platform::HMODULE module, const char* description);

    // Errors: 1 the plug-in listed nothing; 2 no entries; 5 a joined name past 259 bytes;
    // 8 out of memory; 10 a name listed twice (folded); 14 anything else.
    Archive* Open(const char* path, platform::HFILE handle, int* error) override;
    // Mode 0: the low byte of value1 sets whether archives keep a by-index table. Other modes 5.
    int Assist(int mode, intptr_t value1, intptr_t value2) override;

    const std::string& TypeString() const { return type_; }

private:
    platform::HMODULE module_ = nullptr;
    std::string type_;
    std::string extensions_;
    SpiGetArchiveInfoFunc getArchiveInfo_ = nullptr;
    SpiGetFileFunc getFile_ = nullptr;
    SpiConfigurationDlgFunc configurationDlg_ = nullptr;
};

// The process-wide by-index table setting of the archive adapter.
bool SpiArchiveTableFlag();
void SetSpiArchiveTableFlag(bool on);

}  // namespace pmk

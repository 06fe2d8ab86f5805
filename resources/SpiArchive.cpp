/*
 * Lets the file manager read archives through a Susie plug-in module. Bind looks up the module's
 * functions and registers the decoder; Open asks the plug-in for its record block, copies the
 * records into a SpiArchive and frees the block. After that, lookups by name or index use the
 * archive's own tables, while reading or extracting calls the plug-in's GetFile with the archive
 * path and the position stored for the entry. An archive holds a bare function pointer into the
 * module, so the decoder that owns the module must outlive it.
 */
#include "resources/SpiArchive.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <new>

#include "framework/core/PathHelpers.h"
#include "platform/files/GlobalMemory.h"
#include "resources/FileManager.h"
#include "resources/FoldedName.h"

namespace pmk {

namespace {

// Open reads this once per archive, so a change affects archives opened later and leaves those
// already open as they are.
std::atomic<bool> gTableFlag{false};

// Copies the bytes instead of casting the pointer, since the record block is a plain byte buffer
// with no promised alignment. The value is taken in the machine's own byte order.
uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The lead-byte ranges of two-byte Shift-JIS characters.
bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// A record's text field may fill all 200 bytes without a NUL.
std::string FieldText(const uint8_t* field) {
    const void* end = std::memchr(field, 0, kSpiTextSize);
    return std::string(reinterpret_cast<const char*>(field),
                       end ? static_cast<const uint8_t*>(end) - field : kSpiTextSize);
}

// The folder with single-byte '/' as '\', two-byte characters kept whole, then the name.
std::string JoinedName(const uint8_t* record) {
    // A folder "img/bg/" with the name "sky.bmp" gives "img\bg\sky.bmp". No separator is put
    // between the two fields, so the folder field has to bring its own at the end.
    const std::string folder = FieldText(record + kSpiFolderOffset);
    std::string name;
    for (size_t i = 0; i < folder.size(); ++i) {
        const auto b = static_cast<uint8_t>(folder[i]);
        // A lead byte that is the last byte of the folder has no partner and is copied as a single
        // byte below.
        if (IsLead(b) && i + 1 < folder.size()) {
            name += folder[i];
            name += folder[++i];
        } else {
            name += b == '/' ? '\\' : folder[i];
        }
    }
    return name + FieldText(record + kSpiNameOffset);
}

extern "C" int SpiArchiveAssist(ArgWord mode, ...) {
    va_list args;
    va_start(args, mode);
    // The second argument is fetched before mode is tested, so a caller has to pass one for every
    // mode.
    const ArgWord value = va_arg(args, ArgWord);
    va_end(args);
    if (static_cast<int32_t>(mode) != 0) return kAdlMissingArgument;
    // Only the low byte counts: 0x101 switches the table on, 0x100 switches it off.
    gTableFlag = (value & 0xFF) != 0;
    return 0;
}

extern "C" int SpiArchiveAssist2(const ArgWord* args) {
    if (!args) return kAdlMissingArgument;
    return SpiArchiveAssist(args[0], args[1]);
}

}  // namespace

bool SpiArchiveTableFlag() { return gTableFlag; }
void SetSpiArchiveTableFlag(bool on) { gTableFlag = on; }

extern "C" int SpiProgressThunk(int step, int total, intptr_t data) {
    // The plug-in hands back one integer, so the caller's function and context travel together
    // behind it. The pair lives on the stack of ReadEntry or ExtractEntry and is valid only until
    // getFile_ returns.
    const auto* pair = reinterpret_cast<const SpiProgressPair*>(data);
    return pair && pair->progress ? pair->progress(step, total, pair->context) : 0;
}

// ---- SpiArchive ----

int SpiArchive::AddEntry(const char* name, ArchiveEntryInfo* info, bool withTable) {
    // Takes over info whatever the outcome: the name table holds it on success, and a refused
    // insertion releases it here, so the caller must not free it.
    if (names_.Insert(name, FoldedNameHash(name), info) != 0) {
        ReleaseEntryInfo(info);
        return kAdlSizeUnavailable;
    }
    // The table borrows the key text and the info from the node just added to names_ and copies
    // neither, so both must stay in place while the table is used.
    if (withTable) table_.push_back({names_.Order().back().key.c_str(), info});
    return 0;
}

ArchiveEntryInfo* SpiArchive::FindEntry(const char* name) {
    const NameHashTable::Node* n = names_.Find(name);
    return n ? n->value : nullptr;
}

ArchiveEntryInfo* SpiArchive::GetEntryInfo(uint32_t index, const char** name) {
    // Indexes start at 0, so with three entries index 3 gives null. On a null result *name is left
    // untouched.
    if (index >= names_.Count()) return nullptr;
    if (!table_.empty()) {
        if (name) *name = table_[index].name;
        return table_[index].info;
    }
    // Without a table the index is searched for in the stored entries, so a loop over every index
    // takes quadratic time; with the table each lookup is direct.
    const auto& order = names_.Order();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (it->value->index == index) {
            if (name) *name = it->key.c_str();
            return it->value;
        }
    }
    return nullptr;
}

int SpiArchive::ReadEntryByName(const char* name, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                                void* progressContext) {
    const ArchiveEntryInfo* info = FindEntry(name);
    return info ? ReadEntry(info, alloc, context, progress, progressContext) : kAdlNotFound;
}

int SpiArchive::ReadEntryByIndex(uint32_t index, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                                 void* progressContext) {
    const ArchiveEntryInfo* info = GetEntryInfo(index, nullptr);
    return info ? ReadEntry(info, alloc, context, progress, progressContext) : kAdlNotFound;
}

int SpiArchive::ExtractEntryByName(const char* name, const char* destination, ProgressFunc progress,
                                   void* progressContext) {
    const ArchiveEntryInfo* info = FindEntry(name);
    return info ? ExtractEntry(info, destination, progress, progressContext) : kAdlNotFound;
}

int SpiArchive::ExtractEntryByIndex(uint32_t index, const char* destination, ProgressFunc progress,
                                    void* progressContext) {
    const ArchiveEntryInfo* info = GetEntryInfo(index, nullptr);
    return info ? ExtractEntry(info, destination, progress, progressContext) : kAdlNotFound;
}

StreamBase* SpiArchive::OpenEntryStreamByName(const char* name, int* error) {
    if (error) *error = HasEntry(name) ? kAdlCannotStream : kAdlNotFound;
    return nullptr;
}

StreamBase* SpiArchive::OpenEntryStreamByIndex(uint32_t index, int* error) {
    if (error) *error = index < names_.Count() ? kAdlCannotStream : kAdlNotFound;
    return nullptr;
}

int SpiArchive::ReadEntry(const ArchiveEntryInfo* info, AllocBlockFunc alloc, void* context, ProgressFunc progress,
                          void* progressContext) {
    // Both refusals come before the plug-in is called, so an empty entry never reaches it and
    // there is no block to give back.
    if (!alloc) return kAdlMissingArgument;
    if (info->fullSize == 0) return kAdlEmpty;
    SpiProgressPair pair{progress, progressContext};
    void* block = nullptr;
    // With kSpiToMemory the plug-in treats the destination as the address of a handle, which is
    // why a void** goes through the char* parameter.
    const int r = getFile_(path_.c_str(), info->offset, reinterpret_cast<char*>(&block), kSpiToMemory,
                           &SpiProgressThunk, reinterpret_cast<intptr_t>(&pair));
    if (r != 0 || !block) {
        platform::GlobalFree(block);
        return kAdlUnrecognised;
    }
    // The size reported is that of the block received, not the fullSize of the record. The block
    // itself is passed to alloc and is freed here only if alloc refuses it.
    if (!alloc(static_cast<uint32_t>(platform::GlobalSize(block)), context, block)) {
        platform::GlobalFree(block);
        return kAdlOutOfMemory;
    }
    return 0;
}

int SpiArchive::ExtractEntry(const ArchiveEntryInfo* info, const char* destination, ProgressFunc progress,
                             void* progressContext) {
    if (!destination) return kAdlMissingArgument;
    char folder[kMaxPath];
    char name[kMaxPath];
    // One byte is held back for the terminator. The copy is needed because splitting off the file
    // name changes the buffer, and destination is const.
    const size_t n = strnlen(destination, sizeof folder - 1);
    std::memcpy(folder, destination, n);
    folder[n] = '\0';
    SplitOffFileName(folder, name, sizeof name);
    SpiProgressPair pair{progress, progressContext};
    return getFile_(path_.c_str(), info->offset, folder, 0, &SpiProgressThunk, reinterpret_cast<intptr_t>(&pair)) == 0
               ? 0
               : kAdlUnrecognised;
}

// ---- SpiArchiveDecoder ----

SpiArchiveDecoder::~SpiArchiveDecoder() {
    // module_ is set only at the end of a successful Bind, so a decoder whose binding failed
    // leaves the module to whoever loaded it.
    if (module_) platform::FreeLibrary(module_);
}

int SpiArchiveDecoder::Bind(FileManager* manager, platform::HMODULE module, const char* description) {
    if (!manager) return 5;
    getArchiveInfo_ = reinterpret_cast<SpiGetArchiveInfoFunc>(platform::GetProcAddress(module, "GetArchiveInfo"));
    getFile_ = reinterpret_cast<SpiGetFileFunc>(platform::GetProcAddress(module, "GetFile"));
    // The decoder is not registered yet at this point, so it still belongs to the caller, who has
    // to delete it.
    if (!getArchiveInfo_ || !getFile_) return -2;
    configurationDlg_ = reinterpret_cast<SpiConfigurationDlgFunc>(platform::GetProcAddress(module, "ConfigurationDlg"));
    type_ = description ? description : "";
    // type_ is filled before this call because its text is passed along. After a refusal this
    // object is already deleted, so the function must return without touching a member.
    if (manager->RegisterBuiltInArchivePlugin(this, extensions_.c_str(), type_.c_str(), 3, &SpiArchiveAssist,
                                              &SpiArchiveAssist2, configurationDlg_) != 0)
        return 10;
    module_ = module;
    return 0;
}

int SpiArchiveDecoder::Assist(int mode, intptr_t value1, intptr_t value2) { return SpiArchiveAssist(mode, value1); }

Archive* SpiArchiveDecoder::Open(const char* path, platform::HFILE handle, int* error) {
    int code = 0;
    SpiArchive* archive = nullptr;
    void* info = nullptr;
    try {
        // The plug-in opens the file by its name itself.
        if (handle != platform::HFILE_ERROR) platform::CloseHandle(handle);
        // The outcome is judged by whether a block came back, not by the returned number.
        getArchiveInfo_(path ? path : "", 0, 0, &info);
        if (!info) {
            code = kAdlUnrecognised;
        } else {
            const auto* records = static_cast<const uint8_t*>(info);
            // A block without its ending record is read no further than it reaches.
            const size_t size = platform::GlobalSize(info);
            // Counting first fixes the range for the loop below. In a block of 1000 bytes, records
            // ending at 428 and 856 fit and one ending at 1284 does not, so count stops at 2 even
            // if no ending record was met.
            uint32_t count = 0;
            while ((count + 1) * size_t{kSpiRecordSize} <= size && records[count * kSpiRecordSize] != 0) ++count;
            // Read once before the loop so that the table gets every entry or none. GetEntryInfo
            // checks an index against the name count and then uses it on the table, which needs
            // both to be the same length.
            const bool withTable = gTableFlag;
            archive = new (std::nothrow) SpiArchive(path ? path : "", getFile_);
            if (!archive)
                code = kAdlOutOfMemory;
            else if (count == 0)
                code = kAdlEmpty;
            // The code test also keeps a null archive out of the loop and stops at the first entry
            // AddEntry refuses.
            for (uint32_t i = 0; code == 0 && i < count; ++i) {
                const uint8_t* r = records + i * kSpiRecordSize;
                // The name is built before the entry is allocated, so an exception or a name that
                // is too long leaves no entry to free.
                const std::string name = JoinedName(r);
                if (name.size() >= kMaxPath) {
                    code = kAdlMissingArgument;
                    break;
                }
                auto* entry = new (std::nothrow) ArchiveEntryInfo{};
                if (!entry) {
                    code = kAdlOutOfMemory;
                    break;
                }
                // The record's position becomes the entry's index, the value GetEntryInfo searches
                // for when there is no table.
                entry->index = i;
                entry->storedSize = ReadU32(r + kSpiStoredSizeOffset);
                entry->fullSize = ReadU32(r + kSpiFullSizeOffset);
                entry->timeStamp = ReadU32(r + kSpiTimeOffset);
                entry->checksum = ReadU32(r + kSpiChecksumOffset);
                // This position is what getFile_ later receives to pick the entry out of the
                // archive.
                entry->offset = ReadU32(r + kSpiPositionOffset);
                entry->kind = 8;
                entry->packed = entry->storedSize != entry->fullSize;
                code = archive->AddEntry(name.c_str(), entry, withTable);
            }
        }
    } catch (const std::bad_alloc&) {
        code = kAdlOutOfMemory;
    } catch (...) {
        code = kAdlOther;
    }
    // Placed after the handlers so the block is freed on success, error and exception alike. The
    // archive has copied what it needs by now.
    platform::GlobalFree(info);
    // One bad record rejects the whole archive: entries added before it go with the deleted
    // object, and the caller gets null with the code.
    if (code != 0) {
        delete archive;
        archive = nullptr;
    }
    if (error) *error = code;
    return archive;
}

}  // namespace pmk

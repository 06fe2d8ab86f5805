// Mounts the input as SCRIPT.QVK through the file manager, with and without
// the by-index tables, and reads every entry whole, by name and as a stream.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "framework/core/PathHelpers.h"
#include "framework/core/StreamBase.h"
#include "platform/files/PathModel.h"
#include "resources/FileManager.h"
#include "resources/QvkArchive.h"

namespace {

using namespace pmk;

// Writes each input over one archive file in a temporary folder, then mounts it twice by its bare
// name and reads it back. The base directory must therefore be set before mounting, and the file
// closed so that its bytes are on disk. Reads go by index, through the file manager and by fixed
// names; blocks pass through Alloc and Release, streams through DrainStream.
struct Folder {
    std::string host;    // the archive's host path
    std::string engine;  // the folder's engine path
};

// Made once and removed with everything in it when the program ends.
const Folder& TheFolder() {
    // Static because mkdtemp overwrites the X's in place and the exit handler, which can capture
    // nothing, needs the resulting name.
    static char pattern[] = "/tmp/pmk-fuzz-qvk-XXXXXX";
    static const Folder folder = [] {
        Folder f;
        if (!::mkdtemp(pattern)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(pattern, ec);
        });
        f.host = std::string(pattern) + "/SCRIPT.QVK";
        if (!platform::HostToEnginePath(pattern, &f.engine)) std::abort();
        f.engine += '\\';
        return f;
    }();
    return folder;
}

// Blocks beyond what a small input can hold are refused, as a game's
// allocator would when memory runs out.
void* Alloc(uint32_t size, void* context, void*) {
    // The limit is 64 MiB, or 67108864 bytes; a request of exactly that size is still tried.
    void* p = size <= (64u << 20) ? std::malloc(size) : nullptr;
    *static_cast<void**>(context) = p;
    return p;
}
// The context is the address of the caller's block pointer. Clearing it makes a second call
// harmless, so callers release after a failed read too.
void Release(void* context) {
    std::free(*static_cast<void**>(context));
    *static_cast<void**>(context) = nullptr;
}

// Reading both ends lets a memory checker catch a block shorter than the size its entry reports.
void Touch(const void* p, uint32_t size) {
    volatile uint8_t sink = 0;
    if (size) sink = sink + static_cast<const uint8_t*>(p)[0] + static_cast<const uint8_t*>(p)[size - 1];
}

// Takes over the caller's reference and accepts null, so an open that failed can be passed
// straight in.
void DrainStream(StreamBase* s) {
    if (!s) return;
    uint8_t buf[333];
    while (s->Read(buf, sizeof buf)) {}
    s->Seek(s->GetSize() / 2);
    // For streams under 600 bytes this aims before the start: at size 100 it moves from 50 towards
    // -250.
    s->SeekRelative(-300);
    s->Read(buf, sizeof buf);
    s->SeekFromEnd(7);
    s->Read(buf, sizeof buf);
    s->Release();
}

void ReadEverything(FileManager& fm) {
    Archive* a = fm.GetArchive(-1, 0);
    if (!a) return;
    const uint32_t count = a->GetEntryCount();
    // The count comes from the input, so the cap bounds the work per archive.
    for (uint32_t i = 0; i < count && i < 512; ++i) {
        void* block = nullptr;
        if (a->ReadEntryByIndex(i, Alloc, &block, nullptr, nullptr) == 0) {
            ArchiveEntryInfo* info = a->GetEntryInfo(i, nullptr);
            if (info) Touch(block, info->fullSize);
        }
        Release(&block);
        DrainStream(a->OpenEntryStreamByIndex(i, nullptr));

        const char* name = nullptr;
        if (a->GetEntryInfo(i, &name) && name) {
            std::string full = "script\\" + std::string(name);
            block = nullptr;
            fm.ReadWholeFile(full.c_str(), Alloc, Release, &block, nullptr);
            Release(&block);
            int error = 0;
            DrainStream(fm.OpenFile(full.c_str(), nullptr, &error, true));
        }
    }
    // These names are tried whether or not the archive holds them, the empty name included.
    for (const char* probe : {"a", "sys\\if_ok.ozg", "script\\main.sob", ""}) {
        a->HasEntry(probe);
        void* block = nullptr;
        a->ReadEntryByName(probe, Alloc, &block, nullptr, nullptr);
        Release(&block);
        DrainStream(a->OpenEntryStreamByName(probe, nullptr));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Folder& folder = TheFolder();
    std::FILE* f = std::fopen(folder.host.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (SetBaseDirectory(folder.engine.c_str()) != 0) std::abort();

    for (int tables = 0; tables < 2; ++tables) {
        QvkDecoder().Assist(0, tables, 0);
        FileManager fm;
        RegisterQvkDecoder(fm);
        if (fm.MountArchive("SCRIPT.QVK", -2, 1, true, nullptr) == 0) ReadEverything(fm);
    }
    // Puts the setting back to the first pass's value before the next input.
    QvkDecoder().Assist(0, 0, 0);
    return 0;
}

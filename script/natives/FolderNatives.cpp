/*
 * Gives scripts file preloading, directory listings, the files dropped on the window and a way to
 * run a program. Preloading goes in steps: set the number of slots, queue a batch of names, wait,
 * then fetch data and sizes by slot. gPreloadNames must outlast the loading of its batches, so it
 * is cleared only after the preloader has been reset or resized. Listings and dropped files are
 * read by index from shared lists.
 */
#include "script/natives/FolderNatives.h"

#include <list>
#include <string>
#include <vector>

#include "framework/core/DroppedFileList.h"
#include "framework/core/FileUtilities.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/HostStarts.h"
#include "script/natives/ScriptGlobals.h"

namespace pmk {

// Its address also serves as the owner key for the slot copies handed to scripts, with the slot
// number as the second key.
FilePreloader gScriptPreloader;

namespace {

// The preloader reads names while it loads, so every batch keeps its own
// copies until the slots are dropped.
std::list<std::vector<std::string>> gPreloadNames;

GameScriptHost* GameHost(NativeArgs& args) { return dynamic_cast<GameScriptHost*>(args.Vm()); }

uint32_t HandOut(NativeArgs& args, const void* owner, int key, const char* text) {
    GameScriptHost* host = GameHost(args);
    return host && text ? host->HandOutString(owner, key, text) : 0;
}

// Cuts the argument to 16 bits, so 65536 becomes 0 and -1 becomes 65535.
uint16_t Slot(NativeArgs& args, int k) { return static_cast<uint16_t>(args.i32(k)); }

DroppedFileList* Dropped() { return gAppNativeServices ? gAppNativeServices->DroppedFiles() : nullptr; }

}  // namespace

void ResetScriptPreloader() {
    // The reset comes first because the preloader may still be reading the names that the next
    // line frees.
    gScriptPreloader.Reset();
    gPreloadNames.clear();
}

int32_t Native_PreloadSetSlots(NativeArgs& args) {
    const int result = gScriptPreloader.SetSlotCount(Slot(args, 0));
    gPreloadNames.clear();  // any batch was stopped and its slots dropped
    return result;
}

int32_t Native_PreloadFiles(NativeArgs& args) {
    const uint16_t first = Slot(args, 0);
    const uint16_t count = Slot(args, 1);
    std::vector<std::string> names;
    for (uint16_t i = 0; i < count; ++i) {
        const char* name = args.str(2 + i);
        // Checked on each turn, so a count larger than the arguments can satisfy stops at the
        // first fault with nothing queued.
        if (args.Faulted()) return 1;
        // A null name becomes an empty string rather than being skipped, which keeps later names
        // at their positions in the batch.
        names.emplace_back(name ? name : "");
    }
    // Pointers are taken only once names is complete. Growing the vector moves its strings, and a
    // short string may keep its characters inside itself, so earlier pointers could go stale.
    std::vector<const char*> pointers;
    for (const std::string& n : names) pointers.push_back(n.c_str());
    // The strings' buffers do not move when the vector is moved into the list.
    gPreloadNames.push_back(std::move(names));
    const int result = gScriptPreloader.QueueFiles(first, count, pointers.data());
    // A batch that was not accepted needs no names, and the one just added is the last in the
    // list.
    if (result != 0) gPreloadNames.pop_back();
    return result;
}

int32_t Native_PreloadWait(NativeArgs&) { return gScriptPreloader.WaitIdle() ? 1 : 0; }

int32_t Native_PreloadRelease(NativeArgs& args) {
    const uint16_t first = Slot(args, 0);
    const uint16_t count = Slot(args, 1);
    // The copies of released buffers go with them.
    if (GameScriptHost* host = GameHost(args)) {
        if (count == 0) host->DropHandedOut(&gScriptPreloader);
        // The counter is 32 bits wide so that the end can be reached: first = 65535 with count = 1
        // ends at 65536, which a 16-bit counter would never get to.
        for (uint32_t slot = first; slot < uint32_t{first} + count; ++slot)
            host->DropHandedOut(&gScriptPreloader, static_cast<int>(slot));
    }
    // A count of 0 releases everything, whatever first says, and the names too. A partial release
    // keeps the names, since other slots may still be loading.
    if (count == 0) {
        ResetScriptPreloader();
        return 0;
    }
    return gScriptPreloader.ReleaseSlots(first, count);
}

int32_t Native_PreloadGetData(NativeArgs& args) {
    const uint16_t slot = Slot(args, 0);
    GameScriptHost* host = GameHost(args);
    const void* data = gScriptPreloader.GetSlotData(slot);
    if (!host || !data) return 0;
    // The slot number is the key under which Native_PreloadRelease later drops this copy.
    return static_cast<int32_t>(host->HandOutBytes(&gScriptPreloader, slot, data, gScriptPreloader.GetSlotSize(slot)));
}

int32_t Native_PreloadGetSize(NativeArgs& args) {
    return static_cast<int32_t>(gScriptPreloader.GetSlotSize(Slot(args, 0)));
}

int32_t Native_ListDirectory(NativeArgs& args) {
    const char* folder = args.str(0);
    const char* pattern = args.str(1);
    const uint8_t folders = static_cast<uint8_t>(args.i32(2));
    const uint8_t recurse = static_cast<uint8_t>(args.i32(3));
    if (args.Faulted()) return 0;
    return gScriptDirectoryListing.List(folder, pattern, folders, recurse);
}

int32_t Native_GetListedName(NativeArgs& args) {
    const int32_t index = args.i32(0);
    const DirectoryEntry* e = gScriptDirectoryListing.GetEntry(index);
    return e ? static_cast<int32_t>(HandOut(args, e, 0, e->name.get())) : 0;
}

int32_t Native_GetListedSize(NativeArgs& args) {
    const DirectoryEntry* e = gScriptDirectoryListing.GetEntry(args.i32(0));
    return e ? static_cast<int32_t>(e->size) : 0;
}

int32_t Native_GetListedFlags(NativeArgs& args) {
    const DirectoryEntry* e = gScriptDirectoryListing.GetEntry(args.i32(0));
    return e ? e->attributes : 0;
}

int32_t Native_GetListedTime(NativeArgs& args) {
    const DirectoryEntry* e = gScriptDirectoryListing.GetEntry(args.i32(0));
    ScriptRef refs[7];
    for (int i = 0; i < 7; ++i) refs[i] = args.ref(1 + i);
    // All references are collected before this test, so a fault in one of them means that no
    // variable is written.
    if (!e || args.Faulted()) return 0;
    // The weekday comes last here, after the seconds, whereas Native_GetFileTime hands it out
    // fourth.
    const int32_t values[7] = {e->year, e->month, e->day, e->hour, e->minute, e->second, e->dayOfWeek};
    for (int i = 0; i < 7; ++i) {
        if (refs[i]) refs[i].Set(values[i]);
    }
    return 1;
}

int32_t Native_ClearListing(NativeArgs&) {
    gScriptDirectoryListing.Clear();
    return 0;
}

int32_t Native_AcceptDroppedFiles(NativeArgs& args) {
    const bool on = args.i32(0) != 0;
    // Dropped gives null when there are no services, so a non-null d also means gAppNativeServices
    // can be used below.
    if (DroppedFileList* d = Dropped(); d && !args.Faulted())
        d->Accept(static_cast<platform::HWND>(gAppNativeServices->MainWindow()), on);
    return 0;
}

int32_t Native_GetDroppedFile(NativeArgs& args) {
    const int32_t index = args.i32(0);
    DroppedFileList* d = Dropped();
    if (!d || args.Faulted()) return 0;
    // A negative index asks for the number of files, found by probing until Get returns null: with
    // three files, 0 to 2 succeed, 3 does not, and the answer is 3.
    if (index < 0) {
        int32_t n = 0;
        while (d->Get(n)) ++n;
        return n;
    }
    return static_cast<int32_t>(HandOut(args, d, index, d->Get(index)));
}

int32_t Native_ClearDroppedFiles(NativeArgs&) {
    if (DroppedFileList* d = Dropped()) d->Clear();
    return 0;
}

int32_t Native_RunProcess(NativeArgs& args) {
    const char* line = args.str(0);
    const int32_t wait = args.i32(1);
    if (args.Faulted() || !line) return 1;
    // PlayerAllowsProgram goes along as a callback for RunProcess. A null or faulted command line
    // has already been answered with 1 and never gets this far.
    return RunProcess(line, wait, 0, 0, &PlayerAllowsProgram);
}

}  // namespace pmk

/*
 * Carries script calls through to gFileManager, the mounted archives, the image plug-in loaders
 * and the script's file objects. The natives that take a path fetch it first, then test
 * args.Faulted() once, and only then act, so a bad slot never reaches the file manager. Without a
 * file manager each native that needs one answers a fixed value of its own. Text goes back to the
 * script in two ways: copied into its own buffer by PutText, or handed out by the script host.
 */
#include "script/natives/ArchiveNatives.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "framework/core/Archive.h"
#include "framework/core/File.h"
#include "resources/FileManager.h"
#include "resources/SusiePlugin.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/ScriptArgWords.h"
#include "script/natives/ScriptObjects.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// Key -1 picks a mount by its place in the list.
Archive* MountAt(int32_t index) { return gFileManager ? gFileManager->GetArchive(-1, index) : nullptr; }

// Copies text with its terminator into script memory at the address in the slot. The whole span is
// asked for before a byte is written, so on failure nothing is written: "a.txt" needs 6 writable
// bytes, not 5.
bool PutText(NativeArgs& args, int slot, const char* text) {
    const size_t n = std::strlen(text);
    uint8_t* out = WritableSpan(args, args.u32(slot), uint64_t{n} + 1);
    if (!out) return false;
    std::memcpy(out, text, n + 1);
    return true;
}

// An assist reads as many words as its operation needs: hand it the slots
// after the first, as many as the call's block holds (at most 32).
std::vector<ArgWord> AssistWords(NativeArgs& args) {
    // The result has 32 words however short the call was.
    constexpr uint32_t kMaxWords = 32;
    const uint32_t room = args.Arena().BlockRoom(args.Block()) / 4;
    // Slot 0 holds the type or mount index and is not passed on, hence room - 1. A block with 40
    // bytes left has 10 slots and gives 9 words. The test room > 1 also keeps the unsigned
    // subtraction from wrapping when there is no room.
    const uint32_t count = room > 1 ? std::min(room - 1, kMaxWords) : 0;
    std::vector<ArgWord> words = WidenArgs(args, 1, static_cast<int>(count));
    // Pads with zeros, so an assist that reads further than the call's slots finds 0 instead of
    // running off the vector.
    words.resize(kMaxWords, 0);
    return words;
}

}  // namespace

uint32_t DosDateTime(uint32_t seconds) {
    if (seconds == 0) return 0;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    // tm_year counts from 1900 and the DOS year from 1980, so 2024 becomes 44.
    const int year = local.tm_year + 1900 - 1980;
    // The year has seven bits, which covers 1980 to 2107. A larger value would spill out of the
    // 16-bit date.
    if (year < 0 || year > 127) return 0;
    // Year from bit 9, month from bit 5, day in the low five bits; tm_mon starts at 0 and the DOS
    // month at 1. 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 0x586F.
    const uint32_t date = static_cast<uint32_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    // Seconds are halved to fit five bits, so odd seconds are lost: 13:45:30 gives 13 << 11 | 45
    // << 5 | 15 = 0x6DAF.
    const uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | time;
}

int32_t Native_LoadArchivePlugin(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted() || !gFileManager) return 1;
    return gFileManager->LoadArchivePlugin(path);
}

int32_t Native_LoadArchivePlugins(NativeArgs& args) {
    const char* folder = args.str(0);
    if (args.Faulted() || !gFileManager) return -1;
    return gFileManager->LoadArchivePluginsInFolder(folder);
}

int32_t Native_UnloadArchivePlugin(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (args.Faulted() || !gFileManager) return 0;
    // Type -1 means every archive plug-in; another value removes just the one of that type.
    if (type == -1)
        gFileManager->UnloadAllArchivePlugins();
    else
        gFileManager->UnregisterArchivePlugin(type);
    return 0;
}

int32_t Native_ArchivePluginAssist(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (args.Faulted() || !gFileManager) return -2;
    PluginAssistFunc2 assist = gFileManager->GetArchivePluginAssistFunc2(type);
    if (!assist) return -2;
    // The vector lives only until this native returns, so the pointer given to the assist is good
    // for the length of the call.
    const std::vector<ArgWord> words = AssistWords(args);
    return assist(words.data());
}

int32_t Native_MountArchive(NativeArgs& args) {
    const char* path = args.str(0);
    const int32_t key = args.i32(1);
    const auto prefixMode = static_cast<uint8_t>(args.i32(2));
    // Only the low byte decides: 1 appends, while 0x100 counts as off.
    const bool append = (args.i32(3) & 0xFF) != 0;
    if (args.Faulted() || !gFileManager) return 5;
    return gFileManager->MountArchive(path, key, prefixMode, append, nullptr);
}

int32_t Native_UnmountArchive(NativeArgs& args) {
    const char* path = args.str(0);
    const int32_t index = args.i32(1);
    if (!args.Faulted() && gFileManager) gFileManager->UnmountArchive(path, -2, index);
    return 0;
}

int32_t Native_GetArchiveCount(NativeArgs&) { return gFileManager ? gFileManager->GetMountedArchiveCount() : 0; }

int32_t Native_UnmountAllArchives(NativeArgs&) {
    if (gFileManager) gFileManager->UnmountAllArchives();
    return 0;
}

int32_t Native_GetArchiveEntryCount(NativeArgs& args) {
    Archive* a = MountAt(args.i32(0));
    return a ? static_cast<int32_t>(a->GetEntryCount()) : 0;
}

int32_t Native_GetArchiveEntryName(NativeArgs& args) {
    Archive* a = MountAt(args.i32(0));
    const uint32_t index = args.u32(1);
    auto* host = dynamic_cast<GameScriptHost*>(args.Vm());
    if (!a || !host || args.Faulted()) return 0;
    // The index is unsigned, so a negative one from the script becomes a huge number and is
    // refused here too, before it can index the table.
    if (index >= a->GetEntryCount()) return 0;
    const char* name = nullptr;
    // An archive that exposes its entry table is read directly; one that returns null for it is
    // asked for the single entry instead.
    if (const ArchiveEntryRef* table = a->GetEntryTable())
        name = table[index].name;
    else
        a->GetEntryInfo(index, &name);
    if (!name) return 0;
    return static_cast<int32_t>(host->HandOutString(a, static_cast<int>(index), name));
}

// Answers 1 for a bad slot or no such mount, 2 when the archive has no such entry, and 0 once the
// values are written.
int32_t Native_GetArchiveEntryInfo(NativeArgs& args) {
    Archive* a = MountAt(args.i32(0));
    const uint32_t index = args.u32(1);
    ScriptRef refs[5];
    for (int i = 0; i < 5; ++i) refs[i] = args.ref(2 + i);
    if (args.Faulted()) return 1;
    if (!a) return 1;
    const ArchiveEntryInfo* e = a->GetEntryInfo(index, nullptr);
    if (!e) return 2;
    // The order matches the output slots 2 to 6: stored size, full size, DOS date and time, kind,
    // scrambled.
    const int32_t values[5] = {static_cast<int32_t>(e->storedSize), static_cast<int32_t>(e->fullSize),
                               static_cast<int32_t>(DosDateTime(e->timeStamp)), e->kind, e->scrambled};
    for (int i = 0; i < 5; ++i) {
        // A reference that tests false is skipped, and the remaining values are still written.
        if (refs[i]) refs[i].Set(values[i]);
    }
    return 0;
}

int32_t Native_ArchiveAssist(NativeArgs& args) {
    Archive* a = MountAt(args.i32(0));
    if (!a || args.Faulted()) return -3;
    std::vector<ArgWord> words = AssistWords(args);
    return a->Reserved2(words.data());
}

int32_t Native_ResolveFile(NativeArgs& args) {
    const char* path = args.str(1);
    if (args.Faulted() || !gFileManager) return 1;
    char found[FileManager::kPathSize] = {};
    const int result = gFileManager->ResolveFile(found, path, nullptr);
    // Both 0 and -1 come with a path for the script's buffer in slot 0; for other results that
    // buffer is left alone. found starts zeroed, so it is a valid empty string even if nothing was
    // put in it.
    if ((result == 0 || result == -1) && !PutText(args, 0, found)) return 1;
    return result;
}

// The image plug-in loaders are free functions, so they work without a file manager.
int32_t Native_LoadSusiePlugin(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted()) return 1;
    return LoadSusiePlugin(path, true, true);
}

int32_t Native_LoadSusiePlugins(NativeArgs& args) {
    const char* folder = args.str(0);
    if (args.Faulted()) return 0;
    return LoadSusiePluginsInFolder(folder, true, true);
}

int32_t Native_FileOpenArchiveEntry(NativeArgs& args) {
    File* f = gScriptFileList.Find(args.i32(0));
    const int32_t key = args.i32(1);
    const int32_t index = args.i32(2);
    const char* name = args.str(3);
    if (!f || args.Faulted()) return 5;
    // The script passes the index before the name, the file object takes them the other way round.
    return f->OpenArchiveEntry(key, name, index);
}

}  // namespace pmk

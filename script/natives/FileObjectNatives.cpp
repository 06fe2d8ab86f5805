/*
 * Serves file calls by looking the handle up in gScriptFileList and passing the work to the File
 * found there. A script makes an object with Native_NewFile, opens or creates a file through it,
 * reads or writes, then closes and releases it. Without a file, or after a faulted argument, the
 * open, create and seek natives answer 5 and the transfer natives 0. Contents and paths are handed
 * out as copies filed under the File's address, so closing drops the data copy and releasing a
 * single file drops both.
 */
#include "script/natives/FileObjectNatives.h"

#include <string>

#include "framework/core/File.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/ScriptFormatter.h"
#include "script/natives/ScriptObjects.h"
#include "script/natives/ScriptWritePaths.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// The listed file behind slot 0, null for 0, stale, foreign or unlisted handles.
File* FileAt(NativeArgs& args) { return gScriptFileList.Find(args.i32(0)); }

// Null when the VM is not a GameScriptHost; then no copies are handed out and none need dropping.
GameScriptHost* GameHost(NativeArgs& args) { return dynamic_cast<GameScriptHost*>(args.Vm()); }

// Keys that keep a file's two copies apart, so that Native_FileClose can drop the data and leave
// the path.
enum CopyKey { kDataCopy = 0, kPathCopy = 1 };

}  // namespace

int32_t Native_NewFile(NativeArgs&) {
    // The handle starts at 0, which is what the script receives if CreateFileObject does not set
    // one.
    int32_t handle = 0;
    CreateFileObject(&handle);
    return handle;
}

int32_t Native_ReleaseFile(NativeArgs& args) {
    ScriptRef variable = args.ref(0);
    if (args.Faulted()) return 1;
    // The pointer is fetched before the release, since afterwards the handle may no longer lead to
    // it. From then on it serves only as the owner key for dropping the copies.
    File* f = variable ? gScriptFileList.Find(variable.Get()) : nullptr;
    const int result = gScriptFileList.Release(variable);
    if (result == 0 && GameHost(args)) GameHost(args)->DropHandedOut(f);
    return result;
}

int32_t Native_ReleaseAllFiles(NativeArgs&) {
    gScriptFileList.ReleaseAll();
    return 0;
}

int32_t Native_FileOpenRead(NativeArgs& args) {
    File* f = FileAt(args);
    const char* path = args.str(1);
    if (!f || args.Faulted()) return 5;
    // Opening for reading has no folder check, unlike Native_FileCreate and
    // Native_FileOpenReadWrite, so the path is passed on as given.
    return f->OpenRead(path);
}

int32_t Native_FileOpenStream(NativeArgs& args) {
    File* f = FileAt(args);
    const char* name = args.str(1);
    if (!f || args.Faulted()) return 5;
    return f->OpenStream(name);
}

int32_t Native_FileCreate(NativeArgs& args) {
    File* f = FileAt(args);
    const char* path = args.str(1);
    const bool overwrite = args.i32(2) != 0;
    std::string target;
    if (!f || args.Faulted() || !IsScriptWritePath(args, path, &target)) return 5;
    // The name that passed the check is the one opened, not the script's original text; the two
    // must not be swapped.
    return f->Create(target.c_str(), overwrite);
}

int32_t Native_FileOpenReadWrite(NativeArgs& args) {
    File* f = FileAt(args);
    const char* path = args.str(1);
    std::string target;
    if (!f || args.Faulted() || !IsScriptWritePath(args, path, &target)) return 5;
    return f->OpenReadWrite(target.c_str());
}

int32_t Native_FileClose(NativeArgs& args) {
    if (File* f = FileAt(args)) {
        f->Close();
        if (GameHost(args)) GameHost(args)->DropHandedOut(f, kDataCopy);  // the data went with it
    }
    return 0;
}

int32_t Native_FileGetData(NativeArgs& args) {
    File* f = FileAt(args);
    GameScriptHost* host = GameHost(args);
    if (!f || !host || !f->GetData()) return 0;
    // Because the script gets a copy, writing into it does not alter the File's own data.
    return static_cast<int32_t>(host->HandOutBytes(f, kDataCopy, f->GetData(), f->GetSize()));
}

int32_t Native_FileGetSize(NativeArgs& args) {
    File* f = FileAt(args);
    return f ? static_cast<int32_t>(f->GetSize()) : 0;
}

int32_t Native_FileGetPath(NativeArgs& args) {
    File* f = FileAt(args);
    GameScriptHost* host = GameHost(args);
    if (!f || !host) return 0;
    return static_cast<int32_t>(host->HandOutString(f, kPathCopy, f->GetPath()));
}

int32_t Native_FileTell(NativeArgs& args) {
    File* f = FileAt(args);
    // -1 marks a missing file because 0 is a valid position.
    return f ? static_cast<int32_t>(f->Tell()) : -1;
}

int32_t Native_FileSeek(NativeArgs& args) {
    File* f = FileAt(args);
    const int32_t position = args.i32(1);
    if (!f || args.Faulted()) return 5;
    return f->Seek(position);
}

int32_t Native_FileSeekRelative(NativeArgs& args) {
    File* f = FileAt(args);
    const int32_t delta = args.i32(1);
    if (!f || args.Faulted()) return 5;
    return f->SeekRelative(delta);
}

int32_t Native_FileRead(NativeArgs& args) {
    File* f = FileAt(args);
    const uint32_t buffer = args.u32(1);
    const uint32_t count = args.u32(2);
    if (!f || args.Faulted() || !buffer || count == 0) return 0;
    // The whole count has to fit in the buffer's block, even when the file has fewer bytes left to
    // give.
    uint8_t* out = WritableSpan(args, buffer, count);
    if (!out) return 0;
    return static_cast<int32_t>(f->Read(out, count));
}

int32_t Native_FileReadLine(NativeArgs& args) {
    File* f = FileAt(args);
    const uint32_t buffer = args.u32(1);
    uint32_t capacity = args.u32(2);
    // A capacity of 0 means 256, and the buffer must then really have 256 bytes of room in its
    // block.
    if (capacity == 0) capacity = 256;
    if (!f || args.Faulted() || !buffer) return 0;
    uint8_t* out = WritableSpan(args, buffer, capacity);
    if (!out) return 0;
    return f->ReadLine(reinterpret_cast<char*>(out), capacity);
}

int32_t Native_FileWrite(NativeArgs& args) {
    File* f = FileAt(args);
    const uint32_t buffer = args.u32(1);
    const uint32_t count = args.u32(2);
    if (!f || args.Faulted() || !buffer || count == 0) return 0;
    // The full count must be readable before anything is written, so a bad range writes nothing at
    // all.
    const uint8_t* in = ReadableSpan(args, buffer, count);
    if (!in) return 0;
    return static_cast<int32_t>(f->Write(in, count));
}

int32_t Native_FilePrintf(NativeArgs& args) {
    File* f = FileAt(args);
    const char* format = args.str(1);
    if (!f || args.Faulted()) return 0;
    const std::string text = FormatScriptText(args, format, 2, kFilePrintfLimit);
    // The first check covered the handle and the format; this one covers the values read from slot
    // 2 on while formatting, so a faulted value leaves the file unchanged.
    if (args.Faulted()) return 0;
    return static_cast<int32_t>(f->Write(text.data(), static_cast<uint32_t>(text.size())));
}

}  // namespace pmk

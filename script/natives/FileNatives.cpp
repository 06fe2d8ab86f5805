/*
 * Turns script path arguments into calls on the file manager, the path helpers and the platform's
 * file functions. Text returns to scripts in two ways: HandOut gives the address of a copy kept by
 * the script host, while PutText fills a buffer the script supplied. Natives that split a path cut
 * a local copy and overwrite the script's string last. Paths to be created, moved or copied to
 * pass through IsScriptWritePath, and the name it yields is the one used from there on. Success is
 * 1 in some natives and 0 in others, so check the one at hand before relying on a result.
 */
#include "script/natives/FileNatives.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "framework/core/FileUtilities.h"
#include "framework/core/PathHelpers.h"
#include "platform/files/FileApi.h"
#include "platform/files/PathModel.h"
#include "resources/FileManager.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/ScriptWritePaths.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// Returns the script address of the copy filed under owner and key, or 0 when the text is null or
// the VM is not a GameScriptHost.
uint32_t HandOut(NativeArgs& args, const void* owner, int key, const char* text) {
    auto* host = dynamic_cast<GameScriptHost*>(args.Vm());
    return host && text ? host->HandOutString(owner, key, text) : 0;
}

// Writes text and its NUL at the slot's address, inside its block; false (a fault) otherwise.
bool PutText(NativeArgs& args, int slot, const char* text) {
    const size_t n = std::strlen(text);
    // The length is widened to 64 bits before the NUL is counted, so the sum cannot wrap.
    uint8_t* out = WritableSpan(args, args.u32(slot), uint64_t{n} + 1);
    if (!out) return false;
    std::memmove(out, text, n + 1);
    return true;
}

// A script string copied into a path-sized buffer; false when absent or too long.
bool LocalPath(const char* s, char (&out)[kMaxPath]) {
    // The longest string accepted has kMaxPath - 1 characters, as the NUL needs the last byte.
    if (!s || std::strlen(s) >= kMaxPath) return false;
    std::strcpy(out, s);
    return true;
}

}  // namespace

int32_t Native_SetBaseDirectory(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted()) return 0;
    ScriptGameFolder();  // the write root stays where the game started
    SetBaseDirectory(path);
    return 0;
}

int32_t Native_GetBaseDirectory(NativeArgs& args) {
    return static_cast<int32_t>(HandOut(args, gBaseDirectory, 0, gBaseDirectory));
}

int32_t Native_AddSearchFolder(NativeArgs& args) {
    const char* folder = args.str(0);
    const bool atEnd = args.i32(1) != 0;
    if (args.Faulted() || !gFileManager) return 1;
    return gFileManager->AddSearchFolder(folder, atEnd);
}

int32_t Native_RemoveSearchFolder(NativeArgs& args) {
    const char* folder = args.str(0);
    const int32_t index = args.i32(1);
    if (args.Faulted() || !gFileManager) return 1;
    return gFileManager->RemoveSearchFolder(folder, index);
}

int32_t Native_GetSearchFolder(NativeArgs& args) {
    const int32_t index = args.i32(0);
    if (args.Faulted() || !gFileManager) return 0;
    // An index below -1 asks for the number of folders, so -2 yields a count where other indexes
    // yield a string address or 0.
    if (index < -1) return gFileManager->GetSearchFolderCount();
    const char* folder = gFileManager->GetSearchFolder(index);
    // One copy per position: the last folder (-1) and its index share nothing.
    return static_cast<int32_t>(HandOut(args, gFileManager, index, folder));
}

int32_t Native_ClearSearchFolders(NativeArgs&) {
    if (gFileManager) gFileManager->ClearSearchFolders();
    return 0;
}

int32_t Native_FindFile(NativeArgs& args) {
    const char* path = args.str(1);
    if (args.Faulted() || !gFileManager) return 1;
    // The search fills a local buffer that is copied out only on success, so a failed lookup
    // leaves the script's buffer untouched. Slot 0 is that buffer and slot 1 the name to find.
    char found[kMaxPath] = {};
    const int result = gFileManager->FindFile(found, path, nullptr);
    if (result == 0 && !PutText(args, 0, found)) return 1;
    return result;
}

int32_t Native_FindCdRomDrive(NativeArgs& args) {
    const char* name = args.str(0);
    const uint32_t buffer = args.u32(1);
    if (args.Faulted()) return 1;
    char root[kMaxPath] = {};
    const int result = FindCdRomDrive(name, root, sizeof root);
    // The buffer is optional: with 0 in slot 1 the script learns only whether the drive was found.
    if (result == 0 && buffer && !PutText(args, 1, root)) return 1;
    return result;
}

int32_t Native_GetFileSize(NativeArgs& args) {
    const char* path = args.str(0);
    ScriptRef size = args.ref(1);
    if (args.Faulted() || !path) return 0;
    const uint32_t n = GetFileSizeByPath(path);
    // 0xFFFFFFFF is the lookup's failure value, so the variable keeps its old content. A size of 2
    // GB or more is stored in the same 32 bits and reads as negative when taken as signed.
    if (n == 0xFFFFFFFFu) return 0;
    if (size) size.Set(static_cast<int32_t>(n));
    return 1;
}

int32_t Native_RemoveLastPathElement(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted() || !path) return 0;
    // Cutting only shortens the string, so it stays inside its own bytes.
    return RemoveLastPathElement(const_cast<char*>(path)) == 0 ? 1 : 0;
}

// This native and the next three return 0 on every path; their results are the text left in the
// buffers and, for two of them, the shortened path.
int32_t Native_GetLastPathElement(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted() || !path || !args.u32(1)) return 0;
    char name[kMaxPath] = {};
    GetLastPathElement(path, name, sizeof name, true);
    PutText(args, 1, name);
    return 0;
}

int32_t Native_SplitOffFileName(NativeArgs& args) {
    const char* path = args.str(0);
    char local[kMaxPath];
    if (args.Faulted() || !LocalPath(path, local) || !args.u32(1)) return 0;
    char name[kMaxPath] = {};
    if (!SplitOffFileName(local, name, sizeof name)) return 0;
    if (!PutText(args, 1, name)) return 0;  // the path stays whole when the name cannot land
    // local was cut from a copy of path, so it is no longer than the string it overwrites.
    std::strcpy(const_cast<char*>(path), local);
    return 0;
}

int32_t Native_GetExtension(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted() || !path || !args.u32(1)) return 0;
    char extension[kMaxPath] = {};
    GetExtensionPart(path, extension, sizeof extension);
    PutText(args, 1, extension);
    return 0;
}

int32_t Native_RemoveExtension(NativeArgs& args) {
    const char* path = args.str(0);
    const bool wantExtension = args.u32(1) != 0;
    char local[kMaxPath];
    if (args.Faulted() || !LocalPath(path, local)) return 0;
    char extension[kMaxPath] = {};
    if (!RemoveExtension(local, extension, sizeof extension)) return 0;
    // Without a buffer the extension is discarded and the path is still shortened. With one, the
    // extension has to land first, or the path is left as it was.
    if (wantExtension && !PutText(args, 1, extension)) return 0;
    std::strcpy(const_cast<char*>(path), local);
    return 0;
}

int32_t Native_SetCurrentDirectory(NativeArgs& args) {
    const char* folder = args.str(0);
    if (args.Faulted() || !folder) return 0;
    std::string host;
    if (platform::ResolveHostPath(folder, platform::PathLookup::Existing, &host) != 0) return 0;
    // The working directory belongs to the whole process, so this changes how relative host paths
    // resolve outside the script too. chdir's 0 for success becomes 1 for the script.
    return ::chdir(host.c_str()) == 0 ? 1 : 0;
}

int32_t Native_CreateDirectory(NativeArgs& args) {
    const char* path = args.str(0);
    std::string target;
    // 1 means the path was refused or an argument faulted, 2 that the creation itself failed.
    if (args.Faulted() || !IsScriptWritePath(args, path, &target)) return 1;
    return platform::CreateDirectoryA(target.c_str()) ? 0 : 2;
}

int32_t Native_MoveFile(NativeArgs& args) {
    const char* source = args.str(0);
    const char* destination = args.str(1);
    std::string from, to;
    // Both ends must pass the write check, because a move also removes the source. The codes tell
    // the stages apart: 1 for the source, 2 for the destination, 3 for the move.
    if (args.Faulted() || !IsScriptWritePath(args, source, &from)) return 1;
    if (!IsScriptWritePath(args, destination, &to)) return 2;
    return platform::MoveFileExA(from.c_str(), to.c_str(), 0) ? 0 : 3;
}

int32_t Native_CopyFile(NativeArgs& args) {
    const char* destination = args.str(0);
    const char* source = args.str(1);
    const int32_t policy = args.i32(2);
    std::string to;
    // The destination comes first here, the reverse of Native_MoveFile. Only it needs the write
    // check, since the source is merely read.
    if (args.Faulted() || !source || !IsScriptWritePath(args, destination, &to)) return 2;
    return CopyFileWithPolicy(to.c_str(), source, policy);
}

int32_t Native_GetFileTime(NativeArgs& args) {
    const char* path = args.str(0);
    ScriptRef refs[7];
    for (int i = 0; i < 7; ++i) refs[i] = args.ref(1 + i);
    if (args.Faulted()) return 1;
    int year = 0, month = 0, day = 0, weekday = 0, hour = 0, minute = 0, second = 0;
    const int result = GetPathWriteTime(path, &year, &month, &day, &hour, &minute, &second, &weekday);
    if (result != 0) return result;
    // The weekday is fourth in the script's order but last in GetPathWriteTime's, so this array
    // does the reordering. Native_GetListedTime hands its weekday out seventh.
    const int values[7] = {year, month, day, weekday, hour, minute, second};
    for (int i = 0; i < 7; ++i) {
        if (refs[i]) refs[i].Set(values[i]);
    }
    return 0;
}

}  // namespace pmk

/*
 * Carries out the natives that reach beyond the game: prompts, documents and folders opened on the
 * desktop, special folder paths and file extraction. Arguments are read first and the fault state
 * is checked before anything is done with them. Prompts are passed to the application services,
 * openers are given the player's permission check, and extraction writes only to a path that
 * IsScriptWritePath has resolved.
 */
#include "script/natives/ShellNatives.h"

#include <cstring>
#include <string>

#include "framework/core/File.h"
#include "framework/core/FileDialog.h"
#include "framework/core/FileUtilities.h"
#include "platform/files/Folders.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/HostStarts.h"
#include "script/natives/ScriptWritePaths.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

// Shared by the three message natives, which differ only in kind: 0 for a message, 1 for yes/no, 2
// for OK/cancel. Without application services the answer is 0.
int32_t Box(NativeArgs& args, uint8_t kind) {
    const char* caption = args.str(0);
    const char* text = args.str(1);
    const uint8_t icon = static_cast<uint8_t>(args.i32(2));
    if (args.Faulted() || !gAppNativeServices) return 0;
    return gAppNativeServices->RequestMessageBox(kind, text, icon, caption);
}

}  // namespace

int32_t Native_ShowMessage(NativeArgs& args) {
    // The box's answer is dropped, so the script gets 0 whatever was pressed.
    Box(args, 0);
    return 0;
}

int32_t Native_AskYesNo(NativeArgs& args) { return Box(args, 1); }
int32_t Native_AskOkCancel(NativeArgs& args) { return Box(args, 2); }

int32_t Native_ShowGameDialog(NativeArgs& args) {
    const bool style = args.i32(0) != 0;
    const char* caption = args.str(1);  // 0: the game's name
    const char* text = args.str(2);
    if (args.Faulted() || !gAppNativeServices) return 0;
    return gAppNativeServices->RequestDialog(text, style ? 2 : 0, caption);
}

int32_t Native_OpenDocument(NativeArgs& args) {
    const char* path = args.str(0);
    // A quote inside the path would close the quoted argument of the command line built below too
    // early.
    if (args.Faulted() || !path || std::strchr(path, '"')) return 0;
    // The desktop's opener takes the place of the shell's default verb.
    if (IsWebAddress(path)) {
        // Not through RunProcess: a web address may be longer than its command lines.
        platform::CommandLine line;
        // The permission check sees the parsed line, the same one that is started, and is not
        // asked when parsing fails.
        if (platform::ParseCommandLine((std::string("explorer \"") + path + "\"").c_str(), &line) &&
            PlayerAllowsOpening(line))
            platform::StartProcess(line, platform::kWaitNone);
        return 0;
    }
    std::string engine;
    if (OpenableForScript(args, path, &engine)) OpenInExplorer(engine.c_str(), &PlayerAllowsOpening);
    return 0;
}

int32_t Native_GetSpecialFolder(NativeArgs& args) {
    const uint32_t buffer = args.u32(0);
    const int32_t kind = args.i32(1);
    if (args.Faulted() || !buffer) return 0;
    // Kind 0 named the system's own folder, which has no counterpart here.
    static const int kFolders[5] = {-1, platform::CSIDL_PERSONAL, platform::CSIDL_MYPICTURES, platform::CSIDL_APPDATA,
                                    platform::CSIDL_DESKTOP};
    // This must come before the table is indexed; it also keeps the -1 entry of kind 0 from being
    // used.
    if (kind < 1 || kind > 4) return 0;
    char path[kMaxPath + 1] = {};
    if (!GetSpecialFolderPath(path, kFolders[kind])) return 0;
    std::string text = path;
    // The added backslash and the NUL bring the result to size + 2 bytes, which this test keeps
    // within kMaxPath.
    if (text.size() + 1 >= kMaxPath) return 0;
    text += '\\';
    // The script passes no capacity, so the room left in the buffer's block is the limit and a
    // shorter buffer faults the call.
    uint8_t* out = WritableSpan(args, buffer, text.size() + 1);
    if (!out) return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

int32_t Native_OpenInExplorer(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted() || !path) return 1;
    std::string engine;
    // Code 2 means the path was not accepted; after that the result is the opener's own code.
    if (!OpenableForScript(args, path, &engine)) return 2;
    return OpenInExplorer(engine.c_str(), &PlayerAllowsOpening);
}

int32_t Native_ExtractFile(NativeArgs& args) {
    const char* source = args.str(0);
    const char* destination = args.str(1);
    if (args.Faulted()) return 1;
    File in;
    // The source is opened before the target is created, so a missing source answers 1 and leaves
    // an existing target untouched.
    if (!source || in.OpenRead(source) != 0) return 1;
    std::string target;
    if (!IsScriptWritePath(args, destination, &target)) return 2;
    File out;
    if (out.Create(target.c_str(), true) != 0) return 2;
    const uint32_t size = in.GetSize();
    // An empty source skips the write and still succeeds; a short write answers 2 like the other
    // target failures.
    if (size && out.Write(in.GetData(), size) != size) return 2;
    return 0;
}

int32_t Native_SetWallpaper(NativeArgs&) { return 0; }
int32_t Native_SetScreenSaver(NativeArgs&) { return 0; }
int32_t Native_StartScreenSaver(NativeArgs&) { return 0; }

}  // namespace pmk

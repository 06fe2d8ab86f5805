/*
 * Gives scripts access to the host's save slots and remembered state. Each native finds the
 * GameScriptHost behind the running VM, passes its numbered arguments on and hands back the host's
 * result, or a fixed code of its own when there is no such host. Texts and thumbnails go back
 * through script addresses and image handles, with the room checked before writing. The one state
 * kept here is a message string, which a successful file name request replaces.
 */
#include "script/natives/SaveNatives.h"

#include <algorithm>
#include <cstring>

#include "resources/ImageBase.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

std::string gMessageString;

// Null when the VM is absent or of another type, so callers must test the result before using it.
GameScriptHost* HostOf(NativeArgs& args) { return dynamic_cast<GameScriptHost*>(args.Vm()); }

// A text into the script's block at slot k, cut to the room the block has.
void PutText(NativeArgs& args, int k, const std::string& text) {
    const uint32_t address = args.u32(k);
    if (address == 0) return;
    // The room counts the terminator too: with 5 bytes of room, "abcdefg" is stored as "abcd" and
    // a zero. Zero room must leave first, because room - 1 is unsigned and would wrap to a huge
    // length.
    const uint32_t room = WritableRoom(args, address);
    if (room == 0) return;
    const size_t n = std::min<size_t>(text.size(), room - 1);
    uint8_t* out = WritableSpan(args, address, n + 1);
    if (!out) return;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// The thumbnail's blue, green and red into a 32-bit image, alpha opaque.
bool PutThumbnail(ImageBase* image, const SaveSlotHeader& header) {
    uint8_t* bits = image->GetBits();
    const int32_t pitch = image->GetPitch();
    // The image may be larger than the thumbnail but not smaller. The pitch test also turns away
    // negative pitches, so rows always advance upward in memory.
    if (!bits || image->GetWidth() < SaveSlotHeader::kThumbWidth || image->GetHeight() < SaveSlotHeader::kThumbHeight ||
        pitch < SaveSlotHeader::kThumbWidth * 4) {
        return false;
    }
    // The source is packed three bytes to a pixel with no row padding, so it runs straight on
    // while each target row restarts from the pitch.
    const uint8_t* in = header.thumbnail.data();
    for (int y = 0; y < SaveSlotHeader::kThumbHeight; ++y) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < SaveSlotHeader::kThumbWidth; ++x, in += 3) {
            row[x * 4] = in[0];
            row[x * 4 + 1] = in[1];
            row[x * 4 + 2] = in[2];
            row[x * 4 + 3] = 0xFF;
        }
    }
    return true;
}

}  // namespace

void SetGlobalMessageString(const char* text) { gMessageString = text ? text : ""; }
// Returns a reference to the live string, so a later set changes what the holder sees.
const std::string& GlobalMessageString() { return gMessageString; }

int32_t Native_GetSaveFileName(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    std::string path;
    // On failure the message string keeps its previous value.
    if (!host || host->Slots().MakeSaveFileName(&path, args.i32(0), args.i32(1)) != 0) return 1;
    SetGlobalMessageString(path.c_str());
    return 0;
}

int32_t Native_SaveGame(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host ? host->WriteSaveFile(args.i32(0), args.i32(1)) : -1;
}

int32_t Native_LoadGame(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host ? host->LoadSaveFile(args.i32(0), args.i32(1)) : -1;
}

int32_t Native_GetSlotComment(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    if (!host) return -1;
    if (args.u32(0) == 0) return 1;
    std::string comment;
    // Argument 0 is only the destination; the lookup takes arguments 1 to 3. The script's block is
    // written only on result 0.
    const int r = host->Slots().ReadSlotComment(&comment, args.i32(1), args.i32(2), args.i32(3));
    if (r == 0) PutText(args, 0, comment);
    return r;
}

int32_t Native_GetSlotInfo(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    if (!host) return -1;
    SaveSlotHeader header;
    std::string date;
    const int r = host->Slots().ReadSlotHeader(args.i32(0), args.i32(1), &header, &date);
    if (r != 0) return r;
    if (args.i32(2) != 0) {
        // A requested image that is missing or unsuitable ends the call with 1 before any text is
        // written. Handle 0 skips the picture.
        ImageBase* image = args.handle<ImageBase>(2);
        if (!image || !PutThumbnail(image, header)) return 1;
    }
    PutText(args, 3, header.title);
    if (args.u32(4) != 0) {
        if (header.excerpt.empty()) {
            // An empty excerpt reads as four zero bytes.
            if (uint8_t* out = WritableSpan(args, args.u32(4), std::min<uint32_t>(4, WritableRoom(args, args.u32(4))))) {
                std::memset(out, 0, std::min<uint32_t>(4, WritableRoom(args, args.u32(4))));
            }
        } else {
            // Argument 6 chooses the wrapped form, for the excerpt only.
            PutText(args, 4, args.i32(6) != 0 ? WrapSaveExcerpt(header.excerpt) : header.excerpt);
        }
    }
    PutText(args, 5, date);
    return 0;
}

int32_t Native_SetSlotExcerpt(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host ? host->Slots().UpdateSlotExcerpt(args.i32(0), args.i32(1), args.str(2)) : -1;
}

int32_t Native_CopySave(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host ? host->Slots().CopySaveFile(args.i32(0), args.i32(1), args.i32(2), args.i32(3)) : 1;
}

int32_t Native_DeleteSave(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host ? host->Slots().DeleteSaveFile(args.i32(0), args.i32(1)) : 1;
}

int32_t Native_RememberState(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host ? host->RememberState() : 1;
}

int32_t Native_RestoreRememberedState(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host ? host->RestoreRememberedState() : -1;
}

int32_t Native_HasRememberedState(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    return host && host->HasRememberedState() ? 1 : 0;
}

int32_t Native_ForgetRememberedState(NativeArgs& args) {
    if (GameScriptHost* host = HostOf(args)) host->ForgetRememberedState();
    return 0;
}

}  // namespace pmk

#pragma once
// The interface between the engine and its plug-in modules (*.GLL image
// decoders, *.SLL sound decoders, *.ADL archive decoders, *.DCP effect
// objects, *.TCP transition objects). A module is a shared object built
// against this header; it exports the functions below under their C names and
// hands out objects of the interfaces named here.

#include <array>
#include <cstdint>
#include <type_traits>

// Marks a module's export.
#define PMK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace pmk {

class ImageDecoder;
class SoundPluginModule;
class ArchiveDecoder;
class EffectObject;
class TransitionObject;

// One word of an argument block. Blocks used to be 32-bit words read off the
// caller's stack; here they are explicit arrays, and a word is wide enough to
// carry a pointer (texts, images, out-pointers) as well as an integer.
using ArgWord = std::intptr_t;

template <class T>
constexpr ArgWord ToArgWord(T value) {
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<ArgWord>(value);
    } else if constexpr (std::is_null_pointer_v<T>) {
        return 0;
    } else {
        return static_cast<ArgWord>(value);
    }
}

// An argument block in call order: MakeArgWords(1000, "text", nullptr).
template <class... T>
constexpr std::array<ArgWord, sizeof...(T)> MakeArgWords(T... values) {
    return {ToArgWord(values)...};
}

// A 32-bit argument word (integers and flags); the high half is ignored.
inline int32_t ArgInt(const ArgWord* block, int index) { return static_cast<int32_t>(block[index]); }

template <class T>
T* ArgPointer(const ArgWord* block, int index) {
    return reinterpret_cast<T*>(block[index]);
}

extern "C" {

// A module's first assist entry: the arguments as variadic words in call
// order (each passed as an ArgWord and read with va_arg).
using PluginAssistFunc = int (*)(ArgWord first, ...);
// A module's second assist entry: the same arguments as one block.
using PluginAssistFunc2 = int (*)(const ArgWord* args);
// A module's optional configuration dialog, given the owner window (or null).
using PluginConfigDlgFunc = int (*)(void* ownerWindow);

// Decoder modules (*.GLL, *.SLL, *.ADL), no arguments:
using GetPluginTypeFunc = int32_t (*)();
// The type's display name; kept by the engine, never copied.
using GetPluginTypeStringFunc = const char* (*)();
// Upper-case extensions without a dot, each NUL-terminated, the list ended by
// an empty string: "BMP\0DIB\0" (the literal adds the final NUL).
using GetPluginSupportExtFunc = const char* (*)();
// The decoder object, owned by the engine from then on; null on failure.
using GetGllLoadObjectFunc = ImageDecoder* (*)();
using GetSllDecodeObjectFunc = SoundPluginModule* (*)();
using GetAdlDecodeObjectFunc = ArchiveDecoder* (*)();

// Object modules (*.DCP, *.TCP), objects numbered from 0:
using GetObjectNumFunc = int32_t (*)();
// The object's keyword; kept by the engine, never copied.
using GetObjectNameFunc = const char* (*)(int32_t index);
// Only the low byte counts.
using GetObjectTypeFunc = int32_t (*)(int32_t index);
// A new object (reference count 0, the caller its one owner), null on failure.
// Built-in factories have the same form and ignore the index.
using EffectFactoryFunc = EffectObject* (*)(int32_t index);
using TransitionFactoryFunc = TransitionObject* (*)(int32_t index);
// A transition keyword's first-use and release hooks (built-in entries only).
using TransitionHookFunc = void (*)();

}  // extern "C"

// The export names of one decoder family, in the order the loader looks
// them up; all but the configuration dialog are required.
struct PluginExportNames {
    const char* type;
    const char* typeString;
    const char* supportExt;
    const char* assist;
    const char* assist2;
    const char* object;
    const char* configDialog;
};

inline constexpr PluginExportNames kGllExports = {"GetGllType",    "GetGllTypeString", "GetGllSupportExt",
                                                  "GllAssistFunc", "GllAssistFunc2",   "GetGllLoadObject",
                                                  "GllConfigDlg"};
inline constexpr PluginExportNames kSllExports = {"GetSllType",    "GetSllTypeString", "GetSllSupportExt",
                                                  "SllAssistFunc", "SllAssistFunc2",   "GetSllDecodeObject",
                                                  "SllConfigDlg"};
inline constexpr PluginExportNames kAdlExports = {"GetAdlType",    "GetAdlTypeString", "GetAdlSupportExt",
                                                  "AdlAssistFunc", "AdlAssistFunc2",   "GetAdlDecodeObject",
                                                  "AdlConfigDlg"};

// Object module exports: GetObjectNum, GetObjectName, GetObjectType,
// GetObject; effect modules may add CallbackAssistFunc (PluginAssistFunc)
// and CallbackAssistFunc2 (PluginAssistFunc2).
inline constexpr const char* kGetObjectNumExport = "GetObjectNum";
inline constexpr const char* kGetObjectNameExport = "GetObjectName";
inline constexpr const char* kGetObjectTypeExport = "GetObjectType";
inline constexpr const char* kGetObjectExport = "GetObject";
inline constexpr const char* kEffectAssistExport = "CallbackAssistFunc";
inline constexpr const char* kEffectAssist2Export = "CallbackAssistFunc2";

}  // namespace pmk

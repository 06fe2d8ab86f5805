#pragma once
// Loadable modules (plug-ins and optional libraries) as ELF shared objects,
// named by engine paths ("Z:\dir\NAME.GLL", letters in any case). A module
// may use the executable's exported engine symbols.

namespace platform {

using HMODULE = void*;
// An export as an untyped function pointer; callers cast it to its real type.
using FARPROC = void (*)();

// Loads the module (all symbols bound now, kept private); null when the file
// is missing or not a loadable module. Loading one file twice counts twice.
HMODULE LoadLibraryA(const char* path);
// The named export the module itself defines (not one of a library it
// depends on), or null (also for a null module).
FARPROC GetProcAddress(HMODULE module, const char* name);
// Drops one load of the module; false for null or a loader failure.
bool FreeLibrary(HMODULE module);

}  // namespace platform

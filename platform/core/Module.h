#pragma once
// Loadable modules (plug-ins and optional libraries) as ELF shared objects.
// Paths are engine paths ("Z:\dir\NAME.GLL"); a relative path is handed to
// the loader as is.

namespace platform {

using HMODULE = void*;
// An export as an untyped function pointer; callers cast it to its real type.
using FARPROC = void (*)();

// Loads the module (all symbols bound now, kept private); null when the file
// is missing or not a loadable module. Loading one file twice counts twice.
HMODULE LoadLibraryA(const char* path);
// The named export of a loaded module, or null (also for a null module).
FARPROC GetProcAddress(HMODULE module, const char* name);
// Drops one load of the module; false for null or a loader failure.
bool FreeLibrary(HMODULE module);

}  // namespace platform

#include "platform/core/Module.h"

#include <dlfcn.h>

#include <string>

#include "platform/files/PathModel.h"

namespace platform {

HMODULE LoadLibraryA(const char* path)
{
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    std::string host;
    if (ResolveHostPath(path, PathLookup::Existing, &host) != ERROR_SUCCESS) {
        return nullptr;
    }
    // A name without a slash would send dlopen searching the library path.
    if (host.find('/') == std::string::npos) {
        host.insert(0, "./");
    }
    return dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    void* sym = dlsym(module, name);
    FARPROC fn = nullptr;
    static_assert(sizeof(fn) == sizeof(sym));
    __builtin_memcpy(&fn, &sym, sizeof(fn));
    return fn;
}

bool FreeLibrary(HMODULE module)
{
    return module != nullptr && dlclose(module) == 0;
}

}  // namespace platform

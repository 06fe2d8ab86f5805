#include "platform/core/Module.h"

#include <dlfcn.h>
#include <link.h>

#include <string>

#include "platform/files/PathModel.h"

namespace platform {

HMODULE LoadLibraryA(const char* path) {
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

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    void* sym = dlsym(module, name);
    if (sym == nullptr) {
        return nullptr;
    }
    // dlsym also searches the libraries the module depends on; only the
    // module's own definitions are its exports.
    link_map* own = nullptr;
    link_map* definer = nullptr;
    Dl_info info;
    if (dlinfo(module, RTLD_DI_LINKMAP, &own) != 0 ||
        dladdr1(sym, &info, reinterpret_cast<void**>(&definer), RTLD_DL_LINKMAP) == 0 || definer != own) {
        return nullptr;
    }
    FARPROC fn = nullptr;
    static_assert(sizeof(fn) == sizeof(sym));
    __builtin_memcpy(&fn, &sym, sizeof(fn));
    return fn;
}

bool FreeLibrary(HMODULE module) { return module != nullptr && dlclose(module) == 0; }

}  // namespace platform

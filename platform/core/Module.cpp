#include "platform/core/Module.h"

#include <dlfcn.h>

#include <string>

namespace platform {

namespace {

// The host file system is drive Z:; both slashes separate.
std::string HostPath(const char* path)
{
    std::string s(path);
    if (s.size() >= 2 && (s[0] == 'Z' || s[0] == 'z') && s[1] == ':') {
        s.erase(0, 2);
    }
    for (char& c : s) {
        if (c == '\\') {
            c = '/';
        }
    }
    return s;
}

}  // namespace

HMODULE LoadLibraryA(const char* path)
{
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    return dlopen(HostPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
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

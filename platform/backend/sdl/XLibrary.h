#pragma once
// The X library's functions, where SDL loaded the library into the process: looked up, never
// loaded. Null where it is not in the process, and so X is not in use.
#include <dlfcn.h>

namespace platform::sdl {

template <typename Function>
Function XLibraryFunction(const char* name) {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return nullptr;
    void* function = dlsym(x11, name);
    // SDL holds the library as long as its video runs: the function outlives this handle.
    dlclose(x11);
    return reinterpret_cast<Function>(function);
}

}  // namespace platform::sdl

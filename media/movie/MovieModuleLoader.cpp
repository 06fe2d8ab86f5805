/*
 * Holds the shared body of the movie module loaders and the globals through which they are
 * published. A load ends with module, version query and factory all set, or all null. The function
 * pointers lead into the loaded module, so copies taken from a loader must not be called after
 * Unload or another load.
 */
#include "media/movie/MovieModuleLoader.h"

#include "framework/core/PathHelpers.h"

namespace pmk {

DShowSpriteDll* gDShowSpriteDll = nullptr;
DShowPrimDll* gDShowPrimDll = nullptr;
DShowMovieDll* gDShowMovieDll = nullptr;
FileManager* gDShowSpriteFileManager = nullptr;
FileManager* gDShowPrimFileManager = nullptr;
FileManager* gDShowMovieFileManager = nullptr;
MovieDisplay* gDShowMovieDisplay = nullptr;
uint8_t gMovieFactoryFlag = 1;

template <class Factory>
void MovieModuleLoader<Factory>::Unload() {
    if (module_) platform::FreeLibrary(module_);
    module_ = nullptr;
    version_ = nullptr;
    factory_ = nullptr;
}

template <class Factory>
void MovieModuleLoader<Factory>::LoadModule(const char* path, const char* factoryName, uint32_t requiredVersion) {
    // The old module goes first, so a failed load leaves the loader empty rather than on its
    // previous module.
    Unload();
    char full[kMaxPath];
    if (!path || JoinPath(full, sizeof full, path, nullptr) == 0) return;
    platform::HMODULE module = platform::LoadLibraryA(full);
    if (!module) return;
    auto version = reinterpret_cast<platform::MovieVersionFunc>(platform::GetProcAddress(module, "GetDllVersion"));
    auto factory = reinterpret_cast<Factory>(platform::GetProcAddress(module, factoryName));
    // Short-circuiting keeps version() from being called through a null pointer.
    if (!version || !factory || version() != requiredVersion) {
        platform::FreeLibrary(module);
        return;
    }
    module_ = module;
    version_ = version;
    factory_ = factory;
}

// The header declares these instantiations extern, so a further factory type needs a line both
// there and here.
template class MovieModuleLoader<platform::MovieSpriteFactory>;
template class MovieModuleLoader<platform::MoviePrimFactory>;
template class MovieModuleLoader<platform::MovieWindowFactory>;

}  // namespace pmk

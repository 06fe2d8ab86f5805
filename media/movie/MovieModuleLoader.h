#pragma once
// The loaders of the three movie player modules, one class per variant, all
// of one shape: the module, its version query and its factory. The game's
// start-up loads them from the executable's folder and publishes them here
// with the file manager (and, for the window variant, the display) that Open
// uses when given none.
#include <cstdint>

#include "platform/core/Module.h"
#include "platform/modules/movie/MovieModule.h"

namespace pmk {

class FileManager;
class MovieDisplay;

template <class Factory>
class MovieModuleLoader {
public:
    MovieModuleLoader() = default;
    ~MovieModuleLoader() { Unload(); }
    MovieModuleLoader(const MovieModuleLoader&) = delete;
    MovieModuleLoader& operator=(const MovieModuleLoader&) = delete;

    platform::HMODULE module() const { return module_; }
    platform::MovieVersionFunc versionFunc() const { return version_; }
    Factory factory() const { return factory_; }
    // The version query's answer, 0 without a module.
    uint32_t Version() const { return module_ && version_ ? version_() : 0; }
    void Unload();

protected:
    // Never fails outward: a module that does not load, lacks an export or
    // answers another version is freed and leaves no handle.
    void LoadModule(const char* path, const char* factoryName, uint32_t requiredVersion);

private:
    platform::HMODULE module_ = nullptr;
    platform::MovieVersionFunc version_ = nullptr;
    Factory factory_ = nullptr;
};

class DShowSpriteDll : public MovieModuleLoader<platform::MovieSpriteFactory> {
public:
    void Load(const char* path) { LoadModule(path, "GetDShowGdiSpriteCtrl", platform::kMovieSpriteVersion); }
};

class DShowPrimDll : public MovieModuleLoader<platform::MoviePrimFactory> {
public:
    void Load(const char* path) { LoadModule(path, "GetDShowPrimCtrl", platform::kMoviePrimVersion); }
};

class DShowMovieDll : public MovieModuleLoader<platform::MovieWindowFactory> {
public:
    void Load(const char* path) { LoadModule(path, "GetMovieObject", platform::kMovieWindowVersion); }
};

extern template class MovieModuleLoader<platform::MovieSpriteFactory>;
extern template class MovieModuleLoader<platform::MoviePrimFactory>;
extern template class MovieModuleLoader<platform::MovieWindowFactory>;

// The loaders in use, or null.
extern DShowSpriteDll* gDShowSpriteDll;
extern DShowPrimDll* gDShowPrimDll;
extern DShowMovieDll* gDShowMovieDll;
// What Open uses when given null.
extern FileManager* gDShowSpriteFileManager;
extern FileManager* gDShowPrimFileManager;
extern FileManager* gDShowMovieFileManager;
extern MovieDisplay* gDShowMovieDisplay;
// Handed to the window variant's factory; the start-up sets it from the settings.
extern uint8_t gMovieFactoryFlag;

}  // namespace pmk

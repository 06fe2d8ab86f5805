#pragma once
// Shared by the movie tests: loading a fake or real module as the engine's
// loader in use, with the fake's recorded state.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/StreamBase.h"
#include "media/movie/MovieModuleLoader.h"
#include "resources/FileManager.h"
#include "resources/QvkArchive.h"
#include "platform/files/PathModel.h"
#include "tests/support/FakeMovieState.h"

namespace pmk::testsupport {

inline std::string EngineModulePath(const std::string& hostDir, const std::string& file) {
    std::string engine;
    EXPECT_TRUE(platform::HostToEnginePath(hostDir + "/" + file, &engine));
    return engine;
}

// The file manager whose streams the test can count: each one handed out
// carries an extra reference the test holds.
class CountingFiles : public FileManager {
public:
    // Mounts an archive of the base folder.
    explicit CountingFiles(const char* archive = "DATA.QVK") {
        RegisterBuiltInArchivePlugin(new QvkDecoder, "QVK\0", "QVK format", 1, nullptr, &QvkAssistFunc2, nullptr);
        MountArchive(archive, 1, 0, true, nullptr);
    }
    StreamBase* OpenFile(const char* name, char* resolvedPath, int* error, bool memoryFallback) override {
        StreamBase* s = FileManager::OpenFile(name, resolvedPath, error, memoryFallback);
        if (s) {
            s->AddRef();
            opened = s;
        }
        return s;
    }
    ~CountingFiles() override {
        if (opened) opened->Release();
    }
    StreamBase* opened = nullptr;
};

template <class Loader>
Loader*& PublishedLoader();
template <>
inline DShowSpriteDll*& PublishedLoader<DShowSpriteDll>() { return gDShowSpriteDll; }
template <>
inline DShowPrimDll*& PublishedLoader<DShowPrimDll>() { return gDShowPrimDll; }
template <>
inline DShowMovieDll*& PublishedLoader<DShowMovieDll>() { return gDShowMovieDll; }

// A module loaded and published for the object's lifetime.
template <class Loader>
class LoadedMovieModule {
public:
    LoadedMovieModule(const std::string& hostDir, const std::string& file) {
        loader.Load(EngineModulePath(hostDir, file).c_str());
        if (loader.module()) {
            auto func = reinterpret_cast<FakeMovieStateFunc>(platform::GetProcAddress(loader.module(), "PmkFakeMovieState"));
            state = func ? func() : nullptr;
            if (state) state->Reset();
        }
        saved_ = PublishedLoader<Loader>();
        PublishedLoader<Loader>() = &loader;
    }
    ~LoadedMovieModule() { PublishedLoader<Loader>() = saved_; }
    LoadedMovieModule(const LoadedMovieModule&) = delete;
    LoadedMovieModule& operator=(const LoadedMovieModule&) = delete;

    Loader loader;
    FakeMovieState* state = nullptr;

private:
    Loader* saved_ = nullptr;
};

}  // namespace pmk::testsupport

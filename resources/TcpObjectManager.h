#pragma once
// The transition registry: named transition objects, built into the
// executable or from *.TCP modules, created by keyword.
#include <cstdint>
#include <span>

#include "platform/core/Module.h"
#include "resources/ObjectRegistry.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class Canvas;
class TransitionObject;

struct TransitionEntry {
    uint8_t type = 0;
    bool initialised = false;    // the initialise hook has run
    const char* name = nullptr;  // not copied
    TransitionFactoryFunc factory = nullptr;
    platform::HMODULE module = nullptr;       // null for a built-in transition
    int32_t index = 0;                        // passed to the factory
    TransitionHookFunc initialise = nullptr;  // before the first use, or null
    TransitionHookFunc finalise = nullptr;    // when the entry is removed, or null
    ModuleRecord* record = nullptr;
    // Built in, and its Draw sets every pixel of the region whatever the destination held.
    bool drawsEveryPixel = false;
};

class TcpObjectManager {
public:
    TcpObjectManager() = default;
    TcpObjectManager(const TcpObjectManager&) = delete;
    TcpObjectManager& operator=(const TcpObjectManager&) = delete;
    virtual ~TcpObjectManager();

    // Removes every entry of the type (finalise hooks run); a module is
    // unloaded with its last entry.
    virtual void UnregisterByType(uint8_t type);
    virtual void UnloadAll();
    // 0 appended; 1 no factory or no name; 2 no memory (finalise is called).
    virtual int RegisterBuiltIn(TransitionFactoryFunc factory, const char* name, uint8_t type, int32_t index,
                                TransitionHookFunc initialise, TransitionHookFunc finalise);
    // 0 loaded; 1 bad path; 2 not loadable; 3 export missing; 4 other failure.
    virtual int LoadPlugin(const char* path);
    // -1 folder not resolvable, else how many "*.TCP" modules failed to load.
    virtual int LoadPluginsInFolder(const char* folder);
    // The first entry of the name, its index through indexOut (untouched when
    // none); runs the entry's initialise hook at its first lookup.
    virtual TransitionFactoryFunc FindObjectFactory(const char* name, int32_t* indexOut);
    // Creates the transition and sets it up for the canvas with the argument
    // block; one that refuses is released and null returned.
    virtual TransitionObject* CreateObjectWith(Canvas* canvas, const char* name, std::span<const ArgWord> args);
    // Creates without set-up; the caller owns the one reference.
    virtual TransitionObject* CreateObject(const char* name);
    virtual TransitionObject* CreateObjectWithArgs(Canvas* canvas, const char* name, const ArgWord* args);

    // The built-in entries of the name draw every pixel of each region they are given: a canvas
    // may draw their frames into an image holding anything.
    void MarkDrawsEveryPixel(const char* name);
    // Whether the entry the name creates is built in and so marked.
    bool DrawsEveryPixel(const char* name) const;

    const std::vector<std::unique_ptr<TransitionEntry>>& Entries() const { return registry_.Entries(); }
    size_t ModuleCount() const { return registry_.Modules().size(); }

private:
    ObjectRegistry<TransitionEntry, TransitionFactoryFunc> registry_;
};

extern TcpObjectManager* gTransitionRegistry;

}  // namespace pmk

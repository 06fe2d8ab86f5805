#pragma once
// The effect registry: named effect objects, built into the executable or
// from *.DCP modules, created by keyword.
#include <cstdint>
#include <span>

#include "platform/core/Module.h"
#include "resources/ObjectRegistry.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class EffectObject;

struct EffectEntry {
    uint8_t type = 0;
    const char* name = nullptr;  // not copied
    EffectFactoryFunc factory = nullptr;
    PluginAssistFunc assist = nullptr;
    PluginAssistFunc2 assist2 = nullptr;
    platform::HMODULE module = nullptr;  // null for a built-in effect
    int32_t index = 0;                   // passed to the factory
    ModuleRecord* record = nullptr;
};

class DcpObjectManager {
public:
    DcpObjectManager() = default;
    DcpObjectManager(const DcpObjectManager&) = delete;
    DcpObjectManager& operator=(const DcpObjectManager&) = delete;
    virtual ~DcpObjectManager();

    // Removes every entry of the type; a module is unloaded with its last entry.
    virtual void UnregisterByType(uint8_t type);
    virtual void UnloadAll();
    // 0 appended; 1 no factory or no name; 2 no memory.
    virtual int RegisterBuiltIn(EffectFactoryFunc factory, const char* name, uint8_t type, PluginAssistFunc assist,
                                PluginAssistFunc2 assist2, int32_t index);
    // 0 loaded; 1 bad path; 2 not loadable; 3 export missing; 4 other failure.
    virtual int LoadPlugin(const char* path);
    // -1 folder not resolvable, else how many "*.DCP" modules failed to load.
    virtual int LoadPluginsInFolder(const char* folder);
    // The first entry of the name; its index through indexOut (untouched when none).
    virtual EffectFactoryFunc FindObjectFactory(const char* name, int32_t* indexOut);
    // Creates the effect and runs its Init with the argument block; an
    // effect that refuses is released and null returned.
    virtual EffectObject* CreateObjectWith(const char* name, std::span<const ArgWord> args);
    // Creates without set-up; the caller owns the one reference.
    virtual EffectObject* CreateObject(const char* name);
    virtual EffectObject* CreateObjectWithArgs(const char* name, const ArgWord* args);

    PluginAssistFunc FindAssistFunc(const char* name) const;
    PluginAssistFunc2 FindAssistFunc2(const char* name) const;

    const std::vector<std::unique_ptr<EffectEntry>>& Entries() const { return registry_.Entries(); }
    size_t ModuleCount() const { return registry_.Modules().size(); }

private:
    ObjectRegistry<EffectEntry, EffectFactoryFunc> registry_;
};

extern DcpObjectManager* gEffectRegistry;

}  // namespace pmk

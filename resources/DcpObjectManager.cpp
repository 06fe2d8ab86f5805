/*
 * Maps effect names to factory functions, from built-in registrations and from *.DCP modules
 * alike, and creates effect objects through them. Both sources end up as entries in registry_, and
 * each lookup by name goes through its Find. Creation passes the entry's index to its factory,
 * then optionally runs Init on the new object.
 */
#include "resources/DcpObjectManager.h"

#include "framework/core/RefCounted.h"
#include "resources/EffectObject.h"

namespace pmk {

DcpObjectManager* gEffectRegistry = nullptr;

DcpObjectManager::~DcpObjectManager() { UnloadAll(); }

void DcpObjectManager::UnregisterByType(uint8_t type) {
    registry_.UnregisterByType(type, [](EffectEntry&) {});
}

void DcpObjectManager::UnloadAll() {
    registry_.UnloadAll([](EffectEntry&) {});
}

// Returns 1 without a factory or name, otherwise the result of Append. The assist routines may be
// null.
int DcpObjectManager::RegisterBuiltIn(EffectFactoryFunc factory, const char* name, uint8_t type,
                                      PluginAssistFunc assist, PluginAssistFunc2 assist2, int32_t index) {
    if (factory == nullptr || name == nullptr) {
        return 1;
    }
    EffectEntry entry;
    entry.type = type;
    entry.name = name;
    entry.factory = factory;
    entry.assist = assist;
    entry.assist2 = assist2;
    entry.index = index;
    return registry_.Append(entry);
}

int DcpObjectManager::LoadPlugin(const char* path) {
    return registry_.LoadModule(path, [](EffectEntry& entry, platform::HMODULE module) {
        // Optional: a module's effects may have no assist routine.
        entry.assist = reinterpret_cast<PluginAssistFunc>(platform::GetProcAddress(module, kEffectAssistExport));
        // The pointer is valid only while the module stays loaded.
        entry.assist2 = reinterpret_cast<PluginAssistFunc2>(platform::GetProcAddress(module, kEffectAssist2Export));
    });
}

int DcpObjectManager::LoadPluginsInFolder(const char* folder) {
    return LoadModulesInFolder(folder, "*.DCP", [this](const char* path) { return LoadPlugin(path); });
}

// Leaves indexOut untouched when the name is unknown.
EffectFactoryFunc DcpObjectManager::FindObjectFactory(const char* name, int32_t* indexOut) {
    const EffectEntry* entry = registry_.Find(name);
    if (entry == nullptr) {
        return nullptr;
    }
    if (indexOut != nullptr) {
        *indexOut = entry->index;
    }
    return entry->factory;
}

EffectObject* DcpObjectManager::CreateObject(const char* name) {
    int32_t index = 0;
    EffectFactoryFunc factory = FindObjectFactory(name, &index);
    return factory != nullptr ? factory(index) : nullptr;
}

// Null means an unknown name, a factory that made nothing or a failed Init. RefPtr drops the
// object when Init fails; on success Detach passes its claim to the caller.
EffectObject* DcpObjectManager::CreateObjectWithArgs(const char* name, const ArgWord* args) {
    RefPtr<EffectObject> effect(CreateObject(name));
    if (effect && effect->Init(args) != 0) {
        return nullptr;
    }
    return effect.Detach();
}

EffectObject* DcpObjectManager::CreateObjectWith(const char* name, std::span<const ArgWord> args) {
    // Only the start of the span is passed on, so Init does not learn the count.
    return CreateObjectWithArgs(name, args.data());
}

// Null stands both for an unknown name and for an effect without the routine.
PluginAssistFunc DcpObjectManager::FindAssistFunc(const char* name) const {
    const EffectEntry* entry = registry_.Find(name);
    return entry != nullptr ? entry->assist : nullptr;
}

PluginAssistFunc2 DcpObjectManager::FindAssistFunc2(const char* name) const {
    const EffectEntry* entry = registry_.Find(name);
    return entry != nullptr ? entry->assist2 : nullptr;
}

}  // namespace pmk

/*
 * Keeps a registry of named transitions, filled from code in the executable or from modules, and
 * turns a name into a transition object. Registration only stores a factory with its hooks. The
 * lookup runs the initialise hook, and the three creating methods all pass through that lookup.
 * Both ways of removing entries hand the registry the same callback, which runs the finalise
 * hooks.
 */
#include "resources/TcpObjectManager.h"

#include <cstring>

#include "resources/TransitionObject.h"

namespace pmk {

TcpObjectManager* gTransitionRegistry = nullptr;

namespace {

void RunFinalise(TransitionEntry& entry) {
    if (entry.finalise != nullptr) {
        entry.finalise();
    }
}

}  // namespace

// In a destructor the virtual call reaches this class's own UnloadAll, while registry_ still
// exists.
TcpObjectManager::~TcpObjectManager() { UnloadAll(); }

void TcpObjectManager::UnregisterByType(uint8_t type) { registry_.UnregisterByType(type, RunFinalise); }

void TcpObjectManager::UnloadAll() { registry_.UnloadAll(RunFinalise); }

int TcpObjectManager::RegisterBuiltIn(TransitionFactoryFunc factory, const char* name, uint8_t type, int32_t index,
                                      TransitionHookFunc initialise, TransitionHookFunc finalise) {
    if (factory == nullptr || name == nullptr) {
        return 1;
    }
    TransitionEntry entry;
    entry.type = type;
    entry.name = name;
    entry.factory = factory;
    entry.index = index;
    entry.initialise = initialise;
    entry.finalise = finalise;
    const int code = registry_.Append(entry);
    // An entry that was not appended will not be there for a later removal to finalise, so its
    // hook runs now. The early return for a missing factory or name does not call it.
    if (code != 0 && finalise != nullptr) {
        finalise();
    }
    return code;
}

int TcpObjectManager::LoadPlugin(const char* path) {
    return registry_.LoadModule(path, [](TransitionEntry&, platform::HMODULE) {});
}

int TcpObjectManager::LoadPluginsInFolder(const char* folder) {
    return LoadModulesInFolder(folder, "*.TCP", [this](const char* path) { return LoadPlugin(path); });
}

TransitionFactoryFunc TcpObjectManager::FindObjectFactory(const char* name, int32_t* indexOut) {
    TransitionEntry* entry = registry_.Find(name);
    if (entry == nullptr) {
        return nullptr;
    }
    if (indexOut != nullptr) {
        *indexOut = entry->index;
    }
    if (entry->initialise != nullptr && !entry->initialised) {
        entry->initialise();
        entry->initialised = true;
    }
    return entry->factory;
}

void TcpObjectManager::MarkDrawsEveryPixel(const char* name) {
    for (const auto& entry : registry_.Entries()) {
        if (entry->module == nullptr && entry->name != nullptr && name != nullptr && std::strcmp(entry->name, name) == 0)
            entry->drawsEveryPixel = true;
    }
}

bool TcpObjectManager::DrawsEveryPixel(const char* name) const {
    const TransitionEntry* entry = name != nullptr ? registry_.Find(name) : nullptr;
    // Only the entry Find returns counts: if that one comes from a module the answer is false,
    // even when a built-in of the same name is marked.
    return entry != nullptr && entry->module == nullptr && entry->drawsEveryPixel;
}

TransitionObject* TcpObjectManager::CreateObject(const char* name) {
    int32_t index = 0;
    TransitionFactoryFunc factory = FindObjectFactory(name, &index);
    return factory != nullptr ? factory(index) : nullptr;
}

TransitionObject* TcpObjectManager::CreateObjectWithArgs(Canvas* canvas, const char* name, const ArgWord* args) {
    RefPtr<TransitionObject> transition(CreateObject(name));
    // An unknown name gives a null pointer, which skips the set-up and comes out of Detach as
    // null.
    if (transition && transition->SetupV(canvas, args) != 0) {
        return nullptr;
    }
    return transition.Detach();
}

TransitionObject* TcpObjectManager::CreateObjectWith(Canvas* canvas, const char* name, std::span<const ArgWord> args) {
    return CreateObjectWithArgs(canvas, name, args.data());
}

}  // namespace pmk

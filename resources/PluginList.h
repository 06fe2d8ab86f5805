#pragma once
// The shape shared by the three decoder managers (images, sounds, archives):
// an ordered list of entries, each a decoder built into the executable or one
// handed out by a plug-in module. Insertion order is search order.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Module.h"
#include "resources/PluginFolder.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

// One decoder. The strings belong to the module or the executable and are
// never copied; the entry owns one claim on the object and the module load.
template <class Object>
struct PluginEntry {
    int32_t typeId = 0;
    const char* typeString = nullptr;
    // "OZG\0" style list ended by an empty string; null counts as empty.
    const char* extensions = nullptr;
    Object* object = nullptr;
    platform::HMODULE module = nullptr;  // null for a built-in decoder
    PluginAssistFunc assist = nullptr;   // stored only
    PluginAssistFunc2 assist2 = nullptr;
    PluginConfigDlgFunc configDialog = nullptr;  // stored only
};

// Traits of one family:
//   using Object = ...;                       the decoder interface
//   using GetObjectFunc = Object* (*)();      the module's object export
//   static constexpr const char* kPattern;    "*.GLL"
//   static constexpr PluginExportNames kExports;
//   template <class T> static void Release(T* object);  drop the entry's claim
template <class Traits>
class PluginList {
public:
    using Object = typename Traits::Object;
    using Entry = PluginEntry<Object>;

    PluginList() = default;
    PluginList(const PluginList&) = delete;
    PluginList& operator=(const PluginList&) = delete;
    ~PluginList() { UnloadAll(); }

    // 0 appended; 1 null object; 2 no memory for the entry (the object is released).
    int RegisterBuiltIn(Object* object, const char* extensions, const char* typeString, int32_t typeId,
                        PluginAssistFunc assist = nullptr, PluginAssistFunc2 assist2 = nullptr,
                        PluginConfigDlgFunc configDialog = nullptr) {
        if (object == nullptr) {
            return 1;
        }
        try {
            auto entry = std::make_unique<Entry>();
            entry->typeId = typeId;
            entry->typeString = typeString;
            entry->extensions = extensions;
            entry->object = object;
            entry->assist = assist;
            entry->assist2 = assist2;
            entry->configDialog = configDialog;
            entries_.push_back(std::move(entry));
            return 0;
        } catch (...) {
            Traits::Release(object);
            return 2;
        }
    }

    // 0 loaded; 1 path not resolvable; 2 module does not load; 3 a required
    // export is missing; 4 the module gave no object; 5 anything else. On
    // failure nothing stays behind: object released, module unloaded.
    int LoadPlugin(const char* path) {
        char resolved[kPluginPathSize];
        if (!ResolvePluginPath(path, resolved)) {
            return 1;
        }
        platform::HMODULE module = platform::LoadLibraryA(resolved);
        if (module == nullptr) {
            return 2;
        }
        Object* object = nullptr;
        int code = 0;
        try {
            code = Bind(module, &object);
        } catch (...) {
            code = 5;
        }
        if (code != 0) {
            if (object != nullptr) {
                Traits::Release(object);
            }
            platform::FreeLibrary(module);
        }
        return code;
    }

    // Loads every module of the folder that matches the family's pattern.
    // -1 folder not resolvable, else the number of modules that failed.
    int LoadPluginsInFolder(const char* folder) {
        return LoadModulesInFolder(folder, Traits::kPattern, [this](const char* p) { return LoadPlugin(p); });
    }

    // Removes every entry of the type, keeping the order of the rest.
    void Unregister(int32_t typeId) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->typeId == typeId) {
                Destroy(**it);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void UnloadAll() {
        for (auto& entry : entries_) {
            Destroy(*entry);
        }
        entries_.clear();
    }

    // By the extension of a name (the text after its last '.', any case) against
    // the upper-case lists; entries the filter turns down are passed over.
    template <class Accept>
    Object* FindByExtension(const char* name, Accept&& accept) const {
        if (name == nullptr) {
            return nullptr;
        }
        const std::string ext = UpperExtensionOf(name);
        if (ext.empty()) {
            return nullptr;
        }
        for (const auto& entry : entries_) {
            if (ListsExtension(entry->extensions, ext) && accept(entry->object)) {
                return entry->object;
            }
        }
        return nullptr;
    }

    Object* FindByExtension(const char* name) const {
        return FindByExtension(name, [](Object*) { return true; });
    }

    // The first entry of the type (several may share one).
    Object* FindByType(int32_t typeId) const {
        const Entry* entry = FindEntryByType(typeId);
        return entry != nullptr ? entry->object : nullptr;
    }

    PluginAssistFunc2 GetAssistFunc2ByType(int32_t typeId) const {
        const Entry* entry = FindEntryByType(typeId);
        return entry != nullptr ? entry->assist2 : nullptr;
    }

    const Entry* FindEntryByType(int32_t typeId) const {
        for (const auto& entry : entries_) {
            if (entry->typeId == typeId) {
                return entry.get();
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Entry>>& Entries() const { return entries_; }

private:
    template <class F>
    static F Export(platform::HMODULE module, const char* name) {
        return reinterpret_cast<F>(platform::GetProcAddress(module, name));
    }

    // Looks the exports up in order, asks the module for its facts and object,
    // and appends the entry; the object is left in *object for the caller to
    // release when a later step fails.
    int Bind(platform::HMODULE module, Object** object) {
        const PluginExportNames& names = Traits::kExports;
        auto getType = Export<GetPluginTypeFunc>(module, names.type);
        auto getTypeString = Export<GetPluginTypeStringFunc>(module, names.typeString);
        auto getExt = Export<GetPluginSupportExtFunc>(module, names.supportExt);
        auto assist = Export<PluginAssistFunc>(module, names.assist);
        auto assist2 = Export<PluginAssistFunc2>(module, names.assist2);
        auto getObject = Export<typename Traits::GetObjectFunc>(module, names.object);
        if (getType == nullptr || getTypeString == nullptr || getExt == nullptr || assist == nullptr ||
            assist2 == nullptr || getObject == nullptr) {
            return 3;
        }
        auto configDialog = Export<PluginConfigDlgFunc>(module, names.configDialog);

        auto entry = std::make_unique<Entry>();
        entry->typeId = getType();
        entry->typeString = getTypeString();
        entry->extensions = getExt();
        *object = getObject();
        if (*object == nullptr) {
            return 4;
        }
        entry->object = *object;
        entry->module = module;
        entry->assist = assist;
        entry->assist2 = assist2;
        entry->configDialog = configDialog;
        entries_.push_back(std::move(entry));
        return 0;
    }

    static bool ListsExtension(const char* list, const std::string& ext) {
        if (list == nullptr) {
            return false;
        }
        for (const char* s = list; *s != '\0'; s += std::strlen(s) + 1) {
            if (ext == s) {
                return true;
            }
        }
        return false;
    }

    // The object's code may live in the module, so it goes first.
    static void Destroy(Entry& entry) {
        if (entry.object != nullptr) {
            Traits::Release(entry.object);
            entry.object = nullptr;
        }
        if (entry.module != nullptr) {
            platform::FreeLibrary(entry.module);
            entry.module = nullptr;
        }
    }

    std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace pmk

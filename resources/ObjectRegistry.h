#pragma once
// The part the effect and transition object managers share: an ordered list
// of named entries (registration order is search order) and the list of the
// *.DCP / *.TCP modules the entries came from.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/core/Module.h"
#include "resources/PluginFolder.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

// A loaded object module and how many entries still use it, minus one
// (0 means one user; a module that gave no entries stays at -1).
struct ModuleRecord {
    platform::HMODULE module = nullptr;
    int32_t count = -1;
};

// Entry needs: uint8_t type; const char* name; Factory factory;
// platform::HMODULE module; int32_t index; ModuleRecord* record.
template <class Entry, class Factory>
class ObjectRegistry {
public:
    ObjectRegistry() = default;
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;
    ~ObjectRegistry() {
        UnloadAll([](Entry&) {});
    }

    // Byte-for-byte, terminator included; the first in registration order.
    Entry* Find(const char* name) const {
        if (name == nullptr) {
            return nullptr;
        }
        for (const auto& entry : entries_) {
            if (entry->name != nullptr && std::strcmp(entry->name, name) == 0) {
                return entry.get();
            }
        }
        return nullptr;
    }

    // 0 appended, 2 no memory.
    int Append(const Entry& entry) {
        try {
            entries_.push_back(std::make_unique<Entry>(entry));
            return 0;
        } catch (...) {
            return 2;
        }
    }

    // 0 loaded; 1 path not resolvable; 2 module does not load; 3 a required
    // export is missing; 4 any other failure. decorate(entry, module) adds a
    // family's optional exports to each entry. A failed load leaves neither
    // the module nor any of its entries behind.
    template <class Decorate>
    int LoadModule(const char* path, Decorate decorate) {
        char resolved[kPluginPathSize];
        if (!ResolvePluginPath(path, resolved)) {
            return 1;
        }
        std::unique_ptr<ModuleRecord> record;
        try {
            record = std::make_unique<ModuleRecord>();
        } catch (...) {
            return 4;
        }
        record->module = platform::LoadLibraryA(resolved);
        if (record->module == nullptr) {
            return 2;
        }
        const size_t firstNew = entries_.size();
        int code = 0;
        try {
            code = Bind(*record, decorate);
            if (code == 0) {
                modules_.push_back(std::move(record));
            }
        } catch (...) {
            code = 4;
        }
        if (code != 0) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(firstNew), entries_.end());
            platform::FreeLibrary(record->module);
        }
        return code;
    }

    // Removes every entry of the type; a module goes when its last entry does.
    // onRemove runs for each entry before it is freed.
    template <class OnRemove>
    void UnregisterByType(uint8_t type, OnRemove onRemove) {
        for (auto it = entries_.begin(); it != entries_.end();) {
            Entry& entry = **it;
            if (entry.type != type) {
                ++it;
                continue;
            }
            onRemove(entry);
            if (entry.record != nullptr) {
                DropModuleUse(entry.record);
            }
            it = entries_.erase(it);
        }
    }

    template <class OnRemove>
    void UnloadAll(OnRemove onRemove) {
        for (auto& entry : entries_) {
            onRemove(*entry);
        }
        entries_.clear();
        for (auto& record : modules_) {
            platform::FreeLibrary(record->module);
        }
        modules_.clear();
    }

    const std::vector<std::unique_ptr<Entry>>& Entries() const { return entries_; }
    const std::vector<std::unique_ptr<ModuleRecord>>& Modules() const { return modules_; }

private:
    template <class F>
    static F Export(platform::HMODULE module, const char* name) {
        return reinterpret_cast<F>(platform::GetProcAddress(module, name));
    }

    template <class Decorate>
    int Bind(ModuleRecord& record, Decorate& decorate) {
        auto getNum = Export<GetObjectNumFunc>(record.module, kGetObjectNumExport);
        auto getObject = Export<Factory>(record.module, kGetObjectExport);
        auto getName = Export<GetObjectNameFunc>(record.module, kGetObjectNameExport);
        auto getType = Export<GetObjectTypeFunc>(record.module, kGetObjectTypeExport);
        if (getNum == nullptr || getObject == nullptr || getName == nullptr || getType == nullptr) {
            return 3;
        }
        const int32_t n = getNum();
        // A negative count read as unsigned would ask for billions of entries.
        if (n < 0) {
            return 4;
        }
        for (int32_t i = 0; i < n; ++i) {
            auto entry = std::make_unique<Entry>();
            entry->type = static_cast<uint8_t>(getType(i));
            entry->name = getName(i);
            entry->factory = getObject;
            entry->module = record.module;
            entry->index = i;
            entry->record = &record;
            decorate(*entry, record.module);
            entries_.push_back(std::move(entry));
            ++record.count;
        }
        return 0;
    }

    void DropModuleUse(ModuleRecord* record) {
        if (record->count > 0) {
            --record->count;
            return;
        }
        platform::FreeLibrary(record->module);
        auto it = std::find_if(modules_.begin(), modules_.end(), [record](const auto& r) { return r.get() == record; });
        if (it != modules_.end()) {
            modules_.erase(it);
        }
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<std::unique_ptr<ModuleRecord>> modules_;
};

}  // namespace pmk

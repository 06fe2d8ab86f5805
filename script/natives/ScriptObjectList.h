#pragma once
// The owning lists of objects that scripts create and release by handle
// (files, animation image sets, animation data, animation players). Listed
// objects carry the shared claim count: releasing through the list drops the
// list's claim, so an object with a second holder leaves the list and lives
// on for that holder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>

#include "framework/core/TaskBase.h"
#include "framework/core/TimerTaskList.h"
#include "script/natives/NativeArgs.h"
#include "script/natives/ScriptHandleTable.h"

namespace pmk {

// T: an object with AddRef, Release and RefCount (RefCounted) whose handle is
// made in T's own family.
template <class T>
class ScriptObjectList {
public:
    ScriptObjectList() = default;
    ~ScriptObjectList() { ReleaseAll(); }
    ScriptObjectList(const ScriptObjectList&) = delete;
    ScriptObjectList& operator=(const ScriptObjectList&) = delete;

    // Takes the creator's claim on a constructed and loaded object; its handle.
    int32_t Append(T* object) {
        if (!object) return 0;
        objects_.push_back(object);
        return ScriptHandles().HandleOf(object);
    }
    // The listed object behind a handle, null when the handle is 0, stale,
    // of another family or not in this list.
    T* Find(int32_t handle) const {
        T* object = ScriptHandles().Resolve<T>(handle);
        if (!object) return nullptr;
        return std::find(objects_.begin(), objects_.end(), object) != objects_.end() ? object : nullptr;
    }
    // 1 for a 0 handle; 2 when the list does not hold it; else the list's
    // claim is dropped, the object unlinked and 0.
    int Release(int32_t handle) {
        if (handle == 0) return 1;
        T* object = Find(handle);
        if (!object) return 2;
        objects_.erase(std::find(objects_.begin(), objects_.end(), object));
        object->Release();
        return 0;
    }
    // Release through the script variable holding the handle: 0 written there on success only.
    int Release(const ScriptRef& variable) {
        if (!variable) return 1;
        const int result = Release(variable.Get());
        if (result == 0) variable.Set(0);
        return result;
    }
    // Drops every claim in list order.
    void ReleaseAll() {
        while (!objects_.empty()) {
            T* object = objects_.front();
            objects_.pop_front();
            object->Release();
        }
    }
    size_t Count() const { return objects_.size(); }

private:
    std::list<T*> objects_;
};

// A timed object that draws on a script data object (an image set, animation
// data or a player); releasing or reloading that object first kills it.
class ScriptDataUser {
public:
    virtual ~ScriptDataUser() = default;
    virtual const void* UsedData() const = 0;
};

// Kills every live task on the list whose type code is one of types and
// which uses data (null data: every task of those types); the count killed.
int KillTasksUsing(TimerTaskList& tasks, std::initializer_list<int32_t> types, const void* data);

}  // namespace pmk

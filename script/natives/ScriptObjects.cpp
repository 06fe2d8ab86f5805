/*
 * Builds the objects that scripts hold by handle and files them in four program-wide lists, whose
 * Append supplies the handle. The three creators that read data share one template, which runs a
 * loader passed in as a lambda and appends only after a zero result; file objects have nothing to
 * load and go straight into their list. The release function empties the same four lists at the
 * end, once the tasks using their objects are out of the way.
 */
#include "script/natives/ScriptObjects.h"

#include <new>

namespace pmk {

ScriptObjectList<File> gScriptFileList;
ScriptObjectList<QagAnimationData> gAnimationImageList;
ScriptObjectList<ScriptAnimationData> gAnimationDataList;
ScriptObjectList<ScriptAnimationPlayer> gAnimationPlayerList;

namespace {

// Construct, run the loader, append on success; the object goes on failure.
template <class T, class List, class Load>
int Create(List& list, int32_t* handle, Load load) {
    // Cleared before anything can fail, so no early return leaves an old handle in the caller's
    // variable.
    if (handle) *handle = 0;
    T* object = new (std::nothrow) T;
    if (!object) return -1;
    int result;
    try {
        result = load(*object);
    } catch (...) {
        // A throwing loader becomes code -1, so the object is still released below and the
        // exception does not reach the script call.
        result = -1;
    }
    if (result != 0) {
        // The object is in no list yet, so this is the one place that lets go of it.
        object->Release();
        return result;
    }
    const int32_t h = list.Append(object);
    if (handle) *handle = h;
    return 0;
}

}  // namespace

int CreateFileObject(int32_t* handle) {
    if (handle) *handle = 0;
    auto* file = new (std::nothrow) File;
    // Out of memory answers 1 here, where the template answers -1.
    if (!file) return 1;
    const int32_t h = gScriptFileList.Append(file);
    if (handle) *handle = h;
    return 0;
}

int CreateAnimationImages(int32_t* handle, const char* fileName, bool want8Bit) {
    return Create<QagAnimationData>(gAnimationImageList, handle,
                                    [&](QagAnimationData& q) { return q.Load(fileName, want8Bit); });
}

int CreateAnimationData(int32_t* handle, const char* fileName) {
    return Create<ScriptAnimationData>(gAnimationDataList, handle,
                                       [&](ScriptAnimationData& d) { return d.Load(fileName); });
}

int CreateAnimationPlayer(int32_t* handle, const char* name, int32_t frameCount, int32_t timePerFrame,
                          AnimationListener* listener, ImageSurface* target, int32_t x, int32_t y, uint8_t playMode,
                          int32_t endMode, bool flag, bool want8Bit, int32_t colorKey) {
    return Create<ScriptAnimationPlayer>(gAnimationPlayerList, handle, [&](ScriptAnimationPlayer& p) {
        // The name is kept before Open runs. A null name is stored as empty because a std::string
        // cannot be assigned from null, while Open still receives the null itself.
        p.fileName = name ? name : "";
        return p.Open(name, frameCount, timePerFrame, listener, target, x, y, playMode, endMode, flag, want8Bit,
                      colorKey);
    });
}

void ReleaseAllScriptObjects(TimerTaskList* tasks) {
    // Tasks must go before the lists, or one could be left working on an object already released.
    // A null task list skips this step.
    if (tasks) {
        KillTasksUsing(*tasks, {kTypeScriptTask, kTypeAnimatedBackground, kTypeCelAnimation, kTypeScriptTask2},
                       nullptr);
    }
    gScriptFileList.ReleaseAll();
    gAnimationImageList.ReleaseAll();
    gAnimationDataList.ReleaseAll();
    gAnimationPlayerList.ReleaseAll();
}

}  // namespace pmk

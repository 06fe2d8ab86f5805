#pragma once
// The objects scripts create and release by handle, with the claim count the
// owning lists release through, and the four program-wide lists that own
// them. Creation follows one rule: construct, load or open, and only on
// success append; a failed creation leaves no object and no handle.
#include <cstdint>
#include <string>

#include "framework/core/File.h"
#include "framework/core/RefCounted.h"
#include "graphics/AnimationPlayer.h"
#include "graphics/QagAnimationData.h"
#include "resources/QadAnimationData.h"
#include "script/natives/ScriptObjectList.h"

namespace pmk {

// Files carry their own claim count; the animation data and players get one here.
class ScriptAnimationData : public QadAnimationData, public RefCounted {};
// A player remembers the file it opened, which reopening reads again.
class ScriptAnimationPlayer : public AnimationPlayer, public RefCounted {
public:
    std::string fileName;
};

extern ScriptObjectList<File> gScriptFileList;
extern ScriptObjectList<QagAnimationData> gAnimationImageList;
extern ScriptObjectList<ScriptAnimationData> gAnimationDataList;
extern ScriptObjectList<ScriptAnimationPlayer> gAnimationPlayerList;

// Each: 0 with the new object's handle in *handle; otherwise *handle is 0
// and the result is the creation's code (1 out of memory for a file; the
// loader's or opener's non-zero code; -1 an unexpected failure).
int CreateFileObject(int32_t* handle);
int CreateAnimationImages(int32_t* handle, const char* fileName, bool want8Bit);
int CreateAnimationData(int32_t* handle, const char* fileName);
int CreateAnimationPlayer(int32_t* handle, const char* name, int32_t frameCount, int32_t timePerFrame,
                          AnimationListener* listener, ImageSurface* target, int32_t x, int32_t y, uint8_t playMode,
                          int32_t endMode, bool flag, bool want8Bit, int32_t colorKey);

// Releases every listed object of the four lists, killing first the tasks
// that use animation data (13000, 15000, 13001, 13002) on the task list given.
void ReleaseAllScriptObjects(TimerTaskList* tasks);

}  // namespace pmk

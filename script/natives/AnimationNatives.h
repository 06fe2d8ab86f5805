#pragma once
// Animation image sets, animation data and players held by handle, the
// sequence, cel and driven animations that play them, and the sprite resize
// (54, 510-521, 532-536, 538-540). Releasing or reloading a set, data or player
// first kills the tasks that use it, so no task plays a freed object.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

class TimerTaskList;

// The list the script's timed objects run on (the game's); null until the
// game installs it, and then the natives that start tasks answer 0.
extern TimerTaskList* gTaskList;

int32_t Native_StartSpriteResize(NativeArgs& args);           // 54
int32_t Native_LoadAnimationImages(NativeArgs& args);         // 510
int32_t Native_ReleaseAnimationImages(NativeArgs& args);      // 511
int32_t Native_ReleaseAllAnimationImages(NativeArgs& args);   // 512
int32_t Native_ReloadAnimationImages(NativeArgs& args);       // 513
int32_t Native_PlayAnimationSequence(NativeArgs& args);       // 514
int32_t Native_GetSequenceState(NativeArgs& args);            // 515
int32_t Native_ChainNextSequence(NativeArgs& args);           // 516
int32_t Native_LoadAnimationData(NativeArgs& args);           // 517
int32_t Native_ReleaseAnimationData(NativeArgs& args);        // 518
int32_t Native_ReleaseAllAnimationData(NativeArgs& args);     // 519
int32_t Native_ReloadAnimationData(NativeArgs& args);         // 520
int32_t Native_GetAnimationDataValue(NativeArgs& args);       // 521
int32_t Native_CreateAnimationPlayer(NativeArgs& args);       // 532
int32_t Native_ReopenAnimationPlayer(NativeArgs& args);  // 537
int32_t Native_QueuePlayerSource(NativeArgs& args);           // 533
int32_t Native_RemoveQueuedSource(NativeArgs& args);          // 534
int32_t Native_ReleaseAnimationPlayer(NativeArgs& args);      // 535
int32_t Native_ReleaseAllAnimationPlayers(NativeArgs& args);  // 536
int32_t Native_StartCelAnimation(NativeArgs& args);           // 538
int32_t Native_StartDrivenAnimation(NativeArgs& args);        // 539
int32_t Native_GetPlayerImage(NativeArgs& args);              // 540

}  // namespace pmk

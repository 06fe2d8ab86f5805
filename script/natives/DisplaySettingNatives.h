#pragma once
// Display settings, owner tags, image cache and decoder plug-in, task and
// effect natives (196-221). Each forwards to one engine operation. Task and
// effect handles live in the TaskBase family: the list deletes an effect
// that ends, its handle goes stale, and the effect natives answer as for a
// null handle instead of reaching a deleted object.
#include <cstdint>
#include <vector>

#include "resources/PluginModuleApi.h"
#include "script/natives/NativeArgs.h"

namespace pmk {

class Canvas;

// The call's slots from first on as an ArgWord block for an effect,
// transition or plug-in, which reads as many words as its operation needs:
// as many as the call's block holds (at most 32), then zeros.
std::vector<ArgWord> CallSlotWords(NativeArgs& args, int first);

// Native 203's rule: a request below -1 takes the budget from the
// image-cache setting s (s - 1 when that is 0 or less, else (s - 1) x 4 MB).
int32_t ImageCacheBudgetRequest(int32_t megabytes, uint8_t setting);

int32_t Native_SetVBlankMode(NativeArgs& args);
int32_t Native_GetVBlankMode(NativeArgs& args);
int32_t Native_SetClearColor(NativeArgs& args);
int32_t Native_SetClearEachFrame(NativeArgs& args);
int32_t Native_DestroyAllObjects(NativeArgs& args);
int32_t Native_SetOwnerTag(NativeArgs& args);
int32_t Native_DestroyByOwnerTag(NativeArgs& args);
int32_t Native_SetImageCacheBudget(NativeArgs& args);
int32_t Native_PreloadImage(NativeArgs& args);
int32_t Native_LoadImagePlugin(NativeArgs& args);
int32_t Native_LoadImagePluginFolder(NativeArgs& args);
int32_t Native_UnloadImagePlugin(NativeArgs& args);
int32_t Native_CallImagePluginAssist(NativeArgs& args);
int32_t Native_IsScreenFitted(NativeArgs& args);
int32_t Native_GetScreenFitRect(NativeArgs& args);
int32_t Native_IsTaskListed(NativeArgs& args);
int32_t Native_KillTask(NativeArgs& args);
int32_t Native_KillTasksByType(NativeArgs& args);
int32_t Native_PauseTask(NativeArgs& args);
int32_t Native_PauseTasksByType(NativeArgs& args);
int32_t Native_ResumeTask(NativeArgs& args);
int32_t Native_ResumeTasksByType(NativeArgs& args);
// Destroys at once the effects scripts started on the canvas, which is about to go.
void EndEffectsOnCanvas(const Canvas* canvas);
int32_t Native_StartEffect(NativeArgs& args);
int32_t Native_EffectCommand(NativeArgs& args);
int32_t Native_EffectQuery(NativeArgs& args);
int32_t Native_CallEffectAssist(NativeArgs& args);

}  // namespace pmk

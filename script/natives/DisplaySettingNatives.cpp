/*
 * Carries script calls to the display, the image loader, the timer task list and the effect
 * registry, and answers with a plain integer. These managers are checked before use, so a call
 * made while one is absent does nothing or returns a fallback or failure value. Calls with a
 * varying number of words for an effect or plug-in go through CallSlotWords, which turns the
 * remaining slots into a fixed, zero-padded block. Native_StartEffect records each effect that has
 * a handle in gEffectTargets with its canvas; EndEffectsOnCanvas works from that record, so it has
 * to run before the canvas is destroyed.
 */
#include "script/natives/DisplaySettingNatives.h"

#include <utility>
#include <vector>

#include <algorithm>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "effects/base/CanvasLookup.h"
#include "framework/core/TimerTaskList.h"
#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"
#include "resources/ImageLoaderManager.h"
#include "script/natives/DisplayNativeServices.h"

namespace pmk {

// While this is null there is no task list and no clear-each-frame flag, the image-cache setting
// counts as 0 and priority changes count as allowed.
DisplayNativeServices* gDisplayNativeServices = nullptr;

namespace {

// CallSlotWords returns exactly this many words however few the call supplied, so a receiver may
// read up to index 31 without leaving the block.
constexpr uint32_t kMaxSlotWords = 32;

TimerTaskList* Tasks() { return gDisplayNativeServices ? gDisplayNativeServices->Tasks() : nullptr; }

bool NoPriorityChanges() { return gDisplayNativeServices && gDisplayNativeServices->NoPriorityChanges(); }

TaskBase* TaskArg(NativeArgs& args, int k) { return args.handle<TaskBase>(k); }

// A live effect on the task list: one that ended or was killed is gone for
// the script even before the list deletes it.
EffectObject* LiveEffect(NativeArgs& args, int k) {
    // The handle resolves in the TaskBase family, so it may name a task that is no effect; the
    // cast gives null for that as well as for a null handle.
    auto* effect = dynamic_cast<EffectObject*>(TaskArg(args, k));
    TimerTaskList* tasks = Tasks();
    if (!effect || !tasks) return nullptr;
    const std::vector<TaskBase*> live = tasks->LiveTasks();
    return std::find(live.begin(), live.end(), effect) != live.end() ? effect : nullptr;
}

}  // namespace

std::vector<ArgWord> CallSlotWords(NativeArgs& args, int first) {
    // BlockRoom counts bytes and a slot takes 4. With 20 bytes of room and first = 2, room is 5,
    // so 3 slots are read and 29 zeros follow. The test before the subtraction matters because
    // both values are unsigned: with first past room the difference would wrap to a huge count.
    const uint32_t room = args.Arena().BlockRoom(args.Block()) / 4;
    const auto from = static_cast<uint32_t>(first);
    const uint32_t count = room > from ? std::min(room - from, kMaxSlotWords) : 0;
    std::vector<ArgWord> words;
    words.reserve(kMaxSlotWords);
    for (uint32_t i = 0; i < count; ++i) words.push_back(static_cast<ArgWord>(args.i32(first + static_cast<int>(i))));
    words.resize(kMaxSlotWords, 0);
    return words;
}

int32_t ImageCacheBudgetRequest(int32_t megabytes, uint8_t setting) {
    // -1 and 0 pass through unchanged, just like a positive size; only -2 and lower consult the
    // setting.
    if (megabytes >= -1) return megabytes;
    // The subtraction is signed, so a setting of 0 gives -1. A setting of 1 gives 0, and a setting
    // of 3 gives (3 - 1) * 4 = 8.
    const int32_t s = int32_t{setting} - 1;
    return s <= 0 ? s : s * 4;
}

// Only the low 8 bits are stored, so 256 reads back as 0 from Native_GetVBlankMode.
int32_t Native_SetVBlankMode(NativeArgs& args) {
    if (gDisplay) gDisplay->vblankMode = static_cast<uint8_t>(args.i32(0));
    return 0;
}

int32_t Native_GetVBlankMode(NativeArgs&) { return gDisplay ? gDisplay->vblankMode : 0; }

// Each component is cut to its low 8 bits rather than clamped: 256 becomes 0 and -1 becomes 255.
int32_t Native_SetClearColor(NativeArgs& args) {
    if (gDisplay) {
        gDisplay->clearR = static_cast<uint8_t>(args.i32(0));
        gDisplay->clearG = static_cast<uint8_t>(args.i32(1));
        gDisplay->clearB = static_cast<uint8_t>(args.i32(2));
    }
    return 0;
}

int32_t Native_SetClearEachFrame(NativeArgs& args) {
    uint8_t* flag = gDisplayNativeServices ? gDisplayNativeServices->ClearEachFrameFlag() : nullptr;
    // Only bit 0 counts, so 2 turns the flag off and 3 turns it on.
    if (flag) *flag = static_cast<uint8_t>(args.i32(0) & 1);
    return 0;
}

int32_t Native_DestroyAllObjects(NativeArgs&) {
    if (gDisplay) gDisplay->DestroyAllObjects();
    return 0;
}

// Returns the tag that was in force before, so a script can put it back later; without a display
// nothing changes and the answer is 0.
int32_t Native_SetOwnerTag(NativeArgs& args) {
    const uint32_t tag = args.u32(0);
    if (!gDisplay) return 0;
    const uint32_t previous = gDisplay->GetResourceTag();
    gDisplay->SetResourceTag(tag);
    return static_cast<int32_t>(previous);
}

int32_t Native_DestroyByOwnerTag(NativeArgs& args) {
    const uint32_t tag = args.u32(0);
    const auto flags = static_cast<uint8_t>(args.i32(1));
    if (gDisplay) gDisplay->DestroyByOwnerTag(tag, flags);
    return 0;
}

int32_t Native_SetImageCacheBudget(NativeArgs& args) {
    const int32_t megabytes = args.i32(0);
    // Without services the setting is 0, which turns a request below -1 into -1.
    const uint8_t setting = gDisplayNativeServices ? gDisplayNativeServices->ImageCacheSetting() : 0;
    if (gImageLoaderManager) gImageLoaderManager->SetCacheBudget(ImageCacheBudgetRequest(megabytes, setting));
    return 0;
}

int32_t Native_PreloadImage(NativeArgs& args) {
    const char* file = args.str(0);
    // 2 reports a faulted argument and 1 a missing loader; otherwise the loader's own result is
    // passed on.
    if (args.Faulted()) return 2;
    if (!gImageLoaderManager) return 1;
    return gImageLoaderManager->PreloadImage(file);
}

int32_t Native_LoadImagePlugin(NativeArgs& args) {
    const char* path = args.str(0);
    if (args.Faulted() || !path) return 1;
    if (!gImageLoaderManager) return 5;
    return gImageLoaderManager->LoadPlugin(path);
}

int32_t Native_LoadImagePluginFolder(NativeArgs& args) {
    const char* folder = args.str(0);
    if (args.Faulted() || !folder || !gImageLoaderManager) return -1;
    return gImageLoaderManager->LoadPluginsInFolder(folder);
}

int32_t Native_UnloadImagePlugin(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (!gImageLoaderManager) return 0;
    // -1 stands for all plug-ins, any other value for one type. The script gets 0 either way.
    if (type == -1) {
        gImageLoaderManager->UnloadAllPlugins();
    } else {
        gImageLoaderManager->UnregisterPlugin(type);
    }
    return 0;
}

int32_t Native_CallImagePluginAssist(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (args.Faulted() || !gImageLoaderManager) return -2;
    PluginAssistFunc2 assist = gImageLoaderManager->GetAssistFunc2ByType(type);
    if (!assist) return -2;
    // Slot 0 held the type, so the plug-in's own words start at slot 1. What the function returns
    // goes back to the script unchanged.
    const std::vector<ArgWord> words = CallSlotWords(args, 1);
    return assist(words.data());
}

int32_t Native_IsScreenFitted(NativeArgs&) { return gDisplay && gDisplay->FitInUse() ? 1 : 0; }

int32_t Native_GetScreenFitRect(NativeArgs& args) {
    const ScriptRef x = args.ref(0), y = args.ref(1), w = args.ref(2), h = args.ref(3);
    // Without an active fit the answer is 0 and no variable is written. Otherwise each reference
    // is optional, so a script can ask for the width alone.
    if (args.Faulted() || !gDisplay || !gDisplay->FitActive()) return 0;
    const FitRect fit = gDisplay->Fit();
    if (x) x.Set(fit.x);
    if (y) y.Set(fit.y);
    if (w) w.Set(fit.w);
    if (h) h.Set(fit.h);
    return 1;
}

int32_t Native_IsTaskListed(NativeArgs& args) {
    TaskBase* task = TaskArg(args, 0);
    TimerTaskList* tasks = Tasks();
    return task && tasks && tasks->Contains(task) ? 1 : 0;
}

int32_t Native_KillTask(NativeArgs& args) {
    // Slot 0 refers to the variable holding the handle, while Native_PauseTask and
    // Native_ResumeTask take the handle itself. The handle must be resolved before the variable is
    // zeroed, or there would be nothing left to look up.
    const ScriptRef var = args.ref(0);
    if (args.Faulted() || !var) return 0;
    TaskBase* task = ScriptHandles().Resolve<TaskBase>(var.Get());
    // Cleared first: a task whose destruction clears its owner's variable
    // finds it cleared already.
    var.Set(0);
    TimerTaskList* tasks = Tasks();
    return tasks && tasks->Kill(task) ? 1 : 0;
}

int32_t Native_KillTasksByType(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (TimerTaskList* tasks = Tasks()) tasks->KillByType(type);
    return 0;
}

int32_t Native_PauseTask(NativeArgs& args) {
    TaskBase* task = TaskArg(args, 0);
    TimerTaskList* tasks = Tasks();
    return task && tasks && tasks->PauseTask(task) ? 1 : 0;
}

int32_t Native_PauseTasksByType(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (TimerTaskList* tasks = Tasks()) tasks->PauseByType(type);
    return 0;
}

int32_t Native_ResumeTask(NativeArgs& args) {
    TaskBase* task = TaskArg(args, 0);
    TimerTaskList* tasks = Tasks();
    return task && tasks && tasks->ResumeTask(task) ? 1 : 0;
}

int32_t Native_ResumeTasksByType(NativeArgs& args) {
    const int32_t type = args.i32(0);
    if (TimerTaskList* tasks = Tasks()) tasks->ResumeByType(type);
    return 0;
}

namespace {

// The effects scripts started and the canvas each works on, so that an effect
// goes before its canvas does; ended effects' handles no longer resolve.
std::vector<std::pair<int32_t, const Canvas*>> gEffectTargets;

}  // namespace

void EndEffectsOnCanvas(const Canvas* canvas) {
    TimerTaskList* tasks = Tasks();
    // One pass does two jobs: entries whose handle no longer resolves are dropped whatever their
    // canvas, and those on this canvas are ended and dropped. The stored canvas pointer is only
    // compared, never followed, so an old entry may outlast its canvas.
    std::erase_if(gEffectTargets, [&](const std::pair<int32_t, const Canvas*>& e) {
        TaskBase* effect = ScriptHandles().Resolve<TaskBase>(e.first);
        if (!effect) return true;
        if (e.second != canvas) return false;
        // This runs while erase_if is walking gEffectTargets, so nothing reached from an effect's
        // destruction may add to or remove from that vector.
        if (tasks) tasks->Destroy(effect);
        return true;
    });
}

int32_t Native_StartEffect(NativeArgs& args) {
    Canvas* canvas = GetImageCanvas(args.handle<ImageBase>(0));
    const char* name = args.str(1);
    TimerTaskList* tasks = Tasks();
    if (args.Faulted() || !canvas || !name || !tasks || !gEffectRegistry) return 0;
    EffectObject* effect = gEffectRegistry->CreateObject(name);
    if (!effect) return 0;
    // Only kBoostAllowed is turned into kBoostNever; an effect in another state keeps it. Doing
    // this before SetupV means the effect is set up with its final state.
    if (NoPriorityChanges() && effect->BoostState() == EffectObject::kBoostAllowed)
        effect->SetBoostState(EffectObject::kBoostNever);
    const std::vector<ArgWord> words = CallSlotWords(args, 2);
    // Slots 0 and 1 held the image and the name, so set-up reads its words from slot 2 on. A
    // non-zero result is a failure: the effect is released here and never gets a handle.
    if (effect->SetupV(tasks, static_cast<void*>(canvas), words.data()) != 0) {
        effect->Release();
        return 0;
    }
    const int32_t handle = ScriptHandles().HandleOf<TaskBase>(effect);
    // EndEffectsOnCanvas finds effects by handle, so an entry without one would be of no use.
    if (handle) gEffectTargets.emplace_back(handle, canvas);
    return handle;
}

int32_t Native_EffectCommand(NativeArgs& args) {
    EffectObject* effect = LiveEffect(args, 0);
    // -1 answers for an effect that is no longer live; otherwise the result is whatever CommandV
    // returns.
    if (!effect) return -1;
    const std::vector<ArgWord> words = CallSlotWords(args, 1);
    return effect->CommandV(words.data());
}

int32_t Native_EffectQuery(NativeArgs& args) {
    EffectObject* effect = LiveEffect(args, 0);
    if (!effect) return -1;
    const std::vector<ArgWord> words = CallSlotWords(args, 1);
    return effect->QueryV(words.data());
}

int32_t Native_CallEffectAssist(NativeArgs& args) {
    const char* name = args.str(0);
    if (args.Faulted() || !name || !gEffectRegistry) return -1;
    // The function is found by the effect's registered name and no effect is created, so this
    // works without a canvas or a task list.
    PluginAssistFunc2 assist = gEffectRegistry->FindAssistFunc2(name);
    if (!assist) return -1;
    const std::vector<ArgWord> words = CallSlotWords(args, 1);
    return assist(words.data());
}

}  // namespace pmk

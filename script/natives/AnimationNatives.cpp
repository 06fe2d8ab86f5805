/*
 * Script natives for animation image sets, animation data, animation players and the tasks that
 * run them. They read arguments by slot, turn script handles into live objects, and then create,
 * release, reload or start something; started tasks go back to the script as handles. Tasks hold
 * pointers to these objects, so the release and reload natives stop the tasks involved before they
 * touch the object. Natives that start tasks need both the motion services and the task list, and
 * answer 0 while either is absent.
 */
#include "script/natives/AnimationNatives.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "display/device/Canvas.h"
#include "display/scene/Sprite.h"
#include "effects/base/CanvasLookup.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "media/SoundBuffer.h"
#include "script/natives/ScriptMotionServices.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/ScriptObjects.h"

namespace pmk {

// Null until it is set elsewhere; until then Kill does nothing and no task counts as running.
TimerTaskList* gTaskList = nullptr;

namespace {

constexpr int32_t kOmitted = NativeArgs::kOmittedArgument;

bool Flag(int32_t v) { return v != 0; }

// A null task becomes handle 0, the same answer scripts get when the arguments were refused.
int32_t TaskHandle(TaskBase* task) { return task ? ScriptHandles().HandleOf<TaskBase>(task) : 0; }

// The pointer arrives as const void*, so no base-class adjustment can happen after the call.
// Callers whose tasks know the object by a base class must cast to that base first, or the
// addresses may not compare equal.
void Kill(std::initializer_list<int32_t> types, const void* data) {
    if (gTaskList) KillTasksUsing(*gTaskList, types, data);
}

// The layer of a display object with a canvas (image kinds 7 to 10).
Layer* LayerOf(int32_t handle) {
    Canvas* canvas = GetImageCanvas(ScriptHandles().Resolve<ImageBase>(handle));
    return canvas ? canvas->GetLayer() : nullptr;
}

// A display object that a player draws into and tells: image objects and
// drawables both may be one.
AnimationListener* ListenerOf(int32_t handle) {
    // An image match settles the answer: if that image is no listener the result is null, and the
    // drawable lookup is not tried.
    if (auto* image = ScriptHandles().Resolve<ImageBase>(handle)) return dynamic_cast<AnimationListener*>(image);
    if (auto* drawable = ScriptHandles().Resolve<Drawable>(handle)) return dynamic_cast<AnimationListener*>(drawable);
    return nullptr;
}

// The leading decimal number of a text in the C locale; 0 for none or no text.
double Number(const char* text) {
    // The blanks and one plus sign are skipped by hand because std::from_chars accepts neither. It
    // reads the longest valid prefix and leaves value untouched on failure, so " +1.5x" gives 1.5
    // and "abc" gives 0.
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '+') ++text;
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// The running 13000 task behind a handle; *code says why there is none.
TaskBase* RunningTask(int32_t handle) {
    // A handle that still resolves is not enough: a task marked dead or no longer in the list
    // counts as gone. The type is not tested here; both callers compare GetTypeCode themselves.
    TaskBase* task = ScriptHandles().Resolve<TaskBase>(handle);
    if (!task || task->dead || !gTaskList || !gTaskList->Contains(task)) return nullptr;
    return task;
}

// The player's open arguments from slot 0: a1 name (the player when reopening),
// a2 frame count, a3 time per frame, a4 listener, a5 image object, a6 x, a7 y,
// a8 play mode, a9 end mode.
struct OpenArgs {
    const char* name = nullptr;
    int32_t frameCount = 0, timePerFrame = 0;
    AnimationListener* listener = nullptr;
    ImageSurface* target = nullptr;
    int32_t x = 0, y = 0;
    uint8_t playMode = 0;
    int32_t endMode = 0;
    // These defaults, with colorKey below, stand when the script omits the optional last group of
    // arguments.
    bool flag = false, want8Bit = false;
    int32_t colorKey = -1;
    bool badImage = false;
    bool badListener = false;
};

// Pass named = false when slot 0 holds a player handle instead of a text. Slots 8 and up are left
// to the callers, because the two open natives detect the omitted group differently.
OpenArgs ReadOpenArgs(NativeArgs& args, bool named = true) {
    OpenArgs o;
    if (named) o.name = args.str(0);
    o.frameCount = args.i32(1);
    o.timePerFrame = args.i32(2);
    const int32_t listener = args.i32(3);
    o.listener = ListenerOf(listener);
    // Handle 0 is a valid way to ask for no listener; only a non-zero handle that yields none is
    // an error. The image below follows the same rule.
    o.badListener = listener != 0 && !o.listener;
    const int32_t image = args.i32(4);
    o.target = dynamic_cast<ImageSurface*>(GetObjectImage(image));
    o.badImage = image != 0 && !o.target;
    o.x = args.i32(5);
    o.y = args.i32(6);
    o.playMode = static_cast<uint8_t>(args.i32(7));
    return o;
}

}  // namespace

int32_t Native_LoadAnimationImages(NativeArgs& args) {
    const char* name = args.str(0);
    const int32_t want8Bit = args.i32(1);
    if (args.Faulted()) return 0;
    int32_t handle = 0;
    CreateAnimationImages(&handle, name, Flag(want8Bit));
    return handle;
}

int32_t Native_ReleaseAnimationImages(NativeArgs& args) {
    const ScriptRef variable = args.ref(0);
    if (!variable) return 1;
    // Find takes the handle stored in the variable, while Release takes the variable itself. Tasks
    // playing the set go first, since they would otherwise keep a pointer to it.
    if (QagAnimationData* set = gAnimationImageList.Find(variable.Get())) Kill({kTypeScriptTask}, set);
    return gAnimationImageList.Release(variable);
}

int32_t Native_ReleaseAllAnimationImages(NativeArgs&) {
    Kill({kTypeScriptTask}, nullptr);
    gAnimationImageList.ReleaseAll();
    return 0;
}

int32_t Native_ReloadAnimationImages(NativeArgs& args) {
    QagAnimationData* set = gAnimationImageList.Find(args.i32(0));
    const char* name = args.str(1);
    const int32_t want8Bit = args.i32(2);
    // Checked before Kill, so a faulty call leaves running animations alone.
    if (args.Faulted() || !set) return -2;
    Kill({kTypeScriptTask}, set);
    return set->Load(name, Flag(want8Bit));
}

int32_t Native_PlayAnimationSequence(NativeArgs& args) {
    Task13000Start s;
    s.layer = LayerOf(args.i32(0));
    s.set = gAnimationImageList.Find(args.i32(1));
    s.sequence = args.i32(2);
    s.loopCount = args.i32(3);
    // A -1 in slot 4 marks the whole optional group as absent: slots 5 to 9 are not read and the
    // Task13000Start defaults stay. A priority of -1 therefore cannot be passed explicitly.
    if (args.i32(4) != -1) {
        s.priority = args.i32(4);
        s.offsetX = args.i32(5);
        s.offsetY = args.i32(6);
        s.catchUp = Flag(args.i32(7));
        s.finishAtEnd = Flag(args.i32(8));
        s.startDelayMs = args.u32(9);
    }
    if (args.Faulted() || !s.layer || !s.set || !gScriptMotionServices || !gTaskList) return 0;
    return TaskHandle(gScriptMotionServices->StartTask13000(gTaskList, s));
}

int32_t Native_GetSequenceState(NativeArgs& args) {
    TaskBase* task = RunningTask(args.i32(0));
    // An ended task, one of another type and absent services all answer 0.
    if (!task || task->GetTypeCode() != kTypeScriptTask || !gScriptMotionServices) return 0;
    return gScriptMotionServices->GetTask13000PlayState(task);
}

int32_t Native_ChainNextSequence(NativeArgs& args) {
    const int32_t handle = args.i32(0), sub = args.i32(1), loopCount = args.i32(2);
    if (args.Faulted()) return -2;
    // The order of the checks fixes the code a script sees: -1 for handle 0, -2 for a task no
    // longer running, -3 for another task type, -4 for a non-zero sub. Handle 0 with a non-zero
    // sub thus gives -1.
    if (handle == 0) return -1;
    TaskBase* task = RunningTask(handle);
    if (!task) return -2;
    if (task->GetTypeCode() != kTypeScriptTask) return -3;
    if (sub != 0) return -4;
    if (!gScriptMotionServices) return -2;
    gScriptMotionServices->ChainTask13000(task, loopCount);
    return 0;
}

int32_t Native_LoadAnimationData(NativeArgs& args) {
    const char* name = args.str(0);
    if (args.Faulted()) return 0;
    int32_t handle = 0;
    CreateAnimationData(&handle, name);
    return handle;
}

int32_t Native_ReleaseAnimationData(NativeArgs& args) {
    const ScriptRef variable = args.ref(0);
    if (!variable) return 1;
    if (ScriptAnimationData* data = gAnimationDataList.Find(variable.Get()))
        Kill({kTypeAnimatedBackground}, static_cast<QadAnimationData*>(data));
    return gAnimationDataList.Release(variable);
}

int32_t Native_ReleaseAllAnimationData(NativeArgs&) {
    Kill({kTypeAnimatedBackground}, nullptr);
    gAnimationDataList.ReleaseAll();
    return 0;
}

int32_t Native_ReloadAnimationData(NativeArgs& args) {
    ScriptAnimationData* data = gAnimationDataList.Find(args.i32(0));
    const char* name = args.str(1);
    if (args.Faulted() || !data) return -2;
    // Load refills the same object, so tasks using the old contents must be gone first.
    Kill({kTypeAnimatedBackground}, static_cast<QadAnimationData*>(data));
    return data->Load(name);
}

int32_t Native_GetAnimationDataValue(NativeArgs& args) {
    const ScriptAnimationData* data = gAnimationDataList.Find(args.i32(0));
    const int32_t selector = args.i32(1);
    if (args.Faulted() || !data) return 0;
    const uint8_t* h = data->GetHeader();
    // Two header bytes, low byte first, read as unsigned: 0x34 then 0x12 gives 0x1234, or 4660.
    // The result is never negative.
    auto word = [h](int at) { return static_cast<int32_t>(h[at] | h[at + 1] << 8); };
    switch (selector) {
    case 0: return word(10);
    case 1: return data->GetRecordCount();  // the terminator included
    case 2: return word(4);
    case 3: return word(6);
    default: return 0;
    }
}

int32_t Native_CreateAnimationPlayer(NativeArgs& args) {
    OpenArgs o = ReadOpenArgs(args);
    o.endMode = args.i32(8);
    // Slot 9 decides for slots 9 to 11 together.
    if (args.i32(9) != kOmitted) {
        o.flag = Flag(args.i32(9));
        o.want8Bit = Flag(args.i32(10));
        o.colorKey = args.i32(11);
    }
    // A bad listener answers 0 but a bad image answers 1 in place of a handle; with both bad, 0
    // wins.
    if (args.Faulted() || o.badListener) return 0;
    if (o.badImage) return 1;
    int32_t handle = 0;
    CreateAnimationPlayer(&handle, o.name, o.frameCount, o.timePerFrame, o.listener, o.target, o.x, o.y, o.playMode,
                          o.endMode, o.flag, o.want8Bit, o.colorKey);
    return handle;
}

// The player opens its own file again with new arguments; an omitted group
// keeps the end mode slot as given.
int32_t Native_ReopenAnimationPlayer(NativeArgs& args) {
    ScriptAnimationPlayer* player = gAnimationPlayerList.Find(args.i32(0));
    OpenArgs o = ReadOpenArgs(args, false);
    o.endMode = args.i32(8);
    // Here slot 8, not slot 9, tells whether the group was given. When it is omitted, kOmitted
    // itself travels on to Open as the end mode.
    if (o.endMode != kOmitted) {
        o.flag = Flag(args.i32(9));
        o.want8Bit = Flag(args.i32(10));
        o.colorKey = args.i32(11);
    }
    if (args.Faulted() || !player) return -2;
    if (o.badImage || o.badListener) return 1;
    // Both task types that run a player are stopped before it opens again with a new target and
    // listener.
    Kill({kTypeCelAnimation, kTypeScriptTask2}, static_cast<AnimationPlayer*>(player));
    return player->Open(player->fileName.c_str(), o.frameCount, o.timePerFrame, o.listener, o.target, o.x, o.y,
                        o.playMode, o.endMode, o.flag, o.want8Bit, o.colorKey);
}

int32_t Native_QueuePlayerSource(NativeArgs& args) {
    ScriptAnimationPlayer* player = gAnimationPlayerList.Find(args.i32(0));
    AnimationListener* object = ListenerOf(args.i32(1));
    // Unresolved handles are ignored silently; the script gets 0 either way.
    if (!args.Faulted() && player && object) player->QueueSource(object);
    return 0;
}

int32_t Native_RemoveQueuedSource(NativeArgs& args) {
    ScriptAnimationPlayer* player = gAnimationPlayerList.Find(args.i32(0));
    AnimationListener* object = ListenerOf(args.i32(1));
    if (!args.Faulted() && player && object) player->RemoveQueued(object);
    return 0;
}

int32_t Native_ReleaseAnimationPlayer(NativeArgs& args) {
    const ScriptRef variable = args.ref(0);
    if (!variable) return 1;
    if (ScriptAnimationPlayer* player = gAnimationPlayerList.Find(variable.Get()))
        Kill({kTypeCelAnimation, kTypeScriptTask2}, static_cast<AnimationPlayer*>(player));
    return gAnimationPlayerList.Release(variable);
}

int32_t Native_ReleaseAllAnimationPlayers(NativeArgs&) {
    Kill({kTypeCelAnimation, kTypeScriptTask2}, nullptr);
    gAnimationPlayerList.ReleaseAll();
    return 0;
}

int32_t Native_StartCelAnimation(NativeArgs& args) {
    ScriptAnimationPlayer* player = gAnimationPlayerList.Find(args.i32(0));
    // Only the low byte survives: 257 becomes 1 and 256 becomes 0.
    const uint8_t loopCount = static_cast<uint8_t>(args.i32(1));
    const uint32_t pause = args.u32(2), range = args.u32(3);
    const bool pauseFirst = Flag(args.i32(4));
    if (args.Faulted() || !player || !gScriptMotionServices || !gTaskList) return 0;
    return TaskHandle(gScriptMotionServices->StartCelAnimationAction(gTaskList, player, nullptr, loopCount, pause,
                                                                     range, pauseFirst, &gSharedRandom));
}

int32_t Native_StartDrivenAnimation(NativeArgs& args) {
    ScriptAnimationPlayer* player = gAnimationPlayerList.Find(args.i32(0));
    SoundBuffer* driver = ScriptHandles().Resolve<SoundBuffer>(args.i32(1));
    if (args.Faulted() || !player || !driver || !gScriptMotionServices || !gTaskList) return 0;
    return TaskHandle(gScriptMotionServices->StartTask13002(gTaskList, player, driver));
}

int32_t Native_GetPlayerImage(NativeArgs& args) {
    ScriptAnimationPlayer* player = gAnimationPlayerList.Find(args.i32(0));
    if (!player) return 0;
    // The image the player was told to draw into comes first; the strip answers only when there is
    // no target.
    ImageSurface* image = player->GetTarget() ? player->GetTarget() : player->GetStrip();
    return ScriptHandles().HandleOf<ImageBase>(image);
}

int32_t Native_StartSpriteResize(NativeArgs& args) {
    // Handles resolve as Drawable, so the cast turns away drawables that are not sprites.
    auto* sprite = dynamic_cast<Sprite*>(ScriptHandles().Resolve<Drawable>(args.i32(0)));
    const uint32_t mode = args.u32(1);
    const uint32_t duration = args.u32(2);
    const char* ratioText = args.str(3);
    const char* easingText = args.str(4);
    // Mode is unsigned, so a script's -1 arrives as a huge value and is refused as well.
    if (args.Faulted() || !sprite || mode > 1 || !gScriptMotionServices || !gTaskList) return 0;
    const float ratio = static_cast<float>(Number(ratioText));
    // The size is taken when the native runs and rounded with halves away from zero: width 25 at
    // ratio "0.5" is 12.5 and becomes 13.
    const auto width = static_cast<int32_t>(std::lround(sprite->GetWidth() * static_cast<double>(ratio)));
    const auto height = static_cast<int32_t>(std::lround(sprite->GetHeight() * static_cast<double>(ratio)));
    PathSizeActionSetup setup;
    // Half the duration, rounded down: 1001 gives 500.
    setup.intervalMs = duration >> 1;
    setup.easing = Number(easingText);
    setup.horizontalAnchor = 1;
    // A shrink in mode 0 keeps the bottom edge where it is.
    setup.verticalAnchor = mode == 0 && ratio < 1.0f ? 2 : 1;
    return TaskHandle(gScriptMotionServices->StartPathSizeAction(gTaskList, sprite, setup, width, height));
}

}  // namespace pmk

// Handles of the objects scripts hold: revocation by the object bases, the
// owning script object lists, the image lookup and the shared argument rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/items/ImageItem.h"
#include "display/scene/RectItem.h"
#include "framework/core/File.h"
#include "framework/core/RefCounted.h"
#include "framework/core/TaskBase.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/AnimationPlayer.h"
#include "graphics/DibSurface.h"
#include "graphics/QagAnimationData.h"
#include "resources/QadAnimationData.h"
#include "script/natives/NativeArgs.h"
#include "script/natives/ScriptArgWords.h"
#include "script/natives/ScriptObjectList.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/ScriptObjects.h"
#include "script/vm/ScriptArena.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeUiElement.h"

namespace pmk {
namespace {

// Update and Finish do nothing, so the tests that use this task depend only on its being created,
// listed and deleted.
class Ticker : public TaskBase {
public:
    int Update(uint32_t) override { return 0; }
    void Finish() override {}
};

// Reports whatever type code and data pointer it was built with, which are the two things
// KillTasksUsing matches on. The pointer is only compared, so the task does not own the data.
class DataTask : public TaskBase, public ScriptDataUser {
public:
    DataTask(int32_t type, const void* data) : type_(type), data_(data) {}
    int32_t GetTypeCode() const override { return type_; }
    int Update(uint32_t) override { return 0; }
    void Finish() override {}
    const void* UsedData() const override { return data_; }

private:
    int32_t type_;
    const void* data_;
};

// A listed object with the shared claim count; counts its destruction.
class Listed : public RefCounted {
public:
    // The counter belongs to the test and has to outlive the object, because the destructor writes
    // through it.
    explicit Listed(int* destroyed) : destroyed_(destroyed) {}
    ~Listed() override {
        ++*destroyed_;
        // The handle has to go before the storage does; otherwise a script could still resolve it
        // to a destroyed object.
        ScriptHandles().Revoke(this);
    }

private:
    int* destroyed_;
};

// Runs one create, resolve, destroy, resolve cycle per object family. Each row hides its types
// behind void pointers, so the same loop serves objects that share no common base. Destruction
// goes through the family's base type, or through Release where claims are counted.
TEST(ScriptObjectHandles, EachObjectBaseRevokesItsHandleWhenItGoes) {
    struct Case {
        const char* family;
        int32_t (*make)(void** object);
        void (*destroy)(void* object);
        void* (*resolve)(int32_t handle);
    } cases[] = {
        {"task",
         [](void** o) {
             auto* t = new Ticker;
             *o = t;
             return ScriptHandles().HandleOf<TaskBase>(t);
         },
         [](void* o) { delete static_cast<TaskBase*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<TaskBase>(h); }},
        {"file",
         [](void** o) {
             auto* f = new File;
             *o = f;
             return ScriptHandles().HandleOf<File>(f);
         },
         [](void* o) { delete static_cast<File*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<File>(h); }},
        {"image",
         [](void** o) {
             auto* i = new DibSurface;
             *o = i;
             return ScriptHandles().HandleOf<ImageBase>(i);
         },
         [](void* o) { delete static_cast<ImageBase*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<ImageBase>(h); }},
        {"animation image set",
         [](void** o) {
             // This family ends by Release instead of delete. The test adds no claim of its own,
             // so a single Release has to destroy the object for the stale check to pass.
             auto* q = new QagAnimationData;
             *o = q;
             return ScriptHandles().HandleOf(q);
         },
         [](void* o) { static_cast<QagAnimationData*>(o)->Release(); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<QagAnimationData>(h); }},
        {"animation data",
         [](void** o) {
             auto* q = new QadAnimationData;
             *o = q;
             return ScriptHandles().HandleOf(q);
         },
         [](void* o) { delete static_cast<QadAnimationData*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<QadAnimationData>(h); }},
        {"animation player",
         [](void** o) {
             auto* p = new AnimationPlayer;
             *o = p;
             return ScriptHandles().HandleOf(p);
         },
         [](void* o) { delete static_cast<AnimationPlayer*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<AnimationPlayer>(h); }},
        {"drawable",
         [](void** o) {
             auto* r = new RectItem;
             *o = r;
             return ScriptHandles().HandleOf<Drawable>(r);
         },
         [](void* o) { delete static_cast<Drawable*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<Drawable>(h); }},
        {"render item",
         [](void** o) {
             auto* i = new ImageItem;
             *o = i;
             return ScriptHandles().HandleOf<RenderItem>(i);
         },
         [](void* o) { delete static_cast<RenderItem*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<RenderItem>(h); }},
        {"UI part",
         [](void** o) {
             auto* e = new testsupport::FakeUiElement;
             *o = e;
             return ScriptHandles().HandleOf<UiElement>(e);
         },
         [](void* o) { delete static_cast<UiElement*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<UiElement>(h); }},
        {"font",
         [](void** o) {
             // The void pointer is made from the FontBase pointer because destroy casts it back to
             // FontBase. A cast through void does not adjust addresses, so both ends must name the
             // same type.
             auto* f = new testsupport::BoxGlyphFont(16);
             *o = static_cast<FontBase*>(f);
             return ScriptHandles().HandleOf<FontBase>(f);
         },
         [](void* o) { delete static_cast<FontBase*>(o); },
         [](int32_t h) -> void* { return ScriptHandles().Resolve<FontBase>(h); }},
    };
    for (const Case& c : cases) {
        void* object = nullptr;
        const int32_t handle = c.make(&object);
        // Zero stands for no object, so a zero handle would make the final stale check pass
        // without proving anything.
        ASSERT_NE(handle, 0) << c.family;
        EXPECT_EQ(c.resolve(handle), object) << c.family;
        c.destroy(object);
        // Only the handle value is used here; the object pointer is dangling by now and must not
        // be followed.
        EXPECT_EQ(c.resolve(handle), nullptr) << c.family << ": stale after destruction";
    }
}

// Killing and deleting are two steps: Kill clears the script's variable at once, while the object
// itself goes at the next RunDue.
TEST(ScriptObjectHandles, ADeletedTaskZeroesItsSlotAndItsHandleGoesStale) {
    TimerTaskList list;
    int32_t slot = 0;
    auto* task = new Ticker;
    slot = ScriptHandles().HandleOf<TaskBase>(task);
    // Kept apart from the slot, because Kill zeroes the slot and the stale check needs the old
    // value.
    const int32_t handle = slot;
    task->SetHandleSlot(&slot);
    // The list takes the task over here, which is why the test has no delete of its own.
    ASSERT_EQ(list.Add(task, 0, 0, 0), 0);
    EXPECT_TRUE(list.Kill(task));
    EXPECT_EQ(slot, 0);
    list.RunDue(1);  // deletes it
    EXPECT_EQ(ScriptHandles().Resolve<TaskBase>(handle), nullptr);
}

// Release answers 0 when it let an object go, 1 when there was nothing to release, and 2 when the
// value is not a handle this list holds.
TEST(ScriptObjectList, ReleaseRules) {
    int destroyed = 0;
    ScriptObjectList<Listed> list;
    ScriptArena arena;
    // A script variable is a four-byte word in the arena; the reference reads and writes it in
    // place, as a native would through a script's pointer.
    const uint32_t var = arena.Allocate(4);
    ScriptRef ref(arena.Ptr(var));

    // Through a variable holding 0: 1, nothing written.
    ref.Set(0);
    EXPECT_EQ(list.Release(ref), 1);
    // A reference to no variable at all counts as holding nothing, the same as a variable holding
    // 0.
    EXPECT_EQ(list.Release(ScriptRef()), 1);

    // Twice: 0 and the variable zeroed, then 2 for the old value kept elsewhere.
    const int32_t h = list.Append(new Listed(&destroyed));
    ASSERT_NE(h, 0);
    EXPECT_EQ(list.Find(h), ScriptHandles().Resolve<Listed>(h));
    ref.Set(h);
    EXPECT_EQ(list.Release(ref), 0);
    EXPECT_EQ(ref.Get(), 0);
    EXPECT_EQ(destroyed, 1);
    // Plays a script that copied the handle before the release. The variable keeps its stale value
    // afterwards, since it is zeroed only when something was released.
    ref.Set(h);
    EXPECT_EQ(list.Release(ref), 2);
    EXPECT_EQ(ref.Get(), h);

    // A second holder: the release unlinks and drops a claim; the object lives.
    auto* shared = new Listed(&destroyed);
    // This claim is the test's own and has to be given back with shared->Release() below, or the
    // object would leak.
    shared->AddRef();
    const int32_t hs = list.Append(shared);
    EXPECT_EQ(list.Release(hs), 0);
    EXPECT_EQ(destroyed, 1);
    // The count reads 0 while one holder is left, so 0 does not mean destroyed; the next Release
    // is what ends the object.
    EXPECT_EQ(shared->RefCount(), 0);
    EXPECT_EQ(list.Count(), 0u);
    // The object is still alive at this point, yet the answer is 2: being in the list decides, not
    // whether the object exists.
    EXPECT_EQ(list.Release(hs), 2);
    shared->Release();
    EXPECT_EQ(destroyed, 2);

    // Foreign and forged values never mean "none".
    int other = 0;
    // A live handle, but to an int instead of a Listed, so the list must refuse it although the
    // handle table knows it.
    const int32_t foreign = ScriptHandles().HandleOf(&other);
    for (int32_t v : {foreign, 1, 2, -1, 0xFFFF}) EXPECT_EQ(list.Release(v), 2) << v;
    // An int has no destructor to revoke its handle, so without this the table would keep the
    // address of a dead local.
    ScriptHandles().Revoke(&other);

    list.Append(new Listed(&destroyed));
    list.Append(new Listed(&destroyed));
    list.ReleaseAll();
    // Two objects were destroyed earlier and ReleaseAll ends the two just appended, which makes 4.
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(list.Count(), 0u);
}

// A task is killed only when both its type code and its data pointer match. The three tasks cover
// a full match, the wrong data and the wrong type.
TEST(ScriptObjectList, ReleasingDataKillsTheTasksThatUseIt) {
    TimerTaskList tasks;
    int data = 0, otherData = 0;
    auto* user = new DataTask(kTypeAnimatedBackground, &data);
    auto* otherUser = new DataTask(kTypeAnimatedBackground, &otherData);
    auto* otherType = new DataTask(kTypeCelAnimation, &data);
    // The casts give the braced list one element type; a range-for cannot deduce it from mixed
    // pointer types.
    for (TaskBase* t :
         {static_cast<TaskBase*>(user), static_cast<TaskBase*>(otherUser), static_cast<TaskBase*>(otherType)})
        tasks.Add(t, 0, 0, 0);
    EXPECT_EQ(KillTasksUsing(tasks, {kTypeAnimatedBackground}, &data), 1);
    // Passes whether the task has left the list or is still listed and marked dead. Contains comes
    // first so that a task already deleted is not dereferenced.
    EXPECT_FALSE(tasks.Contains(user) && !user->dead);
    EXPECT_FALSE(otherUser->dead);
    EXPECT_FALSE(otherType->dead);
    // Null data matches tasks whatever they use. The answer is 2 and not 3 because the task killed
    // above is not counted again.
    EXPECT_EQ(KillTasksUsing(tasks, {kTypeAnimatedBackground, kTypeCelAnimation}, nullptr), 2);
}

// What comes back depends on the object's kind: a plain surface is its own image, a device surface
// has none, and a canvas is asked through an installed lookup function.
TEST(ScriptObjectLookup, GetObjectImageByKind) {
    auto memory = std::make_unique<DibSurface>();
    EXPECT_EQ(GetObjectImage(ScriptHandles().HandleOf<ImageBase>(memory.get())), memory.get());
    struct DeviceSurface : DibSurface {
        uint8_t GetKind() const override { return kImageDeviceSurface; }
    };
    // Holds its image as a separate member, so a result that was the canvas itself would not pass
    // for the image.
    struct MemoryCanvas : DibSurface {
        uint8_t GetKind() const override { return kImageMemoryCanvas; }
        DibSurface image;
    };
    DeviceSurface device;
    EXPECT_EQ(GetObjectImage(ScriptHandles().HandleOf<ImageBase>(&device)), nullptr);
    MemoryCanvas canvas;
    const int32_t hc = ScriptHandles().HandleOf<ImageBase>(&canvas);
    EXPECT_EQ(GetObjectImage(hc), nullptr);  // no lookup installed for the kind
    SetCanvasImageLookup(kImageMemoryCanvas,
                         [](ImageBase* o) -> ImageBase* { return &static_cast<MemoryCanvas*>(o)->image; });
    EXPECT_EQ(GetObjectImage(hc), &canvas.image);
    // The lookup is global state. Leaving it installed would let later tests in the same process
    // see a function that only fits this local type.
    SetCanvasImageLookup(kImageMemoryCanvas, nullptr);
    EXPECT_EQ(GetObjectImage(0), nullptr);
    EXPECT_EQ(GetObjectImage(ScriptHandles().HandleOf<File>(nullptr)), nullptr);
    File file;
    EXPECT_EQ(GetObjectImage(ScriptHandles().HandleOf<File>(&file)), nullptr);  // another family
}

// The first slot of a group decides for the whole group: 0xFFFF there means omitted, and then the
// defaults are copied to the output.
TEST(NativeConventions, AnOmittedGroupReadsNoneOfItsSlots) {
    ScriptArena arena;
    const uint32_t block = arena.Allocate(16);
    const int32_t defaults[3] = {512, 288, 1000};
    int32_t out[3];
    {
        const int32_t slots[4] = {7, 0xFFFF, 5, 6};
        std::memcpy(arena.Ptr(block), slots, sizeof slots);
        NativeArgs args(arena, block, nullptr, 0);
        // The group starts at slot 1, which holds the marker, so the 5 and 6 behind it are ignored
        // and 512, 288, 1000 come out.
        args.Group(1, 3, defaults, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + 3), std::vector<int32_t>({512, 288, 1000}));
        NativeArgs given(arena, block, nullptr, 0);
        // Starting at slot 0 the group is given, because 7 is not the marker. The 0xFFFF in its
        // second place is then an ordinary value.
        given.Group(0, 3, defaults, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + 3), std::vector<int32_t>({7, 0xFFFF, 5}));
    }
    // The marker in the last slot of script memory: the group's other slots lie outside and are not read.
    const uint32_t last = arena.Top() - 4;
    arena.Write32(last, 0xFFFF);
    NativeArgs edge(arena, last, nullptr, 0);
    edge.Group(0, 3, defaults, out);
    EXPECT_FALSE(edge.Faulted());
    // The previous group left 5 here, so 1000 shows that the defaults were written and not merely
    // left over.
    EXPECT_EQ(out[2], 1000);
}

// A null result has two meanings that natives must tell apart: 0 is a valid way to pass no object,
// while a stale, foreign or made-up value sets the invalid flag.
TEST(NativeConventions, OnlyZeroMeansNone) {
    ScriptArena arena;
    DibSurface image;
    File file;
    const int32_t live = ScriptHandles().HandleOf<ImageBase>(&image);
    const int32_t foreign = ScriptHandles().HandleOf<File>(&file);
    const uint32_t block = arena.Allocate(24);
    const int32_t slots[] = {0, live, foreign, 1, -1, 0xFFFF};
    std::memcpy(arena.Ptr(block), slots, sizeof slots);
    struct Case {
        int slot;
        bool object;
        bool invalid;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true},
                 {3, false, true},  {4, false, true}, {5, false, true}};
    for (const Case& c : cases) {
        NativeArgs args(arena, block, nullptr, 0);
        // Starts as the opposite of the expected answer, so the call has to write the flag in both
        // directions to pass.
        bool invalid = !c.invalid;
        ImageBase* got = args.handleOrNone<ImageBase>(c.slot, &invalid);
        EXPECT_EQ(got != nullptr, c.object) << c.slot;
        EXPECT_EQ(invalid, c.invalid) << c.slot;
    }
}

// Capacity 0 asks for the size and leaves the buffer alone: "hello" needs 5 bytes and a
// terminator, so 6. Otherwise the text is cut to fit, as capacity 4 gives "hel" and its
// terminator, and the result is still 0. Null text is written as an empty string.
TEST(NativeConventions, StringResultsIntoABuffer) {
    ScriptArena arena;
    const uint32_t buffer = arena.Allocate(8);
    const uint32_t block = arena.Allocate(8);
    struct Case {
        uint32_t capacity;
        const char* text;
        int32_t result;
        const char* buffer;
    } cases[] = {
        {0, "hello", 6, "unset"},
        {8, "hello", 0, "hello"},
        {4, "hello", 0, "hel"},
        {8, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        // Refilled for each case so that text from the case before cannot pass for a fresh result.
        std::strcpy(reinterpret_cast<char*>(arena.Ptr(buffer)), "unset");
        const int32_t slots[2] = {static_cast<int32_t>(buffer), static_cast<int32_t>(c.capacity)};
        std::memcpy(arena.Ptr(block), slots, sizeof slots);
        NativeArgs args(arena, block, nullptr, 0);
        EXPECT_EQ(args.PutString(0, 1, c.text), c.result) << c.capacity;
        EXPECT_STREQ(reinterpret_cast<char*>(arena.Ptr(buffer)), c.buffer) << c.capacity;
    }
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

// A script slot is 32 bits, but an ArgWord can hold a host pointer. Sign extension keeps -5 as -5,
// where zero extension would turn it into a large positive number.
TEST(NativeConventions, SlotsWidenSignExtendedAndAddressesTranslateOnlyInsideScriptMemory) {
    ScriptArena arena;
    const uint32_t text = arena.CopyString("abc");
    const uint32_t block = arena.Allocate(12);
    const int32_t slots[3] = {-5, static_cast<int32_t>(text), 0x7FFFFFFF};
    std::memcpy(arena.Ptr(block), slots, sizeof slots);
    NativeArgs args(arena, block, nullptr, 0);
    const std::vector<ArgWord> words = WidenArgs(args, 0, 3);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], ArgWord{-5});
    EXPECT_EQ(words[2], ArgWord{0x7FFFFFFF});

    // The size of 4 covers "abc" and its terminator.
    EXPECT_EQ(PmkTranslateScriptAddress(words[1], 4), nullptr);  // no arena installed
    SetTranslationArena(&arena);
    EXPECT_STREQ(static_cast<const char*>(PmkTranslateScriptAddress(words[1], 4)), "abc");
    // Both ends of the range are checked: a start two bytes below Top is inside, but four bytes
    // from there run two past the end. Host pointers are refused as well, not passed through.
    struct Case {
        const char* name;
        ArgWord word;
        uint32_t size;
    } refused[] = {
        {"null", 0, 1},
        {"below script memory", 0x100, 1},
        {"past script memory", words[2], 1},
        {"a range running past the end", static_cast<ArgWord>(arena.Top() - 2), 4},
        {"a host pointer", reinterpret_cast<ArgWord>(&arena), 1},
        {"a negative word", -5, 1},
    };
    for (const Case& c : refused) EXPECT_EQ(PmkTranslateScriptAddress(c.word, c.size), nullptr) << c.name;
    // The arena is a local, so the global pointer to it must be cleared before the test returns.
    SetTranslationArena(nullptr);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

TEST(ScriptObjectLists, CreationAppendsOnlyWhatLoaded) {
    // A value other than 0 is put in before most calls, so that a creator which fails without
    // writing the handle is caught.
    int32_t handle = 7;
    ASSERT_EQ(CreateFileObject(&handle), 0);
    EXPECT_NE(gScriptFileList.Find(handle), nullptr);
    // Copied because the failing load below overwrites the handle variable with 0.
    const int32_t file = handle;

    // Loads that fail leave no object, no handle and the lists as they were.
    EXPECT_NE(CreateAnimationImages(&handle, "NO_SUCH.QAG", false), 0);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(gAnimationImageList.Count(), 0u);
    handle = 7;
    EXPECT_NE(CreateAnimationData(&handle, "NO_SUCH.QAD"), 0);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(gAnimationDataList.Count(), 0u);
    handle = 7;
    // Without an image set the player cannot be made; the answer is 1 and, as with failed loads,
    // the handle is zeroed.
    EXPECT_EQ(CreateAnimationPlayer(&handle, nullptr, 1, 1, nullptr, nullptr, 0, 0, 0, 0, false, false, -1), 1);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(gAnimationPlayerList.Count(), 0u);

    // A file handle is no animation handle.
    EXPECT_EQ(gAnimationDataList.Release(file), 2);
    // The object lists are global, so emptying them also keeps the file object from leaking into
    // other tests.
    ReleaseAllScriptObjects(nullptr);
    EXPECT_EQ(gScriptFileList.Count(), 0u);
    EXPECT_EQ(ScriptHandles().Resolve<File>(file), nullptr);
}

}  // namespace
}  // namespace pmk

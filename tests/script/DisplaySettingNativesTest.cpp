// Display settings, owner tags, the image-cache budget, task and effect
// natives: tasks and effects on the fake application's list, effects made
// by a registry holding one scripted effect.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display/device/Canvas.h"
#include "effects/base/CanvasLookup.h"
#include "framework/core/TaskBase.h"
#include "resources/BmpDecoder.h"
#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"
#include "script/natives/DisplaySettingNatives.h"
#include "script/natives/ScriptArgWords.h"
#include "tests/script/DisplayNativeFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/ImageFolder.h"

namespace pmk::testsupport {
namespace {

// Not zero and not obtained from the handle table here, so it gets past a plain zero check and has
// to be turned down by the lookup itself.
int32_t kForgedTaskHandle() { return 0x4ABCDE12; }

// A task that records what it saw of its owner's variable when finished.
class RecordingTask : public TaskBase {
public:
    // The callback is optional; without one, Finish does nothing.
    explicit RecordingTask(const std::function<void()>& onFinish = {}) : onFinish_(onFinish) {}
    // A result of 0 keeps the task on the list, so it goes only when a test kills it or the list
    // is cleared.
    int Update(uint32_t) override { return 0; }
    void Finish() override {
        if (onFinish_) onFinish_();
    }

private:
    std::function<void()> onFinish_;
};

// The effect the registry makes: it keeps the words it was given, refuses its
// set-up when asked, and ends at the update after `ended` is set.
struct EffectLog {
    // Comparing made with destroyed shows whether an effect object has been deleted, without
    // holding a pointer to it.
    int made = 0;
    int destroyed = 0;
    bool refuse = false;
    bool ended = false;
    // Each set-up overwrites this, so with several effects running it holds the target of the
    // latest one.
    void* target = nullptr;
    std::vector<ArgWord> setup, command, query;
    uint8_t boostAtSetup = 0;
    bool touchTargetAtEnd = false;
};
// The effect is default-constructed by a factory that captures nothing, so it can reach the test's
// log only through a global. It must be set before the first effect is made and stay set until the
// last is deleted, because the constructor and destructor use it unchecked.
EffectLog* gLog = nullptr;

class ScriptedEffect : public EffectObject {
public:
    ScriptedEffect() { ++gLog->made; }
    // With touchTargetAtEnd set, this reads through the logged target, so the canvas recorded
    // there must still exist when the effect is deleted.
    ~ScriptedEffect() override {
        ++gLog->destroyed;
        // What a drawing effect does on its way out: its sprites leave the canvas's layer.
        if (gLog->touchTargetAtEnd && gLog->target) (void)static_cast<Canvas*>(gLog->target)->GetLayer();
    }
    const char* GetName() const override { return "scripted"; }
    uint8_t GetKind() const override { return kEffectScreen; }
    int32_t GetTypeCode() const override { return kTypeScreenEffect; }
    // The arguments and boost state are logged before the refusal, so a test can inspect them
    // either way. Three words are read from args whatever the script passed. On success the effect
    // puts itself on the list, and the result of Add, 0 when it worked, becomes the set-up result.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override {
        gLog->target = target;
        gLog->setup.assign(args, args + 3);
        gLog->boostAtSetup = BoostState();
        if (gLog->refuse) return 1;
        return list->Add(this, 0, 10, 0);
    }
    // The fixed 5 cannot be mistaken for the -1 that the native answers when there is no running
    // effect.
    int CommandV(const ArgWord* args) override {
        gLog->command.assign(args, args + 3);
        return 5;
    }
    // The sum depends on the first two words, so 30 and 12 must come back as 42 through the
    // native.
    int QueryV(const ArgWord* args) override {
        gLog->query.assign(args, args + 3);
        return static_cast<int>(args[0] + args[1]);
    }
    // Any result but 0 ends the task, so setting `ended` takes effect at the next update and not
    // at once.
    int Update(uint32_t) override { return gLog->ended ? 1 : 0; }
    void Finish() override {}
};

// Serves as the assist of both the effect and the decoder. The sum goes wrong if the key is passed
// along or the slots are shifted: 10, 20 and 30 must give 60.
int AssistSum(const ArgWord* args) { return static_cast<int>(args[0] + args[1] + args[2]); }

class DisplaySettingNatives : public DisplayNativeTest {
protected:
    // The log and registry globals are set before the test body runs, since the natives find the
    // registry through gEffectRegistry and each new effect counts itself in gLog.
    void SetUp() override {
        DisplayNativeTest::SetUp();
        gLog = &log;
        savedRegistry_ = gEffectRegistry;
        gEffectRegistry = &registry;
        registry.RegisterBuiltIn([](int32_t) -> EffectObject* { return new ScriptedEffect; }, "scripted", 3, nullptr,
                                 &AssistSum, 0);
    }
    // The list is cleared first because an effect still on it writes to gLog when it is deleted.
    // Only then are the globals put back, and the base fixture, which supplies the services, goes
    // last.
    void TearDown() override {
        services.tasks.Clear();
        gEffectRegistry = savedRegistry_;
        gLog = nullptr;
        DisplayNativeTest::TearDown();
    }
    // Puts a new task on the list, as a running script would have it, and returns its handle. The
    // list deletes the task later, so a test must not delete it or use the pointer after that.
    int32_t Listed(TaskBase* task) {
        EXPECT_EQ(services.tasks.Add(task, 0, 10, 0), 0);
        return ScriptHandles().HandleOf<TaskBase>(task);
    }

    EffectLog log;
    DcpObjectManager registry;

private:
    DcpObjectManager* savedRegistry_ = nullptr;
};

// Arguments wider than the setting are cut down, not refused: 0x102 is read back as 2 and a red of
// 0x1FF is stored as 0xFF.
TEST_F(DisplaySettingNatives, DisplayValuesAreSetAndRead) {
    EXPECT_EQ(Call(196, {0x102}), 0);
    EXPECT_EQ(Call(197, {}), 2);
    EXPECT_EQ(Call(198, {0x1FF, 2, 3}), 0);
    EXPECT_EQ((std::vector<int>{display.clearR, display.clearG, display.clearB}), (std::vector<int>{0xFF, 2, 3}));
    // Only the lowest bit counts: 3 switches clearing on, while 2 switches it off.
    EXPECT_EQ(Call(199, {3}), 0);
    EXPECT_EQ(services.clearEachFrame, 1);
    EXPECT_EQ(Call(199, {2}), 0);
    EXPECT_EQ(services.clearEachFrame, 0);
    EXPECT_EQ(Call(209, {}), 0);
}

// An object keeps the tag that was current when it was made, so changing the tag later does not
// move older objects to the new owner.
TEST_F(DisplaySettingNatives, OwnerTagsStampAndDestroyObjects) {
    EXPECT_EQ(Call(201, {7}), 0);
    const int32_t seven = Image();
    EXPECT_EQ(Call(201, {9}), 7);  // the previous tag, so a script can restore it
    const int32_t nine = Image();
    EXPECT_EQ(Resolve<ImageBase>(seven)->GetOwnerTag(), 7u);
    // With flag 1 the objects whose tag equals 7 go, and the one stamped 9 stays.
    EXPECT_EQ(Call(202, {7, 1}), 0);
    EXPECT_EQ(Resolve<ImageBase>(seven), nullptr);
    EXPECT_NE(Resolve<ImageBase>(nine), nullptr);
    // Bit 1 takes the objects whose tag differs.
    EXPECT_EQ(Call(202, {7, 3}), 0);
    EXPECT_EQ(Resolve<ImageBase>(nine), nullptr);
    // The current tag is still 9, so this image is stamped too; native 200 takes no tag and
    // destroys it as well.
    const int32_t again = Image();
    EXPECT_EQ(Call(200, {}), 0);
    EXPECT_EQ(Resolve<ImageBase>(again), nullptr);
}

// A request of -1 or more is used as it is, whatever the setting: 12 stays 12 even at setting 0.
// Anything lower picks by setting, so -2 at setting 2 gives 4, and -100 at setting 5 gives 16.
TEST(ImageCacheBudgetRule, BelowMinusOneTheSettingChooses) {
    struct Case {
        int32_t request;
        uint8_t setting;
        int32_t budget;
    } cases[] = {
        {-1, 3, -1}, {0, 3, 0}, {12, 0, 12}, {-2, 0, -1}, {-2, 1, 0}, {-2, 2, 4}, {-2, 3, 8}, {-100, 5, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageCacheBudgetRequest(c.request, c.setting), c.budget) << c.request << " at " << int(c.setting);
}

// Preloading answers 0 when the picture was taken into the cache, 1 while the cache is off and 2
// when the file cannot be loaded. The order matters: the same file is tried before and after the
// budget is set.
TEST_F(DisplaySettingNatives, CacheBudgetPreloadAndDecoderPlugins) {
    ImageFolder folder;
    BmpSpec spec;
    spec.width = 1;
    spec.height = 1;
    folder.Write("pic.bmp", BuildBmp(spec, {0x123456}));
    EXPECT_EQ(Call(204, {A(Str("pic.bmp"))}), 1);  // the cache is off
    // Setting 3 turns the request -2 into a budget of 8, which switches the cache on.
    services.imageCacheSetting = 3;
    EXPECT_EQ(Call(203, {-2}), 0);
    EXPECT_TRUE(folder.images.IsCacheOn());
    EXPECT_EQ(Call(204, {A(Str("pic.bmp"))}), 0);
    EXPECT_EQ(Call(204, {A(Str("missing.bmp"))}), 2);
    services.imageCacheSetting = 1;  // 0 megabytes: off
    EXPECT_EQ(Call(203, {-2}), 0);
    EXPECT_FALSE(folder.images.IsCacheOn());

    // The second assist of the decoder with the type id gets the slots after it.
    EXPECT_EQ(Call(208, {77, 1, 2, 3}), -2);
    folder.images.RegisterBuiltIn(new BmpDecoder, "DIB\0", "assisted", 77, nullptr, &AssistSum, nullptr);
    EXPECT_EQ(Call(208, {77, 10, 20, 30}), 60);
    EXPECT_EQ(Call(207, {77}), 0);
    EXPECT_EQ(Call(208, {77, 1, 2, 3}), -2);
    // Removing type 77 must leave the other decoders registered; only -1 clears them all.
    EXPECT_NE(folder.images.FindByType(1), nullptr);
    EXPECT_EQ(Call(207, {-1}), 0);  // every decoder
    EXPECT_EQ(folder.images.FindByType(1), nullptr);
    EXPECT_EQ(folder.images.FindByType(2), nullptr);
}

TEST_F(DisplaySettingNatives, ScreenFitRectIsWrittenOnlyWhileAFitIsActive) {
    // The value -7 marks words that were not written, so a skipped output can be told from one
    // that received 0.
    const uint32_t x = Int(-7), y = Int(-7), w = Int(-7), h = Int(-7);
    EXPECT_EQ(Call(210, {A(x), A(y), A(w), A(h)}), 0);
    EXPECT_EQ((std::vector<int32_t>{Word(x), Word(y), Word(w), Word(h)}), (std::vector<int32_t>(4, -7)));
    ASSERT_EQ(display.SetScreenSize(640, 480), 0);
    ASSERT_EQ(display.FitToScreen(1920, 1080, false), 0);
    ASSERT_TRUE(display.FitActive());
    const FitRect fit = display.Fit();
    // A zero address means the value is not wanted. Here y and height are left out, so their words
    // keep -7 while x and width are filled in.
    EXPECT_EQ(Call(210, {A(x), 0, A(w), 0}), 1);
    EXPECT_EQ((std::vector<int32_t>{Word(x), Word(y), Word(w), Word(h)}), (std::vector<int32_t>{fit.x, -7, fit.w, -7}));
}

TEST_F(DisplaySettingNatives, TaskNativesWorkOnTheListedTaskOnly) {
    auto* task = new RecordingTask;
    const int32_t handle = Listed(task);
    EXPECT_EQ(Call(211, {handle}), 1);
    EXPECT_EQ(Call(214, {handle}), 1);
    EXPECT_EQ(Call(216, {handle}), 1);
    // Zero, an unknown value and a live handle of another type must all get the same answer, so an
    // image is never treated as a task.
    for (int32_t other : {0, kForgedTaskHandle(), Image()}) {
        EXPECT_EQ(Call(211, {other}), 0);
        EXPECT_EQ(Call(214, {other}), 0);
        EXPECT_EQ(Call(216, {other}), 0);
    }
    // Killing by type leaves other types alone.
    EXPECT_EQ(Call(213, {kTypeWipe}), 0);
    EXPECT_EQ(Call(211, {handle}), 1);
    // RecordingTask does not override its type code, so it is reached through kTypeNone. The
    // native answers 0 whether or not it killed anything, which is why the handle is checked
    // separately.
    EXPECT_EQ(Call(213, {kTypeNone}), 0);
    EXPECT_EQ(Call(211, {handle}), 1);  // killed, deleted by the next run
    services.tasks.RunDue(1);
    EXPECT_EQ(Call(211, {handle}), 0);
}

TEST_F(DisplaySettingNatives, KillTaskClearsTheVariableFirst) {
    const uint32_t var = Int();
    // Starts at -1 so that the 0 expected later proves Finish ran and read the variable.
    int32_t seen = -1;
    auto* task = new RecordingTask([&] { seen = Word(var); });
    Arena().Write32(var, Listed(task));
    // Finish runs inside this call and must already see 0, so a script variable never names a task
    // that is finishing.
    EXPECT_EQ(Call(212, {A(var)}), 1);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(Word(var), 0);
    // A task that is not listed: the list's answer, and the variable still cleared.
    Arena().Write32(var, kForgedTaskHandle());
    EXPECT_EQ(Call(212, {A(var)}), 0);
    EXPECT_EQ(Word(var), 0);
}

TEST_F(DisplaySettingNatives, EffectsStartOnCanvasesOnly) {
    const int32_t canvas = DcCanvas();
    const int32_t image = Image();
    EXPECT_EQ(Call(218, {image, A(Str("scripted")), 1, 2, 3}), 0);
    EXPECT_EQ(Call(218, {GdiFontHandle(), A(Str("scripted")), 1, 2, 3}), 0);
    // The canvas is valid here, so the 0 comes from the unknown effect name alone.
    EXPECT_EQ(Call(218, {canvas, A(Str("unknown")), 1, 2, 3}), 0);
    EXPECT_EQ(log.made, 0);  // nothing made for an image

    // A refused set-up costs the object: it is made once, deleted once, and the script gets 0 and
    // no handle.
    log.refuse = true;
    EXPECT_EQ(Call(218, {canvas, A(Str("scripted")), 1, 2, 3}), 0);
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(log.destroyed, 1);
    log.refuse = false;

    services.noPriorityChanges = true;
    const int32_t effect = Call(218, {canvas, A(Str("scripted")), 1, 2, 3});
    ASSERT_NE(effect, 0);
    EXPECT_EQ(log.setup, (std::vector<ArgWord>{1, 2, 3}));
    // The effect receives the canvas behind the image object, not the image itself, which is why
    // the target is compared with GetImageCanvas.
    EXPECT_EQ(log.target, static_cast<void*>(GetImageCanvas(Resolve<ImageBase>(canvas))));
    EXPECT_EQ(log.boostAtSetup, EffectObject::kBoostNever);
    // An effect is also a task on the list, so its handle works with the task natives.
    EXPECT_EQ(Call(211, {effect}), 1);
}

TEST_F(DisplaySettingNatives, EffectCommandsReachOnlyARunningEffect) {
    const int32_t effect = Call(218, {DcCanvas(), A(Str("scripted")), 0});
    ASSERT_NE(effect, 0);
    EXPECT_EQ(log.boostAtSetup, EffectObject::kBoostAllowed);
    EXPECT_EQ(Call(219, {effect, 4, -1, 6}), 5);
    EXPECT_EQ(log.command, (std::vector<ArgWord>{4, -1, 6}));  // slots sign-extended
    EXPECT_EQ(Call(220, {effect, 30, 12}), 42);
    // These answer -1 where the scripted effect would give 5 or a sum, so a wrong dispatch would
    // show.
    for (int32_t other : {0, Image(), kForgedTaskHandle()}) {
        EXPECT_EQ(Call(219, {other, 1}), -1);
        EXPECT_EQ(Call(220, {other, 1}), -1);
    }
    // Ended: the list drops it at its next update, and the handle with it.
    log.ended = true;
    services.tasks.RunDue(0);
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(Call(219, {effect, 1}), -1);
    EXPECT_EQ(Call(220, {effect, 1}), -1);

    // Killed but not yet deleted is ended as well.
    log.ended = false;
    const int32_t second = Call(218, {DcCanvas(), A(Str("scripted")), 0});
    const uint32_t var = Int(second);
    EXPECT_EQ(Call(212, {A(var)}), 1);
    // The kill zeroed only `var`; `second` still holds the old handle value, as a second script
    // variable would.
    EXPECT_EQ(Call(219, {second, 1}), -1);
}

TEST_F(DisplaySettingNatives, AnEffectGoesBeforeTheCanvasItDrawsOn) {
    log.touchTargetAtEnd = true;
    const int32_t canvas = DcCanvas();
    const int32_t effect = Call(218, {canvas, A(Str("scripted")), 0});
    ASSERT_NE(effect, 0);
    // This effect has a canvas of its own, to show that destroying one canvas leaves effects on
    // others alone.
    const int32_t elsewhere = Call(218, {DcCanvas(), A(Str("scripted")), 0});
    const uint32_t var = Int(canvas);
    EXPECT_EQ(Call(243, {A(var)}), 0);
    // The list has not run since the canvas was destroyed, so this deletion happened inside the
    // native and not at a later update.
    EXPECT_EQ(log.destroyed, 1);  // at once, while its canvas was still there (ASan)
    EXPECT_EQ(Call(219, {effect, 1}), -1);
    EXPECT_EQ(Call(219, {elsewhere, 1}), 5);  // the other canvas's effect runs on
    services.tasks.RunDue(0);
}

// The first slot selects the assist and is not passed on: 1, 2 and 3 give 6. An unknown effect
// name answers -1, an unknown decoder type -2.
TEST_F(DisplaySettingNatives, AssistsGetTheSlotsAfterTheirKey) {
    EXPECT_EQ(Call(221, {A(Str("scripted")), 1, 2, 3}), 6);
    EXPECT_EQ(Call(221, {A(Str("unknown")), 1, 2, 3}), -1);
    EXPECT_EQ(Call(208, {12345, 1, 2, 3}), -2);
}

}  // namespace
}  // namespace pmk::testsupport

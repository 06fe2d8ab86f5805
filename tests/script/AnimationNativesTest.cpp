// Animation image sets, data and players by handle, and the timed objects
// that play them, started through a recording stand-in of the effects side.
#include "script/natives/AnimationNatives.h"

#include <gtest/gtest.h>

#include <memory>

#include "display/device/Canvas.h"
#include "display/scene/Sprite.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "script/natives/MotionServiceAdapters.h"
#include "script/natives/ScriptObjects.h"
#include "tests/script/NativeCallFixture.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QadWriter.h"
#include "tests/support/QagWriter.h"
#include "tests/support/RecordingScriptMotion.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using testsupport::RecordedTask;

// A nonzero number that no test got from the handle table, so a call given it has to fail in the
// lookup itself and not in a test for 0.
constexpr int32_t kForged = 0x40012345;

// Gives the bytes of a 24-bit BMP in one flat colour. The pixel vector must hold exactly w * h
// entries to match the spec, so Bmp(8, 4) passes 32 of them.
std::vector<uint8_t> Bmp(int32_t w, int32_t h) {
    testsupport::BmpSpec spec;
    spec.bitCount = 24;
    spec.width = w;
    spec.height = h;
    return testsupport::BuildBmp(spec, std::vector<uint32_t>(static_cast<size_t>(w * h), 0x405060));
}

// Runs the animation natives by number against generated files, a task list of its own and two
// images that the calls name by handle. While a test runs, the globals for the task list and the
// motion services point at members of this object, so TearDown has to put them back before the
// members die. With the recording services in place, a started task is a RecordedTask whose fields
// a test can read and set.
class AnimationNativesTest : public testsupport::NativeCall {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        NativeCall::SetUp();
        gTaskList = &tasks;
        // Kept for TearDown to restore, and also for the test that switches back to these services
        // to run their own tasks.
        savedMotion = gScriptMotionServices;
        gScriptMotionServices = &motion;
        testsupport::QagSpec qag;
        qag.sequenceCount = 2;
        // The separator ends the first sequence, so these three rows make up the two sequences
        // declared above; number 1 is the one behind the separator.
        qag.frames = {{0, 100, 0, 0, 0}, testsupport::QagSeparator(), {0, 50, 0, 0, 0}};
        qag.pictures = {{Bmp(4, 4), -1, 0}};
        folder.Write("A.QAG", testsupport::BuildQag(qag).bytes);
        testsupport::QadSpec qad;
        qad.frameWidth = 8;
        qad.frameHeight = 8;
        qad.sectionCount = 1;
        // Native 521 hands both words back: selector 2 answers 0x1234 and selector 0 the 7 from
        // the upper half of word8.
        qad.word4 = 0x1234;
        qad.word8 = 0x00070000;  // bytes 10-11: 7
        qad.records = {{0, 10, 0, 0, 0}, {0, 10, 0, 0, 0}, testsupport::QadEnd()};
        qad.entries = {{"X", 0, 0}};
        folder.Write("A.QAD", testsupport::BuildQad(qad).bytes);
        // Eight pixels wide so that it divides evenly: 2 frames come out 4 wide, and the 4 frames
        // of the reopening test come out 2 wide.
        folder.Write("STRIP.BMP", Bmp(8, 4));
        ASSERT_EQ(canvas.Create(64, 64, 32, true), 0);
        // Registered as ImageBase, like the target below. Only the canvas has a layer to play a
        // sequence on; a plain ImageSurface is refused there.
        canvasHandle = ScriptHandles().HandleOf<ImageBase>(&canvas);
        ASSERT_EQ(target.Create(16, 16, 32, 0), 0);
        targetHandle = ScriptHandles().HandleOf<ImageBase>(&target);
    }
    void TearDown() override {
        // The script objects go while the task list they are released against is still installed;
        // the globals are put back only afterwards.
        ReleaseAllScriptObjects(&tasks);
        gTaskList = nullptr;
        gScriptMotionServices = savedMotion;
        NativeCall::TearDown();
    }
    int32_t LoadSet() { return Call(510, {A(Str("A.QAG")), 0}); }
    ScriptMotionServices* savedMotion = nullptr;
    // Starts sequence 0 on the canvas. The last two slots are the loop count and the priority; a
    // priority of -1 counts as left out and arrives as 0.
    int32_t Play(int32_t set) { return Call(514, {canvasHandle, set, 0, -1, -1}); }
    // Cuts STRIP.BMP into 2 frames with 100 as the time per frame and draws into the target image.
    // The fourth slot can name a drawable instead; 0 there leaves the choice to the image handle
    // after it.
    int32_t Player() { return Call(532, {A(Str("STRIP.BMP")), 2, 100, 0, targetHandle, 0, 0, 0, 0, 0xFFFF}); }
    // Answers null for a killed task as well as for an unknown handle, because a killed task can
    // still be resolved until the list next runs. The cast holds only while the recording services
    // start the tasks and the handle names a task.
    RecordedTask* Task(int32_t handle) {
        auto* task = ScriptHandles().Resolve<TaskBase>(handle);
        return task && !task->dead ? static_cast<RecordedTask*>(task) : nullptr;
    }

    testsupport::ImageFolder folder;
    testsupport::RecordingTvpgl tvpgl;
    testsupport::RecordingScriptMotion motion;
    TimerTaskList tasks;
    MemoryCanvas canvas;
    ImageSurface target;
    int32_t canvasHandle = 0, targetHandle = 0;
};

// Native 511 takes the address of a script variable, not the handle itself. It answers 0 for a
// released set, 1 for a null address or a variable holding 0, and 2 for a handle that no longer
// names a set.
TEST_F(AnimationNativesTest, ReleasingASetKillsItsTasksFirst) {
    const int32_t set = LoadSet();
    ASSERT_NE(set, 0);
    const int32_t task = Play(set);
    ASSERT_NE(Task(task), nullptr);
    const uint32_t zero = Int(0), variable = Int(set);
    EXPECT_EQ(Call(511, {A(zero)}), 1);
    EXPECT_EQ(Call(511, {0}), 1);
    EXPECT_EQ(Call(511, {A(variable)}), 0);
    EXPECT_EQ(Word(variable), 0);
    EXPECT_EQ(Task(task), nullptr) << "no sequence task plays the set any more";
    EXPECT_EQ(gAnimationImageList.Count(), 0u);
    // The successful call zeroed the variable, so the old handle is written back to reach the
    // stale case; otherwise this would only repeat the answer 1.
    Arena().Write32(variable, set);
    EXPECT_EQ(Call(511, {A(variable)}), 2) << "stale";
}

// The tasks here are not RecordedTask objects, so they are resolved as TaskBase and told apart by
// type code; Task() would cast them to the wrong type.
TEST_F(AnimationNativesTest, TheEffectsOwnTasksPlayAndGoWithWhatTheyPlay) {
    gScriptMotionServices = savedMotion;  // the game's: the effects subsystem's tasks
    const int32_t set = LoadSet();
    const int32_t sequence = Play(set);
    auto* played = ScriptHandles().Resolve<TaskBase>(sequence);
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->GetTypeCode(), kTypeScriptTask);
    EXPECT_EQ(Call(516, {sequence, 0, 2}), 0);
    const int32_t player = Player();
    const int32_t cel = Call(538, {player, 0, 0, 0, 0});
    auto* animation = ScriptHandles().Resolve<TaskBase>(cel);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetTypeCode(), kTypeCelAnimation);
    // The time is an argument, so naming a moment 500 ms ahead makes the tasks due without the
    // test having to wait.
    tasks.RunDue(NowMs() + 500);

    // The message windows' wait cursor: an endless cel animation of a player.
    CelAnimationAdapter cursors;
    // The adapter works on the player object and not on a handle, hence the lookup in the list.
    // The cursor is killed by hand below, while its player still exists.
    TaskBase* cursor = cursors.Start(&tasks, gAnimationPlayerList.Find(player));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetTypeCode(), kTypeCelAnimation);
    cursors.SaveBackground(cursor);
    cursors.Finish(cursor);
    tasks.Kill(cursor);
    EXPECT_EQ(cursors.Start(&tasks, nullptr), nullptr);

    const uint32_t setVariable = Int(set), playerVariable = Int(player);
    EXPECT_EQ(Call(511, {A(setVariable)}), 0);
    // Reading through the old pointer is still allowed here: a killed task is only marked dead and
    // stays in the list until the RunDue below disposes of it. The same holds for the cel
    // animation.
    EXPECT_TRUE(played->dead) << "killed before its set went";
    EXPECT_EQ(Call(535, {A(playerVariable)}), 0);
    EXPECT_TRUE(animation->dead) << "killed before its player went";
    tasks.RunDue(NowMs() + 1000);  // the dead go without reading a freed set or player (ASan)
    EXPECT_EQ(ScriptHandles().Resolve<TaskBase>(sequence), nullptr);
    EXPECT_EQ(ScriptHandles().Resolve<TaskBase>(cel), nullptr);
}

// Native 513 loads a file into an existing set. An unknown handle gives -2 and leaves running
// tasks alone; a successful reload kills the tasks of the set but keeps its handle valid.
TEST_F(AnimationNativesTest, ReloadingKeepsTheHandleAndKillsTheTasks) {
    const int32_t set = LoadSet();
    const int32_t task = Play(set);
    EXPECT_EQ(Call(513, {0, A(Str("A.QAG")), 0}), -2);
    EXPECT_EQ(Call(513, {kForged, A(Str("A.QAG")), 0}), -2);
    EXPECT_NE(Task(task), nullptr);
    EXPECT_EQ(Call(513, {set, A(Str("A.QAG")), 0}), 0);
    EXPECT_EQ(Task(task), nullptr);
    EXPECT_NE(gAnimationImageList.Find(set), nullptr);
    EXPECT_NE(Call(513, {set, A(Str("NONE.QAG")), 0}), 0);

    // Gives native 512, which takes no handle, a fresh set with a live task to clear away.
    Play(LoadSet());
    EXPECT_EQ(Call(512, {}), 0);
    EXPECT_EQ(tasks.LiveTasks().size(), 0u);
    EXPECT_EQ(gAnimationImageList.Count(), 0u);
}

TEST_F(AnimationNativesTest, SequenceStartArguments) {
    const int32_t set = LoadSet();
    // A priority of -1 ends the reading: the values 9, 9, 0, 0, 9 behind it are ignored and the
    // defaults checked below apply.
    ASSERT_NE(Call(514, {canvasHandle, set, 1, 3, -1, 9, 9, 0, 0, 9}), 0);
    // With a real priority the rest is read in order: offset 6, 7, catch-up 0, finish-at-end 2 and
    // a delay of 300.
    ASSERT_NE(Call(514, {canvasHandle, set, 0, -1, 5, 6, 7, 0, 2, 300}), 0);
    ASSERT_EQ(motion.task13000.size(), 2u);
    const Task13000Start& omitted = motion.task13000[0];
    EXPECT_EQ(omitted.layer, canvas.GetLayer());
    EXPECT_EQ(omitted.sequence, 1);
    EXPECT_EQ(omitted.loopCount, 3);
    EXPECT_EQ(omitted.priority, 0);
    EXPECT_TRUE(omitted.catchUp);
    EXPECT_TRUE(omitted.finishAtEnd);
    EXPECT_FALSE(omitted.releaseSetAtEnd);
    EXPECT_EQ(omitted.startDelayMs, 0u);
    EXPECT_EQ(omitted.offsetX, 0);
    EXPECT_EQ(omitted.offsetY, 0);
    const Task13000Start& given = motion.task13000[1];
    EXPECT_EQ(given.priority, 5);
    EXPECT_EQ(given.offsetX, 6);
    EXPECT_EQ(given.offsetY, 7);
    EXPECT_FALSE(given.catchUp);
    EXPECT_TRUE(given.finishAtEnd) << "booleans are normalised";
    EXPECT_EQ(given.startDelayMs, 300u);
}

TEST_F(AnimationNativesTest, SequencesNeedALayerASetAndAStart) {
    const int32_t set = LoadSet();
    ImageSurface plain;
    const int32_t image = ScriptHandles().HandleOf<ImageBase>(&plain);
    // Three ways to have no layer: no object, an unknown handle, and a live image that is not a
    // canvas.
    for (int32_t object : {0, kForged, image}) EXPECT_EQ(Call(514, {object, set, 0, 0, -1}), 0) << object;
    EXPECT_EQ(Call(514, {canvasHandle, 0, 0, 0, -1}), 0);
    EXPECT_EQ(Call(514, {canvasHandle, canvasHandle, 0, 0, -1}), 0) << "not a set";
    // Must be checked before Play below, to show that the bad arguments were turned away before
    // any start was attempted.
    EXPECT_TRUE(motion.task13000.empty());
    // The arguments are valid from here on, so the 0 can only come from the refused start.
    motion.failStarts = true;
    EXPECT_EQ(Play(set), 0);
}

TEST_F(AnimationNativesTest, SequenceStateAndChainByHandle) {
    const int32_t set = LoadSet();
    const int32_t running = Play(set);
    // Set by hand so that native 515 has something to report other than the 0 it answers for
    // handles that name no sequence task.
    Task(running)->playState = 2;
    const int32_t player = Player();
    ASSERT_NE(player, 0);
    const int32_t cel = Call(538, {player, 0, 0, 0, 0});
    ASSERT_NE(cel, 0);
    const int32_t ended = Play(set);
    // Killing alone would leave the handle resolvable; the RunDue that follows removes the task
    // and so makes the handle stale.
    tasks.Kill(Task(ended));
    tasks.RunDue(NowMs());

    struct Case {
        const char* name;
        int32_t handle;
        int32_t sub;
        int32_t state;  // 515
        int32_t chain;  // 516
    };
    // Native 515 answers 0 for each unusable handle, while 516 gives each cause its own number.
    // The running task comes last because there 516 succeeds and changes it: it becomes chained
    // with a loop count of 4.
    const Case cases[] = {
        {"0", 0, 0, 0, -1},
        {"stale", ended, 0, 0, -2},
        {"forged", kForged, 0, 0, -2},
        {"foreign", canvasHandle, 0, 0, -2},
        {"another task", cel, 0, 0, -3},
        {"another sub-command", running, 1, 2, -4},
        {"running", running, 0, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(515, {c.handle}), c.state) << c.name;
        EXPECT_EQ(Call(516, {c.handle, c.sub, 4}), c.chain) << c.name;
    }
    EXPECT_TRUE(Task(running)->chained);
    EXPECT_EQ(Task(running)->loopCount, 4);
}

TEST_F(AnimationNativesTest, DataValuesComeFromTheHeader) {
    const int32_t data = Call(517, {A(Str("A.QAD"))});
    ASSERT_NE(data, 0);
    struct Case {
        int32_t selector;
        int32_t value;
    };
    // Three records in the file, then the terminator.
    const Case cases[] = {{0, 7}, {1, 4}, {2, 0x1234}, {3, 1}, {4, 0}, {-1, 0}};
    // Selectors outside 0 to 3 answer 0, the same as a bad data handle does, so a caller cannot
    // tell the two apart by the value.
    for (const Case& c : cases) EXPECT_EQ(Call(521, {data, c.selector}), c.value) << c.selector;
    EXPECT_EQ(Call(521, {0, 0}), 0);
    EXPECT_EQ(Call(521, {kForged, 0}), 0);
    EXPECT_EQ(Call(520, {0, A(Str("A.QAD"))}), -2);
    EXPECT_EQ(Call(520, {data, A(Str("A.QAD"))}), 0);
    const uint32_t variable = Int(data);
    EXPECT_EQ(Call(518, {A(variable)}), 0);
    EXPECT_EQ(Word(variable), 0);
    EXPECT_EQ(Call(517, {A(Str("NONE.QAD"))}), 0);
}

TEST_F(AnimationNativesTest, PlayersRunCelAndDrivenAnimations) {
    const int32_t player = Player();
    ASSERT_NE(player, 0);
    // The loop count is cut to its low byte, so 0x105 becomes 5, and the 7 in the last slot counts
    // as true.
    const int32_t cel = Call(538, {player, 0x105, 20, 30, 7});
    ASSERT_NE(cel, 0);
    ASSERT_EQ(motion.cel.size(), 1u);
    EXPECT_EQ(motion.cel[0].loopCount, 5) << "low byte";
    EXPECT_EQ(motion.cel[0].pauseMs, 20u);
    EXPECT_EQ(motion.cel[0].pauseRangeMs, 30u);
    EXPECT_TRUE(motion.cel[0].pauseFirst);
    EXPECT_EQ(motion.cel[0].target, nullptr);
    EXPECT_EQ(motion.cel[0].random, &gSharedRandom);

    EXPECT_EQ(Call(539, {player, 0}), 0) << "no sound drives it";
    EXPECT_EQ(Call(539, {player, kForged}), 0);
    EXPECT_EQ(Call(538, {0, 0, 0, 0, 0}), 0);

    EXPECT_EQ(ScriptHandles().Resolve<ImageBase>(Call(540, {player})), &target) << "the image it draws into";
    EXPECT_EQ(Call(540, {0}), 0);
    // Adding or removing a listener on an unknown player answers 0, which is also the answer when
    // it works, as the next test shows.
    EXPECT_EQ(Call(533, {0, canvasHandle}), 0);
    EXPECT_EQ(Call(534, {kForged, canvasHandle}), 0);

    const uint32_t variable = Int(player);
    EXPECT_EQ(Call(535, {A(variable)}), 0);
    EXPECT_EQ(Task(cel), nullptr) << "the cel animation went before its player";
    EXPECT_EQ(Call(536, {}), 0);
}

// With a sprite in the fourth slot and no image handle, the player draws into the picture that the
// sprite shows.
TEST_F(AnimationNativesTest, ASpriteListensToThePlayerDrawingIntoItsPicture) {
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&target, nullptr, 0, 0), 0);
    const int32_t listener = ScriptHandles().HandleOf<Drawable>(&sprite);
    const int32_t player = Call(532, {A(Str("STRIP.BMP")), 2, 100, listener, 0, 0, 0, 0, 0, 0xFFFF});
    ASSERT_NE(player, 0);
    EXPECT_EQ(ScriptHandles().Resolve<ImageBase>(Call(540, {player})), &target) << "the sprite's picture";
    EXPECT_EQ(Call(533, {player, listener}), 0);
    EXPECT_EQ(Call(534, {player, listener}), 0);
    // A drawable that shows no picture of its own cannot be one.
    Sprite empty;
    EXPECT_EQ(Call(532, {A(Str("STRIP.BMP")), 2, 100, ScriptHandles().HandleOf<Drawable>(&empty), 0, 0, 0, 0, 0,
                         0xFFFF}),
              0);
    // Both sprites are locals that die at the end of this body, before TearDown runs, so the
    // player made with one of them is released while they still exist.
    ReleaseAllScriptObjects(&tasks);
}

TEST_F(AnimationNativesTest, ReopeningReadsThePlayersOwnFileAgain) {
    const int32_t player = Player();
    ASSERT_NE(player, 0);
    // The pointer stays good across native 537, which changes the player in place; that is why the
    // new frame sizes can be read through it.
    ScriptAnimationPlayer* p = gAnimationPlayerList.Find(player);
    ASSERT_EQ(p->GetFrameWidth(), 4);
    const int32_t cel = Call(538, {player, 0, 0, 0, 0});
    ASSERT_NE(Task(cel), nullptr);
    // There is no slot for a file name: the player reads STRIP.BMP again, now as 4 frames of 8 / 4
    // = 2 pixels.
    EXPECT_EQ(Call(537, {player, 4, 100, 0, targetHandle, 0, 0, 0, 0xFFFF}), 0);
    EXPECT_EQ(p->GetFrameCount(), 4);
    EXPECT_EQ(p->GetFrameWidth(), 2);
    EXPECT_EQ(Task(cel), nullptr) << "its animations stop first";
    EXPECT_EQ(Call(537, {0, 4, 100, 0, targetHandle, 0, 0, 0, 0xFFFF}), -2);
    EXPECT_EQ(Call(537, {kForged, 4, 100, 0, targetHandle, 0, 0, 0, 0xFFFF}), -2);
    EXPECT_EQ(Call(537, {player, 4, 100, 0, kForged, 0, 0, 0, 0xFFFF}), 1);
    EXPECT_EQ(Call(537, {player, 4, 0, 0, targetHandle, 0, 0, 0, 0xFFFF}), 1) << "no time per frame";
}

// Native 532 answers 1 for an image handle that does not resolve but 0 for a missing file, so a
// nonzero answer is not always a player. Neither failure leaves a player in the list.
TEST_F(AnimationNativesTest, PlayerImageMustResolve) {
    EXPECT_EQ(Call(532, {A(Str("STRIP.BMP")), 2, 100, 0, kForged, 0, 0, 0, 0, 0xFFFF}), 1);
    EXPECT_EQ(Call(532, {A(Str("NONE.BMP")), 2, 100, 0, 0, 0, 0, 0, 0, 0xFFFF}), 0);
    EXPECT_EQ(gAnimationPlayerList.Count(), 0u);
}

TEST_F(AnimationNativesTest, SpriteResizeAnchorsAndSizes) {
    ImageSurface picture;
    ASSERT_EQ(picture.Create(100, 40, 32, 0), 0);
    Sprite sprite;
    ASSERT_EQ(sprite.SetImage(&picture, nullptr, 0, 0), 0);
    const int32_t handle = ScriptHandles().HandleOf<Drawable>(&sprite);
    struct Case {
        int32_t mode;
        const char* ratio;
        int32_t width, height, anchor;
    };
    // Sizes are the 100 by 40 picture times the ratio. The vertical anchor is 2 only for mode 0
    // with a ratio below 1; growing, keeping the size or using mode 1 gives 1.
    const Case cases[] = {
        {0, "0.5", 50, 20, 2},
        {1, "0.5", 50, 20, 1},
        {0, "1.5", 150, 60, 1},
        {0, "1", 100, 40, 1},
    };
    for (const Case& c : cases) {
        // Emptied for each row so that entry 0 below is the resize this row started.
        motion.resizes.clear();
        ASSERT_NE(Call(54, {handle, c.mode, 301, A(Str(c.ratio)), A(Str("3"))}), 0) << c.ratio;
        ASSERT_EQ(motion.resizes.size(), 1u);
        const auto& r = motion.resizes[0];
        EXPECT_EQ(r.width, c.width) << c.mode << " " << c.ratio;
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.setup.verticalAnchor, c.anchor);
        EXPECT_EQ(r.setup.horizontalAnchor, 1);
        // Half of the 301 passed in, rounded down.
        EXPECT_EQ(r.setup.intervalMs, 150u);
        EXPECT_EQ(r.setup.easing, 3.0);
    }
    motion.resizes.clear();
    // Mode 2 is refused; the two calls after it fail on the handle, the canvas being registered as
    // an image and not as a drawable.
    EXPECT_EQ(Call(54, {handle, 2, 100, A(Str("0.5")), 0}), 0);
    EXPECT_EQ(Call(54, {0, 0, 100, A(Str("0.5")), 0}), 0);
    EXPECT_EQ(Call(54, {canvasHandle, 0, 100, A(Str("0.5")), 0}), 0) << "not a sprite";
    EXPECT_TRUE(motion.resizes.empty());
    EXPECT_NE(Call(54, {handle, 0, 100, 0, 0}), 0);
    EXPECT_EQ(motion.resizes[0].width, 0) << "no ratio text counts as 0";
}

}  // namespace
}  // namespace pmk

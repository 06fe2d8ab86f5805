// QAG sequences played on a sprite, and a cel strip following a sound's level.
#include "effects/motion/FrameSequenceTasks.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstring>

#include "framework/core/MemoryStream.h"
#include "framework/core/TimerTaskList.h"
#include "display/device/Canvas.h"
#include "graphics/AnimationPlayer.h"
#include "graphics/BlendTables.h"
#include "graphics/QagAnimationData.h"
#include "media/StaticSoundBuffer.h"
#include "platform/files/GlobalMemory.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QagWriter.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using namespace testsupport;

std::vector<uint8_t> Picture(int32_t w, int32_t h) {
    BmpSpec spec;
    spec.bitCount = 24;
    spec.width = w;
    spec.height = h;
    return BuildBmp(spec, std::vector<uint32_t>(static_cast<size_t>(w * h), 0x102030));
}

// Wraps the built bytes in a memory stream, because the table loads only through a stream here.
// The bytes are first copied into a block from GlobalAlloc, so the stream never points into the
// local vector. The stream was made with new and is let go with Release, not delete.
int Load(QagAnimationData& data, const QagSpec& spec) {
    const std::vector<uint8_t> bytes = BuildQag(spec).bytes;
    auto* stream = new MemoryStream;
    void* block = platform::GlobalAlloc(0, bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    stream->Attach(block, static_cast<uint32_t>(bytes.size()));
    const int r = data.Load(*stream, false);
    stream->Release();
    return r;
}

class Task13000Test : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        // Sequence 0: picture 0 for 100 ms, picture 1 for 50; sequence 1: picture 1
        // for 70; sequence 2 is empty.
        QagSpec s;
        s.sequenceCount = 3;
        // Each separator takes up a record number too. Sequence 0 is records 0 and 1, the
        // separator is record 2, and sequence 1 starts at record 3. The first three fields checked
        // below are the picture, the time in milliseconds and the x offset, then y.
        s.frames = {{0, 100, 1, 2, 0}, {1, 50, 3, 4, 0}, QagSeparator(), {1, 70, 5, 6, 0}, QagSeparator()};
        s.pictures = {{Picture(3, 2), -1, 0}, {Picture(2, 2), -1, 0}};
        ASSERT_EQ(Load(table, s), 0);
    }
    // Tasks still listed hold pointers to the scene and the table, so they are killed while both
    // exist.
    void TearDown() override { list.Clear(); }

    // Makes a task with the offset (10, 20) and starts it on the scene's layer. Returns null when
    // the start is refused, so a test can compare the result with nullptr after naming the
    // expected code.
    Task13000* Start(int32_t sequence, int32_t loops, bool catchUp = false, bool endWhenStopped = false,
                     uint32_t delay = 0, int expected = 0) {
        auto* task = new Task13000;
        task->SetOffset(10, 20);
        const int r =
            task->Start(&list, scene.Current(), &table, sequence, loops, 5, catchUp, endWhenStopped, false, delay);
        EXPECT_EQ(r, expected);
        // A refused task never entered the list, so nothing else would delete it. After a
        // successful start the list takes care of it, and the tests must not delete it.
        if (r != 0) {
            delete task;
            return nullptr;
        }
        return task;
    }

    EffectClock clock;
    ImageFolder images;
    RecordingTvpgl library;
    EffectScene scene{640, 480};
    QagAnimationData table;
    TimerTaskList list;
};

TEST_F(Task13000Test, PlaysTheSequenceAndStopsOnItsLastFrame) {
    Task13000* t = Start(0, 0);
    ASSERT_NE(t, nullptr);
    Sprite& sprite = t->GetSprite();
    EXPECT_EQ(sprite.GetOwnerList(), scene.Current()->GetDrawList());
    EXPECT_EQ(sprite.GetImage(), &table.GetPictures()[0]);
    // The frame's own offset is added to the task's: 10 + 1 across and 20 + 2 down.
    EXPECT_EQ(sprite.GetX(), 11);
    EXPECT_EQ(sprite.GetY(), 22);
    list.RunDue(0);
    // Record 0 lasts 100 ms, so 99 is the last tick that still shows it and 100 moves on.
    list.RunDue(99);
    EXPECT_EQ(t->CurrentRecord(), 0);
    list.RunDue(100);
    EXPECT_EQ(sprite.GetImage(), &table.GetPictures()[1]);
    EXPECT_EQ(sprite.GetX(), 13);
    list.RunDue(150);
    // With a loop count of 0 the sequence ends at 100 + 50 = 150 and the task holds the last
    // frame, however late the next update comes.
    list.RunDue(5000);
    EXPECT_EQ(t->State(), 2);
    EXPECT_EQ(t->CurrentRecord(), 1);
    EXPECT_EQ(list.Count(), 1u);  // stays listed until killed
    list.Kill(t);
    EXPECT_TRUE(scene.Current()->GetDrawList()->IsEmpty());
}

// One pass of sequence 0 takes 150 ms. A count of -1 repeats without end, a positive count ends
// the task after that many passes, and 0 stops on the last frame unless the task was told to end
// when stopped.
TEST_F(Task13000Test, LoopCountsCatchUpAndTheNextSequence) {
    struct Case {
        int32_t loops;
        bool catchUp;
        uint32_t tick;
        int32_t record;  // -1: ended
    } cases[] = {
        {-1, false, 260, 1},  // one step per update
        {-1, true, 260, 1},   // 100 + 50 + 100 passed: record 1 again
        {-1, true, 310, 0},  {2, false, 300, -1},
        {3, true, 300, 0},   {0, false, 300, -1},  // stopped, and asked to end then
    };
    for (const Case& c : cases) {
        Task13000* t = Start(0, c.loops, c.catchUp, true);
        ASSERT_NE(t, nullptr);
        // Catching up is tested with one long jump. At 310 two passes (300 ms) are over and record
        // 0 shows again. With three loops, 300 is the start of the third pass.
        if (c.catchUp) {
            list.RunDue(0);
            list.RunDue(c.tick);
        } else {
            // Without catching up an update moves one record at most, so each change gets its own
            // tick. For the case at 260 the ticks run are 0, 100, 150 and 250, giving records 0,
            // 1, 0, 1.
            for (uint32_t tick : {0u, 100u, 150u, 250u, 300u})
                if (tick <= c.tick) list.RunDue(tick);
        }
        if (c.record < 0) {
            EXPECT_EQ(list.Count(), 0u) << c.loops;
        } else {
            ASSERT_EQ(list.Count(), 1u) << c.loops;
            EXPECT_EQ(t->CurrentRecord(), c.record) << c.loops << " " << c.tick;
        }
        list.Clear();
        // Each case counts its ticks from 0, so the clock has to go back before the next task
        // starts.
        clock.clock.SetMs(0);
    }

    Task13000* next = Start(0, -1);
    // The request waits for the running pass to finish: record 1 still shows from 100 to 150, and
    // only then does the task go to record 3, despite the endless loop count.
    next->RequestNextSequence();
    for (uint32_t tick : {0u, 100u, 150u}) list.RunDue(tick);
    EXPECT_EQ(next->CurrentRecord(), 3);
    EXPECT_EQ(next->GetSprite().GetX(), 15);
    next->RequestNextSequence();  // sequence 2 is empty
    // Record 3 began at 150 and lasts 70 ms, so 220 is when the second request takes effect.
    // Having no frame to show, the task ends.
    list.RunDue(220);
    EXPECT_EQ(list.Count(), 0u);
}

// The helper always uses the scene's layer, so this task is started by hand on a canvas that can
// be destroyed in the middle of the test.
TEST_F(Task13000Test, ALayerDestroyedUnderTheTaskEndsIt) {
    auto canvas = std::make_unique<MemoryCanvas>();
    ASSERT_EQ(canvas->Create(64, 48, 32, true), 0);
    auto* task = new Task13000;
    ASSERT_EQ(task->Start(&list, canvas->GetLayer(), &table, 0, -1, 5, false, false, false, 0), 0);
    list.RunDue(0);
    canvas.reset();
    // The task finds its layer gone at the next update and leaves the list, although it was
    // looping without end.
    list.RunDue(100);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(Task13000Test, DelayHidesTheSpriteAndRefusals) {
    Task13000* t = Start(0, 0, false, false, 300);
    ASSERT_NE(t, nullptr);
    list.RunDue(0);
    list.RunDue(299);
    EXPECT_FALSE(t->GetSprite().IsVisible());
    list.RunDue(300);
    EXPECT_TRUE(t->GetSprite().IsVisible());
    // The first frame's 100 ms count from the end of the delay, so record 0 lasts until 400.
    list.RunDue(399);
    EXPECT_EQ(t->CurrentRecord(), 0);

    // Sequence 3 is past the last one and gives code 2. Sequence 2 exists but has no frames, which
    // gives code 3.
    EXPECT_EQ(Start(3, 0, false, false, 0, 2), nullptr);
    EXPECT_EQ(Start(2, 0, false, false, 0, 3), nullptr);
    // This task can live on the stack because neither start succeeds, so the list never holds it.
    Task13000 bad;
    EXPECT_EQ(bad.Start(&list, nullptr, &table, 0, 0, 0, false, false, false, 0), 1);
    EXPECT_EQ(bad.Start(&list, scene.Current(), nullptr, 0, 0, 0, false, false, false, 0), 1);
}

TEST_F(Task13000Test, ReleasesTheTableItWasGiven) {
    // Takes the one reference that the task is to give back. The ninth argument of Start, true
    // here, hands it over.
    table.AddRef();
    auto* t = new Task13000;
    ASSERT_EQ(t->Start(&list, scene.Current(), &table, 0, 1, 0, false, false, true, 0), 0);
    for (uint32_t tick : {0u, 100u}) list.RunDue(tick);
    EXPECT_EQ(table.RefCount(), 1);
    // A single pass ends at 150, and the reference goes with the task. The table itself is a
    // fixture member and outlives it.
    list.RunDue(150);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(table.RefCount(), 0);
}

class Task13002Test : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        InitBlendTables();
        // 100 ms loud, then 100 ms quiet.
        std::vector<int16_t> samples(4410, 20000);
        samples.resize(8820, 100);
        source.AddPcm("voice", PcmBytes(samples), PcmFormat(1, 44100, 16));
        strip.Create(8, 1, 32, 0);
        // Paints the strip as four cels two pixels wide, with colours 1, 1, 2, 2, 3, 3, 4, 4. Cel
        // n therefore shows as n + 1.
        for (int32_t x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(strip.GetRowPointer(0))[x] = 0xFF000000u | static_cast<uint32_t>(x / 2 + 1);
        target.Create(2, 1, 32, 0);
        ASSERT_EQ(player.OpenWithSource(&strip, 4, 10, nullptr, &target, 0, 0, 0, -3, false), 0);
    }
    void TearDown() override { tasks.Clear(); }
    // The mask drops the alpha byte, leaving the cel's number plus one.
    uint32_t Shown() const { return PixelAt(&target, 0, 0) & 0xFFFFFFu; }

    ImageSurface strip;
    ImageSurface target;
    AnimationPlayer player;
    TimerTaskList tasks;
};

TEST_F(Task13002Test, FollowsTheLevelAndEndsAfterTheSoundStops) {
    StaticSoundBuffer voice;
    // The flag 2 keeps the samples in reach for measuring; the buffer opened with 0 further down
    // is refused for lack of them.
    ASSERT_EQ(voice.Open("voice", 2), 0);
    auto* t = new Task13002;
    EXPECT_EQ(t->Start(&tasks, &player, &voice), 2);  // not playing yet
    ASSERT_EQ(voice.Play(), 0);
    // The refused start left the task unlisted, so the same object can be started again once the
    // sound plays.
    ASSERT_EQ(t->Start(&tasks, &player, &voice), 0);
    tasks.RunDue(platform::timeGetTime());
    EXPECT_EQ(t->CurrentFrame(), 3);  // loud: the top frame
    bool ended = false;
    // The sound lasts 200 ms, about 20 steps. The limit of 100 only keeps a task that never ends
    // from hanging the test.
    for (int i = 0; i < 100 && !ended; ++i) {
        Advance(10);
        // Read before the update and at the same clock time, so the task must end in the very step
        // that first finds the sound stopped, neither earlier nor later.
        const bool playing = voice.IsPlaying(nullptr, nullptr);
        tasks.RunDue(platform::timeGetTime());
        ended = tasks.Count() == 0;
        EXPECT_EQ(ended, !playing) << i;
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(Shown(), 4u);  // end mode -3: frame 3

    StaticSoundBuffer plain;
    ASSERT_EQ(plain.Open("voice", 0), 0);
    ASSERT_EQ(plain.Play(), 0);
    Task13002 refused;
    EXPECT_EQ(refused.Start(&tasks, &player, &plain), 1);  // no kept samples to measure
    EXPECT_EQ(refused.Start(&tasks, nullptr, &voice), 1);
}

}  // namespace
}  // namespace pmk

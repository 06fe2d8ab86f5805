// Frame animations played on a layer from QAD records, with preloaded
// sections, loop marks, frame skipping and the step-by-step commands.
#include "effects/background/BgAnimeEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/device/Canvas.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "platform/files/GlobalMemory.h"
#include "resources/QadAnimationData.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/EffectFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/QadWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

// Image table entries 0 to 2 name files of these colours; entry 3 names a
// file that is not there.
constexpr uint32_t kColours[] = {0x111111, 0x222222, 0x333333};

QadRecordSpec Frame(int32_t image, int32_t ms = 100) { return {image, ms, 0, 0, 0}; }
// An image number of -1 turns a record into a command, and the second field, a frame's time in ms,
// then tells which: 1 sets a loop mark, 2 in Back jumps to it.
QadRecordSpec Mark() { return {-1, 1, 0, 0, 0}; }
QadRecordSpec Back() { return {-1, 2, 0, 0, 0}; }

// Add returns nonzero without taking the task, which makes Setup fail late: SetUpRefusals expects
// code 4 and no background left behind.
class RefusingList : public TimerTaskList {
public:
    int Add(TaskBase*, uint32_t, uint32_t, int32_t) override { return 1; }
};

// Drives effects by hand: Build turns record lists into loaded data, Start sets an effect up on
// the list, and each RunDue is one tick at the given ms. Shown and Background then read back the
// result.
class BgAnime : public testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        const char* names[] = {"a.bmp", "b.bmp", "c.bmp"};
        // Each picture is of one colour, so one pixel is enough for Shown to tell them apart.
        // gone.bmp is not written.
        for (int i = 0; i < 3; ++i) {
            BmpSpec spec;
            spec.bitCount = 24;
            spec.width = 2;
            spec.height = 1;
            images.Write(std::string("ANIME/") + names[i], BuildBmp(spec, {kColours[i], kColours[i]}));
        }
    }
    // The effects must go while data and scene still stand. The frame skip flag is a global and
    // would carry over into the next test.
    void TearDown() override {
        list.Clear();
        gBgAnimeFrameSkip = false;
    }

    // Sections as given, each closed by an end record.
    void Build(const std::vector<std::vector<QadRecordSpec>>& sections) {
        QadSpec s;
        s.frameWidth = 4;
        s.frameHeight = 2;
        s.sectionCount = static_cast<uint16_t>(sections.size());
        for (const auto& section : sections) {
            // Records are numbered through the whole file, end records included: after two frames
            // in section 0 its end is record 2, and section 1 starts at record 3.
            s.records.insert(s.records.end(), section.begin(), section.end());
            s.records.push_back(QadEnd());
        }
        s.entries = {{"a.bmp"}, {"b.bmp"}, {"c.bmp"}, {"gone.bmp"}};
        const std::vector<uint8_t> bytes = BuildQad(s).bytes;
        auto* stream = new MemoryStream;
        void* block = platform::GlobalAlloc(0, bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        stream->Attach(block, static_cast<uint32_t>(bytes.size()));
        // An ASSERT returns only from the function it stands in, so after a failed load Build
        // stops but the test body still runs on.
        ASSERT_EQ(data.Load(*stream), 0);
        stream->Release();
    }
    // {section, record, looping, play}.
    BgAnimeEffect* Start(int32_t section, bool looping, bool play = true, int expected = 0) {
        auto* e = static_cast<BgAnimeEffect*>(BgAnimeEffect::Create(0));
        const int r =
            e->Setup(&list, scene.Target(), {ToArgWord(&data), ToArgWord("ANIME"), section, 0, looping, play});
        EXPECT_EQ(r, expected);
        // A refused effect did not come under the list's care, so it is released here. After
        // success its end is left to the list.
        if (r != 0) {
            e->Release();
            return nullptr;
        }
        return e;
    }
    // Which colour the frame image shows at its origin: 0 to 2, -1 none.
    int32_t Shown(const BgAnimeEffect* e) const {
        const uint32_t rgb = PixelAt(&e->FrameImage(), 0, 0) & 0xFFFFFFu;
        for (int32_t i = 0; i < 3; ++i)
            if (rgb == kColours[i]) return i;
        return -1;
    }
    ImageBase* Background() const {
        ImageBase* image = nullptr;
        scene.Current()->GetBackground(&image, nullptr, nullptr, nullptr, nullptr, nullptr);
        return image;
    }

    EffectClock clock;
    ImageFolder images;
    EffectScene scene{64, 48};
    QadAnimationData data;
    TimerTaskList list;
};

TEST_F(BgAnime, OneSectionLoopsFromRecordZero) {
    Build({{Frame(0), Frame(1)}});
    BgAnimeEffect* e = Start(0, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Background(), &e->FrameImage());
    EXPECT_EQ(e->Query({0}), 1);
    EXPECT_EQ(Shown(e), 0);
    list.RunDue(0);
    list.RunDue(100);
    EXPECT_EQ(Shown(e), 1);
    // Record 0 holds until 100 and record 1 until 200; the end record then leads back to record 0
    // of section 0.
    list.RunDue(200);
    EXPECT_EQ(Shown(e), 0);
    EXPECT_EQ(e->Query({3}), 0);
    EXPECT_EQ(e->Query({2}), 0);
}

// The effect gets a canvas of its own, which can be destroyed between two runs. At 100 record 1
// falls due, and that run must notice the missing layer and leave the list.
TEST_F(BgAnime, ALayerDestroyedUnderTheEffectEndsIt) {
    Build({{Frame(0), Frame(1)}});
    auto canvas = std::make_unique<MemoryCanvas>();
    ASSERT_EQ(canvas->Create(64, 48, 32, true), 0);
    auto* e = static_cast<BgAnimeEffect*>(BgAnimeEffect::Create(0));
    ASSERT_EQ(e->Setup(&list, static_cast<Canvas*>(canvas.get()), {ToArgWord(&data), ToArgWord("ANIME"), 0, 0, 1, 1}),
              0);
    list.RunDue(0);
    canvas.reset();
    list.RunDue(100);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(BgAnime, SectionsPreloadAheadAndLoopingWrapsToSectionZero) {
    Build({{Frame(0)}, {Frame(1)}, {Frame(2)}});
    for (bool looping : {true, false}) {
        BgAnimeEffect* e = Start(0, looping);
        ASSERT_NE(e, nullptr);
        std::vector<int32_t> shown;
        for (uint32_t t : {0u, 100u, 200u, 300u, 400u}) {
            list.RunDue(t);
            shown.push_back(Shown(e));
        }
        if (looping) {
            EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 0, 1}));
        } else {
            EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 2, 2}));
            EXPECT_EQ(e->Query({0}), 0);  // stopped on the last frame, still listed
            EXPECT_EQ(list.Count(), 1u);
            EXPECT_EQ(Background(), &e->FrameImage());
        }
        list.Clear();
        clock.clock.SetMs(0);
    }
}

// Record 0 is a frame, 1 the mark, 2 a frame, 3 the jump back and 4 the last frame. At 100 the
// mark is passed and record 2 shown; at 200 record 3 jumps back to it. Breaking out makes the run
// at 300 pass over record 3 and reach record 4.
TEST_F(BgAnime, LoopMarksRepeatUntilBrokenOut) {
    Build({{Frame(0), Mark(), Frame(1), Back(), Frame(2)}});
    BgAnimeEffect* e = Start(0, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Command({5}), 3);  // no mark yet
    EXPECT_EQ(e->Query({4}), 1);
    EXPECT_EQ(e->Query({1}), 0);
    list.RunDue(0);
    list.RunDue(100);
    EXPECT_EQ(Shown(e), 1);
    EXPECT_EQ(e->Query({1}), 1);
    EXPECT_EQ(e->Query({4}), -1);
    list.RunDue(200);
    EXPECT_EQ(Shown(e), 1);  // back to the mark
    EXPECT_EQ(e->Query({3}), 2);
    EXPECT_EQ(e->Command({5}), 0);
    EXPECT_EQ(e->Query({1}), 0);
    list.RunDue(300);
    EXPECT_EQ(Shown(e), 2);
    EXPECT_EQ(e->Query({1}), 0);
}

// No frame lies between the mark and the jump, so following it would go round without end inside
// one run. This comes up at 100, when record 0 is over.
TEST_F(BgAnime, AMarkRightBeforeItsLoopBackEndsWithFourInsteadOfHanging) {
    Build({{Frame(0), Mark(), Back()}});
    BgAnimeEffect* e = Start(0, false);
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(100);
    EXPECT_EQ(list.Count(), 0u);       // ended with code 4 and destroyed
    EXPECT_EQ(Background(), nullptr);  // the frame image went with it
}

TEST_F(BgAnime, FrameSkipDrawsTheFrameDueNow) {
    Build({{Frame(0), Frame(1), Frame(2), Frame(0), Frame(1), Frame(2)}});
    SetBgAnimeFrameSkipVa(1);
    BgAnimeEffect* e = Start(0, false);
    ASSERT_NE(e, nullptr);
    list.RunDue(0);
    list.RunDue(400);  // records 0 to 3 are over: record 4 is due
    EXPECT_EQ(e->Query({3}), 4);
    EXPECT_EQ(Shown(e), 1);
    // 2100 ms have gone by since the last run, but so long a gap counts as a single step. Record 5
    // takes its 100 ms from 2500 on, so 2599 is still inside it.
    list.RunDue(2500);  // over a second late: as if one frame time had passed
    EXPECT_EQ(e->Query({3}), 5);
    list.RunDue(2599);
    EXPECT_EQ(e->Query({3}), 5);

    SetBgAnimeFrameSkip(MakeArgWords(0).data());
    EXPECT_FALSE(gBgAnimeFrameSkip);
}

TEST_F(BgAnime, StatesCommandsAndQueries) {
    Build({{Frame(0, 0), Frame(1)}, {Frame(2), Mark(), Frame(2)}});
    // Loaded but not told to play: the frame image is not put on the layer, and pausing or
    // resuming is refused with 3 until command 1 starts it.
    BgAnimeEffect* e = Start(0, false, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Query({0}), -1);  // ready
    EXPECT_EQ(e->Query({5}), 1);
    EXPECT_EQ(e->Query({9}), -1);
    EXPECT_NE(Background(), &e->FrameImage());
    EXPECT_EQ(e->Command({2}), 3);
    EXPECT_EQ(e->Command({3}), 3);
    EXPECT_EQ(e->Command({7}), 2);
    ASSERT_EQ(e->Command({1}), 0);
    EXPECT_EQ(e->Command({1}), 3);
    list.RunDue(0);
    list.RunDue(5000);
    EXPECT_EQ(e->Query({3}), 0);  // a frame of no time holds
    EXPECT_EQ(e->Command({2}), 0);
    EXPECT_EQ(e->Query({0}), 2);
    EXPECT_EQ(e->Command({3}), 0);
    EXPECT_EQ(e->Command({4}), 0);
    EXPECT_EQ(Background(), nullptr);
    // Load again, at a record inside the section.
    ASSERT_EQ(e->Command({0, 1, 4}), 0);
    // Record 4 is the Mark of section 1, which spans records 3 to 6: the number counts from the
    // start of the file, not of the section.
    EXPECT_EQ(e->Query({3}), 4);
    EXPECT_EQ(e->Query({2}), 1);
    EXPECT_EQ(e->Command({0, 9, 0}), 0);  // no such section: section 0
    EXPECT_EQ(e->Query({2}), 0);

    // A second Setup is refused with 2. An effect that was not set up answers a command with 1.
    EXPECT_EQ(e->Setup(&list, scene.Target(), {ToArgWord(&data), ToArgWord("ANIME"), 0, 0, 0, 0}), 2);
    auto* fresh = BgAnimeEffect::Create(0);
    EXPECT_EQ(fresh->Command({4}), 1);
    EXPECT_EQ(fresh->Query({0}), -1);
    fresh->Release();
}

TEST_F(BgAnime, SetUpRefusals) {
    Build({{Frame(0)}});
    // No initial section: plays nothing, waits for commands.
    BgAnimeEffect* idle = Start(-1, false, true);
    ASSERT_NE(idle, nullptr);
    // Without a section the play flag has no effect, so the state is 0, not 1.
    EXPECT_EQ(idle->Query({0}), 0);
    EXPECT_EQ(Background(), nullptr);

    RefusingList refusing;
    auto* e = BgAnimeEffect::Create(0);
    EXPECT_EQ(e->Setup(&refusing, scene.Target(), {ToArgWord(&data), ToArgWord("ANIME"), 0, 0, 0, 1}), 4);
    EXPECT_EQ(Background(), nullptr);  // not left showing a picture about to go
    e->Release();

    auto* none = BgAnimeEffect::Create(0);
    EXPECT_EQ(none->Setup(&list, scene.Target(), {0, ToArgWord("ANIME"), 0, 0, 0, 0}), 1);
    EXPECT_EQ(none->Setup(&list, scene.Target(), {ToArgWord(&data), 0, 0, 0, 0, 0}), 1);
    EXPECT_EQ(none->Setup(&list, nullptr, {ToArgWord(&data), ToArgWord("ANIME"), 0, 0, 0, 0}), 1);
    none->Release();
}

TEST_F(BgAnime, DataThatDoesNotHoldTogetherIsRefused) {
    // Build lists images 0 to 3. Setup looks beyond the first record, so frame 9 is refused
    // although record 0 alone could be shown.
    Build({{Frame(0), Frame(9)}});  // no image entry 9
    auto* e = BgAnimeEffect::Create(0);
    EXPECT_EQ(e->Setup(&list, scene.Target(), {ToArgWord(&data), ToArgWord("ANIME"), 0, 0, 0, 1}), 1);
    e->Release();
}

TEST_F(BgAnime, AFileThatCouldNotBeReadDrawsNothing) {
    // Entry 3 is in the table and only its file is missing, so Setup succeeds. The frame still
    // takes its 100 ms, after which record 1 shows as usual.
    Build({{Frame(3), Frame(0)}});
    BgAnimeEffect* e = Start(0, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Shown(e), -1);
    list.RunDue(0);
    list.RunDue(100);
    EXPECT_EQ(Shown(e), 0);
}

}  // namespace
}  // namespace pmk

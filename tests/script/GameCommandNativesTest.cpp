// Native 58's game commands: BGM by track number over the host's sound
// manager on the headless mixer, the frame task list's tasks, and the
// answers without a game around the host; native 57's refusals.
#include "script/natives/GameCommandNatives.h"

#include <gtest/gtest.h>

#include "framework/core/TaskBase.h"
#include "media/SoundManager.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/script/SoundNativeFixture.h"

namespace pmk::testsupport {
namespace {

// Drives native 58 through its first slot, which picks the command: 0 plays a track, 1 tells the
// current track, 2 asks whether a task is live and 3 ends one. The tests then look at the sound
// manager and at the task list, where fades appear as tasks of their own, and move time on by hand
// to let them finish. The current track number is kept outside the fixture, so it has to be set
// back between tests. The task declared here does nothing when updated, so it stays in the list
// until a command ends it.
class Waiting : public TaskBase {
public:
    int Update(uint32_t) override { return 0; }
    void Finish() override {}
};

class GameCommands : public SoundNativeTest {
protected:
    // The base fixture goes first because it sets up the source the files are added to. Tracks 7
    // and 9 have a single file, 8 has an A and B pair, and 12 has none on purpose.
    void SetUp() override {
        SoundNativeTest::SetUp();
        const auto f = PcmFormat(2, 44100, 16);
        for (const char* name : {"BGM\\BGM07.OGG", "BGM\\BGM08A.OGG", "BGM\\BGM08B.OGG", "BGM\\BGM09.OGG"})
            source.AddPcm(name, PcmBytes(Flat(44100, 1000)), f);
    }
    void TearDown() override {
        // Runs before the base tear-down, while the sound manager is still there to be stopped.
        PlayBgmNumber(0, 0, true);  // the track number outlives the host
        SoundNativeTest::TearDown();
    }
    SoundManager& M() { return host->Sound(); }
    int32_t Bgm(int32_t track, int32_t fade = 0) { return Call(58, {0, track, fade, 1}); }
    // No current file reads as an empty string, so silence and a missing intro can be compared
    // like names.
    std::string Main() { return M().CurrentBgm().mainName.value_or(""); }
    std::string Intro() { return M().CurrentBgm().introName.value_or(""); }
    // Fades are told apart by the type codes of the tasks now in the list, which shows how a track
    // was started without listening to the output.
    std::vector<int32_t> FadeTypes() {
        std::vector<int32_t> types;
        for (TaskBase* t : fades.LiveTasks()) types.push_back(t->GetTypeCode());
        return types;
    }
};

TEST_F(GameCommands, TracksPlayTheirFileOrTheIntroAndLoopPair) {
    EXPECT_EQ(Bgm(7), 0);
    EXPECT_EQ(Main(), "BGM\\BGM07.OGG");
    EXPECT_EQ(Intro(), "");
    EXPECT_EQ(Call(58, {1}), 7);
    EXPECT_EQ(Bgm(8), 0);
    EXPECT_EQ(Main(), "BGM\\BGM08B.OGG");
    // The A file is the intro, played before the B file, which counts as the main one.
    EXPECT_EQ(Intro(), "BGM\\BGM08A.OGG");
    EXPECT_EQ(Bgm(12), 1) << "neither file: the play fails";
    // The number is stored even though the play failed, so the current track does not prove that
    // anything sounds.
    EXPECT_EQ(Call(58, {1}), 12);
}

TEST_F(GameCommands, TheCurrentTrackAgainDoesNothing) {
    ASSERT_EQ(Bgm(7), 0);
    EXPECT_EQ(Bgm(7), 0);
    EXPECT_TRUE(M().CurrentBgm().IsPlaying(nullptr, nullptr)) << "not restarted, not stopped";
    EXPECT_TRUE(fades.LiveTasks().empty());
    // Track 0 stands for silence: it stops the music and is then reported as the current track.
    EXPECT_EQ(Bgm(0), 0);
    EXPECT_FALSE(M().CurrentBgm().IsPlaying(nullptr, nullptr));
    EXPECT_EQ(Call(58, {1}), 0);
}

TEST_F(GameCommands, FadesDependOnWhatPlayedBefore) {
    EXPECT_EQ(Bgm(7, 500), 0);
    EXPECT_EQ(FadeTypes(), std::vector<int32_t>{kTypeMusicFade}) << "in from silence";
    // Longer than the 500 of the fade, so its task has left the list before the next track starts
    // and the list holds the new fade alone.
    Advance(600);
    EXPECT_EQ(Bgm(9, 500), 0);
    EXPECT_EQ(FadeTypes(), std::vector<int32_t>{kTypeMusicCrossFade}) << "across from track 7";
    Advance(1100);
    EXPECT_EQ(Bgm(0, 300), 0);
    ASSERT_EQ(fades.LiveTasks().size(), 1u) << "out to silence";
    Advance(400);
    EXPECT_FALSE(M().CurrentBgm().IsPlaying(nullptr, nullptr));
}

TEST_F(GameCommands, FrameTasksByHandle) {
    auto* task = new Waiting;
    // The list takes the task over, and the test does not delete it.
    ASSERT_EQ(fades.Add(task, 0, 0, 0), 0);
    const int32_t handle = ScriptHandles().HandleOf<TaskBase>(task);
    EXPECT_EQ(Call(58, {2, handle}), 1);
    EXPECT_EQ(Call(58, {2, 0x40012345}), 0);
    EXPECT_EQ(Call(58, {3, 0}), 0) << "no variable";
    const uint32_t forged = Int(0x40012345);
    // A handle that names no task answers 0, but the variable is cleared all the same.
    EXPECT_EQ(Call(58, {3, A(forged)}), 0);
    EXPECT_EQ(Word(forged), 0);
    const uint32_t variable = Int(handle);
    EXPECT_EQ(Call(58, {3, A(variable)}), 1);
    EXPECT_EQ(Word(variable), 0);
    // The number kept by the test still exists, but the task is gone, so the handle no longer
    // resolves.
    EXPECT_EQ(Call(58, {2, handle}), 0);
}

TEST_F(GameCommands, AnswersWithoutAGameAround) {
    struct Case {
        const char* name;
        std::vector<int32_t> slots;
        int32_t result;
    };
    const Case cases[] = {
        {"cursor glide with moving off", {4, 10, 10, 100, 1, 0}, 0},
        {"notice without dialogs", {5, 0, 0}, 0},
        {"dialog without dialogs", {7, 0, 0, -1, -1, 0, 0}, 0},
        {"restore cursor", {8}, 0},
        {"query without a frame", {9, 0, 0}, 0},
        {"another sub-command", {11}, 1},
        {"a negative sub-command", {-1}, 1},
    };
    // The known commands answer 0 when there is nothing to act on, while an unknown number answers
    // 1, negative ones included.
    for (const Case& c : cases) EXPECT_EQ(Call(58, c.slots), c.result) << c.name;
    for (const std::vector<int32_t>& slots : std::vector<std::vector<int32_t>>{{0, 0}, {0, 1}, {1, 0}, {0, 2}, {0, -1}})
        EXPECT_EQ(Call(57, slots), 0);
}

}  // namespace
}  // namespace pmk::testsupport

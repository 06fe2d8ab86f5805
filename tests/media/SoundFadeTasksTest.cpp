/*
 * Starts the music and channel fades on a task list and moves a controlled clock forward to see
 * the levels they produce. A Start that answers 0 hands the task to the list, which updates it as
 * time passes; the task changes the level of its player or channel and marks it with a tag that
 * goes back to 0 at the end. A fade counts its time from its first update, not from Start, so
 * tests that want exact milliseconds run the list once before they advance. Others use tolerances
 * and a few milliseconds of slack.
 */
#include "media/SoundFadeTasks.h"

#include <gtest/gtest.h>

#include "media/SoundManager.h"
#include "tests/media/SoundTestBase.h"

namespace pmk::testsupport {
namespace {

class SoundFadeTasksTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        const auto f = PcmFormat(2, 44100, 16);
        std::vector<int16_t> long6(44100 * 12, 1000);
        source.AddPcm("old", PcmBytes(long6), f);
        source.AddPcm("new", PcmBytes(long6), f);
        source.AddPcm("voice", PcmBytes(std::vector<int16_t>(44100 * 2, 100)), f);  // one second
        source.AddPcm("blip", PcmBytes(std::vector<int16_t>(4410, 100)), f);        // 50 ms
        manager.SetFadeList(&fades);
        manager.SetChannelCount(2);
    }
    // Starts a task; on failure the test owns it and it is deleted here.
    template <class T, class... A>
    int Start(T* task, A... args) {
        int r = task->Start(args...);
        if (r != 0) delete task;
        return r;
    }
    // Reads whichever player is current, so after a finished cross-fade this is the level of the
    // new piece, despite the name.
    int Old() { return manager.CurrentBgm().volume; }

    SoundManager manager;
};

TEST_F(SoundFadeTasksTest, EveryFadeWithDurationZeroEndsOnItsFirstUpdate) {
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    manager.SetBgmVolume(90, -1, true);
    EXPECT_EQ(Start(new BgmVolumeFadeTask(30, 0), &fades, &manager, &manager.CurrentBgm()), 0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_EQ(Old(), 30);
    EXPECT_EQ(manager.musicFadeTag, 0);

    EXPECT_EQ(Start(new BgmFadeOutTask(0), &fades, &manager, &manager.CurrentBgm()), 0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_EQ(manager.CountPlayingBgm(), 0);
    // A fade-out ends by stopping the music and putting back the level from before, so the player
    // reads 30 here and not 0.
    EXPECT_EQ(Old(), 30);

    EXPECT_EQ(Start(new BgmFadeInTask(0), &fades, &manager, &manager.CurrentBgm(), "old",
                    static_cast<const char*>(nullptr), true),
              0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_EQ(Old(), 30);
    EXPECT_EQ(manager.CountPlayingBgm(), 1);

    EXPECT_EQ(Start(new BgmCrossFadeTask(0, 0), &fades, &manager, "new", static_cast<const char*>(nullptr), true, 60),
              0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_EQ(*manager.CurrentBgm().mainName, "new");
    EXPECT_EQ(Old(), 60);
    EXPECT_EQ(manager.CountPlayingBgm(), 1);

    ASSERT_EQ(manager.LoadChannel(0, "voice", 0, false), 0);
    manager.PlayChannel(0, true);
    EXPECT_EQ(Start(new ChannelVolumeFadeTask(20, 0), &fades, &manager, 0), 0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_EQ(manager.GetChannel(0)->volume100, 20);
    EXPECT_EQ(Start(new ChannelFadeOutTask(0), &fades, &manager, 0), 0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_FALSE(manager.IsChannelPlaying(0));
    EXPECT_EQ(manager.GetChannel(0)->volume100, 20);
    EXPECT_EQ(Start(new ChannelFadeInTask(0), &fades, &manager, static_cast<const char*>(nullptr), 0, true, false), 0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_TRUE(manager.IsChannelPlaying(0));
    EXPECT_EQ(manager.GetChannel(0)->volume100, 20);
    EXPECT_EQ(manager.GetChannelTag(0), 0);
    fades.RunDue(platform::timeGetTime());
    EXPECT_EQ(fades.Count(), 0u);
}

// Each fade still runs one millisecond before its duration is up, a step short
// of its final value, and ends exactly at the duration.
TEST_F(SoundFadeTasksTest, EveryFadeEndsExactlyAtItsDuration) {
    // The levels are whole numbers, cut down after the division. One millisecond before the end 80
    // x 399 / 400 gives 79, and 100 - 79 = 21; a rise to 100 has reached 100 x 399 / 400 = 99, and
    // a fall to 0 still stands at 100 - 99 = 1.
    constexpr uint32_t kMs = 400;
    using Level = int (*)(SoundManager&);
    const Level music = [](SoundManager& m) { return m.CurrentBgm().volume; };
    const Level channel = [](SoundManager& m) { return m.GetChannel(0)->volume100; };
    struct Case {
        const char* name;
        int (*start)(SoundManager&, TimerTaskList&);
        // Fade-outs report -1 once the sound has stopped, because by then the level is back at 100
        // and would hide the end of the fall.
        Level level;
        int beforeEnd, atEnd;  // 100 fading to 20: 100 - 80 x 399 / 400 = 21
    } cases[] = {
        {"music volume fade",
         [](SoundManager& m, TimerTaskList& l) {
             return (new BgmVolumeFadeTask(20, kMs))->Start(&l, &m, &m.CurrentBgm());
         },
         music, 21, 20},
        {"music fade-in",
         [](SoundManager& m, TimerTaskList& l) {
             return (new BgmFadeInTask(kMs))->Start(&l, &m, &m.CurrentBgm(), "new", nullptr, true);
         },
         music, 99, 100},
        {"music fade-out",
         [](SoundManager& m, TimerTaskList& l) { return (new BgmFadeOutTask(kMs))->Start(&l, &m, &m.CurrentBgm()); },
         [](SoundManager& m) { return m.CountPlayingBgm() ? m.CurrentBgm().volume : -1; }, 1, -1},
        {"cross-fade, whole overlap",
         [](SoundManager& m, TimerTaskList& l) {
             // While the tag is 4 the new piece plays in the other player; when the fade ends it
             // becomes the current one, so the level is read from a different side before and
             // after.
             return (new BgmCrossFadeTask(kMs, kMs))->Start(&l, &m, "new", nullptr, true, 100);
         },
         [](SoundManager& m) { return m.musicFadeTag == 4 ? m.OtherBgm().volume : m.CurrentBgm().volume; }, 99, 100},
        {"channel volume fade",
         [](SoundManager& m, TimerTaskList& l) { return (new ChannelVolumeFadeTask(20, kMs))->Start(&l, &m, 0); },
         channel, 21, 20},
        {"channel fade-in",
         [](SoundManager& m, TimerTaskList& l) {
             return (new ChannelFadeInTask(kMs))->Start(&l, &m, "voice", 0, true, false);
         },
         channel, 99, 100},
        {"channel fade-out",
         [](SoundManager& m, TimerTaskList& l) { return (new ChannelFadeOutTask(kMs))->Start(&l, &m, 0); },
         [](SoundManager& m) { return m.IsChannelPlaying(0) ? m.GetChannel(0)->volume100 : -1; }, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A manager of its own gives each case untouched levels. The list is shared, so the fade
        // has to be gone from it before this manager is destroyed; the count of 0 below shows that
        // it is.
        SoundManager m;
        m.SetFadeList(&fades);
        ASSERT_EQ(m.SetChannelCount(1), 0);
        ASSERT_EQ(m.PlayBgm("old", nullptr, true), 0);
        ASSERT_EQ(m.LoadChannel(0, "voice", 0, false), 0);
        ASSERT_EQ(m.PlayChannel(0, true), 0);
        ASSERT_EQ(c.start(m, fades), 0);
        fades.RunDue(platform::timeGetTime());  // the first update: elapsed 0
        Advance(kMs - 1);
        EXPECT_EQ(fades.Count(), 1u);
        EXPECT_EQ(c.level(m), c.beforeEnd);
        Advance(1);
        EXPECT_EQ(fades.Count(), 0u);
        EXPECT_EQ(c.level(m), c.atEnd);
    }
}

TEST_F(SoundFadeTasksTest, CrossFadeWithOverlapEqualToDurationRampsBothAtOnce) {
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    EXPECT_EQ(
        Start(new BgmCrossFadeTask(1000, 1000), &fades, &manager, "old", static_cast<const char*>(nullptr), true, 80),
        -1);
    // An overlap longer than the duration acts as one equal to it: 5000 counts as 1000, and both
    // ramps run over the same second.
    ASSERT_EQ(
        Start(new BgmCrossFadeTask(1000, 5000), &fades, &manager, "new", static_cast<const char*>(nullptr), true, 80),
        0);
    EXPECT_EQ(manager.musicFadeTag, 4);
    Advance(10);
    EXPECT_EQ(manager.CountPlayingBgm(), 2);  // the new piece starts at once
    // Now 500 ms have passed and the fade began within the first 10, so the new level lies near 80
    // x 490 / 1000 = 39 and the old one near 50.
    Advance(490);
    EXPECT_NEAR(manager.CurrentBgm().volume, 50, 1);  // old, going down
    EXPECT_NEAR(manager.OtherBgm().volume, 39, 2);    // new, going up to 80
    Advance(520);                                     // one duration after the first update
    EXPECT_EQ(manager.musicFadeTag, 0);
    EXPECT_EQ(*manager.CurrentBgm().mainName, "new");
    EXPECT_EQ(manager.CurrentBgm().volume, 80);
    EXPECT_EQ(manager.CountPlayingBgm(), 1);
    EXPECT_FALSE(manager.OtherBgm().mainName);
    EXPECT_EQ(manager.OtherBgm().volume, 100);  // the old player's value is back
}

TEST_F(SoundFadeTasksTest, CrossFadeWithOverlapZeroStartsTheNewPieceAfterTheOld) {
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    // With no overlap the two ramps follow one another, so the whole change takes two durations:
    // the old piece goes down for 1000 ms, then the new one comes up for 1000 ms. The -1 names no
    // level, and the new piece ends at the 100 the old one had.
    ASSERT_EQ(
        Start(new BgmCrossFadeTask(1000, 0), &fades, &manager, "new", static_cast<const char*>(nullptr), true, -1), 0);
    Advance(500);
    EXPECT_EQ(manager.CountPlayingBgm(), 1);
    EXPECT_NEAR(Old(), 50, 1);
    Advance(510);
    EXPECT_EQ(manager.CountPlayingBgm(), 1);  // old closed, new started
    EXPECT_FALSE(manager.CurrentBgm().mainName);
    EXPECT_EQ(manager.musicFadeTag, 4);
    Advance(500);
    EXPECT_NEAR(manager.OtherBgm().volume, 50, 2);
    Advance(500);
    EXPECT_EQ(manager.musicFadeTag, 0);
    EXPECT_EQ(*manager.CurrentBgm().mainName, "new");
    EXPECT_EQ(manager.CurrentBgm().volume, 100);
}

// Ducking 200 by half: 500 ms down to 100, held while the voice plays, more
// than 1000 ms of quiet, then 1000 ms back up to 200; each stage to the millisecond.
TEST_F(SoundFadeTasksTest, DuckStagesLastTheirExactTimes) {
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    manager.SetBgmVolume(-1, 200, true);
    ASSERT_EQ(manager.LoadChannel(0, "voice", 0, false), 0);
    ASSERT_EQ(manager.PlayChannel(0, false), 0);
    ASSERT_NE(manager.StartBgmDuck(&fades, 0, 0.5), nullptr);
    fades.RunDue(platform::timeGetTime());  // the lowering starts here
    // The stages run on from each other within one duck. The fall is 100 in 500 ms, so after 499
    // ms 100 x 499 / 500 = 99 is gone and 101 is left; the rise is 100 in 1000 ms, so after 999 ms
    // it has reached 199.
    struct Stage {
        const char* what;
        bool stopVoice;
        uint32_t ms;  // then moved forward one millisecond at a time
        int volume;
        size_t running;
    } stages[] = {
        {"a millisecond before the low level", false, 499, 101, 1},
        {"low", false, 1, 100, 1},
        {"held while the voice plays", false, 99, 100, 1},
        {"the voice ends: the quiet starts", true, 1, 100, 1},
        {"1000 ms of quiet is not yet more", false, 1000, 100, 1},
        {"the rise starts", false, 1, 100, 1},
        {"a millisecond before the end", false, 999, 199, 1},
        {"back to the level before", false, 1, 200, 0},
    };
    for (const Stage& s : stages) {
        // Only 599 ms of the one-second voice have been played by then, so it is this call that
        // ends it and fixes the moment the quiet starts.
        if (s.stopVoice) manager.StopChannel(0);
        Advance(s.ms, 1);
        EXPECT_EQ(manager.MusicVolume(), s.volume) << s.what;
        EXPECT_EQ(fades.Count(), s.running) << s.what;
    }
}

TEST_F(SoundFadeTasksTest, DuckingTwiceHoldsLowOnceAndRestoresOnce) {
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    manager.SetBgmVolume(-1, 200, true);
    ASSERT_EQ(manager.LoadChannel(0, "voice", 0, false), 0);
    EXPECT_EQ(manager.StartBgmDuck(&fades, 0, 0.5), nullptr);  // the voice is not playing
    manager.PlayChannel(0, false);
    EXPECT_EQ(manager.StartBgmDuck(&fades, 0, 1.0), nullptr);
    ASSERT_NE(manager.StartBgmDuck(&fades, 0, 0.5), nullptr);
    Advance(600);
    EXPECT_EQ(manager.MusicVolume(), 100);
    // A second voice while the first duck holds the music low: no second dip.
    manager.PlayChannel(0, false);
    BgmDuckAction* second = manager.StartBgmDuck(&fades, 0, 0.5);
    ASSERT_NE(second, nullptr);
    // The second duck takes the original 200 as its base, not the lowered 100, or the music would
    // come back only to 100. It begins at step 2, with the lowering already done.
    EXPECT_EQ(second->Base(), 200);
    EXPECT_EQ(second->Step(), 2);
    // The second PlayChannel began the one-second voice again, so it ends about here. The quiet
    // then lasts until just past the next second, and 500 ms later the music is about half way up.
    Advance(1000);  // the voice ends
    EXPECT_EQ(manager.MusicVolume(), 100);
    Advance(1000);  // the pause after it
    EXPECT_EQ(manager.MusicVolume(), 100);
    Advance(500);
    EXPECT_GT(manager.MusicVolume(), 100);
    EXPECT_LT(manager.MusicVolume(), 200);
    Advance(600);
    EXPECT_EQ(manager.MusicVolume(), 200);
    EXPECT_EQ(fades.Count(), 0u);
}

TEST_F(SoundFadeTasksTest, MusicStartsWithANullArgumentAnswerOneAndLeaveTheRunningFade) {
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    ASSERT_EQ(Start(new BgmVolumeFadeTask(20, 1000), &fades, &manager, &manager.CurrentBgm()), 0);
    Advance(500);
    const int halfway = Old();
    const char* none = nullptr;
    BgmPlayer* player = &manager.CurrentBgm();
    struct Case {
        const char* what;
        int result;
    } cases[] = {
        {"fade-in without a main name", Start(new BgmFadeInTask(100), &fades, &manager, player, none, none, true)},
        {"fade-in without a player",
         Start(new BgmFadeInTask(100), &fades, &manager, static_cast<BgmPlayer*>(nullptr), "new", none, true)},
        {"cross-fade without a main name", Start(new BgmCrossFadeTask(100, 0), &fades, &manager, none, none, true, 50)},
        {"fade-out without a list",
         Start(new BgmFadeOutTask(100), static_cast<TimerTaskList*>(nullptr), &manager, player)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, 1) << c.what;
    // Null arguments have to be refused before the running fade is cancelled: tag 1 and the
    // unchanged level show that it is still in place, and it goes on to reach 20.
    EXPECT_EQ(manager.musicFadeTag, 1);
    EXPECT_EQ(Old(), halfway);
    EXPECT_EQ(*manager.CurrentBgm().mainName, "old");
    Advance(600);
    EXPECT_EQ(Old(), 20);
}

TEST_F(SoundFadeTasksTest, DuckWithNegativeRatioHalves) {
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    manager.LoadChannel(0, "voice", 0, false);
    // The voice loops, so the duck stays at its low level. A negative ratio counts as 0.5, which
    // takes 256 to 128.
    manager.PlayChannel(0, true);
    ASSERT_NE(manager.StartBgmDuck(&fades, 0, -1.0), nullptr);
    Advance(600);
    EXPECT_EQ(manager.MusicVolume(), 128);
    manager.SetBgmVolume(-1, 256, true);  // a volume change cancels the duck
    EXPECT_EQ(manager.duckList, nullptr);
    Advance(20);
    EXPECT_EQ(manager.MusicVolume(), 256);
}

TEST_F(SoundFadeTasksTest, AFadeWhoseSoundStopsFinishesAtOnce) {
    manager.LoadChannel(0, "blip", 0, false);
    manager.PlayChannel(0, false);
    // 70 differs from the starting 100, so the check below can tell a restored level from a reset
    // one.
    manager.SetChannelVolume(0, 70, -1);
    ASSERT_EQ(Start(new ChannelFadeOutTask(2000), &fades, &manager, 0), 0);
    EXPECT_EQ(manager.GetChannelTag(0), 3);
    // The 50 ms sound is over long before the 2000 ms fade, which then ends at once and clears the
    // tag and the task pointer.
    Advance(100);
    EXPECT_EQ(manager.GetChannel(0)->volume100, 70);
    EXPECT_EQ(manager.GetChannel(0)->state, 0);
    EXPECT_EQ(manager.GetChannelTag(0), 0);
    EXPECT_EQ(manager.GetChannel(0)->fadeTask, nullptr);

    // A fade-out of a channel that is not playing stops it and registers nothing.
    EXPECT_EQ(Start(new ChannelFadeOutTask(500), &fades, &manager, 0), -1);
    EXPECT_EQ(Start(new ChannelFadeOutTask(500), &fades, &manager, 1), 2);
    EXPECT_EQ(fades.Count(), 0u);

    // Music fade-out of music that stops early: the music is closed and the level kept.
    ASSERT_EQ(manager.PlayBgm("old", nullptr, true), 0);
    manager.SetBgmVolume(60, -1, true);
    ASSERT_EQ(Start(new BgmFadeOutTask(3000), &fades, &manager, &manager.CurrentBgm()), 0);
    Advance(100);
    manager.CurrentBgm().Pause();
    Advance(20);
    EXPECT_EQ(manager.CountPlayingBgm(), 0);
    EXPECT_FALSE(manager.CurrentBgm().mainName);
    EXPECT_EQ(Old(), 60);
}

TEST_F(SoundFadeTasksTest, ANewChannelFadeReplacesTheRunningOne) {
    manager.LoadChannel(0, "voice", 0, false);
    ASSERT_EQ(Start(new ChannelFadeInTask(1000), &fades, &manager, "voice", 0, true, false), 0);
    Advance(500);
    EXPECT_NEAR(manager.GetChannel(0)->volume100, 50, 2);
    ASSERT_EQ(Start(new ChannelVolumeFadeTask(0, 1000), &fades, &manager, 0), 0);
    EXPECT_EQ(manager.GetChannelTag(0), 1);
    Advance(1010);
    EXPECT_EQ(manager.GetChannel(0)->volume100, 0);
    // A volume fade down to 0 leaves the channel playing in silence, unlike a fade-out, which
    // stops it. The sound loops, so it has not run out by itself.
    EXPECT_TRUE(manager.IsChannelPlaying(0));
    EXPECT_EQ(fades.Count(), 0u);

    manager.SetKindEnabled(false, 1, false, false);
    EXPECT_EQ(Start(new ChannelFadeInTask(500), &fades, &manager, static_cast<const char*>(nullptr), 0, true, false),
              -1);
}

}  // namespace
}  // namespace pmk::testsupport

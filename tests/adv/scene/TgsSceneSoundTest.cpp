/*
 * Plays effect sounds, music and voices through a scene joined to a real SoundManager, with
 * generated sound data and a fake host. Time moves only through Advance(), and the scene's waits
 * call the host once per pass, so a test's host.pass hook decides how time goes on or when a sound
 * stops. Results are read from the channels, the scene's loop markers and names, and the host's
 * record of passes and music requests. In this setup channels 8 to 11 carry effect sounds and
 * channel 6 the voice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "adv/scene/TgsScene.h"
#include "framework/core/PathHelpers.h"
#include "media/SoundFadeTasks.h"
#include "media/SoundManager.h"
#include "script/host/ScriptHostBase.h"
#include "tests/adv/scene/SceneFixture.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/ScriptTestRunner.h"

namespace pmk {
namespace {

using namespace testsupport;

class SceneSound : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        const auto f = PcmFormat(2, 44100, 16);
        for (const char* name : {"se", "se2", "bgm", "VOICE\\AK01.OGG"}) {
            // The samples hold one constant level other than zero, so a sound that is still
            // audible cannot be mistaken for silence.
            source.AddPcm(name, PcmBytes(Flat(44100, 500)), f);
        }
        // The base directory is a global, so the old value is saved here and put back in
        // TearDown() for the tests that follow.
        std::strcpy(savedBase_, gBaseDirectory);
        std::strcpy(gBaseDirectory, "Z:\\SOUND\\");
        manager.SetFadeList(&fades);
        ASSERT_EQ(manager.SetChannelCount(12), 0);
        Build();
    }
    void TearDown() override {
        // The scene goes first, while the manager, fades and host it points to still exist.
        scene.reset();
        std::strcpy(gBaseDirectory, savedBase_);
    }
    void Build() {
        SceneDeps deps;
        deps.sound = &manager;
        deps.mainTasks = &fades;
        deps.host = &host;
        // The scene gets the voice table that the manager has at this moment; a table set later
        // reaches it only through another Build().
        deps.voiceInfo = manager.VoiceTable();
        scene = std::make_unique<TgsScene>(deps);
    }
    // A voice table with the characters' prefixes in this order.
    void LoadVoices(const std::vector<VoiceCharacterSpec>& characters) {
        VoiceInfoSpec spec;
        spec.characters = characters;
        runner.Add("SCRIPT\\VOICEINF.DAT", WriteVoiceInfo(spec).bytes);
        // The order matters: the script host loads the table and owns it, the manager is pointed
        // at it, and only then is the scene rebuilt so that it picks it up.
        ASSERT_EQ(runner.Host().LoadVoiceInfo("SCRIPT\\VOICEINF.DAT"), 0);
        manager.SetVoiceTable(&runner.Host().Voices());
        Build();
    }

    char savedBase_[kMaxPath] = {};
    SoundManager manager;
    FakeSceneHost host;
    ScriptTestRunner runner;
    std::unique_ptr<TgsScene> scene;
};

TEST_F(SceneSound, EffectSoundsRotateOverTheirFourChannels) {
    const int expected[] = {8, 9, 10, 11, 8};
    for (int channel : expected) {
        // Stopped beforehand so that the check below proves this very start. On the fifth turn
        // channel 8 could otherwise still be playing from the first.
        manager.StopChannel(channel);
        ASSERT_EQ(scene->PlaySe("se", -1, false, false), 0);
        EXPECT_TRUE(manager.IsChannelPlaying(channel)) << channel;
    }
    // A number from 0 to 3 picks the channel directly, as 8 plus the number, so 3 means channel
    // 11.
    EXPECT_EQ(scene->PlaySe("se", 3, false, false), 0);
    EXPECT_TRUE(manager.IsChannelPlaying(11));
    EXPECT_EQ(scene->PlaySe("nothing", 0, false, false), 1);
}

TEST_F(SceneSound, NumbersBeyondTheEffectChannelsAreRefused) {
    // Number 4 would be channel 12 and beyond: not the scenario's to reach.
    EXPECT_EQ(scene->PlaySe("se", 4, false, true), 1);
    EXPECT_EQ(scene->PickSeChannel(nullptr, 1000, false), -1);
    for (int c = 0; c < 12; ++c) EXPECT_FALSE(manager.IsChannelPlaying(c)) << c;
}

// With effect sounds off the call still succeeds and records the name and the loop marker, but the
// channel stays silent.
TEST_F(SceneSound, LoopingSoundsAreRememberedEvenWithEffectSoundsOff) {
    ASSERT_EQ(scene->PlaySe("se", 1, true, true), 0);
    EXPECT_EQ(scene->LoopMarker(9), 1);
    EXPECT_EQ(scene->SoundRecordName(9), "se");
    scene->settings.soundKind1Enabled = false;
    ASSERT_EQ(scene->PlaySe("se2", 2, false, true), 0);
    EXPECT_FALSE(manager.IsChannelPlaying(10));
    EXPECT_EQ(scene->SoundRecordName(10), "se2");
    EXPECT_EQ(scene->LoopMarker(10), 1);
    scene->StopAllSe();
    EXPECT_EQ(scene->LoopMarker(9), 0);
    EXPECT_EQ(scene->PickSeChannel(nullptr, -1, false), 8) << "the rotor starts over";
}

// Stopping every effect sound in the frame that started one leaves nothing ringing, however it
// was started.
TEST_F(SceneSound, StopAllSilencesEffectsStartedInTheSameFrame) {
    struct Case {
        const char* name;
        std::function<int()> start;
    } cases[] = {
        {"next free channel", [&] { return scene->PlaySe("se", -1, false, false); }},
        {"numbered", [&] { return scene->PlaySe("se", 2, false, false); }},
        {"streamed", [&] { return scene->PlaySe("se", 1, true, false); }},
        {"looping", [&] { return scene->PlaySe("se", 3, false, true); }},
        {"faded in", [&] { return scene->FadeInSe("se", 200, 0, false); }},
        {"all four", [&] {
             int r = 0;
             for (int n = 0; n < 4; ++n) r |= scene->PlaySe(n % 2 ? "se" : "se2", n, n == 3, false);
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the previous case run out and throws its output away, so that only this case's
        // samples are judged.
        Advance(20);
        TakeLeft();
        ASSERT_EQ(c.start(), 0);
        // No time passes between start and stop, so a start that is merely queued must be
        // cancelled too.
        scene->StopAllSe();
        // Longer than the 200 ms fade-in, so a fade that survived the stop would have become
        // audible.
        Advance(300);
        const auto heard = TakeLeft();
        EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t s) { return s == 0; }));
        for (int channel = 8; channel < 12; ++channel) EXPECT_FALSE(manager.IsChannelPlaying(channel)) << channel;
    }
}

TEST_F(SceneSound, StopAndWaitNameChannelsBySign) {
    ASSERT_EQ(manager.LoadChannel(6, "se", 0, false), 0);
    manager.PlayChannel(6, false);
    // A negative number names the channel itself, here 6, while 0 and up count from the first
    // effect channel, 8.
    scene->StopSe(-6);
    EXPECT_FALSE(manager.IsChannelPlaying(6));

    ASSERT_EQ(scene->PlaySe("se", 0, false, true), 0);
    // Result 2 means that the sound loops and would never end, so it is stopped and its marker
    // cleared at once. A natural end gives 0 and a click 1.
    EXPECT_EQ(scene->WaitSeEnd(0, true, false), 2);
    EXPECT_EQ(host.passes, 0) << "a looping sound is not waited for";
    EXPECT_FALSE(manager.IsChannelPlaying(8));
    EXPECT_EQ(scene->LoopMarker(8), 0);

    ASSERT_EQ(scene->PlaySe("se", 0, false, false), 0);
    // Each pass moves time on by 100 ms; without this the sound would never reach its end and the
    // wait would not return.
    host.pass = [&] { Advance(100); };
    EXPECT_EQ(scene->WaitSeEnd(0, false, false), 0);
    EXPECT_GT(host.passes, 5);

    ASSERT_EQ(scene->PlaySe("se", 0, false, false), 0);
    host.click = true;
    EXPECT_EQ(scene->WaitSeEnd(0, true, false), 1);
    EXPECT_FALSE(manager.IsChannelPlaying(8));
}

TEST_F(SceneSound, WaitingForMusicEndsWithTheScriptsPlayerAskedForTrackZero) {
    // Looping music has no end to wait for, so it is stopped and its remembered number set to 0
    // without a single pass.
    ASSERT_EQ(manager.PlayBgm("bgm", nullptr, true), 0);
    scene->bgmNumber = 3;
    EXPECT_EQ(scene->WaitBgmEnd(true), 2);
    EXPECT_EQ(host.passes, 0) << "looping music is not waited for";
    EXPECT_EQ(scene->RememberedBgmNumber(), 0);
    // The player stops the music and forgets its number, so the track can be asked for again.
    EXPECT_EQ(host.bgmTracks, (std::vector<std::vector<int32_t>>{{0, 0, 1}}));

    manager.StopBgm();
    ASSERT_EQ(manager.PlayBgm("bgm", nullptr, false), 0);
    host.pass = [&] {
        if (host.passes == 3) manager.StopBgm();
    };
    EXPECT_EQ(scene->WaitBgmEnd(true), 0);
    EXPECT_EQ(host.passes, 3);
    EXPECT_EQ(host.bgmTracks.size(), 2u);
}

// A fade-in marks its channel as looping without being asked to, and a fade-out clears the marker
// as soon as it starts, while the sound is still heard.
TEST_F(SceneSound, FadedSoundsLoopAndTheirFadesCanBeWaitedFor) {
    ASSERT_EQ(scene->FadeInSe("se", 0, 1, false), 0);
    EXPECT_TRUE(manager.IsChannelPlaying(9));
    EXPECT_EQ(scene->LoopMarker(9), 1);
    EXPECT_EQ(scene->SoundRecordName(9), "se");
    host.pass = [&] { Advance(100); };
    EXPECT_EQ(scene->WaitSeFade(1, false, false, false), 0);
    // At 100 ms a pass, 1000 ms takes about ten passes; the range leaves room for the frame in
    // which the fade begins or ends.
    EXPECT_GE(host.passes, 9) << "a fade of 0 lasts 1000 ms";
    EXPECT_LE(host.passes, 12);

    ASSERT_EQ(scene->FadeOutSe(500, 1), 0);
    EXPECT_EQ(scene->LoopMarker(9), 0);
    host.passes = 0;
    host.fastForward = true;
    EXPECT_EQ(scene->WaitSeFade(1, true, true, false), 1);
    EXPECT_FALSE(manager.IsChannelPlaying(9)) << "stopped on the skip";
    EXPECT_EQ(scene->FadeOutSe(500, 1), 1) << "nothing plays";
    EXPECT_EQ(scene->FadeInSe("nothing", 0, 1, false), 1);
}

TEST_F(SceneSound, APressFromBeforeTheWaitLetsTheSoundPlayOn) {
    // Each row gives a name, how to start the sound, how to end it from outside, and the wait
    // under test. The fade-outs last 60000 ms, so they do not run out by themselves during the
    // wait.
    ExpectWaitsLeaveAPressFromBefore(host, {
        {"sound end", [&] { return scene->PlaySe("se", 0, false, false); }, [&] { manager.StopChannel(8); },
         [&] { return scene->WaitSeEnd(0, true, false); }},
        {"sound fade", [&] { return scene->FadeInSe("se", 0, 1, false) | scene->FadeOutSe(60000, 1); },
         [&] { manager.StopChannel(9); }, [&] { return scene->WaitSeFade(1, true, true, false); }},
        {"music end", [&] { return manager.PlayBgm("bgm", nullptr, false); }, [&] { manager.StopBgm(); },
         [&] { return scene->WaitBgmEnd(true); }},
        {"music fade",
         [&] {
             return manager.PlayBgm("bgm", nullptr, true) |
                    (new BgmFadeOutTask(60000))->Start(&fades, &manager, &manager.CurrentBgm());
         },
         [&] { fades.KillByType(kTypeMusicFade); }, [&] { return scene->WaitBgmFade(true); }},
    });
}

TEST_F(SceneSound, VoiceCommandResults) {
    LoadVoices({{"Akane", 0, "", {"AK"}}});
    EXPECT_EQ(scene->PlayVoiceCommand("AK01", false), 0);
    EXPECT_TRUE(manager.IsChannelPlaying(6));
    // No character has the prefix BO, which gives 3. Switching voices off gives 1 even for the
    // AK01 that played before.
    EXPECT_EQ(scene->PlayVoiceCommand("BO01", false), 3);
    scene->settings.voiceEnabled = false;
    EXPECT_EQ(scene->PlayVoiceCommand("AK01", false), 1);
}

}  // namespace
}  // namespace pmk

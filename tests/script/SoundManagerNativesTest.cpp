// Music and sound channel natives over the host's sound manager on the
// headless mixer, with fades on the frame task list and the injected clock.
#include <gtest/gtest.h>

#include "framework/core/TaskBase.h"
#include "media/SoundFadeTasks.h"
#include "media/SoundManager.h"
#include "media/VoiceInfoTable.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/script/SoundNativeFixture.h"

namespace pmk::testsupport {
namespace {

// Drives the music and channel natives by number and checks both the returned number and the state
// of the host's SoundManager. SetUp registers flat PCM pieces of known level and length, the
// natives load and play them by name, and Advance moves the injected clock so that fades on the
// frame task list progress. Handles go through the shared script handle table, which is how the
// tests see that a sound has been replaced or dropped. Channel natives depend on native 668 having
// set the channel count first.
constexpr int32_t kOmit = 0xFFFF;

class MusicNatives : public SoundNativeTest {
protected:
    void SetUp() override {
        SoundNativeTest::SetUp();
        // The levels 1000, 2000 and 500 are constant over each piece, so a sample value alone
        // tells which piece is heard. The music lasts six seconds, longer than the fades tested
        // here.
        const auto f = PcmFormat(2, 44100, 16);
        source.AddPcm("bgm", PcmBytes(Flat(44100 * 6, 1000)), f);
        source.AddPcm("bgm2", PcmBytes(Flat(44100 * 6, 2000)), f);
        source.AddPcm("se", PcmBytes(Flat(44100 * 2, 500)), f);
    }
    SoundManager& M() { return host->Sound(); }
    // With kOmit after the name the options take their defaults, and looping is then on; explicit
    // zeros turn it off.
    int32_t Play(const char* name) { return Call(657, {A(Str(name)), kOmit}); }
};

TEST_F(MusicNatives, PlayBgmRefusesTheSamePieceInAnyCaseUntilStopped) {
    EXPECT_EQ(Call(657, {0, kOmit}), 1);
    ASSERT_EQ(Play("bgm"), 0);
    EXPECT_TRUE(M().CurrentBgm().loop);
    // The name is compared with the current piece without regard to case, so this is refused with
    // -1. After the stop below, "Bgm" is accepted again.
    EXPECT_EQ(Play("BGM"), -1);
    EXPECT_EQ(Call(665, {}), 1);
    // Taken while the piece plays, so that the lookup after the stop can show the handle no longer
    // leads to a buffer.
    const int32_t handle = Call(667, {});
    EXPECT_NE(handle, 0);
    EXPECT_EQ(Call(658, {}), 0);
    EXPECT_EQ(Call(665, {}), 0);
    EXPECT_EQ(ScriptHandles().Resolve<SoundBuffer>(handle), nullptr);  // the stopped piece's handle
    EXPECT_EQ(Call(657, {A(Str("Bgm")), 0, 0}), 0);
    EXPECT_FALSE(M().CurrentBgm().loop);
}

TEST_F(MusicNatives, PausesAreCounted) {
    ASSERT_EQ(Play("bgm"), 0);
    Call(659, {});
    Call(659, {});
    Call(660, {});
    // Two pauses less one resume leave a depth of 1, so the music is still silent. It plays again
    // when the depth is back at 0.
    EXPECT_EQ(M().CurrentBgm().pauseDepth, 1);
    EXPECT_FALSE(M().CurrentBgm().IsPlaying(nullptr, nullptr));
    Call(660, {});
    EXPECT_TRUE(M().CurrentBgm().IsPlaying(nullptr, nullptr));
}

TEST_F(MusicNatives, CrossFadeLastsTwiceTheDurationLessTheOverlap) {
    // The overlap is the third value of the tail: 2 * 1000 - 400 = 1600. When the tail or the
    // overlap is omitted the total is 1000, as if the overlap were the whole duration.
    struct Case {
        std::vector<int32_t> tail;  // after the duration and the name
        uint32_t total;
    } cases[] = {
        {{0, 0, 400, 100}, 1600},
        {{kOmit}, 1000},
        {{1, 0, kOmit, 7}, 1000},
    };
    for (const Case& c : cases) {
        // The previous row ends with bgm2 playing; stopping it gives the rows the same start.
        Call(658, {});
        ASSERT_EQ(Play("bgm"), 0);
        std::vector<int32_t> slots = {1000, A(Str("bgm2"))};
        slots.insert(slots.end(), c.tail.begin(), c.tail.end());
        ASSERT_EQ(Call(664, slots), 0) << c.total;
        EXPECT_EQ(Call(666, {}), 4);
        // The end is tested from both sides: for a total of 1600 the state is still 4 at 1570 ms
        // and 0 at 1630 ms.
        Advance(c.total - 30);
        EXPECT_EQ(Call(666, {}), 4) << c.total;
        Advance(60);
        EXPECT_EQ(Call(666, {}), 0) << c.total;
        EXPECT_EQ(*M().CurrentBgm().mainName, "bgm2");
        EXPECT_EQ(Call(665, {}), 1);
        // The fade has made bgm2 the current piece, so fading to it again is refused, whatever the
        // case of the name.
        EXPECT_EQ(Call(664, {1000, A(Str("BGM2")), kOmit}), -1);
    }
}

// What the mixer hears: with overlap 400 of 1000 the new piece (level 2000)
// starts 600 ms in, and after 1600 ms only it plays, at full volume.
TEST_F(MusicNatives, CrossFadeAsTheMixerHearsIt) {
    ASSERT_EQ(Play("bgm"), 0);
    Advance(100);
    ASSERT_EQ(Call(664, {1000, A(Str("bgm2")), 0, 0, 400, 100}), 0);
    // Drops what was mixed before the fade, so that the samples read next belong to the fade.
    TakeLeft();
    // 580 ms stops short of the 600 ms at which the new piece comes in, so a sample above the old
    // level of 1000 would mean it started too early.
    Advance(580);
    const std::vector<int16_t> early = TakeLeft();
    ASSERT_FALSE(early.empty());
    for (int16_t v : early) ASSERT_LE(v, 1000);
    // 580 + 1100 = 1680 ms is past the end at 1600. The samples up to there are thrown away, and
    // the next 100 ms must hold the new level throughout.
    Advance(1100);
    TakeLeft();
    Advance(100);
    const std::vector<int16_t> end = TakeLeft();
    ASSERT_FALSE(end.empty());
    for (int16_t v : end) ASSERT_EQ(v, 2000);
}

TEST_F(MusicNatives, OptionsByGroupAndItem) {
    EXPECT_EQ(Call(652, {3, 0, 100, 0, 0}), 0);
    // Item 2 is set to -1 and item 0 to 100. The channel of kind 4 loaded below then comes up with
    // 100, so -1 stands for falling back on the first default.
    EXPECT_EQ(Call(652, {3, 2, -1, 0, 0}), 0);
    EXPECT_EQ(Call(653, {3, 2}), -1);
    EXPECT_EQ(Call(653, {3, 0}), 100);
    ASSERT_EQ(Call(668, {1}), 0);
    ASSERT_EQ(Call(671, {0, 4}), 0);
    ASSERT_EQ(Call(672, {0, A(Str("se"))}), 0);
    EXPECT_EQ(M().GetChannel(0)->volume256, 100);  // kind 4 takes the kind-1 default
    // The rows run in order on one manager and see what earlier rows stored. A volume of 300 is
    // limited to 256, and (2, 0) reads 0 after the write to (1, 0) but 1 after the write to (1,
    // 1). Group 9 is accepted without an error and reads 0.
    struct Case {
        int32_t group, item, value, a;
        int32_t readGroup, readItem, read;
    } cases[] = {
        {4, 1, 300, 0, 4, 1, 256}, {4, 1, 64, 0, 4, 1, 64}, {4, 2, 128, 0, 4, 2, 128}, {2, 1, 0, 0, 2, 1, 0},
        {2, 2, 0, 0, 2, 2, 0},     {1, 0, 1, 0, 1, 0, 0},   {1, 0, 1, 0, 2, 0, 0},     {1, 1, 1, 0, 2, 0, 1},
        {0, 0, 0, 0, 0, 0, 0},     {4, 0, 0, 0, 4, 0, 0},   {9, 0, 0, 0, 9, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(652, {c.group, c.item, c.value, c.a, 0}), 0);
        EXPECT_EQ(Call(653, {c.readGroup, c.readItem}), c.read) << c.group << " " << c.item;
    }
}

TEST_F(MusicNatives, ChannelsBeforeTheCountIsSetAreBad) {
    // No count has been set, so even channel 0 does not exist. Natives 674, 680, 681 and 682
    // answer 0 for that, the others in the table 1.
    struct Case {
        uint32_t native;
        std::vector<int32_t> slots;
        int32_t result;
    } cases[] = {
        {669, {0, 50, 50}, 1}, {670, {0, 0}, 1}, {671, {0, 1}, 1}, {672, {0, 0}, 1}, {673, {0, 0}, 1}, {674, {0}, 0},
        {675, {0, 0}, 1},      {676, {0}, 1},    {680, {0}, 0},    {681, {0}, 0},    {682, {0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.native, c.slots), c.result) << c.native;
    EXPECT_EQ(Call(668, {-1}), 1);
    ASSERT_EQ(Call(668, {2}), 0);
    EXPECT_EQ(Call(668, {0}), 1);
    // With a count of 2 the channels are 0 and 1, so 2 and -1 are refused with 1. A name that
    // cannot be loaded into a good channel gives 2 instead.
    EXPECT_EQ(Call(672, {2, A(Str("se"))}), 1);
    EXPECT_EQ(Call(672, {-1, A(Str("se"))}), 1);
    EXPECT_EQ(Call(672, {1, A(Str("none"))}), 2);
}

TEST_F(MusicNatives, ChannelKindNeedsAKindBit) {
    ASSERT_EQ(Call(668, {1}), 0);
    // 8 contains no kind bit, so it is refused and the kind stays 1. 9 is 8 plus kind bit 1; it is
    // accepted and stored whole, extra bit included.
    EXPECT_EQ(Call(671, {0, 8}), 2);
    EXPECT_EQ(M().GetChannel(0)->kind, 1);
    EXPECT_EQ(Call(671, {0, 9}), 0);
    EXPECT_EQ(M().GetChannel(0)->kind, 9);
}

TEST_F(MusicNatives, ChannelFades) {
    ASSERT_EQ(Call(668, {2}), 0);
    ASSERT_EQ(Call(672, {0, A(Str("se"))}), 0);
    EXPECT_EQ(Call(679, {300, 0}), -1);  // loaded, not playing
    EXPECT_EQ(Call(680, {0}), 0);
    EXPECT_EQ(Call(679, {300, 1}), 2);  // empty
    // A name slot of 0 fades in the sound the channel already holds. The 500 ms fade reports 2
    // while it runs and 0 at 600 ms, with the sound still playing.
    EXPECT_EQ(Call(678, {500, 0, 0, 1, 0}), 0);
    EXPECT_EQ(Call(681, {0}), 2);
    Advance(300);
    EXPECT_EQ(Call(681, {0}), 2);
    Advance(300);
    EXPECT_EQ(Call(681, {0}), 0);
    EXPECT_EQ(Call(680, {0}), 1);
    EXPECT_EQ(Call(678, {500, A(Str("none")), 1, 0, 0}), 2);
    EXPECT_EQ(Call(677, {9, 50, 100}), 0);  // always 0
    // The fade-out that gave -1 above is accepted now that the sound plays. It reports 3 while
    // running, and the channel is no longer playing once it has ended.
    EXPECT_EQ(Call(679, {100, 0}), 0);
    EXPECT_EQ(Call(681, {0}), 3);
    Advance(200);
    EXPECT_EQ(Call(680, {0}), 0);
}

TEST_F(MusicNatives, ChannelSoundHandlesGoStaleWhenTheChannelChanges) {
    ASSERT_EQ(Call(668, {1}), 0);
    ASSERT_EQ(Call(672, {0, A(Str("se"))}), 0);
    const int32_t first = Call(682, {0});
    ASSERT_NE(first, 0);
    // Asking again gives the same handle as long as the channel keeps its buffer. Native 620 then
    // serves as the probe: 2000 for the two-second sound, 0 once the handle is stale.
    EXPECT_EQ(Call(682, {0}), first);
    EXPECT_EQ(Call(620, {first}), 2000);
    ASSERT_EQ(Call(673, {0, A(Str("se"))}), 0);
    EXPECT_EQ(Call(620, {first}), 0);
    // The name is the same as before, but loading it through 673 replaced the buffer, so the
    // handle is a new one.
    const int32_t streamed = Call(682, {0});
    EXPECT_NE(streamed, first);
    EXPECT_EQ(Call(674, {0}), 0);
    EXPECT_EQ(Call(620, {streamed}), 0);
    ASSERT_EQ(Call(668, {3}), 0);
    const int32_t kept = Call(682, {0});
    EXPECT_NE(kept, 0);
    ASSERT_EQ(Call(668, {1}), 0);
    EXPECT_EQ(Call(682, {0}), kept);  // the first channel stays
}

TEST_F(MusicNatives, DuckingTakesTheRatioTextOrTheSetting) {
    ASSERT_EQ(Call(668, {1}), 0);
    ASSERT_EQ(Call(672, {0, A(Str("se"))}), 0);
    ASSERT_EQ(Call(675, {0, 1}), 0);
    EXPECT_EQ(Call(684, {0, A(Str("0.5"))}), 0);  // no music plays
    ASSERT_EQ(Play("bgm"), 0);
    // The leading space and the trailing x do not keep the text from being taken as a ratio below
    // 1.
    const int32_t duck = Call(684, {0, A(Str(" 0.25x"))});
    auto* action = static_cast<BgmDuckAction*>(ScriptHandles().Resolve<TaskBase>(duck));
    ASSERT_NE(action, nullptr);
    // The action has to sit in the list that the fixture gave the natives, because that list is
    // what moves it on with the clock.
    EXPECT_TRUE(fades.Contains(action));
    EXPECT_EQ(Call(684, {0, A(Str("2"))}), 0);  // not below 1
    media.duckPercent = 50;
    EXPECT_NE(Call(684, {0, 0}), 0);  // the setting's half
}

// Without voice prefixes a voice is "VOICE\\<name>.OGG"; the native loads it without playing.
TEST_F(MusicNatives, VoicesLoadIntoTheirChannel) {
    source.AddPcm("VOICE\\V1.OGG", PcmBytes(Flat(4410, 700)), PcmFormat(2, 44100, 16));
    ASSERT_EQ(Call(668, {8}), 0);
    // Here -1 goes with a voice that was loaded into channel 6. The refusals are -4 for a voice
    // without a file, -3 for a missing name and -2 once kind 4 is switched off.
    EXPECT_EQ(Call(683, {6, A(Str("V1")), 0}), -1);
    ASSERT_NE(M().GetChannel(6), nullptr);
    EXPECT_EQ(Call(680, {6}), 0) << "loaded, not started";
    EXPECT_EQ(Call(683, {6, A(Str("V2")), 0}), -4);
    EXPECT_EQ(Call(683, {6, 0, 0}), -3);
    M().SetKindEnabled(false, 4, false, true);
    EXPECT_EQ(Call(683, {6, A(Str("V1")), 0}), -2);
}

// The values after the count name table entries; a listed voice keeps its level envelope as
// APP_CFG.DAT's byte 8 says, and none is marked to loop.
TEST_F(MusicNatives, ListedVoicesKeepTheirEnvelopeAsTheSettingsSay) {
    source.AddPcm("VOICE\\AK01.OGG", PcmBytes(Flat(4410, 700)), PcmFormat(2, 44100, 16));
    ASSERT_EQ(Call(668, {8}), 0);
    std::vector<VoiceCharacter> cast(1);
    cast[0].name = "Akane";
    // Ties the prefix AK to entry 0 of the cast, so AK01 counts as a voice of entry 0.
    host->Voices().Assign("OGG", cast, {{"AK", 0}});
    struct Case {
        const char* settings;  // byte 8, or none without a settings block
        bool envelope;
    } cases[] = {{"none", true}, {"off", false}, {"on", true}};
    for (const Case& c : cases) {
        app.settings.clear();
        // All 192 bytes get the same value, so byte 8 reads 0 or 1 as the row wants. Without a
        // block the envelope is kept, as with 1.
        if (std::string(c.settings) != "none") app.settings.assign(192, std::string(c.settings) == "on" ? 1 : 0);
        // The count 2 announces the entries 3 and 0. AK01 belongs to 0, so it is listed and the
        // result is 1; the last call lists 3 alone and gets -1.
        EXPECT_EQ(Call(683, {6, A(Str("AK01")), 2, 3, 0}), 1) << c.settings;
        EXPECT_EQ(M().GetChannel(6)->state, 0) << c.settings;
        EXPECT_EQ(M().GetChannel(6)->whole.KeptPeak() > 0, c.envelope) << c.settings;
    }
    EXPECT_EQ(Call(683, {6, A(Str("AK01")), 1, 3}), -1) << "not listed";
    EXPECT_EQ(M().GetChannel(6)->state, 0);
    EXPECT_EQ(M().GetChannel(6)->whole.KeptPeak(), 0);
}

}  // namespace
}  // namespace pmk::testsupport

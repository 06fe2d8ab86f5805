/*
 * Exercises the manager of the music and the sound channels, from the first sound played to a
 * saved state read back. Levels are multiplied together on the way out: a percentage of the player
 * or channel, a level of 0 to 256, the master level and, for kind 4, one more scale. Whether
 * something sounds and whether it is meant to sound are kept apart, so that switching output or a
 * class back on can start loops again. Saving asks for the size first, then writes to the caller's
 * buffer through a cursor that moves along; loading reads the same way.
 */
#include "media/SoundManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/PathHelpers.h"
#include "media/SoundFadeTasks.h"
#include "tests/media/SoundTestBase.h"

namespace pmk::testsupport {
namespace {

class SoundManagerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        const auto f = PcmFormat(2, 44100, 16);
        source.AddPcm("bgm", PcmBytes(Flat(44100 * 6, 1000)), f);
        source.AddPcm("bgm2", PcmBytes(Flat(44100 * 6, 2000)), f);
        source.AddPcm("in", PcmBytes(Flat(44100, 3000)), f);
        source.AddPcm("in2", PcmBytes(Flat(44100, 3500)), f);
        source.AddPcm("se", PcmBytes(Flat(44100 * 2, 500)), f);  // two seconds
        source.AddPcm("blip", PcmBytes(Flat(4410, 700)), f);     // 100 ms
        // The base folder is a global, so the old value is kept and TearDown puts it back for
        // other tests. Channel sounds are saved by their name below this folder, which fixes the
        // bytes in the state block.
        std::strcpy(savedBase_, gBaseDirectory);
        std::strcpy(gBaseDirectory, "Z:\\SOUND\\");
        manager.SetFadeList(&fades);
    }
    void TearDown() override {
        std::strcpy(gBaseDirectory, savedBase_);
        SoundTest::TearDown();
    }

    SoundManager manager;
    char savedBase_[kMaxPath] = {};
};

TEST_F(SoundManagerTest, PlayBgmSamePieceRefusedOtherIntroRestarts) {
    EXPECT_EQ(manager.PlayBgm(nullptr, nullptr, true), 1);
    ASSERT_EQ(manager.PlayBgm("bgm", "in", true), 0);
    EXPECT_EQ(manager.CountPlayingBgm(), 1);
    // Names are compared without regard to case, and a null intro matches the piece that is
    // already playing. A different intro makes it another piece, so the music restarts.
    EXPECT_EQ(manager.PlayBgm("BGM", nullptr, true), -1);
    EXPECT_EQ(manager.PlayBgm("bgm", "IN", true), -1);
    EXPECT_EQ(manager.PlayBgm("bgm", "in2", true), 0);
    EXPECT_EQ(*manager.CurrentBgm().introName, "in2");
    EXPECT_EQ(manager.PlayBgm("none", nullptr, true), 2);
    // The old piece is closed even though the new one cannot be found, so a missing name leaves no
    // piece at all.
    EXPECT_FALSE(manager.CurrentBgm().mainName);
}

// A music task of a given type code that records whether it was killed.
class MusicTask : public TaskBase {
public:
    MusicTask(int32_t code, bool* killed) : code_(code), killed_(killed) {}
    int32_t GetTypeCode() const override { return code_; }
    int Update(uint32_t) override { return 0; }
    // The flag is written through a pointer because the list owns the task, and the test must be
    // able to read the result after the task is gone.
    void Finish() override { *killed_ = true; }

private:
    int32_t code_;
    bool* killed_;
};

TEST_F(SoundManagerTest, PlayAndStopBgmCancelTheMusicFadesOnly) {
    struct Case {
        const char* what;
        void (*act)(SoundManager&);
    } acts[] = {
        {"PlayBgm", [](SoundManager& m) { m.PlayBgm("bgm", nullptr, true); }},
        {"StopBgm", [](SoundManager& m) { m.StopBgm(); }},
    };
    const int32_t codes[] = {kTypeMusicFade, kTypeMusicCrossFade, kTypeMusicFade2, kTypeMusicDucking, kTypeChannelFade};
    for (const auto& a : acts) {
        bool killed[5] = {};
        for (int i = 0; i < 5; ++i) fades.Add(new MusicTask(codes[i], &killed[i]), 0, 0, 0);
        a.act(manager);
        // The check leans on the numeric order of the codes: those up to kTypeMusicFade2 are
        // cancelled, and the ducking and channel fades have to survive.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(killed[i], codes[i] <= kTypeMusicFade2) << a.what << " " << codes[i];
        // The surviving tasks point into killed, which ends with this pass of the loop, so they
        // must leave the list before it does.
        fades.Clear();
    }
}

TEST_F(SoundManagerTest, MusicDisabledKeepsNamesAndEnablingStartsThem) {
    manager.SetBgmEnabled(false, false);
    EXPECT_EQ(manager.PlayBgm("bgm", nullptr, true), -2);
    EXPECT_EQ(*manager.CurrentBgm().mainName, "bgm");
    EXPECT_EQ(manager.CountPlayingBgm(), 0);
    EXPECT_EQ(manager.SetBgmEnabled(true, false), 0);
    EXPECT_EQ(manager.CountPlayingBgm(), 1);
    // Paused through PauseBgm: enabling again leaves it paused.
    manager.PauseBgm();
    manager.SetBgmEnabled(false, false);
    manager.SetBgmEnabled(true, false);
    EXPECT_EQ(manager.CountPlayingBgm(), 0);
    EXPECT_EQ(manager.ResumeBgm(), 0);  // disabling stops only what sounds: the pause survives
    EXPECT_EQ(manager.CountPlayingBgm(), 1);
}

TEST_F(SoundManagerTest, MusicVolumeCombinesPlayerMusicAndMaster) {
    ASSERT_EQ(manager.PlayBgm("bgm", nullptr, true), 0);
    // The player level is a percentage, the other two are parts of 256. For 80, 200 and 128 this
    // means 200 x 80 / 100 = 160, then 160 x 128 / 256 = 80.
    struct Case {
        int player, music, master, expected;
    } cases[] = {{100, 256, 256, 256}, {50, 256, 256, 128}, {100, 128, 256, 128},
                 {80, 200, 128, 80},   {0, 256, 256, 0},    {100, 256, 0, 0}};
    for (const auto& c : cases) {
        manager.SetMasterVolume(c.master, false);
        manager.SetBgmVolume(c.player, c.music, true);
        EXPECT_EQ(manager.CurrentBgm().GetVolume(), c.expected) << c.player << " " << c.music;
    }
}

TEST_F(SoundManagerTest, ChannelKindsCountsAndVolumes) {
    ASSERT_EQ(manager.SetChannelCount(-1), 1);
    ASSERT_EQ(manager.SetChannelCount(8), 0);
    EXPECT_EQ(manager.SetChannelKind(0, 8), 2);
    EXPECT_EQ(manager.SetChannelKind(0, 3), 0);
    EXPECT_EQ(manager.GetChannel(0)->kind, 3);
    EXPECT_EQ(manager.SetChannelKind(8, 1), 1);
    EXPECT_EQ(manager.SetChannelVolume(-1, 1, 1), 1);

    manager.SetChannelKind(3, 4);
    manager.SetKind4Scale(128);
    manager.SetDefaultVolumes(256, -1, 200);
    ASSERT_EQ(manager.LoadChannel(3, "se", 0, false), 0);
    EXPECT_EQ(manager.GetChannel(3)->volume256, 200);
    // The kind-4 scale halves the loaded 200 to 100. In the next check 50 percent of 200 is 100,
    // the factor 256 / 256 leaves it alone, and the scale makes it 50; the -1 there keeps the 200.
    EXPECT_EQ(manager.GetChannel(3)->whole.GetVolume(), 200 * 128 >> 8);
    manager.SetChannelVolume(3, 50, -1);
    EXPECT_EQ(manager.GetChannel(3)->whole.GetVolume(), ((50 * 200 / 100) * 256 >> 8) * 128 >> 8);

    for (int i = 0; i < 4; ++i) {
        manager.LoadChannel(i, "se", 0, false);
        manager.PlayChannel(i, true);
    }
    // A change of count carries over the channels that remain while they play, so going from 8 to
    // 4 and back must not interrupt the first four. Channel 7 is dropped on the way and comes back
    // empty, with kind 1.
    EXPECT_EQ(manager.SetChannelCount(4), 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(manager.IsChannelPlaying(i)) << i;
    EXPECT_EQ(manager.SetChannelCount(8), 0);
    EXPECT_TRUE(manager.IsChannelPlaying(3));
    // A count no game mixes fails as an allocation would and keeps the channels.
    EXPECT_EQ(manager.SetChannelCount(0x7FFFFFFF), 2);
    EXPECT_EQ(manager.ChannelCount(), 8);
    EXPECT_TRUE(manager.IsChannelPlaying(3));
    EXPECT_EQ(manager.GetChannel(7)->active, nullptr);
    EXPECT_EQ(manager.GetChannel(7)->kind, 1);
    EXPECT_FALSE(manager.IsChannelPlaying(9));
}

// Only a kind of exactly 2 or 4 takes its class default, and only while that
// default is set (0 or more); every other kind takes the general one.
TEST_F(SoundManagerTest, LoadedChannelTakesTheDefaultOfItsExactKind) {
    // 6 is 2 + 4 and takes neither class default. The last row shows that 0 is a real default,
    // silence, while -1 means that none is set.
    struct Case {
        int kind, general, class2, class4, expected;
    } cases[] = {
        {1, 100, 150, 200, 100}, {2, 100, 150, 200, 150}, {3, 100, 150, 200, 100}, {4, 100, 150, 200, 200},
        {6, 100, 150, 200, 100}, {2, 100, -1, 200, 100},  {4, 100, 150, -1, 100},  {2, 100, 0, 200, 0},
    };
    ASSERT_EQ(manager.SetChannelCount(1), 0);
    for (const Case& c : cases) {
        manager.SetDefaultVolumes(c.general, c.class2, c.class4);
        // The kind comes first because LoadChannel picks the default from it.
        ASSERT_EQ(manager.SetChannelKind(0, c.kind), 0);
        ASSERT_EQ(manager.LoadChannel(0, "se", 0, false), 0);
        EXPECT_EQ(manager.GetChannel(0)->volume256, c.expected) << "kind " << c.kind;
        EXPECT_EQ(manager.GetChannel(0)->whole.GetVolume(), c.expected) << "kind " << c.kind;
    }
}

// Every 0..256 volume reaches 256 itself: a top of 255 would leave full volume out of reach.
TEST_F(SoundManagerTest, VolumesAboveTheTopHoldAt256) {
    struct Case {
        const char* what;
        int kind;
        void (*act)(SoundManager&);
        int (*heard)(SoundManager&);
    } cases[] = {
        {"master, channel", 1, [](SoundManager& m) { m.SetMasterVolume(1000, false); },
         [](SoundManager& m) { return m.GetChannel(0)->whole.GetVolume(); }},
        {"master, music", 1, [](SoundManager& m) { m.SetMasterVolume(1000, false); },
         [](SoundManager& m) { return m.CurrentBgm().GetVolume(); }},
        {"music", 1, [](SoundManager& m) { m.SetBgmVolume(100, 1000, true); },
         [](SoundManager& m) { return m.CurrentBgm().GetVolume(); }},
        {"class-4 scale", 4, [](SoundManager& m) { m.SetKind4Scale(1000); },
         [](SoundManager& m) { return m.GetChannel(0)->whole.GetVolume(); }},
        {"channel", 1, [](SoundManager& m) { m.SetChannelVolume(0, 100, 1000); },
         [](SoundManager& m) { return m.GetChannel(0)->whole.GetVolume(); }},
        {"class volume", 2, [](SoundManager& m) { m.SetKindVolume(1000, false, 2); },
         [](SoundManager& m) { return m.GetChannel(0)->whole.GetVolume(); }},
        {"general default", 1,
         [](SoundManager& m) {
             // A default is taken when a sound is loaded, so the channel has to load again for the
             // change to be heard.
             m.SetDefaultVolumes(1000, -1, -1);
             m.LoadChannel(0, "se", 0, false);
         },
         [](SoundManager& m) { return m.GetChannel(0)->whole.GetVolume(); }},
        {"class-2 default", 2,
         [](SoundManager& m) {
             m.SetDefaultVolumes(256, 1000, -1);
             m.LoadChannel(0, "se", 0, false);
         },
         [](SoundManager& m) { return m.GetChannel(0)->whole.GetVolume(); }},
        {"class-4 default", 4,
         [](SoundManager& m) {
             m.SetDefaultVolumes(256, -1, 1000);
             m.LoadChannel(0, "se", 0, false);
         },
         [](SoundManager& m) { return m.GetChannel(0)->whole.GetVolume(); }},
    };
    for (const Case& c : cases) {
        SoundManager m;
        m.SetFadeList(&fades);
        ASSERT_EQ(m.PlayBgm("bgm", nullptr, true), 0) << c.what;
        ASSERT_EQ(m.SetChannelCount(1), 0) << c.what;
        ASSERT_EQ(m.SetChannelKind(0, c.kind), 0) << c.what;
        ASSERT_EQ(m.LoadChannel(0, "se", 0, false), 0) << c.what;
        c.act(m);
        EXPECT_EQ(c.heard(m), 256) << c.what;
    }
}

// Channel 0: class 1 looping; 1: class 1 one-shot; 2: class 2 looping.
TEST_F(SoundManagerTest, EnableFlagTable) {
    manager.SetChannelCount(3);
    manager.SetChannelKind(2, 2);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(manager.LoadChannel(i, "se", 0, false), 0);
    // Each step starts from what the one before left. A state of 2 is a loop, 1 a one-shot and 0
    // stopped, and it can differ from what is heard: a loop switched off keeps its 2, which is how
    // switching on knows to start it again, while a one-shot that is cut off drops to 0 and stays
    // silent.
    struct Step {
        const char* what;
        void (*act)(SoundManager&);
        bool playing[3];
        uint8_t state[3];
    } steps[] = {
        {"start",
         [](SoundManager& m) {
             m.PlayChannel(0, true);
             m.PlayChannel(1, false);
             m.PlayChannel(2, true);
         },
         {true, true, true},
         {2, 1, 2}},
        {"class 1 off, keep one-shots",
         [](SoundManager& m) { m.SetKindEnabled(false, 1, true, false); },
         {false, true, true},
         {2, 1, 2}},
        {"class 1 on restarts the looping one",
         [](SoundManager& m) { m.SetKindEnabled(true, 1, true, false); },
         {true, true, true},
         {2, 1, 2}},
        {"class 1 off, one-shots too",
         [](SoundManager& m) { m.SetKindEnabled(false, 1, false, false); },
         {false, false, true},
         {2, 0, 2}},
        {"play while disabled records the state",
         [](SoundManager& m) { EXPECT_EQ(m.PlayChannel(1, false), -1); },
         {false, false, true},
         {2, 1, 2}},
        {"output off stops every class",
         [](SoundManager& m) { m.SetOutputEnabled(false, false); },
         {false, false, false},
         {2, 0, 2}},
        {"output on brings back enabled loops",
         [](SoundManager& m) { m.SetOutputEnabled(true, false); },
         {false, false, true},
         {2, 0, 2}},
        {"class 1 on",
         [](SoundManager& m) { m.SetKindEnabled(true, 1, false, false); },
         {true, false, true},
         {2, 0, 2}},
    };
    // Output and class are separate switches. Output on brings back channel 2, but channel 0 stays
    // silent until class 1 is on as well, with its state at 2 all the while.
    for (const auto& s : steps) {
        s.act(manager);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(manager.IsChannelPlaying(i), s.playing[i]) << s.what << " channel " << i;
            EXPECT_EQ(manager.GetChannel(i)->state, s.state[i]) << s.what << " channel " << i;
        }
    }
    // A looping channel restarted by enabling starts from its beginning.
    uint32_t play = 1;
    // The variable holds 1 beforehand, so a call that left it alone would not pass for position 0.
    manager.GetChannel(0)->active->IsPlaying(&play, nullptr);
    EXPECT_EQ(play, 0u);
}

TEST_F(SoundManagerTest, StateBlockGoldenBytes) {
    manager.SetBgmPan(100);
    ASSERT_EQ(manager.PlayBgm("bgm", "in", true), 0);
    manager.SetBgmVolume(80, -1, true);
    manager.SetChannelCount(2);
    ASSERT_EQ(manager.LoadChannel(0, "se", 0, false), 0);
    manager.SetChannelVolume(0, 50, -1);
    manager.SetChannelPan(0, -200);
    manager.PlayChannel(0, true);
    manager.SetChannelKind(0, 2);

    // The block has no padding and stores its numbers low byte first, so the pan of -200 is
    // 0xFFFFFF38 written from 0x38 up. The music and the channel count take 22 bytes, the loaded
    // channel 16 and the empty one 11: 49 in all.
    const uint8_t expected[] = {
        0x64, 0,   0,   0,             // music pan
        4,    'b', 'g', 'm', 0,        // main name with its NUL
        3,    'i', 'n', 0,             // intro name
        80,   0,   0,   0,             // player volume
        1,                             // loop
        2,    0,   0,   0,             // channels
        2,    3,   'S', 'E', 0,    0,  // whole sound, its name under the base folder, data mode
        50,   0,   0,   0,   0x38, 0xFF, 0xFF, 0xFF, 1, 2,
        0,  // channel 1: nothing loaded
        100,  0,   0,   0,   0,    0,    0,    0,    0, 1,
    };
    ASSERT_EQ(manager.GetStateSize(), sizeof(expected));
    // Four spare bytes of 0xEE follow the block, so a write past the promised size shows up.
    std::vector<uint8_t> block(sizeof(expected) + 4, 0xEE);
    uint8_t* cursor = block.data();
    EXPECT_EQ(manager.SaveState(&cursor), 0);
    EXPECT_EQ(cursor - block.data(), ptrdiff_t(sizeof(expected)));
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + sizeof(expected)),
              std::vector<uint8_t>(expected, expected + sizeof(expected)));
    EXPECT_EQ(block[sizeof(expected)], 0xEE);
}

TEST_F(SoundManagerTest, StateRoundTrip) {
    manager.SetBgmPan(-300);
    ASSERT_EQ(manager.PlayBgm("bgm", "in", false), 0);
    manager.SetBgmVolume(70, -1, true);
    manager.SetChannelCount(3);
    manager.LoadChannel(0, "se", 0, true);  // streamed
    manager.SetChannelVolume(0, 40, -1);
    manager.SetChannelPan(0, 500);
    manager.PlayChannel(0, true);
    manager.LoadChannel(1, "blip", 1, false);
    manager.PlayChannel(1, false);
    manager.SetChannelKind(2, 4);
    std::vector<uint8_t> block(manager.GetStateSize());
    uint8_t* w = block.data();
    manager.SaveState(&w);

    SoundManager other;
    other.SetFadeList(&fades);
    const uint8_t* r = block.data();
    ASSERT_EQ(other.LoadState(&r, uint32_t(block.size())), 0);
    // The cursor has to end exactly behind the block, so that data stored after it can be read
    // next.
    EXPECT_EQ(r, block.data() + block.size());
    BgmPlayer& p = other.CurrentBgm();
    EXPECT_EQ(*p.mainName, "bgm");
    EXPECT_EQ(*p.introName, "in");
    EXPECT_FALSE(p.loop);
    EXPECT_EQ(p.volume, 70);
    EXPECT_EQ(other.MusicPan(), -300);
    EXPECT_EQ(other.CountPlayingBgm(), 1);
    ASSERT_EQ(other.ChannelCount(), 3);
    EXPECT_TRUE(other.IsChannelPlaying(0));
    EXPECT_EQ(other.GetChannel(0)->active, &other.GetChannel(0)->streaming);
    EXPECT_EQ(other.GetChannel(0)->volume100, 40);
    EXPECT_EQ(other.GetChannel(0)->pan, 500);
    EXPECT_NE(other.GetChannel(1)->active, nullptr);  // the one-shot is loaded ...
    EXPECT_FALSE(other.IsChannelPlaying(1));          // ... but silent
    EXPECT_EQ(other.GetChannel(1)->whole.KeptSampleSize(), 2);
    EXPECT_EQ(other.GetChannel(2)->kind, 4);
    EXPECT_EQ(other.LoadState(nullptr, 0), 1);
}

TEST_F(SoundManagerTest, LongNamesNeverCorruptTheBlock) {
    std::string deep = "Z:\\SOUND\\" + std::string(300, 'D') + "\\";
    std::strcpy(gBaseDirectory, "Z:\\SOUND\\");
    source.AddPcm(std::string(260, 'L'), PcmBytes(Flat(4410, 1)), PcmFormat(2, 44100, 16));
    manager.SetChannelCount(2);
    // The length of a name is kept in one byte, NUL included: 260 + 1 = 261 would wrap to 5 and
    // throw off everything read after it. Such a sound is saved as an empty channel, so channel 1
    // still loads.
    ASSERT_EQ(manager.LoadChannel(0, std::string(260, 'L').c_str(), 0, false), 0);
    ASSERT_EQ(manager.LoadChannel(1, "se", 0, false), 0);
    std::vector<uint8_t> block(manager.GetStateSize());
    uint8_t* w = block.data();
    manager.SaveState(&w);
    // The size and the saving must leave out the same name, or the cursor would not stop at the
    // end of the block.
    EXPECT_EQ(w, block.data() + block.size());
    SoundManager other;
    const uint8_t* r = block.data();
    ASSERT_EQ(other.LoadState(&r, uint32_t(block.size())), 0);
    EXPECT_EQ(other.GetChannel(0)->active, nullptr);  // left out, not wrapped
    EXPECT_NE(other.GetChannel(1)->active, nullptr);

    // Every shorter prefix is refused without reading past it.
    for (size_t cut = 1; cut < block.size(); ++cut) {
        // A copy of exactly cut bytes puts the end of the data at the end of the vector, where a
        // memory checker can catch a read beyond it.
        std::vector<uint8_t> part(block.begin(), block.begin() + cut);
        const uint8_t* c = part.data();
        SoundManager m;
        EXPECT_EQ(m.LoadState(&c, uint32_t(cut)), 2) << cut;
    }
}

}  // namespace
}  // namespace pmk::testsupport

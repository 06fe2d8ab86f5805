/*
 * Checks a sound buffer that holds a whole decoded sound: opening, volume and pan, play, pause and
 * seek, kept samples and levels, fades, and recovery from a lost buffer. Sounds come from the
 * in-memory source under short names, and the tests read back what the headless mixer captured.
 * Time moves only through the injected clock, so a fade progresses only when a test advances it
 * and runs the fade list. Result codes belong to each method: the same number means different
 * things in Open, Pause and FadeOut.
 */
#include "media/StaticSoundBuffer.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessAudio.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/OggFixtures.h"

namespace pmk::testsupport {
namespace {

using platform::DSBCAPS_CTRLPAN;

// Consecutive values let a captured sample tell its own position: from 1, the value v is frame v -
// 1. Keep from + n - 1 within 32767, or the cast no longer gives a rising ramp.
std::vector<int16_t> Ramp(size_t n, int16_t from = 1) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = int16_t(from + i);
    return v;
}

class StaticSoundBufferTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        source.AddPcm("ramp", PcmBytes(Ramp(4410)), PcmFormat(1, 44100, 16));  // 100 ms
    }
};

TEST(SoundVolume, ScaleToAttenuationTable) {
    // The values follow 2000 x log10(volume / 256), cut toward zero: 192 gives -249.88, so -249.
    // Volumes of 0 and below sit at the -10000 floor, and those above 256 count as 256.
    struct Case {
        int volume;
        int32_t hundredthsDb;
    } cases[] = {{256, 0},    {255, -3},  {192, -249}, {128, -602},  {64, -1204},
                 {16, -2408}, {1, -4816}, {0, -10000}, {-5, -10000}, {300, 0}};
    for (const auto& c : cases) EXPECT_EQ(VolumeToAttenuation(c.volume), c.hundredthsDb) << c.volume;
}

TEST_F(StaticSoundBufferTest, VolumeIsClampedAndStoredEvenWithoutABuffer) {
    StaticSoundBuffer b;
    // The -1 only reports that there is no buffer to send the volume to; the value is stored all
    // the same.
    EXPECT_EQ(b.SetVolume(100), -1);
    EXPECT_EQ(b.GetVolume(), 100);
    ASSERT_EQ(b.Open("ramp", 0), 0);
    int32_t db = 0;
    struct Case {
        int set, stored;
        int32_t sent;
    } cases[] = {{0, 0, -10000}, {-5, 0, -10000}, {300, 256, 0}, {128, 128, -602}};
    for (const auto& c : cases) {
        EXPECT_EQ(b.SetVolume(c.set), 0);
        EXPECT_EQ(b.GetVolume(), c.stored);
        b.GetBuffer()->GetVolume(&db);
        EXPECT_EQ(db, c.sent) << c.set;
    }
}

TEST_F(StaticSoundBufferTest, OpenResults) {
    // This sound is found but cannot be loaded, which has its own result, 5, and must leave no
    // buffer behind.
    source.AddPcm("stuck", PcmBytes(Ramp(100)), PcmFormat(1, 44100, 16), 0);
    StaticSoundBuffer b;
    EXPECT_EQ(b.Open(nullptr, 0), 1);
    EXPECT_EQ(b.Open("missing", 0), 2);
    EXPECT_EQ(b.Open("stuck", 0), 5);
    EXPECT_EQ(b.GetBuffer(), nullptr);

    platform::GetDirectSoundFaults().failLock = true;
    EXPECT_EQ(b.Open("ramp", 0), 4);
    // The faults are process-wide and stay set until cleared, so each is lifted before the next
    // case.
    platform::GetDirectSoundFaults().failLock = false;

    platform::GetDirectSoundFaults().refusedBufferFlags = DSBCAPS_CTRLPAN;
    // A refused pan control is not fatal: the -1 still leaves a usable buffer, on which SetPan
    // fails and SetVolume works.
    EXPECT_EQ(b.Open("ramp", 0), -1);  // volume control only
    EXPECT_EQ(b.SetPan(100), 2);
    EXPECT_EQ(b.SetVolume(128), 0);
    // Needed before the next case: opening a name that is still loaded returns 0 at once and would
    // never meet the new fault.
    b.Close();
    platform::GetDirectSoundFaults().refusedBufferFlags = platform::DSBCAPS_CTRLVOLUME;
    EXPECT_EQ(b.Open("ramp", 0), 3);
    EXPECT_EQ(b.GetBuffer(), nullptr);

    gSoundDevice = nullptr;
    EXPECT_EQ(b.Open("ramp", 0), 1);
}

TEST_F(StaticSoundBufferTest, OpeningTheLoadedNameAgainChangesNothing) {
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("ramp", 0), 0);
    EXPECT_STREQ(b.GetName(), "Z:\\SOUND\\RAMP");
    b.PlayLoop();
    Advance(20);
    // Names are compared as full upper-case paths, so this matches the loaded sound. The source is
    // not read again and the running loop is not interrupted.
    EXPECT_EQ(b.Open("RAMP", 0), 0);
    EXPECT_EQ(source.OpenCount(), 1);
    EXPECT_TRUE(b.IsPlaying(nullptr, nullptr));
}

TEST_F(StaticSoundBufferTest, PlaysTheDecodedSamplesOnceAndScaled) {
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("ramp", 0), 0);
    EXPECT_EQ(b.GetDataSize(), 8820u);
    EXPECT_EQ(b.GetLengthMs(), 100u);
    b.Play();
    // 90 frames more than the sound has, to show silence after its end and that it stops by
    // itself.
    audio->MixFrames(4500);
    auto out = TakeLeft();
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4410), Ramp(4410));
    EXPECT_EQ(out[4410], 0);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));

    b.SetVolume(128);
    b.Play();
    audio->MixFrames(1);
    EXPECT_EQ(TakeLeft()[0], 0);  // 1 x 0.5 rounds to 0
    audio->MixFrames(999);
    // Frame 0 was taken by the capture above, so index 998 here is frame 999, whose ramp value is
    // 1000. The tolerance covers rounding in the attenuation.
    EXPECT_NEAR(TakeLeft()[998], 1000 / 2, 1);
}

TEST_F(StaticSoundBufferTest, PauseNestsAndResumeContinuesWithoutAGap) {
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("ramp", 0), 0);
    EXPECT_EQ(b.Pause(), 2);  // never started
    b.Play();
    audio->MixFrames(100);
    EXPECT_EQ(b.Pause(), 0);
    EXPECT_EQ(b.Pause(), 0);
    EXPECT_EQ(b.PauseCount(), 2);
    audio->MixFrames(50);
    // Two pauses need two resumes: this one only lowers the count, so the next 50 frames are still
    // silent.
    EXPECT_EQ(b.Resume(), 0);
    audio->MixFrames(50);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    EXPECT_EQ(b.Resume(), 0);
    // With no pause left to undo, the result is 2 and playback is not disturbed.
    EXPECT_EQ(b.Resume(), 2);
    audio->MixFrames(10);
    auto out = TakeLeft();
    std::vector<int16_t> expected = Ramp(100);
    // 100 frames heard, then 50 + 50 silent ones; the sound goes on with 101, so no sample is lost
    // or repeated.
    expected.resize(200, 0);
    auto more = Ramp(10, 101);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(out, expected);

    audio->MixFrames(5000);  // runs to its end
    EXPECT_EQ(b.Pause(), 3);
}

TEST_F(StaticSoundBufferTest, SetPositionThenPlayStartsThere) {
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("ramp", 0), 0);
    EXPECT_EQ(b.SetPositionMs(50), 0);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    b.Play();
    audio->MixFrames(2);
    // 50 ms at 44100 Hz is frame 2205, whose ramp value is 2206.
    EXPECT_EQ(TakeLeft(), (std::vector<int16_t>{2206, 2207}));
    EXPECT_EQ(b.GetPositionMs(), 50);
    // The sound is 100 ms long, so 99 is the last whole millisecond accepted.
    EXPECT_EQ(b.SetPositionMs(100), 3);
    EXPECT_EQ(b.SetPositionMs(99), 0);  // a playing sound without fade jumps and plays on
    EXPECT_TRUE(b.IsPlaying(nullptr, nullptr));
    b.Stop();
    b.PlayLoop();
    audio->MixFrames(1);
    EXPECT_EQ(TakeLeft()[0], 1);  // Stop cleared the set position
}

TEST_F(StaticSoundBufferTest, ShiftVolumePanClampsPanAndFrequency) {
    StaticSoundBuffer b;
    EXPECT_EQ(b.ShiftVolumePan(1, 0, 0), 1);
    ASSERT_EQ(b.Open("ramp", 0), 0);
    b.SetPan(9000);
    // Shifts add to the current values and are then clamped: volume 256 - 56 = 200, pan 9000 +
    // 6000 to 10000, frequency 44100 - 44050 = 50 up to 100.
    EXPECT_EQ(b.ShiftVolumePan(-56, 6000, -44050), 0);
    int v;
    int32_t pan;
    uint32_t hz;
    EXPECT_EQ(b.GetVolumePanFrequency(&v, &pan, &hz), 0);
    EXPECT_EQ(v, 200);
    EXPECT_EQ(pan, 10000);
    EXPECT_EQ(hz, 100u);
    // Starts from the clamped values, not the raw sums: pan 10000 - 30000 to -10000, frequency 100
    // + 200000 to 100000.
    EXPECT_EQ(b.ShiftVolumePan(0, -30000, 200000), 0);
    b.GetVolumePanFrequency(nullptr, &pan, &hz);
    EXPECT_EQ(pan, -10000);
    EXPECT_EQ(hz, 100000u);
    int ch, bits;
    uint32_t rate;
    EXPECT_EQ(b.GetFormat(&ch, &rate, &bits), 0);
    EXPECT_EQ(ch, 1);
    // The format still gives the rate of the sound data; the frequency shifts do not touch it.
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(bits, 16);
}

TEST_F(StaticSoundBufferTest, KeptSamplesAreBoundedAtTheLastByte) {
    source.AddPcm("four", PcmBytes({100, -200, 300, -32768}), PcmFormat(1, 44100, 16));
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("four", 1), 0);
    EXPECT_EQ(b.KeptSampleSize(), 2);
    EXPECT_EQ(b.KeptPeak(), 0);
    struct Case {
        uint32_t offset;
        int sample, level0;
    } cases[] = {{0, 100, 0}, {2, -200, 1}, {6, -32768, 255}, {7, 0, 0}, {8, 0, 0}, {1000, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(b.GetSampleAt(c.offset), c.sample) << c.offset;
        EXPECT_EQ(b.GetLevelAt(c.offset, 0), c.level0) << c.offset;
    }
    EXPECT_EQ(b.GetLevelAt(0, 16), 0);  // no envelope peak: scaled levels are 0
}

TEST_F(StaticSoundBufferTest, EnvelopeLevelsPerBlockOf32Samples) {
    // 16-bit: block 0 at |1000|, block 1 at |4000|, then 10 samples (no whole block).
    std::vector<int16_t> s;
    for (int i = 0; i < 32; ++i) s.push_back(i % 2 ? 1000 : -1000);
    for (int i = 0; i < 32; ++i) s.push_back(4000);
    for (int i = 0; i < 10; ++i) s.push_back(7);
    source.AddPcm("env16", PcmBytes(s), PcmFormat(1, 44100, 16));
    StaticSoundBuffer b;
    // Mode 2 replaces each whole block of 32 samples by the block's level, so sample 0, stored as
    // -1000, reads back as 1000 below.
    ASSERT_EQ(b.Open("env16", 2), 0);
    EXPECT_EQ(b.KeptPeak(), 1000);  // 4000 >> 2
    EXPECT_EQ(b.GetSampleAt(0), 1000);
    // A block is 64 bytes here, so this is the last sample of block 1.
    EXPECT_EQ(b.GetSampleAt(64 + 62), 4000);
    EXPECT_EQ(b.GetSampleAt(128), 7);     // the tail stays a plain copy
    EXPECT_EQ(b.GetLevelAt(0, 16), 15);   // 1000 x 16 / 1000 = 16, clamped to 15
    EXPECT_EQ(b.GetLevelAt(128, 16), 0);  // 7 x 16 / 1000
    // Scale 0 ignores the peak and shifts the level down: 31.
    EXPECT_EQ(b.GetLevelAt(64, 0), 4000 >> 7);

    // 8-bit: one block of |sample - 128| = 40, kept as that level.
    std::vector<uint8_t> bytes8(32, 168);
    bytes8.push_back(130);
    source.AddPcm("env8", bytes8, PcmFormat(1, 22050, 8));
    StaticSoundBuffer c;
    ASSERT_EQ(c.Open("env8", 2), 0);
    EXPECT_EQ(c.KeptSampleSize(), 1);
    // The peak is again a quarter of the loudest block level: 40 >> 2.
    EXPECT_EQ(c.KeptPeak(), 10);
    EXPECT_EQ(c.GetSampleAt(5), 40);
    // Tail bytes keep their raw unsigned form, unlike block levels, so GetLevelAt has to take 128
    // off them itself.
    EXPECT_EQ(c.GetSampleAt(32), 130);
    EXPECT_EQ(c.GetLevelAt(5, 0), 80);   // the block's level, doubled
    EXPECT_EQ(c.GetLevelAt(5, 16), 15);  // 40 x 16 / 10, clamped to 15
    EXPECT_EQ(c.GetLevelAt(32, 0), 4);   // the tail: |130 - 128| x 2

    // Shorter than a block: a plain copy with no peak.
    source.AddPcm("tiny", PcmBytes({500, 600}), PcmFormat(1, 44100, 16));
    StaticSoundBuffer t;
    ASSERT_EQ(t.Open("tiny", 2), 0);
    EXPECT_EQ(t.KeptPeak(), 0);
    EXPECT_EQ(t.GetSampleAt(2), 600);
    EXPECT_EQ(t.GetLevelAt(2, 8), 0);
}

TEST_F(StaticSoundBufferTest, FadeInStepsEvery20MsUpToTheStoredVolume) {
    source.AddPcm("long", PcmBytes(std::vector<int16_t>(44100 * 3, 10000)), PcmFormat(1, 44100, 16));
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("long", 0), 0);
    EXPECT_EQ(b.FadeIn(nullptr, 1000, false), 1);
    ASSERT_EQ(b.FadeIn(&fades, 1000, false), 0);
    EXPECT_EQ(b.FadeIn(&fades, 1000, false), 2);
    EXPECT_TRUE(b.IsPlaying(nullptr, nullptr));
    fades.RunDue(platform::timeGetTime());  // first run: starts the clock at volume 0
    EXPECT_EQ(b.GetVolume(), 0);
    // Slices of 1 ms let each 20 ms step run when it is due. One step is 256 x 20 / 1000, about 5,
    // which the tolerance of 6 covers.
    Advance(500, 1);
    EXPECT_NEAR(b.GetVolume(), 128, 6);
    EXPECT_EQ(b.FadeState(), 1);
    // The extra 20 ms leaves room for the step that reaches the end, after which the fade leaves
    // the list.
    Advance(520, 1);
    EXPECT_EQ(b.GetVolume(), 256);
    EXPECT_EQ(b.FadeState(), 0);
    EXPECT_EQ(fades.Count(), 0u);
}

TEST_F(StaticSoundBufferTest, FadeOutPausesAndKeepsTheOldVolumeForResume) {
    source.AddPcm("long", PcmBytes(std::vector<int16_t>(44100 * 3, 10000)), PcmFormat(1, 44100, 16));
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("long", 0), 0);
    EXPECT_EQ(b.FadeOut(&fades, 300), 2);  // not playing
    b.SetVolume(200);
    b.PlayLoop();
    ASSERT_EQ(b.FadeOut(&fades, 300), 0);
    EXPECT_EQ(b.FadeOut(&fades, 300), 3);
    Advance(150);
    EXPECT_LT(b.GetVolume(), 200);
    EXPECT_GT(b.GetVolume(), 0);
    Advance(200);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    EXPECT_EQ(b.PauseCount(), 1);
    // The volume is put back once the sound is paused; otherwise a later resume would be silent
    // and FadeIn would have no level to rise to.
    EXPECT_EQ(b.GetVolume(), 200);
    // FadeIn of the paused sound resumes it and rises to the stored volume.
    ASSERT_EQ(b.FadeIn(&fades, 200, true), 0);
    EXPECT_TRUE(b.IsPlaying(nullptr, nullptr));
    Advance(250);
    EXPECT_EQ(b.GetVolume(), 200);
}

TEST_F(StaticSoundBufferTest, FadesOfZeroDurationApplyTheEndStateAtOnce) {
    source.AddPcm("long", PcmBytes(std::vector<int16_t>(44100, 10000)), PcmFormat(1, 44100, 16));
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("long", 0), 0);
    b.SetVolume(180);
    EXPECT_EQ(b.FadeIn(&fades, 0, true), 0);
    EXPECT_EQ(fades.Count(), 0u);
    audio->MixFrames(1);
    // 10000 x 180 / 256 is about 7031: the first frame is already at full stored volume, with no
    // task in the list.
    EXPECT_NEAR(TakeLeft()[0], 10000 * 180 / 256, 40);
    EXPECT_EQ(b.FadeOut(&fades, 0), 0);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    EXPECT_EQ(b.PauseCount(), 1);
    EXPECT_EQ(b.GetVolume(), 180);

    // At volume 0 a fade-out just pauses and a fade-in plays silently.
    b.Resume();
    b.SetVolume(0);
    EXPECT_EQ(b.FadeOut(&fades, 500), -1);
    EXPECT_EQ(b.PauseCount(), 1);
    EXPECT_EQ(b.FadeIn(&fades, 500, true), -1);
    EXPECT_TRUE(b.IsPlaying(nullptr, nullptr));
}

TEST_F(StaticSoundBufferTest, StopCancelsAFadeAndKillRestoresTheVolume) {
    source.AddPcm("long", PcmBytes(std::vector<int16_t>(44100 * 2, 10000)), PcmFormat(1, 44100, 16));
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("long", 0), 0);
    b.SetVolume(100);
    b.PlayLoop();
    ASSERT_EQ(b.FadeOut(&fades, 1000), 0);
    Advance(300);
    b.Stop();
    EXPECT_EQ(b.FadeState(), 0);
    // Back at 100 as soon as Stop returns, without waiting for the fade list to run.
    EXPECT_EQ(b.GetVolume(), 100);
    Advance(20);
    EXPECT_EQ(fades.Count(), 0u);
}

TEST_F(StaticSoundBufferTest, LostBufferIsReloadedFromItsName) {
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("ramp", 0), 0);
    platform::InjectBufferLoss(b.GetBuffer());
    EXPECT_EQ(b.Play(), 0);
    audio->MixFrames(3);
    EXPECT_EQ(TakeLeft(), (std::vector<int16_t>{1, 2, 3}));
    // One read for Open and one for the reload inside Play.
    EXPECT_EQ(source.OpenCount(), 2);
    // The reloaded sound still knows how it plays: it pauses and resumes looping.
    platform::InjectBufferLoss(b.GetBuffer());
    EXPECT_EQ(b.PlayLoop(), 0);
    EXPECT_EQ(b.Pause(), 0);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    platform::InjectBufferLoss(b.GetBuffer());
    EXPECT_EQ(b.Resume(), 0);
    EXPECT_TRUE(b.IsPlaying(nullptr, nullptr));
    uint32_t status = 0;
    b.GetBuffer()->GetStatus(&status);
    EXPECT_NE(status & platform::DSBSTATUS_LOOPING, 0u);
}

TEST_F(StaticSoundBufferTest, DuplicateSharesTheSamplesButNotTheName) {
    StaticSoundBuffer b, d;
    // A source with nothing loaded cannot be duplicated.
    EXPECT_EQ(d.Duplicate(&b), 1);
    ASSERT_EQ(b.Open("ramp", 1), 0);
    ASSERT_EQ(d.Duplicate(&b), 0);
    // The copy has no name, and it does not take over the samples kept for GetSampleAt either.
    EXPECT_EQ(d.GetName(), nullptr);
    EXPECT_EQ(d.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(d.GetSampleAt(0), 0);  // no kept data
    d.Play();
    audio->MixFrames(2);
    EXPECT_EQ(TakeLeft(), (std::vector<int16_t>{1, 2}));
}

TEST_F(StaticSoundBufferTest, OggVoiceDecodesWhole) {
    auto ogg = EncodeOggVorbis(ToneSamples(2, 22050, 11025, 300), 2, 22050);
    source.AddOgg("voice.ogg", ogg);
    StaticSoundBuffer b;
    ASSERT_EQ(b.Open("voice.ogg", 1), 0);
    EXPECT_EQ(b.GetDataSize(), 11025u * 4);
    EXPECT_EQ(b.GetLengthMs(), 500u);
    auto pcm = DecodeOggWhole(ogg);
    // Byte 4000 x 4 + 2 is the right sample of frame 4000, which is pcm[8001].
    EXPECT_EQ(b.GetSampleAt(4000 * 4 + 2), pcm[4000 * 2 + 1]);
}

}  // namespace
}  // namespace pmk::testsupport

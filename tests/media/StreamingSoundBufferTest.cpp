/*
 * Plays known samples through StreamingSoundBuffer on the headless audio device and compares what
 * the mixer captured with the samples that should be heard, one by one. Sounds are registered by
 * name in the fixture's source as raw PCM or Ogg data, then opened, started and driven forward by
 * an injected clock. A feeder thread refills a ring buffer meanwhile, so the Play helper
 * alternates between moving the clock and waiting for that thread. Captured sound is collected
 * with TakeCaptured, and the expected samples are cut or padded with zeros to its length. Other
 * tests cover return codes, pausing, fades, restarts and injected device faults.
 */
#include "media/StreamingSoundBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/backend/headless/HeadlessAudio.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/OggFixtures.h"

namespace pmk::testsupport {
namespace {

// Stereo 44.1 kHz samples whose every frame is distinct from its neighbours.
std::vector<int16_t> Pattern(uint32_t frames, int seed) {
    std::vector<int16_t> v(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        // The left channel is a ramp that climbs by 7 a frame and wraps within -10000 to 9999, so
        // a lost or repeated frame shows up as a mismatch. The sum is unsigned, and the cast to 16
        // bits brings the negative values back: seed 1 at frame 0 gives 1000 - 10000 = -9000, and
        // frame 1 gives -8993.
        v[2 * i] = int16_t((i * 7 + seed * 1000) % 20000 - 10000);
        // The right channel adds the seed to the signal, so two patterns used in one test can be
        // told apart: seed 1 stays within 100 to 149, seed 2 within 200 to 249.
        v[2 * i + 1] = int16_t(seed * 100 + i % 50);
    }
    return v;
}

class StreamingSoundBufferTest : public SoundTest {
protected:
    // Advances like Advance, and after each slice waits until the feeder has
    // taken in what the mixer told it, so it never falls behind the clock.
    void Play(StreamingSoundBuffer& b, uint32_t ms, uint32_t step = 50) {
        while (ms > 0) {
            WaitSettled(b);
            // The last slice takes what is left: 130 ms with a step of 50 runs as 50, 50 and 30.
            // Passing the slice as both arguments of Advance makes it a single pull.
            uint32_t n = std::min(ms, step);
            Advance(n, n);
            ms -= n;
        }
        // The last slice needs its own wait, or a check made right after Play could run before the
        // feeder has reacted to the end of the sound.
        WaitSettled(b);
    }
    void WaitSettled(StreamingSoundBuffer& b) {
        // The limit is on real time, not the injected clock, and turns a hung feeder into a test
        // failure instead of an endless loop. ASSERT_LT returns from the function it stands in,
        // which is why this helper returns void.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!b.IsFeederSettled()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "feeder never settled";
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    static std::vector<int16_t> Concat(std::initializer_list<const std::vector<int16_t>*> parts) {
        std::vector<int16_t> out;
        for (auto* p : parts) out.insert(out.end(), p->begin(), p->end());
        return out;
    }
};

TEST_F(StreamingSoundBufferTest, IntroThenLoopRepeatsExactly) {
    auto intro = EncodeOggVorbis(PositionCodedSamples(2, 44100, 44100), 2, 44100);
    auto loop = EncodeOggVorbis(ToneSamples(2, 44100, 66150, 523), 2, 44100);
    source.AddOgg("intro.ogg", intro);
    source.AddOgg("loop.ogg", loop);
    // Vorbis is lossy, so the expected samples come from decoding the same encoded bytes, not from
    // the samples that went into the encoder.
    auto introPcm = DecodeOggWhole(intro), loopPcm = DecodeOggWhole(loop);
    ASSERT_EQ(introPcm.size(), 44100u * 2);

    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("intro.ogg", "loop.ogg"), 0);
    EXPECT_TRUE(b.NotificationsInForce());
    EXPECT_EQ(b.GetLengthMs(), 2500u);
    ASSERT_EQ(b.PlayLoop(), 0);
    Play(b, 9000);
    auto out = audio->TakeCaptured();
    ASSERT_EQ(out.size(), 9u * 44100 * 2);
    // The intro lasts 1 s and the loop part 1.5 s, so six loop parts make 10 s, enough to cover
    // the 9 s played before the surplus is cut off.
    auto expected = Concat({&introPcm, &loopPcm, &loopPcm, &loopPcm, &loopPcm, &loopPcm, &loopPcm});
    expected.resize(out.size());
    EXPECT_TRUE(out == expected);
    // After 9 s the loop part has run for 8 s, five whole rounds and half a second, which puts the
    // position near 1000 + 500 ms. While looping it must stay inside the loop part, from 1000 up
    // to but not including 2500.
    int32_t pos = b.GetPositionMs();
    EXPECT_GE(pos, 1000);
    EXPECT_LT(pos, 2500);
    b.Stop();
    EXPECT_FALSE(b.IsFeederRunning());
    EXPECT_EQ(b.GetPositionMs(), 0);
}

TEST_F(StreamingSoundBufferTest, IntroThenLoopPartOnceWithPlay) {
    // Together 80000 frames, about 1.81 s. The join falls at frame 30000, away from any whole
    // second, so the switch between parts has to work in the middle of a refill.
    auto intro = Pattern(30000, 1), loop = Pattern(50000, 2);
    source.AddPcm("a", PcmBytes(intro), PcmFormat(2, 44100, 16));
    source.AddPcm("b", PcmBytes(loop), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("a", "b"), 0);
    ASSERT_EQ(b.Play(), 0);
    Play(b, 4000);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    auto out = audio->TakeCaptured();
    auto expected = Concat({&intro, &loop});
    // Zeros fill the expected samples up to the 4 s captured, so the comparison also proves
    // silence after the loop part has been heard once.
    expected.resize(out.size(), 0);
    EXPECT_TRUE(out == expected);
}

TEST_F(StreamingSoundBufferTest, ShortSoundPlaysOnceThenStops) {
    auto pcm = Pattern(44100, 3);  // one second, shorter than the first fill
    source.AddPcm("short", PcmBytes(pcm), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("short", nullptr), 0);
    ASSERT_EQ(b.Play(), 0);
    Play(b, 3000);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    // Resume answers 2 for a sound that ran out by itself and must not start it again; only a
    // paused sound can be resumed.
    EXPECT_EQ(b.Resume(), 2);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    auto out = audio->TakeCaptured();
    auto expected = pcm;
    expected.resize(out.size(), 0);
    EXPECT_TRUE(out == expected);
}

TEST_F(StreamingSoundBufferTest, RingOfFourSecondsNotifiesAtItsQuarterMarks) {
    source.AddPcm("long", PcmBytes(Pattern(44100 * 10, 13)), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("long", nullptr), 0);
    ASSERT_EQ(b.Play(), 0);
    struct Mark {
        // Each mark holds the time since the start and the notifications counted by then. The ring
        // lasts 4 s, so a quarter is 1000 ms: 990 ms still gives 0 and 1000 ms gives 1, and the
        // mark at 4000 ms is the point where the ring wraps.
        uint32_t ms, notifications;
    } marks[] = {{990, 0}, {1000, 1}, {1990, 1}, {2000, 2}, {3000, 3}, {3990, 3}, {4000, 4}};
    uint32_t at = 0;
    for (const auto& m : marks) {
        // Marks are times from the start, so only the difference is played. Steps of 10 ms land
        // exactly on 990 and 1000, which the default step of 50 could not separate.
        Play(b, m.ms - at, 10);
        at = m.ms;
        EXPECT_EQ(b.GetBuffer()->NotifyCount(), m.notifications) << m.ms;
    }
    b.Stop();
    EXPECT_EQ(b.GetBuffer()->NotifyCount(), 5u);  // the stop offset
}

TEST_F(StreamingSoundBufferTest, LoopingSingleSoundWrapsItsPosition) {
    // Loops much shorter than a refill step must keep the ring full too.
    for (uint32_t ms : {1500u, 300u, 40u}) {
        // All three lengths give whole frames: 66150, 13230 and 1764. At 40 ms, a quarter of the
        // ring holds 25 rounds of the sound, so one refill has to wrap many times.
        auto pcm = Pattern(44100 * ms / 1000, 4);
        // The source outlives each round, so every length gets a name of its own.
        const std::string name = "one" + std::to_string(ms);
        source.AddPcm(name, PcmBytes(pcm), PcmFormat(2, 44100, 16));
        StreamingSoundBuffer b;
        ASSERT_EQ(b.Open(name.c_str(), nullptr), 0);
        ASSERT_EQ(b.PlayLoop(), 0);
        for (int i = 0; i < 14; ++i) {
            Play(b, 500);
            EXPECT_LT(b.GetPositionMs(), int32_t(ms)) << ms;
        }
        b.Stop();
        // TakeCaptured also empties the capture. Each round therefore starts from nothing and
        // finds exactly its own 14 x 500 ms = 7 s.
        auto out = audio->TakeCaptured();
        ASSERT_EQ(out.size(), 7u * 44100 * 2);
        std::vector<int16_t> expected;
        while (expected.size() < out.size()) expected.insert(expected.end(), pcm.begin(), pcm.end());
        expected.resize(out.size());
        EXPECT_TRUE(out == expected) << ms;
    }
}

TEST_F(StreamingSoundBufferTest, PauseAndResumeLeaveNoGap) {
    auto pcm = Pattern(44100 * 6, 5);
    source.AddPcm("long", PcmBytes(pcm), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("long", nullptr), 0);
    EXPECT_EQ(b.Pause(), 3);  // not playing
    ASSERT_EQ(b.Play(), 0);
    Play(b, 1200);
    auto before = audio->TakeCaptured();
    EXPECT_EQ(b.Pause(), 0);
    // Pauses add up: this second one needs a second Resume, and after the first Resume below the
    // sound is still not playing.
    EXPECT_EQ(b.Pause(), 0);
    Play(b, 60000);  // a minute paused
    // Taking the silence of the pause out here keeps it away from the joined samples, where the
    // sound heard before and after the pause must meet without a missing or repeated frame.
    auto paused = audio->TakeCaptured();
    EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](int16_t s) { return s == 0; }));
    EXPECT_EQ(b.Resume(), 0);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    EXPECT_EQ(b.Resume(), 0);
    Play(b, 6000);
    auto after = audio->TakeCaptured();
    auto joined = Concat({&before, &after});
    auto expected = pcm;
    // 1.2 s before the pause and 6 s after it make 7.2 s, while the sound lasts 6 s, so the last
    // 1.2 s must be silent.
    expected.resize(joined.size(), 0);
    EXPECT_TRUE(joined == expected);
}

TEST_F(StreamingSoundBufferTest, StreamsWithoutNotificationsByPolling) {
    // The flag has to be cleared before Open, since NotificationsInForce is already checked when
    // Open returns. The 7 s sound is longer than the ring, so it can only play whole if the feeder
    // refills without being notified.
    gUseSoundNotifications = false;
    auto pcm = Pattern(44100 * 7, 6);
    source.AddPcm("long", PcmBytes(pcm), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("long", nullptr), 0);
    EXPECT_FALSE(b.NotificationsInForce());
    ASSERT_EQ(b.Play(), 0);
    Play(b, 9000);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    auto out = audio->TakeCaptured();
    auto expected = pcm;
    expected.resize(out.size(), 0);
    EXPECT_TRUE(out == expected);
}

// The headless pull mixes whatever time the injected clock jumped by: the feeder, woken by the
// ring's notifications, keeps up however far it jumps, so what is heard never hangs on how soon
// the machine runs the feeder.
TEST_F(StreamingSoundBufferTest, OnePullOfSecondsPlaysTheWholeStream) {
    auto pcm = Pattern(44100 * 7, 14);
    source.AddPcm("long", PcmBytes(pcm), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("long", nullptr), 0);
    ASSERT_TRUE(b.NotificationsInForce());
    ASSERT_EQ(b.Play(), 0);
    // One pull of 9 s, with no wait for the feeder. The 7 s stream does not fit into the ring of 4
    // s, so refills must happen while this single call is still mixing.
    Advance(9000, 9000);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    auto out = audio->TakeCaptured();
    auto expected = pcm;
    expected.resize(out.size(), 0);
    // Counting the samples that match from the start lets a failure tell where the sound goes
    // wrong: 176400 equal samples are 88200 stereo frames, which is second 2.
    size_t same = 0;
    while (same < out.size() && out[same] == expected[same]) ++same;
    EXPECT_EQ(same, out.size()) << "the capture differs from second " << same / 2 / 44100.0;
}

TEST_F(StreamingSoundBufferTest, NotificationSetupFailuresAreWarnings) {
    auto pcm = Pattern(44100, 7);
    source.AddPcm("s", PcmBytes(pcm), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    platform::GetDirectSoundFaults().failNotify = true;
    // Negative results of Open are warnings and leave a sound that can be played; positive ones,
    // as in OpenFailures, leave nothing open.
    EXPECT_EQ(b.Open("s", nullptr), -2);
    // Assigning a fresh value clears the first fault, so that the second Open meets only the two
    // set below.
    platform::GetDirectSoundFaults() = {};
    platform::GetDirectSoundFaults().failSetNotify = true;
    // A refused pan control does not stop the sound from opening, while a refused volume control
    // makes Open fail with 5 in OpenFailures.
    platform::GetDirectSoundFaults().refusedBufferFlags = platform::DSBCAPS_CTRLPAN;
    EXPECT_EQ(b.Open("s", nullptr), -5);
    EXPECT_FALSE(b.NotificationsInForce());
    ASSERT_EQ(b.Play(), 0);
    Play(b, 2000);
    auto out = audio->TakeCaptured();
    auto expected = pcm;
    expected.resize(out.size(), 0);
    EXPECT_TRUE(out == expected);
}

TEST_F(StreamingSoundBufferTest, SetPositionIntoTheLoopPartSkipsTheIntro) {
    auto intro = Pattern(44100, 8), loop = Pattern(88200, 9);
    source.AddPcm("a", PcmBytes(intro), PcmFormat(2, 44100, 16));
    source.AddPcm("b", PcmBytes(loop), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("a", "b"), 0);
    EXPECT_EQ(b.SetPositionMs(1500), 0);
    EXPECT_EQ(b.GetPositionMs(), 1500);
    ASSERT_EQ(b.PlayLoop(), 0);
    Play(b, 3000);
    auto out = audio->TakeCaptured();
    // 1500 ms is 500 ms into the loop part after the 1 s intro, so the first 22050 frames, two
    // samples each, are left out. The remaining 1.5 s plus one more round of 2 s cover the 3 s
    // played.
    std::vector<int16_t> expected(loop.begin() + 22050 * 2, loop.end());
    expected.insert(expected.end(), loop.begin(), loop.end());
    expected.resize(out.size());
    EXPECT_TRUE(out == expected);
    EXPECT_EQ(b.SetPositionMs(3000), 3);  // past the loop part's end
}

// An intro a fraction of a millisecond longer than its whole milliseconds:
// a position of exactly its length is the start of the loop part.
TEST_F(StreamingSoundBufferTest, SetPositionAtTheIntroLengthStartsTheLoopPart) {
    // 44131 frames last 1000.7 ms. If 1000 ms were turned into an offset in the intro, its last 31
    // frames would be heard before the loop part.
    auto intro = Pattern(44131, 15), loop = Pattern(44100, 16);
    source.AddPcm("a", PcmBytes(intro), PcmFormat(2, 44100, 16));
    source.AddPcm("b", PcmBytes(loop), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("a", "b"), 0);
    ASSERT_EQ(b.SetPositionMs(1000), 0);
    ASSERT_EQ(b.PlayLoop(), 0);
    Play(b, 1500);
    auto out = audio->TakeCaptured();
    auto expected = Concat({&loop, &loop});
    expected.resize(out.size());
    EXPECT_TRUE(out == expected);
    EXPECT_GE(b.GetPositionMs(), 1000);
}

TEST_F(StreamingSoundBufferTest, OpenFailures) {
    source.AddPcm("s44", PcmBytes(Pattern(100, 1)), PcmFormat(2, 44100, 16));
    source.AddPcm("s22", PcmBytes(Pattern(100, 1)), PcmFormat(2, 22050, 16));
    // Two parts go together when their bytes per second agree: 88200 x 1 channel x 2 bytes is
    // 176400, the same as 44100 x 2 x 2 for s44, while s22 has 88200 and is refused with 4.
    source.AddPcm("m88", PcmBytes(Pattern(100, 1)), PcmFormat(1, 88200, 16));
    StreamingSoundBuffer b;
    EXPECT_EQ(b.Open(nullptr, nullptr), 1);
    EXPECT_EQ(b.Open("none", nullptr), 2);
    EXPECT_EQ(b.Open("s44", "none"), 3);
    EXPECT_EQ(b.Open("s44", "s22"), 4);
    EXPECT_EQ(b.GetBuffer(), nullptr);
    EXPECT_EQ(b.GetPositionMs(), -1);
    EXPECT_EQ(b.Open("s44", "m88"), 0);  // same bytes per second is enough
    platform::GetDirectSoundFaults().refusedBufferFlags = platform::DSBCAPS_CTRLVOLUME;
    EXPECT_EQ(b.Open("s44", nullptr), 5);
    // The failed Open has also closed the s44 and m88 pair opened before it, so there is nothing
    // left to play.
    EXPECT_EQ(b.Play(), 1);
}

TEST_F(StreamingSoundBufferTest, StuckDecoderPlaysSilenceNotTheStaleRing) {
    auto pcm = Pattern(44100 * 8, 10);
    // The source still claims 8 s. The fifth second overwrites the first quarter of the ring, and
    // without silence written behind it the mixer would go on to play the second quarter again.
    const uint32_t goodBytes = 44100 * 4 * 5;  // five seconds decode, then nothing
    source.AddPcm("stuck", PcmBytes(pcm), PcmFormat(2, 44100, 16), goodBytes);
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("stuck", nullptr), 0);
    ASSERT_EQ(b.Play(), 0);
    Play(b, 9000);
    auto out = audio->TakeCaptured();
    ASSERT_GE(out.size(), size_t(goodBytes / 2));
    // goodBytes counts bytes and the capture holds 16-bit samples, hence the halving: 882000 bytes
    // are 441000 samples.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + goodBytes / 2, pcm.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + goodBytes / 2, out.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(StreamingSoundBufferTest, FadeOfASoundThatEndsIsFinishedByTheGameThread) {
    auto pcm = Pattern(44100, 11);
    source.AddPcm("short", PcmBytes(pcm), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("short", nullptr), 0);
    // The volume set before FadeIn is the level the fade climbs to. The sound ends after 1 s of a
    // 5 s fade, yet the volume must finish at 200 and the fade must leave the list.
    b.SetVolume(200);
    ASSERT_EQ(b.FadeIn(&fades, 5000, false), 0);
    Play(b, 3000);
    EXPECT_FALSE(b.IsPlaying(nullptr, nullptr));
    EXPECT_EQ(b.FadeState(), 0);
    EXPECT_EQ(b.GetVolume(), 200);
    EXPECT_EQ(fades.Count(), 0u);
}

// Restarts that come while the feeder is busy (no waiting for it to settle):
// the feeder reads the loop flag and stops sounds that end by itself, so a
// restart must not touch what it shares before the feeder is joined.
TEST_F(StreamingSoundBufferTest, RestartsWhileTheFeederWorks) {
    auto pcm = Pattern(13230, 14);  // 0.3 s: every refill reaches its end
    source.AddPcm("tick", PcmBytes(pcm), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer b;
    ASSERT_EQ(b.Open("tick", nullptr), 0);
    for (int i = 0; i < 24; ++i) {
        // Even rounds loop and odd rounds play once, so the loop flag changes at each restart
        // while the feeder may still be reading it.
        ASSERT_EQ(i % 2 ? b.Play() : b.PlayLoop(), 0);
        Advance(1300, 50);  // less than the ring ahead of the feeder, as a device would be
    }
    ASSERT_EQ(b.PlayLoop(), 0);
    // Drops what the restarts left behind, so the comparison starts at the first sample of the
    // last PlayLoop. Four rounds of 0.3 s cover the second that follows.
    audio->TakeCaptured();
    Play(b, 1000);
    EXPECT_TRUE(b.IsPlaying(nullptr, nullptr));
    auto out = audio->TakeCaptured();
    auto expected = Concat({&pcm, &pcm, &pcm, &pcm});
    expected.resize(out.size());
    EXPECT_TRUE(out == expected);
}

TEST_F(StreamingSoundBufferTest, LooseStreamingSoundsThroughTheDevice) {
    source.AddPcm("s", PcmBytes(Pattern(44100, 12)), PcmFormat(2, 44100, 16));
    StreamingSoundBuffer* s = nullptr;
    EXPECT_EQ(device.CreateStreamingSound(&s, "x", nullptr), 2);
    // A failed creation leaves the caller's pointer null and gives the same code 2 as Open does
    // for a missing first sound.
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(device.CreateStreamingSound(&s, "s", nullptr), 0);
    s->PlayLoop();
    device.PauseAllSounds();
    EXPECT_FALSE(s->IsPlaying(nullptr, nullptr));
    device.ResumeAllSounds();
    EXPECT_TRUE(s->IsPlaying(nullptr, nullptr));
    device.StopAllSounds();
    EXPECT_FALSE(s->IsFeederRunning());
    // The device keeps count of the sounds it creates, so this one is given back through
    // DestroySound and not deleted here.
    EXPECT_EQ(device.DestroySound(s), 0);
    EXPECT_EQ(device.SoundCount(), 0u);
}

}  // namespace
}  // namespace pmk::testsupport

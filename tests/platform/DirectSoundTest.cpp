/*
 * Tests the DirectSound layer by playing small hand-made buffers and comparing the mixed samples
 * with worked-out values. The fixture opens a device, fills buffers through Lock and Unlock, and
 * mixes a chosen number of frames on demand, so time passes only when a test asks for it. The
 * mixer and the fault settings are process-wide, so set-up and tear-down reset the faults and
 * check that no voice is left behind. With the output at 44100 Hz, a 44100 Hz buffer gives one
 * output frame per source frame, which lets tests compare exact samples and byte cursors.
 */
#include "platform/dsound/DirectSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/dsound/SoftwareMixer.h"

namespace {

using namespace platform;

// Block align is set before the byte rate because the rate is derived from it: stereo 16-bit gives
// 2 * 16 / 8 = 4 bytes per frame, and 4 * 44100 = 176400 bytes per second.
WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    f.cbSize = 0;
    return f;
}

class DirectSoundTest : public ::testing::Test {
protected:
    // The faults are cleared before the device is created, so a fault left set by an earlier test
    // cannot make these calls fail.
    void SetUp() override {
        ResetDirectSoundFaults();
        SoftwareMixer::Instance().SetOutputRate(44100);
        ASSERT_EQ(CoCreateDirectSound(&ds_), DS_OK);
        ASSERT_EQ(ds_->Initialize(nullptr), DS_OK);
        ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    // Buffers go before the device that made them. The last check fails the test if a voice
    // outlives its buffer, so a test that creates a buffer itself must add it to buffers_ or
    // release it.
    void TearDown() override {
        for (auto* b : buffers_) b->Release();
        ds_->Release();
        ResetDirectSoundFaults();
        EXPECT_EQ(SoftwareMixer::Instance().VoiceCount(), 0u);
    }

    // Returns a buffer already filled with the given bytes, or null after a recorded failure. The
    // fixture keeps the reference and releases it in TearDown, so callers must not release it. The
    // data must hold at least the given number of bytes.
    IDirectSoundBuffer* Make(const WAVEFORMATEX& f, const void* data, uint32_t bytes,
                             uint32_t flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY) {
        DSBUFFERDESC d;
        d.dwFlags = flags;
        d.dwBufferBytes = bytes;
        d.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        if (!b) return nullptr;
        void *p1, *p2;
        uint32_t n1, n2;
        EXPECT_EQ(b->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        // A lock from offset 0 over the whole buffer cannot wrap, so all the bytes lie in the
        // first region and the second needs no copy.
        std::memcpy(p1, data, n1);
        b->Unlock(p1, n1, p2, n2);
        buffers_.push_back(b);
        return b;
    }

    // Returns interleaved left and right samples, two per frame, so Mix(4) gives eight values. The
    // backend lives only for this call, but play cursors carry on from one call to the next, and
    // tests rely on that to follow a sound in steps.
    std::vector<int16_t> Mix(uint32_t frames) {
        HeadlessAudio audio;
        audio.MixFrames(frames);
        return audio.TakeCaptured();
    }

    IDirectSound* ds_ = nullptr;
    std::vector<IDirectSoundBuffer*> buffers_;
};

// Gain is 16.16 fixed point, 65536 * 10^(db / 2000). For -2000 that is 65536 * 0.1 = 6554, and for
// -602 about half, 32770. At -10000 and below the expected gain is 0, so full attenuation is true
// silence.
TEST(DirectSoundGain, HundredthsOfDbMapToAmplitude) {
    struct Case {
        int32_t db;
        int32_t gain;
    } cases[] = {{0, 65536}, {-602, 32770}, {-2000, 6554}, {-4816, 256}, {-10000, 0}, {-20000, 0}};
    for (const auto& c : cases) EXPECT_NEAR(GainFromHundredthsDb(c.db), c.gain, 2) << c.db;
}

TEST_F(DirectSoundTest, UnityPlaybackPassesSamplesThroughExactly) {
    std::vector<int16_t> stereo = {100, -200, 32767, -32768, 5, 6};
    Make(Pcm(2, 44100, 16), stereo.data(), 12)->Play(0, 0, 0);
    // Twelve bytes are three stereo frames, so the fourth mixed frame is silence. The extreme
    // values 32767 and -32768 show that unity gain neither rounds nor clips.
    EXPECT_EQ(Mix(4), (std::vector<int16_t>{100, -200, 32767, -32768, 5, 6, 0, 0}));

    std::vector<int16_t> mono = {7, -8};
    Make(Pcm(1, 44100, 16), mono.data(), 4)->Play(0, 0, 0);
    // 8-bit samples are unsigned with 0x80 as silence, and widen as (byte - 128) * 256: 0xFF
    // becomes 127 * 256 and 0x00 becomes -32768.
    std::vector<uint8_t> bytes8 = {0x80, 0xFF, 0x00};
    Make(Pcm(1, 44100, 8), bytes8.data(), 3)->Play(0, 0, 0);
    // Both mono buffers feed both sides and are summed. The 16-bit one ends after two frames, so
    // the third frame holds the 8-bit sample alone.
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{7, 7, -8 + 127 * 256, -8 + 127 * 256, -32768, -32768}));
}

TEST_F(DirectSoundTest, VolumeAndPanScaleEachSide) {
    std::vector<int16_t> s = {16000, 16000};
    auto* b = Make(Pcm(2, 44100, 16), s.data(), 4);
    // -602 is about half amplitude, so 16000 comes out near 8000. The tolerance covers the
    // rounding of the fixed-point gain.
    b->SetVolume(-602);
    b->SetPan(-10000);  // full left: the right side is silent
    b->Play(0, 0, DSBPLAY_LOOPING);
    auto out = Mix(1);
    EXPECT_NEAR(out[0], 8000, 3);
    EXPECT_EQ(out[1], 0);
    int32_t v, p;
    // The getters must return the values as set, not the per-side gains worked out from them.
    b->GetVolume(&v);
    b->GetPan(&p);
    EXPECT_EQ(v, -602);
    EXPECT_EQ(p, -10000);
    // Volume only attenuates: 0 is the loudest setting, so even 1 is out of range.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, ControlsMissingFromTheBufferAreRefused) {
    std::vector<int16_t> s(4);
    // The creation flags decide which controls exist. Only volume is asked for here, so pan is
    // refused even for its neutral value 0.
    auto* b = Make(Pcm(1, 44100, 16), s.data(), 8, DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(b->SetVolume(-100), DS_OK);
    EXPECT_EQ(b->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(b->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
}

TEST_F(DirectSoundTest, FrequencyResamplesToTheOutputRate) {
    std::vector<int16_t> s(100, 1000);
    auto* b = Make(Pcm(1, 22050, 16), s.data(), 200);
    b->Play(0, 0, 0);
    // 100 source frames at 22050 Hz last 200 output frames at 44100 Hz. Mixing 250 leaves room to
    // see the sound stop.
    auto out = Mix(250);
    size_t sounding = 0;
    // Steps by two to look at the left side only. Each source sample is 1000, so a zero can only
    // mean that the buffer has finished.
    for (size_t i = 0; i < out.size(); i += 2) sounding += out[i] != 0;
    EXPECT_EQ(sounding, 200u);  // half the rate: twice as many output frames

    // Changes the playback rate without touching the buffer's format: 100 frames at 88200 Hz pass
    // in 50 output frames.
    b->SetFrequency(88200);
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    out = Mix(100);
    sounding = 0;
    for (size_t i = 0; i < out.size(); i += 2) sounding += out[i] != 0;
    EXPECT_EQ(sounding, 50u);  // twice the rate: half as many
}

TEST_F(DirectSoundTest, LockAcrossTheEndGivesTwoRegions) {
    std::vector<uint8_t> z(1000);
    // The modulus 251 keeps the byte at 900 (147) different from the one at 0, so a region that
    // points at the wrong end shows up.
    for (size_t i = 0; i < z.size(); ++i) z[i] = uint8_t(i % 251);
    auto* b = Make(Pcm(1, 44100, 8), z.data(), 1000);
    void *p1, *p2;
    uint32_t n1, n2;
    // 900 + 300 runs 200 bytes past the end of 1000, so the lock splits into the last 100 bytes
    // and the first 200.
    ASSERT_EQ(b->Lock(900, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    // The regions hold what is there: the end, then the start.
    EXPECT_EQ(static_cast<uint8_t*>(p1)[0], z[900]);
    EXPECT_EQ(static_cast<uint8_t*>(p2)[199], z[199]);
    static_cast<uint8_t*>(p1)[99] = 7;
    static_cast<uint8_t*>(p2)[0] = 8;
    static_cast<uint8_t*>(p2)[150] = 9;  // past the bytes Unlock is told of: dropped
    // Only the first 100 bytes of the second region are given back, so the write at its offset 0
    // must land and the one at 150 must not.
    EXPECT_EQ(b->Unlock(p1, n1, p2, 100), DS_OK);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DSERR_INVALIDPARAM);  // already given back
    // 100 + 300 stays inside the buffer, so there is one region and the second comes back as null
    // with length 0.
    ASSERT_EQ(b->Lock(100, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 300u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    b->Unlock(p1, n1, p2, n2);
    // The flag overrides the offset and size, so zero for both still locks all 1000 bytes and lets
    // the test read back what the first Unlock stored.
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    const auto* all = static_cast<const uint8_t*>(p1);
    EXPECT_EQ(all[999], 7);
    EXPECT_EQ(all[0], 8);
    EXPECT_EQ(all[150], z[150]);
    b->Unlock(p1, n1, p2, n2);
    // Offset 1000 is one past the last byte, and a size of 1001 is more than the buffer holds.
    // Both are refused instead of being wrapped.
    EXPECT_EQ(b->Lock(1000, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

// A stream refills the part the mixer has played while the mixer plays on, on
// its own thread: what a writer has not given back yet is never heard.
TEST_F(DirectSoundTest, TheMixerHearsALockedRegionOnlyOnceItIsGivenBack) {
    std::vector<int16_t> s = {100, 100, 100, 100};
    auto* b = Make(Pcm(1, 44100, 16), s.data(), 8);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(b->Lock(0, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    std::fill_n(static_cast<int16_t*>(p1), 2, int16_t{-5});
    b->Play(0, 0, DSBPLAY_LOOPING);
    // The two changed samples are still held by the writer, so the old ones play. Four frames are
    // exactly one loop, which puts the cursor back at 0 for the next mix.
    EXPECT_EQ(Mix(4), (std::vector<int16_t>{100, 100, 100, 100, 100, 100, 100, 100}));
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
    EXPECT_EQ(Mix(4), (std::vector<int16_t>{-5, -5, -5, -5, 100, 100, 100, 100}));
}

TEST_F(DirectSoundTest, CursorsStatusLoopingAndEnd) {
    std::vector<int16_t> s = {1, 2, 3, 4};
    auto* b = Make(Pcm(1, 44100, 16), s.data(), 8);
    uint32_t st, play, write;
    b->GetStatus(&st);
    EXPECT_EQ(st, 0u);
    b->Play(0, 0, DSBPLAY_LOOPING);
    b->GetStatus(&st);
    EXPECT_EQ(st, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // The buffer holds four frames, so six mixed frames wrap once and leave the cursor on frame 2,
    // which is byte 4.
    EXPECT_EQ(Mix(6), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4, 1, 1, 2, 2}));
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 4u);
    b->Stop();
    b->GetCurrentPosition(&play, &write);
    // With nothing playing there is no stretch about to be heard, so the write cursor falls back
    // onto the play cursor.
    EXPECT_EQ(write, play);

    b->Play(0, 0, 0);  // once, from where it stopped
    // Frames 3 and 4 remain from the stop point, then silence. Without the looping flag the buffer
    // stops by itself and its status returns to 0.
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{3, 3, 4, 4, 0, 0}));
    b->GetStatus(&st);
    EXPECT_EQ(st, 0u);
}

TEST_F(DirectSoundTest, WriteCursorRunsAheadWhilePlaying) {
    std::vector<int16_t> s(44100 * 2);
    // One second of stereo 16-bit audio is 176400 bytes, far more than the mix below consumes, so
    // the cursors do not wrap and can be compared directly.
    auto* b = Make(Pcm(2, 44100, 16), s.data(), uint32_t(s.size() * 2));
    b->Play(0, 0, DSBPLAY_LOOPING);
    Mix(1000);
    uint32_t play, write;
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 4000u);
    EXPECT_GT(write, play);
    // The lead must be a whole number of 4-byte frames. Otherwise a writer starting at the write
    // cursor would split a frame and swap or garble the sides.
    EXPECT_EQ((write - play) % 4, 0u);
}

TEST_F(DirectSoundTest, NotificationsSignalWhenTheCursorPasses) {
    std::vector<int16_t> s(400);
    auto* b = Make(Pcm(1, 44100, 16), s.data(), 800, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY);
    IDirectSoundNotify* n = nullptr;
    ASSERT_EQ(b->QueryNotify(&n), DS_OK);
    HANDLE mid = CreateEventA(false, false), last = CreateEventA(false, false), stop = CreateEventA(false, false);
    // Offsets are in bytes, two per frame here. 799 is odd, so the cursor never stands on it and
    // must signal it while stepping from 798 round to 0.
    DSBPOSITIONNOTIFY pos[] = {{400, mid}, {799, last}, {DSBPN_OFFSETSTOP, stop}};
    ASSERT_EQ(n->SetNotificationPositions(3, pos), DS_OK);
    b->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(n->SetNotificationPositions(3, pos), DSERR_INVALIDCALL);  // not while playing
    Mix(199);                                                           // the cursor at 398: nothing reached yet
    EXPECT_EQ(WaitForSingleObject(mid, 0), WAIT_TIMEOUT);
    Mix(1);
    EXPECT_EQ(WaitForSingleObject(mid, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mid, 0), WAIT_TIMEOUT);  // auto-reset
    Mix(199);                                              // 798
    EXPECT_EQ(WaitForSingleObject(last, 0), WAIT_TIMEOUT);
    Mix(1);  // over 799 and round to 0
    EXPECT_EQ(WaitForSingleObject(last, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_TIMEOUT);
    b->Stop();
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
    // One signal each for the middle, the last byte and the stop. The count is read before the
    // second run, which signals more.
    EXPECT_EQ(b->NotifyCount(), 3u);

    // A one-shot run to the end signals the stop offset too.
    b->SetCurrentPosition(700);
    // From byte 700 there are 50 frames left, so mixing 100 is sure to reach the end.
    b->Play(0, 0, 0);
    Mix(100);
    EXPECT_EQ(WaitForSingleObject(stop, 0), WAIT_OBJECT_0);
    n->Release();
    for (HANDLE h : {mid, last, stop}) CloseHandle(h);
}

TEST_F(DirectSoundTest, DuplicateSharesSamplesButNotCursorOrVolume) {
    std::vector<int16_t> s = {10, 20, 30};
    auto* a = Make(Pcm(1, 44100, 16), s.data(), 6);
    IDirectSoundBuffer* d = nullptr;
    ASSERT_EQ(ds_->DuplicateSoundBuffer(a, &d), DS_OK);
    buffers_.push_back(d);
    void *p1, *p2;
    uint32_t n1, n2;
    // The write comes after the duplicate was made, so hearing it through the duplicate proves
    // shared samples and not a copy taken at creation.
    a->Lock(0, 2, &p1, &n1, &p2, &n2, 0);
    *static_cast<int16_t*>(p1) = 1000;
    a->Unlock(p1, n1, p2, n2);
    // Silences the duplicate, so the next mix holds the original alone, starting at byte 2 with
    // the sample 20.
    d->SetVolume(-10000);
    a->SetCurrentPosition(2);
    a->Play(0, 0, 0);
    d->Play(0, 0, 0);
    EXPECT_EQ(Mix(3), (std::vector<int16_t>{20, 20, 30, 30, 0, 0}));
    d->SetVolume(0);
    d->SetCurrentPosition(0);
    d->Play(0, 0, 0);
    // The original has finished, so this is the duplicate alone, from its own cursor: the first
    // sample, as rewritten through the original.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{1000, 1000}));
}

TEST_F(DirectSoundTest, LostBufferRefusesUntilRestoredAndComesBackSilent) {
    std::vector<int16_t> s = {500, 500};
    auto* b = Make(Pcm(1, 44100, 16), s.data(), 4);
    b->Play(0, 0, DSBPLAY_LOOPING);
    platform::InjectBufferLoss(b);
    uint32_t st;
    b->GetStatus(&st);
    // Losing the buffer also ends playback: the playing and looping bits are gone and only the
    // lost bit is left.
    EXPECT_EQ(st, DSBSTATUS_BUFFERLOST);
    void *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    // Restore brings back the memory but not the samples, so 500 is now 0 and the caller has to
    // fill the buffer again.
    EXPECT_EQ(Mix(1), (std::vector<int16_t>{0, 0}));
}

TEST_F(DirectSoundTest, DeviceSetupRefusals) {
    IDirectSound* other = nullptr;
    ASSERT_EQ(CoCreateDirectSound(&other), DS_OK);
    GUID bogus;
    bogus.Data1 = 7;
    EXPECT_NE(other->Initialize(&bogus), DS_OK);
    DSBUFFERDESC d;
    IDirectSoundBuffer* b = nullptr;
    // The failed Initialize leaves the device uninitialised, and it must go on refusing to create
    // buffers.
    EXPECT_EQ(other->CreateSoundBuffer(&d, &b, nullptr), DSERR_UNINITIALIZED);
    other->Release();

    // The fault is a bit mask indexed by cooperative level, so it refuses priority while normal
    // still works. TearDown clears it.
    GetDirectSoundFaults().refusedLevels = 1u << DSSCL_PRIORITY;
    EXPECT_NE(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);

    // 24-bit samples are refused at creation, and the output pointer must stay null so that a
    // caller cannot use a half-made buffer.
    WAVEFORMATEX bad = Pcm(2, 44100, 24);
    d.dwBufferBytes = 600;
    d.lpwfxFormat = &bad;
    EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(b, nullptr);
}

TEST(DirectSoundEnumerate, OneDefaultDeviceOrNone) {
    // These tests run without the fixture, so the fault settings are reset here and again at the
    // end.
    ResetDirectSoundFaults();
    std::vector<std::string> seen;
    // The lambda captures nothing so that it converts to a plain callback pointer. The list to
    // fill travels through the context argument.
    auto cb = [](const GUID* guid, const char* desc, const char*, void* ctx) {
        EXPECT_EQ(guid, nullptr);
        static_cast<std::vector<std::string>*>(ctx)->push_back(desc);
        return true;
    };
    DirectSoundEnumerateA(cb, &seen);
    EXPECT_EQ(seen.size(), 1u);
    GetDirectSoundFaults().deviceCount = 0;
    seen.clear();
    DirectSoundEnumerateA(cb, &seen);
    EXPECT_TRUE(seen.empty());
    ResetDirectSoundFaults();
}

}  // namespace

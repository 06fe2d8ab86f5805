/*
 * Drives the sound device against the headless DirectSound backend, whose fault switches make a
 * chosen step fail so that the matching result code can be provoked. The fixture supplies a
 * working device and a sound source, and tests that need a different start build a local device.
 * The fault switches and the software mixer are global state, so a test that changes them and goes
 * on has to set them back first. The last tests write decoders out as WAV files and compare bytes.
 */
#include "media/SoundDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "media/StaticSoundBuffer.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/TempFolder.h"

namespace pmk::testsupport {
namespace {

using platform::GetDirectSoundFaults;

class SoundDeviceTest : public SoundTest {};

TEST_F(SoundDeviceTest, CreateResults) {
    // The results rise with the stage that fails, from 2 for the output object to 5 for the silent
    // buffer. In the refused levels each bit stands for the level of that number: 0b110 is (1 <<
    // 1) | (1 << 2), so the normal and the priority level are both refused.
    struct Case {
        const char* what;
        void (*fault)();
        int result;
    } cases[] = {
        {"no output object", [] { GetDirectSoundFaults().failCreate = true; }, 2},
        {"device does not open", [] { GetDirectSoundFaults().failInitialize = true; }, 3},
        {"no cooperative level", [] { GetDirectSoundFaults().refusedLevels = 0b110; }, 4},
        {"no silent buffer", [] { GetDirectSoundFaults().refusedBufferFlags = ~0u; }, 5},
        {"no silent buffer lock", [] { GetDirectSoundFaults().failLock = true; }, 5},
    };
    for (const auto& c : cases) {
        platform::ResetDirectSoundFaults();
        c.fault();
        SoundDevice d;
        EXPECT_EQ(d.Create(nullptr, true, false, nullptr), c.result) << c.what;
        EXPECT_EQ(d.GetDirectSound(), nullptr) << c.what;
    }
    platform::ResetDirectSoundFaults();
    SoundDevice d;
    GetDirectSoundFaults().refusedLevels = 1u << platform::DSSCL_PRIORITY;
    // Refusing only the priority level is no failure: Create falls back to the normal level and
    // still answers 0.
    EXPECT_EQ(d.Create(nullptr, true, true, nullptr), 0);
    EXPECT_EQ(d.CooperativeLevel(), platform::DSSCL_NORMAL);
    EXPECT_EQ(d.ExtraBufferFlags(), platform::DSBCAPS_GLOBALFOCUS | platform::DSBCAPS_LOCSOFTWARE);
    // With only the normal level there is no primary format.
    EXPECT_EQ(d.SetPrimaryFormat(nullptr, false, false, nullptr, 2, 44, 16), -1);
    EXPECT_EQ(d.PrimaryBuffer(), nullptr);
}

// A thread whose COM someone else initialised: the device never got its own
// claim, so it creates nothing and gives back nothing.
TEST_F(SoundDeviceTest, CreateWithoutComForTheThreadAnswersOne) {
    int result = -100;
    int depthAfter = -1;
    bool made = true;
    // COM is initialised per thread, so a new thread gives a count that starts at zero, whatever
    // the test's own thread has done.
    std::thread t([&] {
        platform::CoInitialize(nullptr);
        {
            // The inner scope destroys the device first, so the depth read after it includes
            // whatever the destructor gave back.
            DirectSoundDevice d;
            result = d.Create(nullptr, false, false, nullptr);
            made = d.GetDirectSound() != nullptr;
        }
        depthAfter = platform::ComInitDepth();
        platform::CoUninitialize();
    });
    t.join();
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(made);
    EXPECT_EQ(depthAfter, 1);
}

TEST_F(SoundDeviceTest, SilentBufferIsHundredMillisecondsOfEightBitSilence) {
    platform::IDirectSoundBuffer* s = device.SilenceBuffer();
    ASSERT_NE(s, nullptr);
    platform::WAVEFORMATEX f;
    s->GetFormat(&f, 18, nullptr);
    EXPECT_EQ(f.nChannels, 1);
    EXPECT_EQ(f.nSamplesPerSec, 8000u);
    EXPECT_EQ(f.wBitsPerSample, 8);
    void *p1, *p2;
    uint32_t n1, n2;
    // 800 bytes are 100 ms at 8000 one-byte samples a second. A lock that starts at 0 and spans
    // the buffer does not wrap, so the first area holds it all.
    ASSERT_EQ(s->Lock(0, 800, &p1, &n1, &p2, &n2, 0), 0);
    EXPECT_EQ(n1, 800u);
    // Unsigned 8-bit PCM has its zero level at 0x80, so bytes of 0 would not be silence.
    EXPECT_TRUE(
        std::all_of(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + 800, [](uint8_t b) { return b == 0x80; }));
    s->Unlock(p1, n1, p2, n2);
    EXPECT_EQ(device.PlaySilenceIfPlaying(nullptr), 1);
}

TEST_F(SoundDeviceTest, PrimaryFormatRateCodes) {
    struct Case {
        // 8, 11, 22 and 44 are short codes for the usual rates; the other values here are taken as
        // hertz, which is why 48 gives 48 and not 48000.
        int code;
        uint32_t rate;
    } cases[] = {{8, 8000}, {11, 11025}, {22, 22050}, {44, 44100}, {48, 48}, {48000, 48000}};
    for (const auto& c : cases) {
        EXPECT_EQ(device.SetPrimaryFormat(nullptr, false, false, nullptr, 2, c.code, 16), 0);
        EXPECT_EQ(platform::SoftwareMixer::Instance().OutputRate(), c.rate) << c.code;
    }
    // The fault stays on for the fresh device below as well: there the device gets made, the
    // format is refused, and the answer is again -2.
    GetDirectSoundFaults().failPrimaryFormat = true;
    EXPECT_EQ(device.SetPrimaryFormat(nullptr, false, false, nullptr, 2, 44, 16), -2);
    EXPECT_NE(device.PrimaryBuffer(), nullptr);
    platform::SoftwareMixer::Instance().SetOutputRate(44100);

    // Before Create, the device is made with the given arguments first.
    SoundDevice fresh;
    EXPECT_EQ(fresh.SetPrimaryFormat(nullptr, true, false, nullptr, 1, 22, 8), -2);
    EXPECT_NE(fresh.GetDirectSound(), nullptr);
    EXPECT_TRUE(fresh.GlobalFocus());
    GetDirectSoundFaults().failInitialize = true;
    SoundDevice broken;
    EXPECT_EQ(broken.SetPrimaryFormat(nullptr, false, false, nullptr, 2, 44, 16), 3);
    gSoundDevice = &device;
}

TEST_F(SoundDeviceTest, LooseSounds) {
    source.AddPcm("se", PcmBytes(std::vector<int16_t>(1000, 5)), PcmFormat(1, 44100, 16));
    StaticSoundBuffer* a = nullptr;
    StaticSoundBuffer* dup = nullptr;
    EXPECT_EQ(device.CreateStaticSound(&a, "missing", 0), 2);
    EXPECT_EQ(a, nullptr);
    GetDirectSoundFaults().refusedBufferFlags = platform::DSBCAPS_CTRLPAN;
    EXPECT_EQ(device.CreateStaticSound(&a, "se", 0), -1);  // a warning still destroys it
    EXPECT_EQ(a, nullptr);
    GetDirectSoundFaults().refusedBufferFlags = 0;
    ASSERT_EQ(device.CreateStaticSound(&a, "se", 1), 0);
    ASSERT_EQ(device.CreateDuplicateSound(&dup, a), 0);
    EXPECT_EQ(device.SoundCount(), 2u);
    StaticSoundBuffer foreign;
    EXPECT_EQ(device.DestroySound(&foreign), 2);
    EXPECT_EQ(device.DestroySound(nullptr), 1);
    a->PlayLoop();
    dup->PlayLoop();
    device.PauseAllSounds();
    EXPECT_FALSE(a->IsPlaying(nullptr, nullptr));
    device.ResumeAllSounds();
    EXPECT_TRUE(dup->IsPlaying(nullptr, nullptr));
    device.StopAllSounds();
    EXPECT_FALSE(a->IsPlaying(nullptr, nullptr));
    EXPECT_EQ(device.DestroySound(a), 0);
    device.DestroyAllSounds();
    EXPECT_EQ(device.SoundCount(), 0u);
}

TEST_F(SoundDeviceTest, DeviceListHasTheDefaultDeviceOrNothing) {
    EXPECT_EQ(EnumerateSoundDevices(), 0);
    ASSERT_EQ(gSoundDeviceList.size(), 1u);
    EXPECT_EQ(gSoundDeviceList.front().guidPointer, nullptr);
    EXPECT_EQ(EnumerateSoundDevices(), 0);  // replaces, never appends
    EXPECT_EQ(gSoundDeviceList.size(), 1u);
    GetDirectSoundFaults().deviceCount = 0;
    EXPECT_EQ(EnumerateSoundDevices(), -1);
    EXPECT_TRUE(gSoundDeviceList.empty());
}

// Reads a little-endian value byte by byte, so the offset needs no alignment. The top byte is cast
// first because shifting an int of 0x80 or more by 24 would overflow. The bytes 0x22 0x56 0 0 give
// 0x5622, which is 22050.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(SoundDeviceTest, WavDumpLayout) {
    TempFolder temp;
    std::vector<int16_t> pcm = {1, -2, 3, -4, 5, -6};
    std::string engineOut = temp.EnginePath("out.wav");
    ASSERT_EQ(SaveDecoderAsWav(new PcmDecoder(PcmBytes(pcm), PcmFormat(2, 22050, 16)), engineOut.c_str()), 0);
    auto b = temp.ReadHostFile("out.wav");
    // The 46 header bytes are 12 for RIFF and WAVE, 8 + 18 for the format chunk and 8 for the head
    // of the data chunk; six 16-bit samples add 12. The RIFF size leaves out its own first 8
    // bytes: 58 - 8 = 50.
    ASSERT_EQ(b.size(), 46u + 12);
    const uint8_t header[] = {'R', 'I', 'F', 'F', 50, 0, 0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't',  ' ',
                              18,  0,   0,   0,   1,  0, 2,   0,   0x22, 0x56, 0,   0,   0x88, 0x58, 0x01, 0,
                              4,   0,   16,  0,   18, 0, 'd', 'a', 't',  'a',  12,  0,   0,    0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 46), std::vector<uint8_t>(header, header + 46));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 46, b.end()), PcmBytes(pcm));

    EXPECT_EQ(SaveSoundAsWav(nullptr, engineOut.c_str()), 1);
    EXPECT_EQ(SaveSoundAsWav("w", engineOut.c_str()), 1);  // no decoder manager
    EXPECT_EQ(SaveDecoderAsWav(nullptr, engineOut.c_str()), 2);
    EXPECT_EQ(SaveDecoderAsWav(new PcmDecoder(PcmBytes(pcm), PcmFormat(2, 22050, 16)), "Z:\\no\\such\\folder\\x.wav"),
              3);
}

// A decoder that delivers more than it reports is cut one second past its size.
class LongerDecoder : public PcmDecoder {
public:
    using PcmDecoder::PcmDecoder;
    uint32_t GetDataSize() override { return 8; }
};

TEST_F(SoundDeviceTest, WavDumpCutsAnOverlongDecoderAtOneSecondPastItsSize) {
    TempFolder temp;
    auto f = PcmFormat(1, 8000, 8);  // 8000 bytes a second
    ASSERT_EQ(
        SaveDecoderAsWav(new LongerDecoder(std::vector<uint8_t>(20000, 0x90), f), temp.EnginePath("long.wav").c_str()),
        0);
    auto b = temp.ReadHostFile("long.wav");
    // The 8 reported bytes plus one second of 8000 make 8008, and the other 11992 of the 20000 are
    // dropped.
    EXPECT_EQ(U32At(b, 42), 8008u);
    EXPECT_EQ(U32At(b, 4), 38u + 8008);
    EXPECT_EQ(b.size(), 46u + 8008);
}

}  // namespace
}  // namespace pmk::testsupport

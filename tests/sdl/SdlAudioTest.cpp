/*
 * Plays one short tone through the DirectSound layer into the headless output and into SDL's disk
 * audio driver and expects the same samples from both, then checks starts without a sound device
 * or a display. The current backend is shared state: the sound tests set it before making sound
 * objects and set it to null before the SDL backend is destroyed. The first test needs the
 * environment to name the disk driver and its file beforehand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/dsound/DirectSound.h"
#include "platform/dsound/SoftwareMixer.h"
#include "tests/sdl/XScreen.h"
#include "tests/support/ScopedEnv.h"

namespace platform {
namespace {

using pmk::testsupport::ScopedEnv;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 4410;  // a tenth of a second

// A stereo ramp, never silent, so its start is found in the device's output.
std::vector<int16_t> Tone() {
    std::vector<int16_t> samples(kFrames * 2);
    for (uint32_t i = 0; i < kFrames; ++i) {
        // Left climbs from 1000 to 10950 and right falls from -1000 to -9940, so neither reaches
        // zero or leaves 16 bits. Their periods of 200 and 150 frames line up only every 600, so
        // swapped channels or a small shift would show.
        samples[i * 2] = int16_t(1000 + int(i % 200) * 50);
        samples[i * 2 + 1] = int16_t(-1000 - int(i % 150) * 60);
    }
    return samples;
}

// Plays the tone once through a sound object on whichever backend is set; the caller runs the output.
class Playback {
public:
    // Stops at the first call that fails and leaves the release to the destructor. Call it once
    // per object: a second call would overwrite the held pointers.
    bool Start(const std::vector<int16_t>& tone) {
        if (CoCreateDirectSound(&ds_) != DS_OK || ds_->Initialize(nullptr) != DS_OK) return false;
        ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = kRate;
        f.wBitsPerSample = 16;
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = kRate * 4;
        DSBUFFERDESC d{};
        d.dwFlags = DSBCAPS_CTRLVOLUME;
        d.dwBufferBytes = uint32_t(tone.size() * 2);
        d.lpwfxFormat = &f;
        if (ds_->CreateSoundBuffer(&d, &buffer_, nullptr) != DS_OK) return false;
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        if (buffer_->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0) != DS_OK) return false;
        // The lock starts at 0 and spans the whole buffer, 4410 frames of 4 bytes or 17640 bytes,
        // so it does not wrap and the first part holds it all.
        std::memcpy(p1, tone.data(), n1);
        buffer_->Unlock(p1, n1, p2, n2);
        return buffer_->Play(0, 0, 0) == DS_OK;
    }
    ~Playback() {
        if (buffer_) buffer_->Release();
        if (ds_) ds_->Release();
    }

private:
    IDirectSound* ds_ = nullptr;
    IDirectSoundBuffer* buffer_ = nullptr;
};

// The output from its first sound on, `count` samples long (shorter when it ends first).
std::vector<int16_t> FromFirstSound(const std::vector<int16_t>& out, size_t count) {
    size_t start = 0;
    while (start < out.size() && out[start] == 0) ++start;
    // A first sound at index 7 is a right sample: start goes back to 6, so left stays first.
    start &= ~size_t(1);  // a whole frame
    size_t end = std::min(out.size(), start + count);
    return std::vector<int16_t>(out.begin() + ptrdiff_t(start), out.begin() + ptrdiff_t(end));
}

TEST(SdlAudio, SoundThroughTheMixerLandsInTheDiskDriversFile) {
    const char* file = std::getenv("SDL_DISKAUDIOFILE");
    ASSERT_NE(file, nullptr) << "run with SDL_AUDIODRIVER=disk";
    SoftwareMixer::Instance().SetOutputRate(kRate);
    std::vector<int16_t> tone = Tone();

    // What the headless output mixes for the same sound.
    std::vector<int16_t> expected;
    {
        SetBackend(nullptr);
        Playback play;
        HeadlessAudio audio;
        ASSERT_TRUE(play.Start(tone));
        // The extra 1000 frames leave room for silence before the tone, so its end is still
        // captured.
        audio.MixFrames(kFrames + 1000);
        expected = FromFirstSound(audio.TakeCaptured(), kFrames * 2);
    }
    // Without this, two silent outputs would compare equal below.
    ASSERT_EQ(expected.size(), kFrames * 2);

    // A file left by an earlier run could otherwise pass for this one's output.
    std::remove(file);
    {
        std::string why;
        std::unique_ptr<Backend> sdl = xtest::StartSdl(&why);
        ASSERT_NE(sdl, nullptr) << why;
        SetBackend(sdl.get());
        {
            Playback play;
            ASSERT_TRUE(play.Start(tone));
            // The device pulls in real time; the tone is a tenth of a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
        // The inner scope has already released the sound objects while their backend was set; the
        // pointer is cleared before the unique_ptr destroys the backend.
        SetBackend(nullptr);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    EXPECT_EQ(FromFirstSound(written, kFrames * 2), expected);
}

TEST(SdlAudio, NoSoundDeviceLeavesTheEngineSilent) {
    std::string why;
    std::unique_ptr<Backend> sdl;
    {
        // The variable is changed only while the backend starts. The bad driver must not stop that
        // start; it shows later, as DSERR_NODRIVER from Initialize.
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        sdl = xtest::StartSdl(&why);
    }
    ASSERT_NE(sdl, nullptr) << why;
    SetBackend(sdl.get());
    IDirectSound* ds = nullptr;
    ASSERT_EQ(CoCreateDirectSound(&ds), DS_OK);
    EXPECT_EQ(ds->Initialize(nullptr), DSERR_NODRIVER);
    ds->Release();
    SetBackend(nullptr);
    sdl.reset();
}

TEST(SdlDisplay, NoReachableDisplayMeansNoDesktopBackend) {
    // Copied, because the loop changes DISPLAY and a pointer from getenv may not survive that. The
    // dummy case keeps the real display, so only its driver can be the reason for failing.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    struct Case {
        const char* name;
        const char* display;
        const char* driver;
    } cases[] = {
        {"no X server", ":999", "x11"},
        {"dummy video only", display.c_str(), "dummy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv displayVar("DISPLAY", c.display);
        ScopedEnv driverVar("SDL_VIDEODRIVER", c.driver);
        std::string why;
        EXPECT_EQ(CreateSdlBackend(&why), nullptr);
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
}  // namespace platform

#pragma once
// A sound device on the headless mixer, an injected clock and a fade list.
// Advance() moves time in small steps, mixing and running due fades.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/TimerTaskList.h"
#include "media/SoundDevice.h"
#include "media/SoundSource.h"
#include "media/StreamingSoundBuffer.h"
#include "platform/backend/headless/HeadlessAudio.h"
#include "platform/core/Clock.h"
#include "platform/dsound/SoftwareMixer.h"
#include "tests/support/SoundFixtures.h"

namespace pmk::testsupport {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetDirectSoundFaults();
        platform::SoftwareMixer::Instance().SetOutputRate(44100);
        gUseSoundNotifications = true;
        ASSERT_EQ(device.Create(nullptr, false, false, nullptr), 0);
        gSoundDevice = &device;
        gSoundSource = &source;
        audio = std::make_unique<platform::HeadlessAudio>();
    }
    // Not in TearDown: a derived fixture's members (with their feeder threads)
    // are still alive there.
    ~SoundTest() override {
        gSoundSource = DefaultSoundSource();
        platform::ResetDirectSoundFaults();
        gUseSoundNotifications = true;
    }

    // Moves the clock `ms` forward in `step` slices, mixing and running fades.
    void Advance(uint32_t ms, uint32_t step = 10) {
        while (ms > 0) {
            uint32_t n = std::min(ms, step);
            clock.AdvanceMs(n);
            audio->Pump();
            fades.RunDue(platform::timeGetTime());
            ms -= n;
        }
    }

    // Left-channel samples of the captured output, taken away.
    std::vector<int16_t> TakeLeft() {
        auto all = audio->TakeCaptured();
        std::vector<int16_t> left(all.size() / 2);
        for (size_t i = 0; i < left.size(); ++i) left[i] = all[2 * i];
        return left;
    }

    platform::ManualClock clock{1000};
    platform::ScopedClock scopedClock{&clock};
    SoundDevice device;
    MemorySoundSource source;
    std::unique_ptr<platform::HeadlessAudio> audio;
    TimerTaskList fades;
};

}  // namespace pmk::testsupport

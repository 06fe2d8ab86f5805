// The page voice on the headless mixer: a one-shot voice ends when its
// channel stops, a looping one with its first pass (it never stops).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "adv/app/GamePlayerServices.h"
#include "framework/core/PathHelpers.h"
#include "media/SoundManager.h"
#include "tests/media/SoundTestBase.h"

namespace pmk::testsupport {
namespace {

class PageVoiceTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // One second of a steady level.
        source.AddPcm("voice", PcmBytes(std::vector<int16_t>(44100 * 2, 900)), PcmFormat(2, 44100, 16));
        std::strcpy(savedBase_, gBaseDirectory);
        std::strcpy(gBaseDirectory, "Z:\\SOUND\\");
        manager.SetFadeList(&fades);
        ASSERT_EQ(manager.SetChannelCount(8), 0);
    }
    void TearDown() override {
        std::strcpy(gBaseDirectory, savedBase_);
        SoundTest::TearDown();
    }

    SoundManager manager;
    PageVoiceChannel voice;
    char savedBase_[kMaxPath] = {};
};

TEST_F(PageVoiceTest, ALoopingVoiceEndsWithItsFirstPass) {
    for (const bool loops : {false, true}) {
        ASSERT_EQ(manager.LoadChannel(PageVoiceChannel::kChannel, "voice", 0, false), 0);
        manager.GetChannel(PageVoiceChannel::kChannel)->state = loops ? 2 : 0;
        voice.Play(manager);
        Advance(500);
        EXPECT_FALSE(voice.IsOver(manager)) << loops;
        const auto heard = TakeLeft();
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t s) { return s != 0; }))
            << "the voice's channel reached the mixer";
        Advance(600);
        EXPECT_TRUE(voice.IsOver(manager)) << loops;
        EXPECT_EQ(manager.IsChannelPlaying(PageVoiceChannel::kChannel), loops) << "a looping voice plays on";
        manager.StopChannel(PageVoiceChannel::kChannel);
        EXPECT_TRUE(voice.IsOver(manager));
    }
}

}  // namespace
}  // namespace pmk::testsupport

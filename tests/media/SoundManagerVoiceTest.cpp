// Voices found through the voice-character table and loaded into a channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/PathHelpers.h"
#include "media/SoundManager.h"
#include "media/VoiceInfoTable.h"
#include "tests/media/SoundTestBase.h"

namespace pmk::testsupport {
namespace {

constexpr int kVoice = 6;

// The application's repeat setting, as the test sets it.
class RepeatSettingSoundManager : public SoundManager {
public:
    bool VoiceRepeatListed() const override { return repeat; }
    bool repeat = true;
};

class SoundManagerVoice : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        const auto f = PcmFormat(2, 44100, 16);
        for (const char* name : {"VOICE\\AK01.WAV", "VOICE\\AKX01.WAV", "VOICE\\HI01.WAV", "VOICE\\ZZ01.OGG"})
            source.AddPcm(name, PcmBytes(std::vector<int16_t>(4410 * 2, 500)), f);
        std::strcpy(savedBase_, gBaseDirectory);
        std::strcpy(gBaseDirectory, "Z:\\SOUND\\");
        ASSERT_EQ(manager.SetChannelCount(12), 0);
    }
    void TearDown() override { std::strcpy(gBaseDirectory, savedBase_); }

    // Akane owns "AK" and is listed before Akira's longer "AKX"; Hidden's name shows once a voice played.
    void UseCast() {
        std::vector<VoiceCharacter> characters(3);
        characters[0].name = "Akane";
        characters[0].volume = 128;
        characters[1].name = "Akira";
        characters[2].name = "Hidden";
        characters[2].hiddenName = 1;
        table.Assign("WAV", characters, {{"AK", 0}, {"AKX", 1}, {"HI", 2}});
        manager.SetVoiceTable(&table);
    }
    bool Loaded() { return manager.GetChannel(kVoice)->active != nullptr; }

    char savedBase_[kMaxPath] = {};
    VoiceInfoTable table;
    RepeatSettingSoundManager manager;
};

TEST_F(SoundManagerVoice, WithoutNameEntriesTheVoiceIsThePlainOggFile) {
    EXPECT_EQ(manager.PlayVoice(kVoice, "ZZ01", 0, nullptr), -5) << "no table at all";
    manager.SetVoiceTable(&table);
    EXPECT_EQ(manager.PlayVoice(kVoice, nullptr, 0, nullptr), -3);
    EXPECT_EQ(manager.PlayVoice(kVoice, "ZZ01", 0, nullptr), -1);
    EXPECT_TRUE(Loaded());
    EXPECT_FALSE(manager.IsChannelPlaying(kVoice)) << "the caller starts it";
    EXPECT_EQ(manager.PlayVoice(kVoice, "QQ01", 0, nullptr), -4);
    // A name too long for the path is refused, not cut short into another file's name.
    EXPECT_EQ(manager.PlayVoice(kVoice, ("ZZ01" + std::string(400, 'X')).c_str(), 0, nullptr), -4);
    manager.SetKindEnabled(false, 4, false, false);
    EXPECT_EQ(manager.PlayVoice(kVoice, "ZZ01", 0, nullptr), -2);
}

TEST_F(SoundManagerVoice, TheFirstPrefixInTableOrderOwnsTheVoice) {
    UseCast();
    struct Case {
        const char* name;
        int channel;
        int result;
    } cases[] = {
        {"AKX01", kVoice, 0},  // "AK" is listed first
        {"AK01", kVoice, 0},   {"HI01", kVoice, 2},
        {"BO01", kVoice, -3},  {"ZZ01", kVoice, -3},  // no plain-file fallback once the table has entries
        {"HI01", -1, 2},                              // look-up only: the entry
        {"AKX01", -2, 0},                             // look-up only: the entry's character
        {nullptr, kVoice, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.PlayVoice(c.channel, c.name, 0, nullptr), c.result) << (c.name ? c.name : "null");
    }
    EXPECT_EQ(std::string(table.Extension()), "WAV");
}

TEST_F(SoundManagerVoice, APlayedVoiceRevealsItsCharacterAndTakesItsVolume) {
    UseCast();
    ASSERT_EQ(manager.PlayVoice(-1, "HI01", 0, nullptr), 2);
    EXPECT_EQ(table.CharacterAt(2)->hiddenName, 1) << "a look-up plays nothing";
    table.CharacterAt(2)->voiceEnabled = 0;
    EXPECT_EQ(manager.PlayVoice(kVoice, "HI01", 0, nullptr), -2);
    EXPECT_EQ(table.CharacterAt(2)->hiddenName, 0) << "revealed even though switched off";
    EXPECT_FALSE(Loaded());

    ASSERT_EQ(manager.PlayVoice(kVoice, "AK01", 0, nullptr), 0);
    EXPECT_EQ(manager.GetChannel(kVoice)->volume256, 128);
    EXPECT_EQ(manager.GetChannel(kVoice)->volume100, 100);

    manager.SetOutputEnabled(false, false);
    EXPECT_EQ(manager.PlayVoice(kVoice, "AK01", 0, nullptr), -2);
}

// A listed voice (its speaker on screen) keeps its level envelope while the setting is on; none
// is marked to loop.
TEST_F(SoundManagerVoice, AListedVoiceKeepsItsEnvelopeWhileTheSettingIsOn) {
    UseCast();
    const int32_t listed[] = {5, 0};
    struct Case {
        int count;
        bool repeat;
        int result;
        bool envelope;
    } cases[] = {
        {2, true, 1, true},    // the entry's place in the list
        {2, false, 1, false},  // the setting off
        {1, true, -1, false},  // not among the listed
    };
    for (const Case& c : cases) {
        manager.repeat = c.repeat;
        EXPECT_EQ(manager.PlayVoice(kVoice, "AK01", c.count, listed), c.result) << c.count << c.repeat;
        const SoundChannel& channel = *manager.GetChannel(kVoice);
        EXPECT_EQ(channel.state, 0) << c.count << c.repeat;
        EXPECT_EQ(channel.whole.KeptPeak() > 0, c.envelope) << c.count << c.repeat;
    }
}

}  // namespace
}  // namespace pmk::testsupport

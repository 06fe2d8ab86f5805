/*
 * Runs the sound path end to end: Ogg files written to a temporary folder are found by the file
 * manager, decoded by the registered decoder, then checked through a whole-file buffer, a
 * streaming buffer and a WAV export. The fixture points process-wide globals at its own members,
 * so what SetUp installs, TearDown has to take back.
 */
#include "media/SoundSource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/PathHelpers.h"
#include "media/OggVorbisLibrary.h"
#include "media/SoundDevice.h"
#include "media/StaticSoundBuffer.h"
#include "media/StreamingSoundBuffer.h"
#include "resources/FileManager.h"
#include "resources/SllDecoderManager.h"
#include "tests/media/SoundTestBase.h"
#include "tests/support/OggFixtures.h"
#include "tests/support/TempFolder.h"

namespace pmk::testsupport {
namespace {

// Sounds found on disk through the file manager and decoded by the registered
// Ogg Vorbis binding, as the game runs.
class SoundSourceTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // Must follow the base SetUp, which points gSoundSource at the in-memory source.
        gSoundSource = DefaultSoundSource();
        std::strcpy(savedBase_, gBaseDirectory);
        ASSERT_EQ(SetBaseDirectory(temp.Engine().c_str()), 0);
        PublishFileManager(&files);
        gSoundDecoderManager = &decoders;
    }
    void TearDown() override {
        // Cleared here because files and decoders are destroyed only after TearDown.
        PublishFileManager(nullptr);
        gSoundDecoderManager = nullptr;
        std::strcpy(gBaseDirectory, savedBase_);
        SoundTest::TearDown();
    }

    TempFolder temp;
    FileManager files;
    SllDecoderManager decoders;
    char savedBase_[kMaxPath] = {};
};

TEST_F(SoundSourceTest, RegisteredBindingDecodesLooseOggFiles) {
    auto ogg = MakeToneOgg(2, 44100, 600);
    temp.WriteHostFile("bgm/voice.ogg", ogg);
    temp.WriteHostFile("bgm/noise.ogg", NotOggBytes());
    StaticSoundBuffer b;
    EXPECT_EQ(b.Open("BGM\\VOICE.OGG", 0), 2);  // no decoder registered yet
    ASSERT_EQ(RegisterOggVorbisDecoder(&decoders), 0);
    ASSERT_NE(decoders.FindByExtension("x.ogg"), nullptr);
    ASSERT_EQ(b.Open("BGM\\VOICE.OGG", 1), 0);
    EXPECT_EQ(b.GetDataSize(), 44100u * 600 / 1000 * 4);
    auto pcm = DecodeOggWhole(ogg);
    // The offset is in bytes, 4 per stereo frame, so this is the left sample of frame 2000,
    // pcm[4000].
    EXPECT_EQ(b.GetSampleAt(2000 * 4), pcm[2000 * 2]);
    EXPECT_EQ(b.Open("bgm/noise.ogg", 0), 2);
    EXPECT_EQ(b.Open("bgm/none.ogg", 0), 2);

    StreamingSoundBuffer s;
    EXPECT_EQ(s.Open("bgm\\voice.ogg", nullptr), 0);
    EXPECT_EQ(s.GetLengthMs(), 600u);

    ASSERT_EQ(SaveSoundAsWav("bgm\\voice.ogg", temp.EnginePath("voice.wav").c_str(), &decoders), 0);
    auto wav = temp.ReadHostFile("voice.wav");
    // The header is 12 bytes of RIFF, 26 of fmt chunk (8 + 18) and 8 of data chunk header.
    ASSERT_EQ(wav.size(), 46 + pcm.size() * 2);
    EXPECT_EQ(wav[22], 2);     // channels
    EXPECT_EQ(wav[24], 0x44);  // 44100 = 0xAC44
    EXPECT_EQ(wav[25], 0xAC);
    EXPECT_EQ(std::memcmp(wav.data() + 46, pcm.data(), pcm.size() * 2), 0);
    EXPECT_EQ(SaveSoundAsWav("bgm\\none.ogg", temp.EnginePath("none.wav").c_str(), &decoders), 2);
}

}  // namespace
}  // namespace pmk::testsupport

// Sound device, decoder plug-in and sound object natives on the headless
// mixer: the device command over the call's slots, handles of every sound
// kind, the no-object results, and the volume, pan and level arithmetic.
#include <gtest/gtest.h>

#include "framework/core/TaskBase.h"
#include "media/SoundDevice.h"
#include "media/StaticSoundBuffer.h"
#include "resources/SllDecoderManager.h"
#include "resources/SoundPluginModule.h"
#include "script/natives/ScriptArgWords.h"
#include "script/natives/ScriptHandleTable.h"
#include "script/natives/ScriptWritePaths.h"
#include "script/natives/SoundNatives.h"
#include "tests/script/SoundNativeFixture.h"
#include "tests/support/TempFolder.h"

namespace pmk::testsupport {
namespace {

class SoundNatives : public SoundNativeTest {
protected:
    void SetUp() override {
        SoundNativeTest::SetUp();
        const auto f = PcmFormat(2, 44100, 16);
        source.AddPcm("se", PcmBytes(Flat(44100, 1000)), f);  // one second
        source.AddPcm("loop", PcmBytes(Flat(44100, 2000)), f);
        // 8-bit mono: the samples 0, 128, 255 and 64.
        source.AddPcm("eight", {0, 128, 255, 64}, PcmFormat(1, 8000, 8));
    }
    // keep set to 1 makes the sound retain its samples for natives 629 and 630, which answer 0 for
    // it otherwise.
    int32_t Static(const char* name, int keep = 0) { return Call(603, {A(Str(name)), keep}); }
    int32_t Streaming(const char* name) { return Call(605, {A(Str(name))}); }
    SoundBuffer* Object(int32_t handle) { return ScriptHandles().Resolve<SoundBuffer>(handle); }
    // Reads the volume from the device buffer, in hundredths of a decibel, and not the 0 to 256
    // volume stored by the sound object. The handle must name a live sound, as the pointer is used
    // unchecked. Buffer volumes are 0 or below, so the starting 1 shows up if nothing was read.
    int32_t Attenuation(int32_t handle) {
        int32_t db = 1;
        Object(handle)->GetBuffer()->GetVolume(&db);
        return db;
    }
};

// The application's side of the device command: the slots as script memory holds them.
class DeviceCommandHandler : public FakeAppNativeServices {
public:
    // The device is held by reference and has to outlive the handler.
    explicit DeviceCommandHandler(SoundDevice& device) : device_(device) {}
    // block is the script address of three 32-bit slots, 4 bytes apart, in the order of the call.
    // They are copied out, used to open the device, and the result is written back over the first
    // one. commandArena has to be set before the command arrives.
    void SendCommandWithSlots(uint32_t command, uint32_t block) override {
        calls.push_back("command " + std::to_string(command));
        int32_t slots[3] = {};
        for (uint32_t i = 0; i < 3; ++i) commandArena->Read32(block + 4 * i, slots[i]);
        commandArena->Write32(block, OpenSoundDeviceWithSlots(device_, nullptr, false, false, slots));
    }

private:
    SoundDevice& device_;
};

TEST(SoundFormatSlots, ZeroChannelsAskForTheDefaultsElseTheLowBits) {
    // The slots are channels, rate and bits. In the last row 0x102 is cut to 2 channels and
    // 0x10008 to 8 bits, while the rate is taken as it stands.
    struct Case {
        int32_t slots[3];
        uint8_t channels;
        int rateCode;
        uint16_t bits;
    } cases[] = {
        {{0, 0, 0}, 2, 44, 16},
        {{0, 11, 8}, 2, 44, 16},  // slot 0 of 0 ignores the others
        {{1, 48000, 16}, 1, 48000, 16},
        {{0x102, 22, 0x10008}, 2, 22, 8},
    };
    for (const Case& c : cases) {
        const SoundFormatRequestValues f = SoundFormatFromSlots(c.slots);
        EXPECT_EQ(f.channels, c.channels) << c.slots[0];
        EXPECT_EQ(f.rateCode, c.rateCode) << c.slots[0];
        EXPECT_EQ(f.bits, c.bits) << c.slots[0];
    }
}

TEST_F(SoundNatives, OpenSoundDevicePassesItsSlotsToTheHandlerThroughScriptMemory) {
    DeviceCommandHandler handler(device);
    handler.commandArena = &Arena();
    // The mixer takes the rate (its output stays 16-bit stereo).
    struct Case {
        // Small rates are codes: 8, 11 and 22 become 8000, 11025 and 22050 Hz. 48000 is already in
        // Hz, and 0 channels asks for the default of 44100.
        int32_t channels, rate, bits;
        uint32_t wantRate;
    } cases[] = {{0, 0, 0, 44100}, {1, 48000, 16, 48000}, {2, 22, 16, 22050}, {1, 8, 8, 8000}, {2, 11, 8, 11025}};
    for (const Case& c : cases) {
        EXPECT_EQ(Call(596, {c.channels, c.rate, c.bits}), 0) << c.rate;
        EXPECT_EQ(platform::SoftwareMixer::Instance().OutputRate(), c.wantRate) << c.rate;
    }
    EXPECT_EQ(handler.calls.front(), "command 40030");
    EXPECT_TRUE(media.dialogs.empty());
}

TEST_F(SoundNatives, NoDeviceWarnsOnceWhenTheFlagAsksAndThenNegatesIt) {
    // 3 is a failure code above zero, the kind that may bring up the warning.
    app.commandAnswer = 3;
    media.warning = 1;
    EXPECT_EQ(Call(596, {0, 0, 0}), 3);
    ASSERT_EQ(media.dialogs.size(), 1u);
    const auto& d = media.dialogs[0];
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(d.text, kNoSoundDeviceText);
    // The dialog is given the address of the flag and sees it as 1. It is 0 afterwards, so it was
    // changed after the dialog was shown, and that keeps the second call quiet.
    EXPECT_EQ(d.option, &media.warning);
    EXPECT_EQ(d.optionWhenAsked, 1);
    EXPECT_EQ(d.a, 0);
    EXPECT_EQ(d.b, 1);
    EXPECT_EQ(media.warning, 0);
    // With the flag clear: the code, no dialog.
    EXPECT_EQ(Call(596, {0, 0, 0}), 3);
    EXPECT_EQ(media.dialogs.size(), 1u);
    // Failures below zero are returned without a dialog.
    media.warning = 1;
    // The flag is set again, so the missing dialog is due to the negative code and not to the
    // flag.
    app.commandAnswer = -2;
    EXPECT_EQ(Call(596, {0, 0, 0}), -2);
    EXPECT_EQ(media.dialogs.size(), 1u);
}

// Opens nothing: the tests here need a registered type id and its assist function, not decoding.
class NoDecoder : public SoundPluginModule {
public:
    SoundDecoder* OpenDecoder(File*, int*) override { return nullptr; }
};

// The assist of type 7: the words it was given, their script strings resolved.
std::vector<ArgWord> gAssistWords;
int RecordingAssist(const ArgWord* words) {
    // Four words are copied however few the script passed, so the caller has to supply at least
    // that many. The test passes two and finds the rest 0.
    gAssistWords.assign(words, words + 4);
    // The second word is a script address, turned into a host pointer for 3 bytes. That needs the
    // translation arena the test sets beforehand; an address that does not translate gives 40
    // instead of a crash.
    const char* text = static_cast<const char*>(PmkTranslateScriptAddress(words[1], 3));
    return text && std::string(text, 3) == "abc" ? 41 : 40;
}

TEST_F(SoundNatives, PluginAssistGetsTheSlotsAfterTheTypeIdAsWords) {
    SllDecoderManager manager;
    SllDecoderManager* saved = gSoundDecoderManager;
    gSoundDecoderManager = &manager;
    ASSERT_EQ(manager.RegisterBuiltIn(new NoDecoder, "ABC\0", "test", 7, nullptr, &RecordingAssist, nullptr), 0);
    // Type 8 is registered without an assist function, to tell that case from an unknown type id.
    ASSERT_EQ(manager.RegisterBuiltIn(new NoDecoder, "DEF\0", "no assist", 8, nullptr, nullptr, nullptr), 0);
    SetTranslationArena(&Arena());
    const uint32_t text = Str("abc");
    EXPECT_EQ(Call(601, {7, -5, A(text)}), 41);
    EXPECT_EQ(gAssistWords[0], -5);  // sign-extended
    EXPECT_EQ(gAssistWords[1], static_cast<ArgWord>(text));
    EXPECT_EQ(gAssistWords[3], 0);  // past the call's slots
    // -2 covers three cases: a plug-in without an assist, a type id that was not registered, and
    // type 7 after native 600 has removed it.
    EXPECT_EQ(Call(601, {8, 1}), -2);
    EXPECT_EQ(Call(601, {9, 1}), -2);
    EXPECT_EQ(Call(600, {7}), 0);
    EXPECT_EQ(Call(601, {7, 1}), -2);
    SetTranslationArena(nullptr);
    gSoundDecoderManager = saved;
}

TEST_F(SoundNatives, StreamPreloadTakesTheDefaultAboveOne) {
    SllDecoderManager manager;
    SllDecoderManager* saved = gSoundDecoderManager;
    gSoundDecoderManager = &manager;
    struct Case {
        // The low byte of the value counts, so 0x101 acts as 1. 0 and 1 decide by themselves; 5 is
        // above one and takes preloadDefault, giving true for 1 and false for 0.
        int32_t value;
        uint8_t preloadDefault;
        bool want;
    } cases[] = {{0, 1, false}, {1, 0, true}, {5, 1, true}, {5, 0, false}, {0x101, 0, true}};
    for (const Case& c : cases) {
        media.preloadDefault = c.preloadDefault;
        // Starts from the opposite of the expected value, so a native that did nothing would fail
        // the row.
        manager.SetNoStreaming(!c.want);
        EXPECT_EQ(Call(597, {c.value}), 0);
        EXPECT_EQ(manager.NoStreaming(), c.want) << c.value;
    }
    EXPECT_EQ(Call(601, {77, 1, 2}), -2);  // no plug-in has that type id
    gSoundDecoderManager = saved;
}

TEST_F(SoundNatives, VolumeCurveAsTheBufferHearsIt) {
    const int32_t s = Static("se");
    ASSERT_NE(s, 0);
    // The attenuation is 2000 * log10(volume / 256): 128 gives -602 and 1 gives -4816. 0 has no
    // logarithm and maps to the floor of -10000. Values beyond the range are limited before they
    // are stored, so 300 becomes 256 and -7 becomes 0.
    struct Case {
        int32_t volume, attenuation, stored;
    } cases[] = {{256, 0, 256}, {300, 0, 256}, {128, -602, 128}, {1, -4816, 1}, {0, -10000, 0}, {-7, -10000, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Call(623, {s, c.volume}), 0) << c.volume;
        EXPECT_EQ(Attenuation(s), c.attenuation) << c.volume;
        // -1 is not among the stored values expected, so a variable the native left alone cannot
        // match.
        const uint32_t v = Int(-1), p = Int(), f = Int();
        EXPECT_EQ(Call(627, {s, A(v), A(p), A(f)}), 0);
        EXPECT_EQ(Word(v), c.stored) << c.volume;
    }
}

TEST_F(SoundNatives, ShiftClampsPanAndFrequency) {
    const int32_t s = Static("se");
    // The shifts add up from row to row. The pan stops at 10000, then 10000 - 30000 stops at
    // -10000, and the last row brings it back to 0. The frequency 44100 + 1000000 stops at 100000,
    // and 100000 - 99950 = 50 is raised to 100.
    struct Case {
        int32_t dv, dp, df;
        int32_t volume, pan, frequency;
    } cases[] = {
        {0, 15000, 0, 256, 10000, 44100},
        {0, -30000, 0, 256, -10000, 44100},
        {-128, 0, 1000000, 128, -10000, 100000},
        {0, 10000, -99950, 128, 0, 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(626, {s, c.dv, c.dp, c.df}), 0);
        const uint32_t v = Int(), p = Int(), f = Int();
        EXPECT_EQ(Call(627, {s, A(v), A(p), A(f)}), 0);
        EXPECT_EQ(Word(v), c.volume);
        EXPECT_EQ(Word(p), c.pan);
        EXPECT_EQ(Word(f), c.frequency);
    }
    // The format keeps its own rate of 44100 although the playing frequency has been shifted down
    // to 100.
    const uint32_t ch = Int(), rate = Int(), bits = Int();
    EXPECT_EQ(Call(619, {s, A(ch), A(rate), A(bits)}), 0);
    EXPECT_EQ(Word(ch), 2);
    EXPECT_EQ(Word(rate), 44100);
    EXPECT_EQ(Word(bits), 16);
}

TEST_F(SoundNatives, KeptSamplesAndLevels) {
    const int32_t none = Static("eight", 0), kept = Static("eight", 1);
    ASSERT_NE(none, 0);
    ASSERT_NE(kept, 0);
    for (int32_t offset : {0, 1, 2, 3}) EXPECT_EQ(Call(629, {none, offset}), 0) << offset;
    // The unscaled level is twice the distance from the centre 128: 255 gives 127 * 2 = 254 and 64
    // gives 64 * 2 = 128. Offset 4 is one past the four samples and answers 0.
    struct Case {
        int32_t offset, sample, level0, level16;
    } cases[] = {
        {0, 0, 255, 0},                  // |0 - 128| * 2 = 256, limited to 255
        {1, 128, 0, 0},                  // the centre
        {2, 255, 254, 0},                // kept samples record no reference: scaled levels are 0
        {3, 64, 128, 0},  {4, 0, 0, 0},  // past the data
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(629, {kept, c.offset}), c.sample) << c.offset;
        EXPECT_EQ(Call(630, {kept, c.offset, 0}), c.level0) << c.offset;
        EXPECT_EQ(Call(630, {kept, c.offset, 16}), c.level16) << c.offset;
    }
    // A streamed sound has no kept samples to look at, so it answers 0 like the sound made without
    // keep.
    const int32_t stream = Streaming("se");
    ASSERT_NE(stream, 0);
    EXPECT_EQ(Call(629, {stream, 0}), 0);
    EXPECT_EQ(Call(630, {stream, 0, 0}), 0);
}

TEST_F(SoundNatives, DuplicateAndDestroy) {
    const int32_t s = Static("se"), stream = Streaming("loop");
    ASSERT_NE(s, 0);
    EXPECT_EQ(Call(604, {stream}), 2);
    EXPECT_EQ(Call(604, {0}), 0);
    // The device's count goes up by one, so the copy is a sound of its own and not a second handle
    // to the first.
    const size_t before = device.SoundCount();
    const int32_t copy = Call(604, {s});
    EXPECT_NE(copy, 0);
    EXPECT_NE(copy, s);
    EXPECT_EQ(device.SoundCount(), before + 1);

    // The native takes the address of the variable and clears it, so a second call finds 0 there
    // and answers 1.
    const uint32_t var = Int(s);
    EXPECT_EQ(Call(607, {A(var)}), 0);
    EXPECT_EQ(Word(var), 0);
    EXPECT_EQ(Call(607, {A(var)}), 1);
    EXPECT_EQ(Object(s), nullptr);  // the destroyed sound's handle is stale

    // A channel's buffer belongs to the sound manager: refused, and alive.
    ASSERT_EQ(Call(668, {2}), 0);
    ASSERT_EQ(Call(672, {0, A(Str("se"))}), 0);
    const int32_t channel = Call(682, {0});
    const uint32_t cvar = Int(channel);
    EXPECT_EQ(Call(607, {A(cvar)}), 2);
    // A refusal leaves the handle in the variable, since the sound it names still exists.
    EXPECT_EQ(Word(cvar), channel);
    EXPECT_EQ(Call(620, {channel}), 1000);
    EXPECT_EQ(Call(608, {channel}), 0);
}

TEST_F(SoundNatives, MissingSoundsGetTheirNoObjectResult) {
    const int32_t destroyed = Static("se");
    const uint32_t var = Int(destroyed);
    ASSERT_EQ(Call(607, {A(var)}), 0);
    ASSERT_EQ(Call(668, {1}), 0);
    ASSERT_EQ(Call(672, {0, A(Str("se"))}), 0);
    const int32_t reloaded = Call(682, {0});
    ASSERT_EQ(Call(672, {0, A(Str("loop"))}), 0);
    struct Other {
        int x = 0;
    } other;
    // Registered under its own type: the handle is live but must not resolve as a sound. It is
    // revoked at the end because the object goes away with the test.
    const int32_t foreign = ScriptHandles().HandleOf(&other);
    const int32_t forged = 0x40000123;
    struct Case {
        uint32_t native;
        int32_t result;
    } cases[] = {{608, -1}, {609, -1}, {610, -1}, {611, -1}, {612, -1}, {613, -2}, {614, -2},
                 {623, -2}, {620, 0},  {621, 0},  {628, 0},  {618, -1}, {624, -1}, {625, -1}};
    // Five handles that lead to no sound: 0, a destroyed sound, a buffer its channel has replaced,
    // an object of another type and a made-up number. A native must give the same answer for them
    // all.
    for (int32_t handle : {0, destroyed, reloaded, foreign, forged}) {
        for (const Case& c : cases) EXPECT_EQ(Call(c.native, {handle, 100, 0}), c.result) << c.native << " " << handle;
    }
    EXPECT_NE(Call(682, {0}), reloaded);
    ScriptHandles().Revoke(&other);
}

TEST_F(SoundNatives, FadeInRunsOnTheFrameTaskList) {
    const int32_t s = Static("se");
    EXPECT_EQ(Call(623, {s, 0}), 0);
    EXPECT_EQ(Call(613, {s, 200, 0}), -1);  // stored volume 0
    EXPECT_EQ(Call(623, {s, 256}), 0);
    EXPECT_EQ(Call(612, {s}), 0);
    EXPECT_EQ(Call(613, {s, 200, 1}), 0);
    EXPECT_EQ(Call(613, {s, 200, 1}), 2);  // one already runs
    // The fade starts from silence. 300 ms is past its 200 ms, so the buffer is then back at full
    // volume.
    EXPECT_EQ(Attenuation(s), -10000);
    Advance(300);
    EXPECT_EQ(Attenuation(s), 0);
    EXPECT_EQ(Call(614, {s, 100}), 0);
    Advance(200);
    EXPECT_EQ(Call(614, {s, 100}), 2);  // paused by the fade: not playing
}

TEST_F(SoundNatives, SaveAsWavWritesOnlyWhereScriptsMayWrite) {
    EXPECT_EQ(Call(631, {0, A(Str("x.wav"))}), 1);
    EXPECT_EQ(Call(631, {A(Str("se")), 0}), 1);
    TempFolder game, elsewhere;
    // With the game folder set to a real folder, the 3 answers depend on where the target lies:
    // one path is absolute and in another folder, the other climbs out with parent steps.
    SetScriptGameFolder(game.Engine());
    EXPECT_EQ(Call(631, {A(Str("se")), A(Str(elsewhere.Engine() + "out.wav"))}), 3);
    EXPECT_EQ(Call(631, {A(Str("se")), A(Str("..\\..\\out.wav"))}), 3);
    SetScriptGameFolder("");
}

}  // namespace
}  // namespace pmk::testsupport

// The voice-character table and the host state file.
#include <gtest/gtest.h>

#include "script/host/ScriptHostBase.h"
#include "tests/support/ReadLogWriter.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"

namespace pmk {
namespace {

using namespace testsupport;

// Loads a table of voice characters from a data file and checks name display and prefix lookup,
// then saves and restores the per-character settings together with the scope 2 variables in a host
// state file. The fixture loads a small program first, because the state file carries its
// variables. Most cases build their input with independent writers, damage or vary it, and check
// both the result code and what the host still holds. Settings are matched to characters by
// position, so the table must be loaded before a state file is read.
const std::string kSave = "Z:\\SAVE\\";
const char kVoiceInfo[] = "SCRIPT\\VOICEINF.DAT";

// Each character has a name, a hidden flag, an alternative name and prefixes. The flag 5 for
// "Boss" checks that any nonzero value hides the name, not just 1.
VoiceInfoSpec Cast() {
    VoiceInfoSpec s;
    s.extension = "OGG";
    s.characters = {{"Akane", 0, "", {"ak", "akx"}}, {"Mysterious", 1, "", {"a"}}, {"Boss", 5, "Dark", {"bo"}}};
    return s;
}

class Voices : public ::testing::Test {
protected:
    void SetUp() override {
        SobVariablesFile f;
        f.data.assign(12, 0);
        // Entries are kind, scope, offset and size. Only the second variable belongs in the host
        // state; Scope2 and SetScope2 use its first word.
        f.variables = {{0, 1, 0, 4}, {0, 2, 4, 8}};  // one scope-1 and one scope-2 variable
        runner.Add("V", BuildVariablesFile(f));
        ASSERT_EQ(host().LoadProgram(nullptr, "V", nullptr, false, false), 0);
        host().SetSaveFolder(kSave);
    }
    void Load(const std::vector<uint8_t>& bytes) {
        runner.Add(kVoiceInfo, bytes);
        // Expects 0 for damaged bytes too: a bad table is not reported through the result, only by
        // the table being empty afterwards.
        EXPECT_EQ(host().LoadVoiceInfo(kVoiceInfo), 0);
    }
    ScriptHostBase& host() { return runner.Host(); }
    int32_t Scope2() { return host().ReadWord(host().VariableStorage(host().LiveVariables(), 1)); }
    void SetScope2(int32_t v) { host().WriteWord(host().VariableStorage(host().LiveVariables(), 1), v); }
    ScriptTestRunner runner;
};

TEST_F(Voices, TableHoldsCharactersPrefixesAndShownNames) {
    Load(WriteVoiceInfo(Cast()).bytes);
    ASSERT_EQ(host().Voices().Characters().size(), 3u);
    EXPECT_STREQ(host().Voices().Extension(), "OGG");
    EXPECT_EQ(host().Voices().Characters()[0].volume, 256);
    EXPECT_EQ(host().Voices().Characters()[0].voiceEnabled, 1);
    EXPECT_STREQ(host().Voices().ShownName(0), "Akane");
    EXPECT_STREQ(host().Voices().ShownName(1), "\x81\x48\x81\x48\x81\x48");  // hidden, no alternative
    EXPECT_STREQ(host().Voices().ShownName(2), "Dark");
    EXPECT_EQ(host().Voices().ShownName(3), nullptr);
    // The shown name is worked out from the flag at each call, so clearing it brings the real name
    // back without a reload.
    host().Voices().CharacterAt(1)->hiddenName = 0;
    EXPECT_STREQ(host().Voices().ShownName(1), "Mysterious");
    // Prefixes in file order: "ak", "akx", "a", "bo"; the first that begins the name wins.
    EXPECT_EQ(host().Voices().FindPrefix("akx001"), 0);
    // "az001" begins with neither "ak" nor "akx", so the third prefix, "a", matches. The result is
    // an index into the prefix list; the character comes from that entry, here 1. For "akx001" the
    // shorter "ak" wins because it stands first.
    EXPECT_EQ(host().Voices().FindPrefix("az001"), 2);
    EXPECT_EQ(host().Voices().Prefixes()[2].character, 1);
    EXPECT_EQ(host().Voices().FindPrefix("zz"), -1);
}

// Tools other than ours leave bytes after the extension's NUL inside its field.
TEST_F(Voices, ExtensionFieldSlackAfterTheNulIsSkipped) {
    // The second slack has a NUL in its middle, so the explicit length 4 is needed to keep the
    // 'Z'. It also means a reader must skip by the field's length and not by looking for another
    // NUL.
    for (const std::string& slack : {std::string("\x01"), std::string("XY\0Z", 4), std::string(4, '\xFF')}) {
        VoiceInfoSpec spec = Cast();
        spec.extensionSlack = slack;
        Load(WriteVoiceInfo(spec).bytes);
        SCOPED_TRACE(slack.size());
        EXPECT_STREQ(host().Voices().Extension(), "OGG");
        ASSERT_EQ(host().Voices().Characters().size(), 3u);
        // The last character's name and prefix come late in the file, so they are right only if
        // the reader resumed at the correct place after the extension.
        EXPECT_STREQ(host().Voices().ShownName(2), "Dark");
        EXPECT_EQ(host().Voices().FindPrefix("bo01"), 3);
    }
}

TEST_F(Voices, BrokenFilesLeaveAnEmptyTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    VoiceInfoSpec longExtension = Cast();
    longExtension.extension = "TOOLONGX";
    VoiceInfoSpec surplus = Cast();
    // The cast has four prefixes in all (2+1+1), one more than the total written here.
    surplus.prefixTotalOverride = 3;
    VoiceInfoSpec unterminated = Cast();
    unterminated.extensionLengthOverride = 3;  // "OGG" without its NUL, then garbage
    FieldFile f = WriteVoiceInfo(Cast());
    // "Akane" has five letters, so offset 5 is its NUL; overwriting it leaves the name without an
    // end.
    f.bytes[f.Field("character 0 name").offset + 5] = 'x';
    const Case cases[] = {
        {"extension over seven characters", WriteVoiceInfo(longExtension).bytes},
        {"more prefixes than counted", WriteVoiceInfo(surplus).bytes},
        {"extension without its NUL", WriteVoiceInfo(unterminated).bytes},
        {"name without its NUL", f.bytes},
        {"cut inside a prefix", WriteVoiceInfo(Cast()).CutInside("character 2 prefix 0")},
        {"cut inside the alternative name", WriteVoiceInfo(Cast()).CutInside("character 2 alt")},
    };
    for (const Case& c : cases) {
        // A good table is loaded before each damaged one, so the empty result shows that a failed
        // load clears the old table and does not keep half of the new one.
        Load(WriteVoiceInfo(Cast()).bytes);
        ASSERT_EQ(host().Voices().Characters().size(), 3u);
        Load(c.bytes);
        EXPECT_TRUE(host().Voices().Characters().empty()) << c.name;
        EXPECT_TRUE(host().Voices().Prefixes().empty()) << c.name;
        EXPECT_STREQ(host().Voices().Extension(), "") << c.name;
    }
    // A missing file also gives 0 and an empty table, so a game without voice data is not an
    // error.
    EXPECT_EQ(host().LoadVoiceInfo("SCRIPT\\MISSING.DAT"), 0);
    EXPECT_TRUE(host().Voices().Characters().empty());
}

TEST_F(Voices, HostStateRoundTripsSettingsAndScopeTwoVariables) {
    Load(WriteVoiceInfo(Cast()).bytes);
    host().Voices().CharacterAt(0)->volume = 100;
    host().Voices().CharacterAt(1)->hiddenName = 0;
    host().Voices().CharacterAt(2)->voiceEnabled = 0;
    SetScope2(0x1234);
    // Without a name in the call the host uses the one set beforehand; with neither there is
    // nothing to write to, and the result is 1.
    EXPECT_EQ(host().WriteHostStateFile(nullptr), 1);
    ASSERT_TRUE(host().SetHostStateFileName("SYS.DAT"));
    ASSERT_EQ(host().WriteHostStateFile(nullptr), 0);

    std::vector<uint8_t> block;
    ASSERT_EQ(host().SaveVariables(&block, 1, false), 0);
    const auto& written = runner.Files().files[kSave + "SYS.DAT"];
    // Each entry is volume, voice enabled, name hidden. The third expects 1 for the hidden flag
    // although the cast gave 5, so the flag is stored as 0 or 1.
    const auto stored = WriteHostState({{100, 1, 0}, {256, 1, 0}, {256, 0, 1}}, block, false);
    // Byte 4 belongs to the unpacked size, which is 0 for a stored body. Packed output is not
    // compared, since two correct packers may choose different bytes.
    if (written[4] == 0) {
        EXPECT_EQ(written, stored);  // stored as is when packing gains nothing
    }

    for (bool packed : {false, true}) {
        runner.Files().files[kSave + "IN.DAT"] = WriteHostState({{7, 0, 1}, {8, 1, 1}, {9, 0, 0}}, block, packed);
        // Cleared on each pass, so the stored and the packed form must each restore 0x1234 on
        // their own.
        SetScope2(0);
        ASSERT_EQ(host().LoadHostStateFile("IN.DAT"), 0) << packed;
        EXPECT_EQ(host().Voices().Characters()[0].volume, 7);
        EXPECT_EQ(host().Voices().Characters()[2].voiceEnabled, 0);
        EXPECT_EQ(host().Voices().Characters()[1].hiddenName, 1);
        EXPECT_EQ(Scope2(), 0x1234);
    }
}

TEST_F(Voices, StateWrittenForFiveCharactersReadWithSixKeepsTheVoicesButRestoresVariables) {
    VoiceInfoSpec six = Cast();
    // Grows the cast from three to six by adding three copies of "Extra".
    six.characters.resize(6, {"Extra", 0, "", {}});
    Load(WriteVoiceInfo(six).bytes);
    host().Voices().CharacterAt(0)->volume = 55;
    std::vector<uint8_t> block;
    SetScope2(77);
    ASSERT_EQ(host().SaveVariables(&block, 1, false), 0);
    SetScope2(0);
    runner.Files().files[kSave + "IN.DAT"] =
        WriteHostState(std::vector<HostStateCharacter>(5, {1, 0, 1}), block, false);
    // A differing character count is not an error: the five entries are skipped, so volume 55
    // stays instead of becoming 1, and the variables behind them are still restored to 77.
    ASSERT_EQ(host().LoadHostStateFile("IN.DAT"), 0);
    EXPECT_EQ(host().Voices().Characters()[0].volume, 55);
    EXPECT_EQ(Scope2(), 77);
}

TEST_F(Voices, BrokenHostStateChangesNothing) {
    Load(WriteVoiceInfo(Cast()).bytes);
    std::vector<uint8_t> block;
    SetScope2(5);
    ASSERT_EQ(host().SaveVariables(&block, 1, false), 0);
    // The live value 9 differs from the 5 in the block, so even a partly applied file would be
    // noticed.
    SetScope2(9);
    auto wrongKind = block;
    // Byte 1 of the block is the kind of the first saved variable.
    wrongKind[1] = 1;  // the scope-2 variable is kind 0
    auto shortBlock = block;
    shortBlock.pop_back();
    auto packedBroken = WriteHostState({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, block, true);
    packedBroken.resize(packedBroken.size() - 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"variable of another kind", WriteHostState({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, wrongKind, false)},
        {"variable block cut short", WriteHostState({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, shortBlock, false)},
        {"character count beyond the body", WriteHostState(std::vector<HostStateCharacter>(40), {}, false)},
        {"packed body cut short", packedBroken},
    };
    for (const Case& c : cases) {
        runner.Files().files[kSave + "IN.DAT"] = c.bytes;
        EXPECT_EQ(host().LoadHostStateFile("IN.DAT"), 2) << c.name;
        EXPECT_EQ(Scope2(), 9) << c.name;
        // The files carry volume 1, so 256 shows that the character settings are held back when
        // the variable block turns out bad. A state file applies as a whole or not at all, unlike
        // a variable file, which can stop halfway.
        EXPECT_EQ(host().Voices().Characters()[0].volume, 256) << c.name;
    }
    EXPECT_EQ(host().LoadHostStateFile("MISSING"), 1);
    EXPECT_EQ(host().LoadHostStateFile(nullptr), 1);
}

TEST_F(Voices, SaveHostStateWritesWhatIsNamed) {
    // With no name set this gives 2, whereas WriteHostStateFile gives 1 for the same lack. A
    // refused name and a failed write both give 3.
    EXPECT_EQ(host().SaveHostState(), 2);
    EXPECT_EQ(host().WriteHostStateFile("..\\OUT.DAT"), 3);
    ASSERT_TRUE(host().SetHostStateFileName("SYS.DAT"));
    EXPECT_EQ(host().SaveHostState(), 0);
    runner.Files().failWrites = true;
    EXPECT_EQ(host().SaveHostState(), 3);
}

}  // namespace
}  // namespace pmk

// The command table, opcodes 12-129, against the recorded frame operations.
#include "tests/adv/TgsFrameFixture.h"

namespace pmk {
namespace {

using namespace testsupport;
using Commands = TgsFrameTest;
using Calls = std::vector<std::string>;

// One scenario record and what it must bring about. Arguments missing from the end of args take
// the handler's defaults: opcode 44 with just "1.5" gives ApplyBgZoom(512,288,"1.5",0), while 10,
// 20 and 1 behind the text take the places of 512, 288 and 0.
struct Row {
    int32_t opcode;
    // In script order, which may differ from the operation's: for 110 the third word, 9, comes
    // first in ScreenQuake(9,1,2,3,4,1,0,0). A Stored word is marked absent, and a handler with a
    // default of its own passes over it: in the second row for 46, Stored(5) still gives 512.
    std::vector<ScenarioValue> args;
    // Compared as a whole list, so order and extra calls count. Scene changes make several: 102
    // sets the background colour, then clears the sprites, and has its transition last.
    Calls calls;
};

// Operations the handlers call, with defaults for absent arguments.
const std::vector<Row>& Rows() {
    // Built on the first call and shared after that. Switch words come out as 1 for other nonzero
    // values too: 41 with 7 gives FreezeBg(1,1,1) and 58 with 7 gives KillEffectSlot(1). The two
    // rows for 108 show its choice of transition: rule -1 gives Cross(300), rule 5 with 8 gives
    // Rule(5,300,8), and both take 300 for the absent time, even where a word of 50 is stored.
    static const std::vector<Row> rows = {
        {23, {Int(1), Int(2), Int(3), Int(4), Int(5), Int(-1)}, {"SetWindowLayout(1,2,3,4,5,-1)"}},
        {29, {Int(9), Int(2)}, {"SetWindowVisible(1,2)"}},
        {30, {Int(-2)}, {"ClearWindow(-2)"}},
        {32, {Str("P"), Int(1)}, {"ApplyWindowPanime(\"P\",1)"}},
        {34, {Int(3)}, {"KillWindowMotion(3)"}},
        {35, {Str("BG"), Int(1)}, {"SetBgImage(\"BG\",1)"}},
        {36, {Int(0xFF), Int(1)}, {"SetBgColour(255,1)"}},
        {37, {Int(1), Int(2)}, {"SetBgColourValue(1,2)"}},
        {38, {Int(1), Int(2), Int(3), Int(4), Int(1)}, {"SetBgTone(1,2,3,4,1)"}},
        {39, {Int(3), Int(0)}, {"SetBgFilter(3,0)"}},
        {40, {Int(-5), Int(6), Int(1)}, {"SetBgOffset(-5,6,1)"}},
        {41, {Int(1), Int(7)}, {"FreezeBg(1,1,1)"}},
        {42, {Int(1)}, {"FreezeBg(0,1,0)"}},
        {43, {Int(1), Int(2), Int(3), Int(4), Int(0)}, {"SetBgViewRect(1,2,3,4,0)"}},
        {44, {Str("1.5")}, {"ApplyBgZoom(512,288,\"1.5\",0)"}},
        {44, {Str("2"), Int(10), Int(20), Int(1)}, {"ApplyBgZoom(10,20,\"2\",1)"}},
        {45, {Int(64), Str("1"), Int(2), Int(3), Int(1)}, {"ApplyBgRot(64,\"1\",2,3,1)"}},
        {46, {Str("2.0")}, {"BgZoom(0,512,288,\"2.0\",null,1000)"}},
        {46, {Str("2.0"), Stored(5), Stored(6), Stored(7), Str("e"), Int(1)}, {"BgZoom(1,512,288,\"2.0\",\"e\",1000)"}},
        {47, {Int(8), Str("z"), Int(1), Int(2), Absent(), Str("e"), Int(1)}, {"BgRot(1,8,\"z\",1,2,\"e\",1000)"}},
        {48, {Str("p"), Absent(), Int(3), Int(4), Int(0), Int(1), Int(6)}, {"BgPanime(1,\"p\",1000,3,1,0,6)"}},
        {49, {Str("p"), Int(1)}, {"ApplyBgPanime(\"p\",1)"}},
        {50, {}, {"BgBlur(0,512,288,null,null,null,null,1000,0,0,0,0,0,0,0,0,1,0,1)"}},
        {51, {Str("pts"), Int(5)}, {"BgBlurPath(0,\"pts\",1,1000,0,0,0,0,0,0,0,0,1,0,1)"}},
        {52,
         {Absent(), Absent(), Str("2"), Str("3"), Str("4"), Str("5"), Absent(), Int(7), Int(8), Int(9), Int(0), Int(11),
          Int(12), Int(1), Int(3), Int(0)},
         {"BgBlur(1,512,288,\"2\",\"3\",\"4\",\"5\",1000,7,8,0,1,0,1,11,12,0,1,0)"}},
        {53,
         {Int(99), Int(1), Int(2), Str("3"), Str("4"), Str("5"), Str("6"), Int(7), Int(8), Int(9), Int(1), Int(1),
          Int(12), Int(13), Int(1), Int(1), Int(1)},
         {"BgBlur(1,1,2,\"3\",\"4\",\"5\",\"6\",7,8,9,99,1,1,1,12,13,0,1,1)"}},
        {54, {Str("a"), Int(2), Absent(), Int(3), Int(4), Int(5), Int(0), Int(7), Int(8), Int(1), Int(1), Int(0)},
         {"BgBlurPath(1,\"a\",1,1000,3,4,0,1,0,1,7,8,0,1,0)"}},
        {55, {Int(5), Str("a"), Int(0), Int(30), Int(4), Int(5), Int(1), Int(1), Int(8), Int(9), Int(0), Int(1), Int(1)},
         {"BgBlurPath(0,\"a\",0,30,4,5,5,1,1,1,8,9,0,1,1)"}},
        {56, {Absent(), Absent(), Str("z"), Str("b"), Int(1)}, {"ApplyBgBlurText(1,512,288,\"z\",\"b\")"}},
        {58, {Int(7)}, {"KillEffectSlot(1)"}},
        {59, {Int(2), Int(110), Int(0), Int(3)}, {"Noise(2,110,0,1)"}},  // the grain's opacity as it stands
        {60, {Int(1), Int(2), Int(3), Int(4), Int(1), Int(5), Int(6), Int(7), Int(9)}, {"BgRaster(1,1,2,3,4,5,6,7,1)"}},
        {61, {Int(1), Int(2), Int(3), Int(1)}, {"BgLoop(1,1,2,3)"}},
        {62, {Str("T"), Int(5), Int(1), Int(3), Int(4), Int(2), Int(0)}, {"LayerParts(\"T\",5,1,3,4,1,0)"}},
        {63, {}, {"BgCross(2000,0,0,0)"}},
        {64, {Int(1), Int(2), Int(3), Int(4), Str("t"), Int(5), Int(0)}, {"ParticleEffect(1,2,3,1,\"t\",1,0)"}},
        {65, {Int(1), Int(4), Int(0)}, {"CommandScreenEffect(1,1,0)"}},
        {66, {Int(2), Int(1)}, {"StopScreenEffect(2,1)"}},
        {68, {Str("A"), Int(2), Int(1)}, {"BgAnime(\"A\",2,0,1)"}},
        {69, {Int(1)}, {"BgAnime(null,0,0,1)"}},
        {70, {Int(1)}, {"ControlBgAnime(1,1,0,0)"}},
        {71, {Int(0)}, {"SyncBgAnime(0)"}},
        {72, {Int(1)}, {"ControlBgAnime(1,5,0,0)"}},
        {76, {Int(1), Int(2), Int(3), Int(4), Int(1), Int(2)}, {"SetSpriteTone(1,2,3,4,1,2)"}},
        {77, {Int(1), Int(2), Int(1), Int(0)}, {"SetSpriteFilter(1,2,1,0)"}},
        {78, {Int(1), Int(2), Int(1), Int(0), Int(2)}, {"PlaceSprite(1,2,1,0,2)"}},
        {79, {Int(1), Int(-20), Int(30), Int(1), Int(0)}, {"MoveSprite(1,-20,30,1,0)"}},
        {80, {Int(1), Int(0), Int(2)}, {"BringSpriteToFront(1,0,2,1)"}},
        {81, {Int(1), Int(0), Int(2)}, {"SendSpriteToBack(1,0,2,1)"}},
        {82, {Int(1), Int(-1)}, {"ClearSprites(1,-1)"}},
        {83, {Int(1), Str("S"), Int(2)}, {"SpCfade(1,\"S\",2,300,0,0,0)"}},
        {84, {Int(1), Str("P")}, {"SpPanime(1,\"P\",500,0,0,0)"}},
        {85, {Int(1), Str("P"), Int(1), Int(2)}, {"ApplySpPanime(1,\"P\",1,2)"}},
        {86, {Int(1), Str("S"), Str("P"), Int(3), Absent(), Int(9), Int(6), Int(1), Int(2)},
         {"SpChange(1,\"S\",\"P\",3,500,1,6,1,2)"}},
        {87, {Int(1), Int(2), Int(5), Int(1), Int(2)}, {"SpPartsFromTable(1,2,1,2,1)"}},
        {89, {Int(1), Int(1), Int(2), Int(1)}, {"StopSpriteEffect(1,1,2,1)"}},
        {90, {Str("IMG")}, {"PreloadImage(\"IMG\")"}},
        {93, {}, {"CopySceneToBack()"}},
        {95, {}, {"FinishTransition()"}},
        {96, {Int(500)}, {"Cross(500)"}},
        {97, {Int(5), Int(600), Int(32)}, {"Rule(5,600,32)"}},
        {98, {Int(1), Int(600), Int(2)}, {"Trans(1,600,2)"}},
        {99, {Int(1), Int(2), Int(3), Int(4), Int(5)}, {"IndexedTransition(1,2,3,4,5)"}},
        {100, {Int(1), Int(2), Int(3), Int(4)}, {"Scroll(1,2,3,4)"}},
        {101, {Int(1), Int(2), Int(3), Int(4), Int(5), Int(6), Int(7)}, {"Ripple(1,2,3,4,5,6,7)"}},
        {102, {Int(400)}, {"SetBgColour(0,1)", "ClearSprites(1,-1)", "Cross(400)"}},
        {103, {Int(400)}, {"SetBgColour(16777215,1)", "ClearSprites(1,-1)", "Cross(400)"}},
        {104, {Str("BG"), Int(700), Int(1), Int(2), Int(3), Int(4)},
         {"SetBgImage(\"BG\",1)", "SetBgTone(1,2,3,4,1)", "ClearSprites(1,-1)", "Cross(700)"}},
        {105, {Str("BG"), Int(5), Int(700), Int(16), Int(1), Int(2), Int(3), Int(4)},
         {"SetBgImage(\"BG\",1)", "SetBgTone(1,2,3,4,1)", "ClearSprites(1,-1)", "Rule(5,700,16)"}},
        {106, {Str("BG"), Int(5), Int(700), Int(16)},
         {"SetBgImage(\"BG\",1)", "SetBgTone(0,0,0,0,1)", "ClearSprites(1,-1)", "Trans(5,700,16)"}},
        {108, {Absent(), Int(-1), Int(0), Int(2)}, {"CopySceneToBack()", "ClearSprites(1,2)", "Cross(300)"}},
        {108, {Stored(50), Int(5), Int(8), Int(2)}, {"CopySceneToBack()", "ClearSprites(1,2)", "Rule(5,300,8)"}},
        {109, {Int(1), Int(2), Int(3), Int(4), Int(5), Int(0)}, {"ScreenQuake(0,1,2,3,4,1,0,0)"}},
        {110, {Int(1), Int(2), Int(9), Int(3), Int(4), Int(5), Int(0)}, {"ScreenQuake(9,1,2,3,4,1,0,0)"}},
        {111, {Int(1), Int(2), Int(3), Int(4), Int(5), Int(6), Int(0), Int(1)}, {"Quake(0,1,2,3,4,5,1,0,1,0)"}},
        {112, {Int(1), Int(2), Int(9), Int(3), Int(4), Int(5), Int(6), Int(0), Int(1)}, {"Quake(9,1,2,3,4,5,1,0,1,0)"}},
        {114, {Int(3)}, {"KillBgSecondEffect(1)"}},
        {115, {Int(100), Int(0xFFFFFF)}, {"FlashToColour(100,16777215)"}},
        {116, {Str("BG"), Int(100), Int(0)}, {"ChangeBgThroughColour(\"BG\",100,0)"}},
        {117, {Int(1)}, {"FadeWindows(1,300,0)"}},
        {118, {Int(0)}, {"SetWindowsVisible(0,1)"}},
        {119, {Int(3), Int(1000), Int(1)}, {"PlayBgmNumber(3,1000,1)"}},
        {122, {Str("SE"), Int(1), Int(1), Int(0)}, {"PlaySe(\"SE\",1,1,0)"}},
        {123, {Str("SE"), Int(500), Int(2), Int(1)}, {"FadeInSe(\"SE\",500,2,1)"}},
        {124, {Int(500), Int(2)}, {"FadeOutSe(500,2)"}},
        {125, {Int(3)}, {"StopSe(3)"}},
        {126, {}, {"StopAllSe()"}},
        {129, {Str("V001"), Int(1)}, {"EndPageVoice(1)", "PlayVoiceCommand(\"V001\",1)"}},
    };
    return rows;
}

// Runs each row as a scenario of its own on the one frame the fixture built. A row fails if its
// run returns anything but 0, if an operation is missing, extra or out of order, or if a default
// differs.
TEST_F(Commands, EachOpcodeCallsItsOperationWithItsDefaults) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.opcode);
        // Ends the previous row's run before A is loaded again; the recorder outlives the run, so
        // its calls are emptied by hand.
        frame->EndRun();
        ops.calls.clear();
        EXPECT_EQ(Run(ScenarioAssembler().Record(row.opcode, row.args).End()), 0);
        EXPECT_EQ(ops.calls, row.calls);
    }
}

// The recorder prints such a word as a number, so the test takes the printed call apart, turns the
// word back into an address and reads the text there in script memory.
TEST_F(Commands, TextsInAnEffectsWordsReachItAsScriptTexts) {
    // The easing, source picture and end factor words of the blurs and quakes may be texts:
    // they go on as the texts' script addresses, which the effects read through the host.
    struct Case {
        int32_t opcode;
        std::vector<ScenarioValue> args;
        // Counts from 0 and includes what the handler puts in front: the text is argument 8 of
        // opcode 50 but word 9 of BgBlur, whose word 0 is the handler's own 0.
        size_t word;  // of the operation's arguments
        const char* text;
    } cases[] = {
        {50, {Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Str("2.5")}, 9, "2.5"},
        {52, {Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Str("-2")}, 9, "-2"},
        {53, {Str("SRC.OZG")}, 10, "SRC.OZG"},
        {53,
         {Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Absent(), Str("3")},
         9,
         "3"},
        {51, {Str("p"), Absent(), Absent(), Absent(), Str("1.5")}, 5, "1.5"},
        {54, {Str("p"), Absent(), Absent(), Absent(), Str("1.5")}, 5, "1.5"},
        {55, {Str("SRC.OZG")}, 6, "SRC.OZG"},
        {55, {Absent(), Str("p"), Absent(), Absent(), Absent(), Str("0.5")}, 5, "0.5"},
        {109, {Int(1), Int(2), Int(0), Str("0.25")}, 4, "0.25"},
        {110, {Int(1), Int(2), Int(3), Int(0), Str("0.25")}, 4, "0.25"},
        {111, {Int(1), Int(2), Int(0), Str("0.75")}, 4, "0.75"},
        {112, {Int(1), Int(2), Int(3), Int(0), Str("0.75")}, 4, "0.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        frame->EndRun();
        ops.calls.clear();
        ASSERT_EQ(Run(ScenarioAssembler().Record(c.opcode, c.args).End()), 0);
        ASSERT_EQ(ops.calls.size(), 1u);
        const std::string& call = ops.calls[0];
        std::vector<std::string> words;
        std::string word;
        // Takes what lies between the first opening and the last closing bracket. A comma splits
        // even within quotes, so the texts that get printed in quotes here are a plain p.
        for (char ch : call.substr(call.find('(') + 1, call.rfind(')') - call.find('(') - 1)) {
            if (ch == ',') {
                words.push_back(word);
                word.clear();
            } else {
                word += ch;
            }
        }
        words.push_back(word);
        ASSERT_GT(words.size(), c.word) << call;
        // The wide conversion takes the number whether it was printed signed or unsigned; the cast
        // brings both to the same 32-bit address.
        const auto address = static_cast<uint32_t>(std::stoll(words[c.word]));
        // Checked before the read, with 1 added for the closing zero: "2.5" needs 4 valid bytes.
        ASSERT_TRUE(host->Arena().Valid(address, static_cast<uint32_t>(std::strlen(c.text) + 1))) << call;
        EXPECT_STREQ(reinterpret_cast<const char*>(host->Arena().Ptr(address)), c.text) << call;
    }
}

// An operation's answer is treated in different ways: 71, 115, 116, 117 and 21 end the run with -1
// on a negative answer, so the -2 for 115 becomes -1 as well; 71 and 117 drop a positive one and
// return 0; 35 returns 0 even after -1, and 96 does so after 5.
TEST_F(Commands, FailuresStopTheRunOnlyWhereTheGameIsEnding) {
    struct Case {
        int32_t opcode;
        const char* operation;
        int answer;
        int result;
    } cases[] = {
        {71, "SyncBgAnime", -1, -1},   {71, "SyncBgAnime", 3, 0},       {115, "FlashToColour", -2, -1},
        {116, "ChangeBgThroughColour", -1, -1}, {117, "FadeWindows", -1, -1}, {117, "FadeWindows", 2, 0},
        {21, "WaitPlain", -1, -1},     {35, "SetBgImage", -1, 0},       {96, "Cross", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        frame->EndRun();
        // Two cases share SyncBgAnime and two share FadeWindows, so an answer left from one must
        // not reach the next.
        ops.results.clear();
        ops.Answer(c.operation, {c.answer});
        EXPECT_EQ(Run(ScenarioAssembler().Record(c.opcode).End()), c.result);
    }
}

// Each wait is tried three ways. Cut short by a click, it opens a chain in which the same command
// ends its target instead of waiting; waited out, it opens none; answered with -1, it ends the
// run.
TEST_F(Commands, ChainedWaitsWaitFirstAndEndAtOnceWhileTheChainRuns) {
    struct Case {
        int32_t opcode;
        std::vector<ScenarioValue> args;
        const char* waitName;
        // What the record calls when it waits. Arguments may change places: 88 with 1, 1, 2, 1
        // waits with (1,1,1,2) and stops with (1,1,2,1).
        Calls waits;
        // What it calls in a running chain, possibly nothing. For 128 the number -6 stops channel
        // 6 and 2 stops channel 10; for 127, -6 stops channel 6 but 2 stops nothing.
        Calls atOnce;
    } cases[] = {
        {33, {Int(2), Int(1)}, "WaitWindowMotion", {"WaitWindowMotion(2,1)"}, {"KillWindowMotion(2)"}},
        {57, {Int(1), Int(1)}, "WaitEffectSlot", {"WaitEffectSlot(1,1)"}, {"KillEffectSlot(1)"}},
        {73, {Int(1), Int(1)}, "WaitBgAnime", {"WaitBgAnime(1,1)"}, {"ControlBgAnime(1,4,0,0)"}},
        {88, {Int(1), Int(1), Int(2), Int(1)}, "WaitSpriteEffect", {"WaitSpriteEffect(1,1,1,2)"},
         {"StopSpriteEffect(1,1,2,1)"}},
        {94, {Int(1)}, "WaitTransition", {"WaitTransition(1)"}, {"FinishTransition()"}},
        {113, {Int(0), Int(1)}, "WaitBgSecondEffect", {"WaitBgSecondEffect(0,1)"}, {"KillBgSecondEffect(0)"}},
        {120, {Int(1)}, "WaitBgmFade", {"WaitBgmFade(1)"}, {"StopBgm()"}},
        {121, {Int(1)}, "WaitBgmEnd", {"WaitBgmEnd(1)"}, {"PlayBgmNumber(0,0,1)"}},
        {127, {Int(-6), Int(1), Int(0), Int(1)}, "WaitSeFade", {"WaitSeFade(-6,1,1,0)"}, {"StopChannel(6)"}},
        {127, {Int(2), Int(0), Int(0), Int(1)}, "WaitSeFade", {"WaitSeFade(2,1,0,0)"}, {}},
        {128, {Int(-6), Int(0), Int(1)}, "WaitSeEnd", {"WaitSeEnd(-6,1,0)"}, {"StopChannel(6)"}},
        {128, {Int(2), Int(0), Int(1)}, "WaitSeEnd", {"WaitSeEnd(2,1,0)"}, {"StopChannel(10)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        // Cut short by a click: the second command ends its thing at once.
        frame->EndRun();
        ops.calls.clear();
        ops.results.clear();
        ops.Answer(c.waitName, {1});
        // Both records must stand in one stream with nothing between them, since the chain started
        // by the first is what the second has to meet.
        EXPECT_EQ(Run(ScenarioAssembler().Record(c.opcode, c.args).Record(c.opcode, c.args).End()), 0);
        Calls both = c.waits;
        both.insert(both.end(), c.atOnce.begin(), c.atOnce.end());
        EXPECT_EQ(ops.calls, both);
        // Waited out: the second waits as well.
        frame->EndRun();
        ops.calls.clear();
        EXPECT_EQ(Run(ScenarioAssembler().Record(c.opcode, c.args).Record(c.opcode, c.args).End()), 0);
        Calls twice = c.waits;
        twice.insert(twice.end(), c.waits.begin(), c.waits.end());
        EXPECT_EQ(ops.calls, twice);
        // The game ending stops the run.
        frame->EndRun();
        ops.Answer(c.waitName, {-1});
        EXPECT_EQ(Run(ScenarioAssembler().Record(c.opcode, c.args).End()), -1);
    }
}

// Slot 1 is marked in use, so its wait becomes StopScreenEffect(1,1) at once; slot 2 is not, and
// is waited for; slot 3 gives no call at all. The run still ends with 0.
TEST_F(Commands, ScreenEffectWaitStopsPersistentEffectsAndIgnoresOtherSlots) {
    ops.screenEffectInUse[1] = true;
    EXPECT_EQ(Run(ScenarioAssembler().Record(67, {Int(1), Int(1)}).Record(67, {Int(2), Int(0)}).Record(67, {Int(3), Int(0)}).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"StopScreenEffect(1,1)", "WaitScreenEffect(2,0)"}));
}

// Counterpart of the 120 case above, where the chain's second record calls StopBgm. With 4
// remembered, the second record makes no call, and the list holds the first wait alone.
TEST_F(Commands, MusicWaitStopsOnlyWhenNoNumberIsRemembered) {
    ops.rememberedBgm = 4;
    ops.Answer("WaitBgmFade", {1});
    EXPECT_EQ(Run(ScenarioAssembler().Record(120, {Int(1)}).Record(120, {Int(1)}).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"WaitBgmFade(1)"}));
}

TEST_F(Commands, SceneChangeWithAFailingImageDoesNothingMore) {
    // A nonzero answer from SetBgImage ends the handler: no tone, no ClearSprites and no
    // Cross(300). The result of the run is 0 all the same.
    ops.Answer("SetBgImage", {1});
    EXPECT_EQ(Run(ScenarioAssembler().Record(104, {Str("NONE"), Int(300)}).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"SetBgImage(\"NONE\",1)"}));
}

// A place of -1 makes the handler ask GetSpriteSlot first. An empty slot is placed at 0,0; a
// showing one gets the new image and no PlaceSprite, so it keeps its place; no slot ends the
// handler there. A given place, such as 4, needs no question and goes into PlaceSprite(1,4,0,0,0)
// after the image.
TEST_F(Commands, SpritesWithoutAPlaceKeepTheirsOrStartAtZero) {
    struct Case {
        const char* name;
        // What GetSpriteSlot answers; nullopt means there is no such slot. The "given place" case
        // holds nullopt too and still places its sprite, which shows that the slot was not asked
        // for.
        std::optional<TgsSpriteSlotView> slot;
        int32_t opcode;
        std::vector<ScenarioValue> args;
        // For 107 the scene is copied to the back before the slot is asked for, so CopySceneToBack
        // appears even where the lack of a slot stops the rest, Cross included.
        Calls calls;
    } cases[] = {
        {"empty slot", TgsSpriteSlotView{}, 75, {Int(1), Str("CH"), Int(-1), Int(0), Int(1), Int(2)},
         {"GetSpriteSlot(1,0,2)", "SetSpriteImage(1,\"CH\",0,2,1)", "PlaceSprite(1,0,0,0,2)"}},
        {"showing slot", TgsSpriteSlotView{3, true}, 75, {Int(1), Str("CH"), Int(-1), Int(1)},
         {"GetSpriteSlot(1,1,0)", "SetSpriteImage(1,\"CH\",1,0,0)"}},
        {"no slot", std::nullopt, 75, {Int(30), Str("CH"), Int(-1)}, {"GetSpriteSlot(30,0,0)"}},
        {"given place", std::nullopt, 75, {Int(1), Str("CH"), Int(4)},
         {"SetSpriteImage(1,\"CH\",0,0,0)", "PlaceSprite(1,4,0,0,0)"}},
        {"change with a cross-fade", TgsSpriteSlotView{}, 107, {Int(1), Str("CH"), Int(-1), Absent(), Int(0), Int(1)},
         {"CopySceneToBack()", "GetSpriteSlot(1,1,1)", "SetSpriteImage(1,\"CH\",1,1,0)", "PlaceSprite(1,0,0,1,1)",
          "Cross(300)"}},
        {"change on no slot", std::nullopt, 107, {Int(1), Str("CH"), Int(-1)},
         {"CopySceneToBack()", "GetSpriteSlot(1,1,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        ops.calls.clear();
        ops.sprite = c.slot;
        EXPECT_EQ(Run(ScenarioAssembler().Record(c.opcode, c.args).End()), 0);
        EXPECT_EQ(ops.calls, c.calls);
    }
}

// Records whose effect is on the frame's own fields, run in one stream so that a later one would
// be noticed if it disturbed what an earlier one set.
TEST_F(Commands, HandlersSetTheirFrameFields) {
    EXPECT_EQ(Run(ScenarioAssembler()
                      .Record(74, {Int(5)})
                      .Record(91, {Int(1)})
                      .Record(92, {Int(0)})
                      .Record(119, {Int(7)})
                      .Record(19, {Int(4)})
                      .Record(19, {Int(5)})
                      .Record(18, {Str("title")})
                      .End()),
              0);
    // The record gave 5, so a nonzero word other than 1 switches it on too.
    EXPECT_TRUE(frame->tintSwitch);
    EXPECT_TRUE(frame->ruleMirrorH);
    EXPECT_FALSE(frame->ruleMirrorV);
    EXPECT_EQ(frame->ruleNumber, -1);
    EXPECT_EQ(frame->bgmNumber, 7);
    // Set by the first 19 record; the second, for 5, must leave it as it is.
    EXPECT_EQ(frame->choiceMarks[4], 1);
    EXPECT_EQ(frame->saveTitle, "title");
    // The next run starts with bgmNumber still at 7 from the 119 record, so ending a run must not
    // clear it.
    frame->EndRun();
    EXPECT_EQ(Run(ScenarioAssembler().Record(121, {Int(0)}).End()), 0);
    EXPECT_EQ(frame->bgmNumber, 7);  // waited: the number stays
}

}  // namespace
}  // namespace pmk
